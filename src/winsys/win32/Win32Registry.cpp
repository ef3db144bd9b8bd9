// Win32WinSystem: the registry, through the ANSI functions. Our key handles are numbers that
// name the system's; the predefined keys keep their own numbers.
#include <cstdint>

#include "winsys/win32/Win32Internal.h"

namespace folio::win {

using namespace win32;

namespace {

// This range is the four predefined keys' numbers. These numbers are never stored in the map and
// are never closed.
constexpr std::uint32_t kFirstRoot = 0x80000000u;
constexpr std::uint32_t kLastRoot = 0x80000003u;

bool IsStringType(Dword type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

}  // namespace

bool Win32WinSystem::State::Key(HKey key, HKEY& out) const {
    const auto n = static_cast<std::uint32_t>(key);
    if (n >= kFirstRoot && n <= kLastRoot) {
        // The predefined keys are the sign-extended 32-bit numbers.
        out = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(n)));
        return true;
    }
    const auto it = keys.find(n);
    if (it == keys.end()) return false;
    out = it->second;
    return true;
}

HKey Win32WinSystem::State::Remember(HKEY h) {
    // Numbers start at 0x100 and are never reused. Each open or create gives a new number, even
    // for a key that is already open.
    const std::uint32_t n = nextKey++;
    keys[n] = h;
    return static_cast<HKey>(n);
}

Dword Win32WinSystem::RegOpenKey(HKey parent, std::string_view path, Dword access, HKey& key) {
    HKEY p, h;
    // An unknown parent gives ERROR_INVALID_HANDLE, and a failed open stores nothing.
    if (!state_->Key(parent, p)) return ERROR_INVALID_HANDLE;
    const LONG e = ::RegOpenKeyExA(p, ToAnsi(path).c_str(), 0, access, &h);
    if (e != ERROR_SUCCESS) return static_cast<Dword>(e);
    key = state_->Remember(h);
    return ERROR_SUCCESS;
}

Dword Win32WinSystem::RegCreateKey(HKey parent, std::string_view path, Dword access, HKey& key) {
    HKEY p, h;
    if (!state_->Key(parent, p)) return ERROR_INVALID_HANDLE;
    // The disposition is not asked for, so the caller cannot tell a new key from an opened one.
    const LONG e = ::RegCreateKeyExA(p, ToAnsi(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     access, nullptr, &h, nullptr);
    if (e != ERROR_SUCCESS) return static_cast<Dword>(e);
    key = state_->Remember(h);
    return ERROR_SUCCESS;
}

Dword Win32WinSystem::RegCloseKey(HKey key) {
    const auto n = static_cast<std::uint32_t>(key);
    // Closing a predefined key succeeds without doing anything. Any other number is forgotten even
    // when RegCloseKey fails.
    if (n >= kFirstRoot && n <= kLastRoot) return ERROR_SUCCESS;
    const auto it = state_->keys.find(n);
    if (it == state_->keys.end()) return ERROR_INVALID_HANDLE;
    const LONG e = ::RegCloseKey(it->second);
    state_->keys.erase(it);
    return static_cast<Dword>(e);
}

Dword Win32WinSystem::RegQueryValue(HKey key, std::string_view name, RegValue& value,
                                    Dword bufferSize) {
    HKEY h;
    if (!state_->Key(key, h)) return ERROR_INVALID_HANDLE;
    const std::string valueName = ToAnsi(name);
    DWORD type = 0;
    DWORD size = 0;
    // The first query, with no buffer, gives the value's type and size. A missing value returns
    // its error here.
    LONG e = ::RegQueryValueExA(h, valueName.c_str(), nullptr, &type, nullptr, &size);
    if (e != ERROR_SUCCESS) return static_cast<Dword>(e);
    std::string data;
    do {
        // Two extra bytes leave room for terminators the stored data may lack. For example, 10
        // stored bytes get a 12-byte buffer. The loop repeats while the value turns out larger
        // than the buffer.
        data.assign(size + 2, '\0');
        size = static_cast<DWORD>(data.size());
        e = ::RegQueryValueExA(h, valueName.c_str(), nullptr, &type,
                               reinterpret_cast<BYTE*>(data.data()), &size);
    } while (e == ERROR_MORE_DATA);
    if (e != ERROR_SUCCESS) return static_cast<Dword>(e);
    data.resize(size);
    RegValue got{type, {}};
    if (IsStringType(type)) {
        // A string value is cut at its first NUL and converted from the ANSI code page.
        got.data = FromAnsi(data.substr(0, data.find('\0')));
    } else if (type == REG_MULTI_SZ) {
        // Every string with its NUL; the list's closing NUL is implied. Empty strings inside the
        // list stay (PendingFileRenameOperations names a deletion by one).
        if (data.size() >= 2 && data.back() == '\0' && data[data.size() - 2] == '\0') {
            data.pop_back();
        } else if (data == std::string_view("\0", 1)) {
            data.clear();
        }
        got.data = FromAnsi(data);
    } else {
        got.data = std::move(data);
    }
    // The limit is checked against the converted value's ByteSize. When that is too large, `value`
    // is left untouched.
    if (got.ByteSize() > bufferSize) return ERROR_MORE_DATA;
    value = std::move(got);
    return ERROR_SUCCESS;
}

Dword Win32WinSystem::RegSetValue(HKey key, std::string_view name, const RegValue& value) {
    HKEY h;
    if (!state_->Key(key, h)) return ERROR_INVALID_HANDLE;
    std::string data = value.data;
    // String types get one NUL appended. Because a multi-string's text holds each string with its
    // own NUL, that appended NUL closes the list: "a\0b\0" is stored as "a\0b\0\0", the same form
    // the query above gives back.
    if (IsStringType(value.type) || value.type == REG_MULTI_SZ) data = ToAnsi(data) + '\0';
    return static_cast<Dword>(::RegSetValueExA(h, ToAnsi(name).c_str(), 0, value.type,
                                               reinterpret_cast<const BYTE*>(data.data()),
                                               static_cast<DWORD>(data.size())));
}

Dword Win32WinSystem::RegDeleteKey(HKey key, std::string_view name) {
    HKEY h;
    if (!state_->Key(key, h)) return ERROR_INVALID_HANDLE;
    // `name` is a subkey below `key`, so the key being deleted is named by its parent.
    return static_cast<Dword>(::RegDeleteKeyA(h, ToAnsi(name).c_str()));
}

Dword Win32WinSystem::RegDeleteValue(HKey key, std::string_view name) {
    HKEY h;
    if (!state_->Key(key, h)) return ERROR_INVALID_HANDLE;
    return static_cast<Dword>(::RegDeleteValueA(h, ToAnsi(name).c_str()));
}

Dword Win32WinSystem::RegEnumKeys(HKey key, std::vector<std::string>& names) {
    HKEY h;
    if (!state_->Key(key, h)) return ERROR_INVALID_HANDLE;
    names.clear();
    // Indices run from 0 until ERROR_NO_MORE_ITEMS. `length` is reset on every pass because each
    // call overwrites it. An error partway through returns with the names found so far still in
    // `names`.
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD length = sizeof name;
        const LONG e = ::RegEnumKeyExA(h, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (e == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
        if (e != ERROR_SUCCESS) return static_cast<Dword>(e);
        names.push_back(FromAnsi(std::string_view(name, length)));
    }
}

}  // namespace folio::win
