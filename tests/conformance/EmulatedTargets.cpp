// The emulated system as a conformance target, laid out as each kind of Windows.
#include <gtest/gtest.h>

#include "Conformance.h"
#include "TestSupport.h"

namespace folio::win::conformance {

namespace {

class EmulatedTarget final : public Target {
  public:
    explicit EmulatedTarget(OsKind kind) : sys_(test::NewRoot(dir_, kind)) {
        if (!sys_) return;
        EXPECT_EQ(sys_->CreateDirectory(folder_), ERROR_SUCCESS);
        HKey key;
        EXPECT_EQ(sys_->RegCreateKey(HKEY_CURRENT_USER, key_, KEY_ALL_ACCESS, key), ERROR_SUCCESS);
        sys_->RegCloseKey(key);
    }
    bool ok() const { return sys_ != nullptr; }

    WinSystem& System() override { return *sys_; }
    const std::string& ScratchFolder() const override { return folder_; }
    const std::string& ScratchKey() const override { return key_; }
    bool Has(Difference difference) const override {
#ifdef _WIN32
        // On a Windows host a rename is the host's own, and the Windows build's tests run
        // under Wine, which keeps the old case.
        if (difference == Difference::CaseOnlyRenameKeepsCase) return true;
#endif
        return difference == Difference::ProgmanOnlyOnNt351;
    }
    bool Restart() override {
        EXPECT_EQ(sys_->Restart(), ERROR_SUCCESS);
        return true;
    }

  private:
    test::ScratchDir dir_;  // the whole root goes with it
    std::unique_ptr<EmulatedWinSystem> sys_;
    std::string folder_ = "C:\\Conformance";
    std::string key_ = "Software\\Folio32 Conformance";
};

TargetFactory Emulated(OsKind kind) {
    return {std::string("Emulated_") + OsKindName(kind), [kind]() -> std::unique_ptr<Target> {
                auto target = std::make_unique<EmulatedTarget>(kind);
                if (!target->ok()) return nullptr;
                return target;
            }};
}

}  // namespace

std::vector<TargetFactory> EmulatedTargets() {
    return {Emulated(OS_NT4), Emulated(OS_WIN95), Emulated(OS_NT351)};
}

}  // namespace folio::win::conformance
