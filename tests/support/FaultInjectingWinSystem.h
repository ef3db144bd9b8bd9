// A WinSystem that makes the Nth call of a chosen set of operations fail, once or from then on,
// with a chosen error code. A test sweeps N = 1, 2, ... over a whole run until no fault fires,
// checking after each run that the system was left consistent.
#pragma once

#include <cstdint>
#include <string>

#include "winsys/WinSystem.h"

namespace folio::win {

namespace detail {
// The position of each operation in FOLIO_WIN_OPS.
enum WinOpPosition : unsigned {
#define FOLIO_WIN_OP_POSITION(Result, Name, Params, Args) kPosition##Name,
    FOLIO_WIN_OPS(FOLIO_WIN_OP_POSITION)
#undef FOLIO_WIN_OP_POSITION
};
#define FOLIO_WIN_OP_ONE(Result, Name, Params, Args) +1
inline constexpr unsigned kWinOpCount = 0 FOLIO_WIN_OPS(FOLIO_WIN_OP_ONE);
#undef FOLIO_WIN_OP_ONE
static_assert(kWinOpCount <= 32, "one bit per operation in a std::uint32_t");
}  // namespace detail

// One bit per operation of WinSystem that can fail (kOpCopyFile, ...), and sets of them.
enum WinOp : std::uint32_t {
#define FOLIO_WIN_OP_BIT(Result, Name, Params, Args) kOp##Name = 1u << detail::kPosition##Name,
    FOLIO_WIN_OPS(FOLIO_WIN_OP_BIT)
#undef FOLIO_WIN_OP_BIT

    // clang-format off
    kOpsFiles = kOpGetFileAttributesEx | kOpSetFileAttributes | kOpCopyFile | kOpDeleteFile |
                kOpCreateDirectory | kOpRemoveDirectory | kOpFindFiles | kOpMoveFile |
                kOpMoveFileEx | kOpReadFile | kOpWriteFile | kOpGetFileVersionInfoSize |
                kOpGetFileVersionInfo | kOpWritePrivateProfileString | kOpCreateShortcut,
    // clang-format on
    kOpsRegistry = kOpRegOpenKey | kOpRegCreateKey | kOpRegQueryValue | kOpRegSetValue |
                   kOpRegDeleteKey | kOpRegDeleteValue,
    kOpsDde = kOpDdeConnect | kOpDdeExecute | kOpDdeRequest,
    // Everything that changes the system.
    kOpsWrites = kOpSetFileAttributes | kOpCopyFile | kOpDeleteFile | kOpCreateDirectory |
                 kOpRemoveDirectory | kOpMoveFile | kOpMoveFileEx | kOpWriteFile | kOpRegCreateKey |
                 kOpRegSetValue | kOpRegDeleteKey | kOpRegDeleteValue |
                 kOpWritePrivateProfileString | kOpCreateShortcut | kOpDdeExecute,
#define FOLIO_WIN_OP_ANY(Result, Name, Params, Args) | kOp##Name
    kOpsAll = 0u FOLIO_WIN_OPS(FOLIO_WIN_OP_ANY),
#undef FOLIO_WIN_OP_ANY
};

// The name of one operation ("CopyFile"); "" for a value that is not a single operation.
const char* WinOpName(std::uint32_t op);

class FaultInjectingWinSystem : public WinSystemWrapper {
  public:
    struct Plan {
        std::uint32_t ops = kOpsAll;           // which calls are counted
        std::uint64_t nth = 0;                 // the counted call that fails; 0: none
        bool persistent = false;               // every counted call from the Nth on fails
        Dword error = ERROR_ACCESS_DENIED;     // for file and registry calls
        Dword ddeError = DMLERR_NOTPROCESSED;  // for the DDE calls
        // Instead of failing, the Nth counted call never happens: Killed is thrown before it
        // is made, as if the process had been killed there.
        bool kill = false;
    };
    struct Killed {};

    explicit FaultInjectingWinSystem(WinSystem& target) : WinSystemWrapper(target) {}

    // Sets a new plan and resets the count.
    void Arm(const Plan& plan);
    void Disarm() { Arm(Plan{}); }
    // Whether a fault was injected since the last Arm, how many counted calls were made, and
    // the operation (WinOp) of the first injected fault.
    bool Fired() const { return firedCount_ > 0; }
    std::uint64_t FiredCount() const { return firedCount_; }
    std::uint64_t Calls() const { return calls_; }
    std::uint32_t FirstFiredOp() const { return firstFiredOp_; }

    // Each operation counts the call and fails it when planned, else forwards it.
#define FOLIO_WIN_FAULT_POINT(Result, Name, Params, Args) \
    Result Name Params override {                         \
        if (const Dword e = Check(kOp##Name)) return e;   \
        return WinSystemWrapper::Name Args;               \
    }
    FOLIO_WIN_OPS(FOLIO_WIN_FAULT_POINT)
#undef FOLIO_WIN_FAULT_POINT

  private:
    // Counts the call when `op` is planned; returns the error to inject, or ERROR_SUCCESS to
    // forward the call.
    Dword Check(std::uint32_t op);

    Plan plan_;
    std::uint64_t calls_ = 0;
    std::uint64_t firedCount_ = 0;
    std::uint32_t firstFiredOp_ = 0;
};

}  // namespace folio::win
