// The Win32 backend as a conformance target: the real system (under Wine in `make test-win32`),
// with a scratch folder in the user's temporary folder and a scratch key under
// HKEY_CURRENT_USER\Software, both removed when the test ends.
#include <gtest/gtest.h>

#include <chrono>

#include "Conformance.h"
#include "winsys/win32/Win32WinSystem.h"

namespace folio::win::conformance {

namespace {

// Differences of Wine, on which the backend is tested, from real Windows.
constexpr Difference kWineDifferences[] = {
    Difference::UnreliableRequests,        Difference::MissingDriveIsFileNotFound,
    Difference::ArchiveMarkStays,          Difference::CaseOnlyRenameKeepsCase,
    Difference::VersionlessIsDataNotFound, Difference::LinkHeaderWithoutTargetData,
};

class RealSystemTarget final : public Target {
  public:
    RealSystemTarget() {
        std::string error;
        sys_ = Win32WinSystem::Open(error);
        EXPECT_TRUE(sys_) << error;
        if (!sys_) return;
        const std::string unique =
            "folio32-conformance-" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
        std::string temp;
        EXPECT_EQ(sys_->ExpandEnvironmentStrings("%TEMP%", temp), ERROR_SUCCESS);
        folder_ = temp + "\\" + unique;
        key_ = "Software\\" + unique;
        EXPECT_EQ(sys_->CreateDirectory(folder_), ERROR_SUCCESS) << folder_;
        HKey key;
        EXPECT_EQ(sys_->RegCreateKey(HKEY_CURRENT_USER, key_, KEY_ALL_ACCESS, key), ERROR_SUCCESS);
        sys_->RegCloseKey(key);
    }
    ~RealSystemTarget() override {
        if (!sys_) return;
        RemoveTree(*sys_, folder_);
        RemoveKeyTree(*sys_, HKEY_CURRENT_USER, key_,
                      [this](HKey key, std::vector<std::string>& names) {
                          return sys_->RegEnumKeys(key, names);
                      });
        EXPECT_EQ(sys_->GetFileAttributes(folder_), INVALID_FILE_ATTRIBUTES) << "left behind";
    }
    bool ok() const { return sys_ != nullptr; }

    WinSystem& System() override { return *sys_; }
    const std::string& ScratchFolder() const override { return folder_; }
    const std::string& ScratchKey() const override { return key_; }
    bool Has(Difference difference) const override {
        for (const Difference d : kWineDifferences) {
            if (d == difference) return true;
        }
        return false;
    }
    bool Restart() override { return false; }

  private:
    std::unique_ptr<Win32WinSystem> sys_;
    std::string folder_;
    std::string key_;
};

}  // namespace

TargetFactory Win32Target() {
    return {"Win32", []() -> std::unique_ptr<Target> {
                auto target = std::make_unique<RealSystemTarget>();
                if (!target->ok()) return nullptr;
                return target;
            }};
}

}  // namespace folio::win::conformance
