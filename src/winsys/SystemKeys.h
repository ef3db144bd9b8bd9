// The registry keys under which a Windows system keeps what installers register: a fresh
// Windows 95 or NT 4 has both keys; Windows NT 3.51 has neither.
#pragma once

namespace folio::win {

// One value per shared file, named by its path: how many installed products use it.
inline constexpr const char* kSharedDllsKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
// One subkey per installed product, named after it, with these two values.
inline constexpr const char* kUninstallKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
inline constexpr const char* kDisplayNameValue = "DisplayName";
inline constexpr const char* kUninstallStringValue = "UninstallString";

}  // namespace folio::win
