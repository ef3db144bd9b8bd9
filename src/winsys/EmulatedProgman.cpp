// The Program Manager conversation of the emulated system (Windows NT 3.51 only): DDE to the
// groups kept in the root's state.
#include "winsys/EmulatedInternal.h"
#include "winsys/ProgMan.h"
#include "winsys/RootState.h"

namespace folio::win {

using namespace emulated;

// Connects only to "PROGMAN"/"PROGMAN" on NT 3.51, and only when the state loads and Program
// Manager is not stopped. Each id comes from nextConversation_ and stays in conversations_ until
// DdeDisconnect.
Dword EmulatedWinSystem::DdeConnect(std::string_view service, std::string_view topic,
                                    Conversation& conv) {
    if (!Same(service, "PROGMAN") || !Same(topic, "PROGMAN") || kind_ != OS_NT351) {
        return DMLERR_NO_CONV_ESTABLISHED;
    }
    RootState state;
    if (LoadState(state) != ERROR_SUCCESS || state.faults.progmanStopped) {
        return DMLERR_NO_CONV_ESTABLISHED;
    }
    conv = nextConversation_++;
    conversations_.insert(conv);
    return DMLERR_NO_ERROR;
}

// Loads, runs and saves the state under the lock, so group changes persist. A stopped Program
// Manager gives ERROR_EXECACKTIMEOUT before anything runs.
Dword EmulatedWinSystem::DdeExecute(Conversation conv, std::string_view command, Dword) {
    if (!conversations_.count(conv)) return DMLERR_INVALIDPARAMETER;
    LockGuard lock(*this);
    if (lock.error()) return DMLERR_NOTPROCESSED;
    RootState state;
    if (LoadState(state) != ERROR_SUCCESS) return DMLERR_NOTPROCESSED;
    if (state.faults.progmanStopped) return DMLERR_EXECACKTIMEOUT;
    const Dword result = ProgmanExecute(state.progman, command, GetWindowsDirectory());
    if (SaveState(state) != ERROR_SUCCESS) return DMLERR_NOTPROCESSED;
    return result;
}

// Reads the state without the lock and never saves it.
Dword EmulatedWinSystem::DdeRequest(Conversation conv, std::string_view item, Dword,
                                    std::string& reply) {
    if (!conversations_.count(conv)) return DMLERR_INVALIDPARAMETER;
    RootState state;
    if (LoadState(state) != ERROR_SUCCESS) return DMLERR_NOTPROCESSED;
    if (state.faults.progmanStopped) return DMLERR_DATAACKTIMEOUT;
    return ProgmanRequest(state.progman, item, reply) ? DMLERR_NO_ERROR : DMLERR_NOTPROCESSED;
}

Dword EmulatedWinSystem::DdeDisconnect(Conversation conv) {
    // An unknown or already closed conversation gives DMLERR_INVALIDPARAMETER.
    return conversations_.erase(conv) ? DMLERR_NO_ERROR : DMLERR_INVALIDPARAMETER;
}

}  // namespace folio::win
