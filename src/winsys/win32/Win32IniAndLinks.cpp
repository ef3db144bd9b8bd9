// Win32WinSystem: INI files, and shell links through COM.
#include "winsys/win32/Win32Internal.h"

namespace folio::win {

using namespace win32;

Dword Win32WinSystem::WritePrivateProfileString(std::string_view section, std::string_view key,
                                                std::string_view value, std::string_view file) {
    // Wide never yields a null pointer, so this call always writes a value and never removes a key
    // or a section.
    return ::WritePrivateProfileStringW(Wide(section).c_str(), Wide(key).c_str(),
                                        Wide(value).c_str(), Wide(file).c_str())
               ? ERROR_SUCCESS
               : ::GetLastError();
}

Dword Win32WinSystem::CreateShortcut(std::string_view target, std::string_view shortcut,
                                     std::string_view description, std::string_view workingDir) {
    const std::wstring file = Wide(shortcut);
    const std::wstring folder = FolderOf(file);
    // The folder must already exist as a directory, or ERROR_PATH_NOT_FOUND is returned before COM
    // is touched. A bare name skips the check.
    if (!folder.empty()) {
        const DWORD a = ::GetFileAttributesW(folder.c_str());
        if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY)) {
            return ERROR_PATH_NOT_FOUND;
        }
    }
    IShellLinkA* link = nullptr;
    // The ANSI link interface is used, so the target, description and working folder go through
    // ToAnsi, while Save takes the wide path.
    HRESULT hr = ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                    reinterpret_cast<void**>(&link));
    if (FAILED(hr)) return FromHresult(hr);
    hr = link->SetPath(ToAnsi(target).c_str());
    if (SUCCEEDED(hr)) hr = link->SetDescription(ToAnsi(description).c_str());
    if (SUCCEEDED(hr)) hr = link->SetWorkingDirectory(ToAnsi(workingDir).c_str());
    IPersistFile* persist = nullptr;
    // Each step runs only if the one before it succeeded, so the first failing HRESULT is the one
    // converted and returned. The link is released on every path once it has been created.
    if (SUCCEEDED(hr)) {
        hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist));
    }
    if (SUCCEEDED(hr)) {
        hr = persist->Save(file.c_str(), TRUE);
        persist->Release();
    }
    link->Release();
    return FromHresult(hr);
}

}  // namespace folio::win
