/*
 * Encodes and decodes registry values, classifies the version the system reports, and names the
 * root keys. It also gives WinSystem its GetFileAttributes convenience on top of the backend's
 * GetFileAttributesEx.
 */
#include "winsys/WinTypes.h"

#include "winsys/WinSystem.h"

namespace folio::win {

RegValue RegValue::Dw(Dword value) {
    std::string data(4, '\0');
    // Byte i takes bits 8i to 8i+7, so 0x12345678 is stored as 78 56 34 12, the little-endian
    // order RegValue's data keeps.
    for (int i = 0; i < 4; ++i) data[i] = static_cast<char>((value >> (8 * i)) & 0xff);
    return {REG_DWORD, std::move(data)};
}

Dword RegValue::AsDword() const {
    if (data.size() != 4) return 0;
    Dword v = 0;
    // Reads from the last byte down, shifting each earlier byte in below it, so 78 56 34 12 gives
    // 0x12345678 again.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(data[i]);
    return v;
}

Dword RegValue::ByteSize() const {
    const auto n = static_cast<Dword>(data.size());
    // The string types add one for the terminating NUL that `data` does not hold. For REG_MULTI_SZ
    // this is the list's implied closing NUL, so "a\0b\0" reports 5.
    if (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ) return n + 1;
    return n;
}

OsKind OsKindOfVersion(Dword platformId, Dword majorVersion) {
    constexpr Dword kWindows95Family = 1;
    constexpr Dword kWindowsNt = 2;
    if (platformId == kWindows95Family) return OS_WIN95;
    // Major version 3 gives OS_NT351; 4 and every later version give OS_NT4.
    if (platformId == kWindowsNt) return majorVersion >= 4 ? OS_NT4 : OS_NT351;
    return OS_OTHER;
}

const char* RootKeyName(HKey root) {
    if (root == HKEY_CLASSES_ROOT) return "HKEY_CLASSES_ROOT";
    if (root == HKEY_CURRENT_USER) return "HKEY_CURRENT_USER";
    if (root == HKEY_LOCAL_MACHINE) return "HKEY_LOCAL_MACHINE";
    if (root == HKEY_USERS) return "HKEY_USERS";
    return "";
}

Dword WinSystem::GetFileAttributes(std::string_view path, Dword* error) {
    FileInfo info;
    const Dword err = GetFileAttributesEx(path, info);
    if (error) *error = err;
    // `info` is read only on success, because out-parameters mean nothing after a failure.
    return err == ERROR_SUCCESS ? info.attributes : INVALID_FILE_ATTRIBUTES;
}

}  // namespace folio::win
