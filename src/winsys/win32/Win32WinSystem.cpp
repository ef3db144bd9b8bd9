// Win32WinSystem: text conversions, opening (COM) and what the system is. The calls of the system
// are defined beside this file, one file per area: files (Win32Files.cpp), version information
// (Win32VersionInfo.cpp), the registry (Win32Registry.cpp), INI files and shortcuts
// (Win32IniAndLinks.cpp) and Program Manager over DDE (Win32Dde.cpp).
#include "platform/CodePage.h"
// After the project's own headers (see Win32Internal.h).
#include "winsys/win32/Win32Internal.h"

namespace folio::win {

namespace win32 {

// --- text ---------------------------------------------------------------------------------------

std::wstring Wide(std::string_view cp1252) {
    std::wstring out;
    out.reserve(cp1252.size());
    for (const char c : cp1252) {
        out += static_cast<wchar_t>(Cp1252CodePoint(static_cast<unsigned char>(c)));
    }
    return out;
}

std::string Narrow(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (const wchar_t c : text) {
        const auto byte = Cp1252ByteOf(static_cast<std::uint32_t>(c));
        out += byte ? static_cast<char>(*byte) : '?';
    }
    return out;
}

bool AnsiIsCp1252() { return ::GetACP() == 1252; }

std::string ToAnsi(std::string_view cp1252) {
    if (AnsiIsCp1252()) return std::string(cp1252);
    const std::wstring w = Wide(cp1252);
    if (w.empty()) return {};
    const int n = ::WideCharToMultiByte(CP_ACP, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                        nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr,
                          nullptr);
    return out;
}

std::string FromAnsi(std::string_view ansi) {
    if (AnsiIsCp1252() || ansi.empty()) return std::string(ansi);
    const int n =
        ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), w.data(), n);
    return Narrow(w);
}

Dword FromHresult(HRESULT hr) {
    if (SUCCEEDED(hr)) return ERROR_SUCCESS;
    if (HRESULT_FACILITY(hr) == FACILITY_WIN32) return HRESULT_CODE(hr);
    return ERROR_GEN_FAILURE;
}

}  // namespace win32

using namespace win32;

Win32WinSystem::Win32WinSystem(std::unique_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<Win32WinSystem> Win32WinSystem::Open(std::string& error) {
    auto state = std::make_unique<State>();
    const HRESULT hr = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(hr) && hr != RPC_E_CHANGED_MODE) {
        error = "COM could not be started (error " + std::to_string(FromHresult(hr)) + ")";
        return nullptr;
    }
    state->comStarted = SUCCEEDED(hr);
    // The shell makes the folders it is asked for; on a system that never showed a Start menu the
    // program folders may not be there yet. A folder the user may not create (the common one,
    // without administrator rights) is left to the install run, which reports it.
    for (const int folder : {CSIDL_PROGRAMS, CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAM_FILES}) {
        wchar_t path[MAX_PATH];
        ::SHGetFolderPathW(nullptr, folder | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path);
    }
    return std::unique_ptr<Win32WinSystem>(new Win32WinSystem(std::move(state)));
}

Win32WinSystem::~Win32WinSystem() {
    for (const auto& [id, h] : state_->keys) ::RegCloseKey(h);
    if (state_->ddeInstance) {
        for (const auto& [id, conv] : state_->conversations) ::DdeDisconnect(conv);
        ::DdeUninitialize(state_->ddeInstance);
    }
    if (state_->comStarted) ::CoUninitialize();
}

// --- the platform -------------------------------------------------------------------------------

OsKind Win32WinSystem::GetOsKind() {
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (!::GetVersionExA(&version)) return OS_OTHER;
    return OsKindOfVersion(version.dwPlatformId, version.dwMajorVersion);
}

std::string Win32WinSystem::GetWindowsDirectory() {
    wchar_t path[MAX_PATH];
    const UINT n = ::GetWindowsDirectoryW(path, MAX_PATH);
    return n && n < MAX_PATH ? Narrow(std::wstring_view(path, n)) : std::string();
}

std::string Win32WinSystem::GetSystemDirectory() {
    wchar_t path[MAX_PATH];
    const UINT n = ::GetSystemDirectoryW(path, MAX_PATH);
    return n && n < MAX_PATH ? Narrow(std::wstring_view(path, n)) : std::string();
}

std::string Win32WinSystem::GetCurrentDirectory() {
    const DWORD n = ::GetCurrentDirectoryW(0, nullptr);
    std::wstring path(n, L'\0');
    const DWORD got = ::GetCurrentDirectoryW(n, path.data());
    path.resize(got < n ? got : 0);
    return Narrow(path);
}

Dword Win32WinSystem::ExpandEnvironmentStrings(std::string_view text, std::string& out) {
    const std::wstring in = Wide(text);
    const DWORD n = ::ExpandEnvironmentStringsW(in.c_str(), nullptr, 0);
    if (!n) return ::GetLastError();
    std::wstring expanded(n, L'\0');
    const DWORD got = ::ExpandEnvironmentStringsW(in.c_str(), expanded.data(), n);
    if (!got || got > n) return ::GetLastError();
    expanded.resize(got - 1);
    out = Narrow(expanded);
    return ERROR_SUCCESS;
}

}  // namespace folio::win
