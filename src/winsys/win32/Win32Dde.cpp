// Win32WinSystem: Program Manager, and any other DDE server, through DDEML as a client only.
#include "winsys/win32/Win32Internal.h"

namespace folio::win {

using namespace win32;

namespace {

// DDEML is set up as a client only with every notification skipped, so this callback has nothing
// to handle and answers null to whatever reaches it.
HDDEDATA CALLBACK IgnoreDdeCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
    return nullptr;
}

}  // namespace

Dword Win32WinSystem::DdeConnect(std::string_view service, std::string_view topic,
                                 Conversation& conv) {
    // The DDEML instance is made on the first connect and kept in the shared state for every later
    // call. If DdeInitializeA fails, its code is returned and nothing is stored, so the next
    // connect tries again.
    if (!state_->ddeInstance) {
        DWORD instance = 0;
        const UINT e = ::DdeInitializeA(&instance, IgnoreDdeCallback,
                                        APPCMD_CLIENTONLY | CBF_SKIP_ALLNOTIFICATIONS, 0);
        if (e != DMLERR_NO_ERROR) return e;
        state_->ddeInstance = instance;
    }
    const DWORD inst = state_->ddeInstance;
    const HSZ s = ::DdeCreateStringHandleA(inst, ToAnsi(service).c_str(), CP_WINANSI);
    const HSZ t = ::DdeCreateStringHandleA(inst, ToAnsi(topic).c_str(), CP_WINANSI);
    // If either string handle could not be made, no connect is tried, and the error below comes
    // from the failed handle.
    const HCONV h = s && t ? ::DdeConnect(inst, s, t, nullptr) : nullptr;
    // The error is read before the string handles are freed below.
    const UINT e = h ? DMLERR_NO_ERROR : ::DdeGetLastError(inst);
    if (s) ::DdeFreeStringHandle(inst, s);
    if (t) ::DdeFreeStringHandle(inst, t);
    // A failed connect never returns zero: when DDEML reports no error, DMLERR_NO_CONV_ESTABLISHED
    // is given instead.
    if (!h) return e ? e : DMLERR_NO_CONV_ESTABLISHED;
    // Conversation numbers count up from 1 within this object and are never handed out twice. The
    // map turns each one back into the system's HCONV.
    conv = state_->nextConversation++;
    state_->conversations[conv] = h;
    return DMLERR_NO_ERROR;
}

Dword Win32WinSystem::DdeExecute(Conversation conv, std::string_view command, Dword timeoutMs) {
    const auto it = state_->conversations.find(conv);
    // An unknown or already disconnected conversation gives DMLERR_INVALIDPARAMETER.
    if (it == state_->conversations.end()) return DMLERR_INVALIDPARAMETER;
    // The command goes as given; DDEML's text ends at a NUL, which is added when the caller's
    // bytes do not end with one.
    std::string data = ToAnsi(command);
    // For example, the 19 bytes of "[ShowGroup(Main,1)]" are sent as 20. An empty command is sent
    // as a single NUL.
    if (data.empty() || data.back() != '\0') data += '\0';
    DWORD result = 0;
    const HDDEDATA done = ::DdeClientTransaction(reinterpret_cast<BYTE*>(data.data()),
                                                 static_cast<DWORD>(data.size()), it->second,
                                                 nullptr, 0, XTYP_EXECUTE, timeoutMs, &result);
    // The transaction counts as done when DDEML returns a non-null handle; `result` is not looked
    // at.
    return done ? DMLERR_NO_ERROR : ::DdeGetLastError(state_->ddeInstance);
}

Dword Win32WinSystem::DdeRequest(Conversation conv, std::string_view item, Dword timeoutMs,
                                 std::string& reply) {
    const auto it = state_->conversations.find(conv);
    if (it == state_->conversations.end()) return DMLERR_INVALIDPARAMETER;
    const DWORD inst = state_->ddeInstance;
    const HSZ name = ::DdeCreateStringHandleA(inst, ToAnsi(item).c_str(), CP_WINANSI);
    if (!name) return ::DdeGetLastError(inst);
    DWORD result = 0;
    const HDDEDATA data = ::DdeClientTransaction(nullptr, 0, it->second, name, CF_TEXT,
                                                 XTYP_REQUEST, timeoutMs, &result);
    ::DdeFreeStringHandle(inst, name);
    if (!data) return ::DdeGetLastError(inst);
    // The first DdeGetData, with no buffer, gives the size of the data; the second call copies the
    // data into a string of that size.
    std::string text(::DdeGetData(data, nullptr, 0, 0), '\0');
    ::DdeGetData(data, reinterpret_cast<BYTE*>(text.data()), static_cast<DWORD>(text.size()), 0);
    ::DdeFreeDataHandle(data);
    // The CF_TEXT reply is cut at its first NUL before it is converted back from the ANSI code
    // page.
    reply = FromAnsi(text.substr(0, text.find('\0')));
    return DMLERR_NO_ERROR;
}

Dword Win32WinSystem::DdeDisconnect(Conversation conv) {
    const auto it = state_->conversations.find(conv);
    if (it == state_->conversations.end()) return DMLERR_INVALIDPARAMETER;
    const bool ok = ::DdeDisconnect(it->second);
    // The number is forgotten even when DdeDisconnect fails, so any later use of it gives
    // DMLERR_INVALIDPARAMETER.
    state_->conversations.erase(it);
    return ok ? DMLERR_NO_ERROR : ::DdeGetLastError(state_->ddeInstance);
}

}  // namespace folio::win
