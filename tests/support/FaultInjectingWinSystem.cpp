/*
 * Implements the fault plan: each wrapped call passes its operation bit to Check, which counts it
 * and returns either an error to inject or ERROR_SUCCESS to forward.
 */
#include "FaultInjectingWinSystem.h"

namespace folio::win {

const char* WinOpName(std::uint32_t op) {
    switch (op) {
#define FOLIO_WIN_OP_NAME(Result, Name, Params, Args) \
    case kOp##Name:                                   \
        return #Name;
        FOLIO_WIN_OPS(FOLIO_WIN_OP_NAME)
#undef FOLIO_WIN_OP_NAME
        default:
            return "";
    }
}

void FaultInjectingWinSystem::Arm(const Plan& plan) {
    plan_ = plan;
    calls_ = 0;
    firedCount_ = 0;
    firstFiredOp_ = 0;
}

Dword FaultInjectingWinSystem::Check(std::uint32_t op) {
    if (!(plan_.ops & op)) return ERROR_SUCCESS;
    ++calls_;
    // With nth 3, calls 1 and 2 pass, call 3 fails, and later calls fail only when persistent; nth
    // 0 never fires.
    if (plan_.nth == 0 || calls_ < plan_.nth || (calls_ > plan_.nth && !plan_.persistent)) {
        return ERROR_SUCCESS;
    }
    if (firedCount_++ == 0) firstFiredOp_ = op;
    if (plan_.kill) throw Killed{};
    return (op & kOpsDde) || op == kOpDdeDisconnect ? plan_.ddeError : plan_.error;
}

}  // namespace folio::win
