// What the parts of Win32WinSystem share: the system's own headers, the state behind the object
// and the conversions of text and paths. Internal to the backend; the sources of this folder are
// the only ones that include <windows.h>. The project's headers come first: after <windows.h> the
// names of this layer's constants (ERROR_SUCCESS, REG_SZ, ...) are the system's macros with the
// same values, and the A/W macros that would rename the interface's methods are undefined below.
// Predefined keys are mapped by number, never through the HKEY_ macros.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "winsys/win32/Win32WinSystem.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first, then what builds on it.
#include <ddeml.h>
#include <objbase.h>
#include <shlobj.h>
#include <winver.h>

#undef GetWindowsDirectory
#undef GetSystemDirectory
#undef GetCurrentDirectory
#undef ExpandEnvironmentStrings
#undef GetFileAttributes
#undef GetFileAttributesEx
#undef SetFileAttributes
#undef CopyFile
#undef DeleteFile
#undef CreateDirectory
#undef RemoveDirectory
#undef MoveFile
#undef MoveFileEx
#undef GetFileVersionInfoSize
#undef GetFileVersionInfo
#undef RegOpenKey
#undef RegCreateKey
#undef RegQueryValue
#undef RegSetValue
#undef RegDeleteKey
#undef RegDeleteValue
#undef WritePrivateProfileString

namespace folio::win {

struct Win32WinSystem::State {
    bool comStarted = false;
    std::map<std::uint32_t, HKEY> keys;
    std::uint32_t nextKey = 0x100;
    DWORD ddeInstance = 0;
    std::map<Conversation, HCONV> conversations;
    Conversation nextConversation = 1;
    std::uint32_t nextTemp = 0;

    // The system's handle for one of ours; false for a handle that is not open.
    bool Key(HKey key, HKEY& out) const;
    HKey Remember(HKEY h);
};

namespace win32 {

// Windows-1252 text as UTF-16 and back, for the wide functions.
std::wstring Wide(std::string_view cp1252);
// A character Windows-1252 cannot hold becomes '?', as the system's own conversion makes it.
std::string Narrow(std::wstring_view text);
// The program's text in the code page of the process's A functions, and back.
std::string ToAnsi(std::string_view cp1252);
std::string FromAnsi(std::string_view ansi);

// The folder part of a path, with its separator ("" for a bare name).
std::wstring FolderOf(const std::wstring& path);

// A COM result as the error code it carries (ERROR_GEN_FAILURE when it carries none).
Dword FromHresult(HRESULT hr);

}  // namespace win32

}  // namespace folio::win
