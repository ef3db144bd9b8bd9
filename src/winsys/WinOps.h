// The operations of the platform interface, declared once. Each entry reads
//     X(return type, name, (parameters, with their defaults), (the arguments that forward them))
// under the contract of the call. WinSystem.h makes the interface's pure virtual functions, the
// forwarding wrapper and the backends' overrides from these lists; the fault layer makes its
// operation bits and their names from FOLIO_WIN_OPS. Types that are members of WinSystem
// (WriteMode, Conversation) are named as the class sees them.
//
// Every call that can fail returns the error code the corresponding system call would leave in
// GetLastError (ERROR_SUCCESS on success); out-parameters are only meaningful on success. Paths
// are Windows paths in Windows-1252 ("C:\WINNT\system32\x.dll"); "\" and "/" both separate
// components, relative paths are taken from the current directory, and names are matched
// without regard to case.
#pragma once

// clang-format off

// --- the platform: what the system is; these calls cannot fail ---------------------------------
#define FOLIO_WIN_QUERIES(X)                                                                       \
    /* Which system this is (GetVersionEx classified). */                                          \
    X(OsKind, GetOsKind, (), ())                                                                   \
    /* GetWindowsDirectory and GetSystemDirectory: full paths without a trailing backslash. */     \
    X(std::string, GetWindowsDirectory, (), ())                                                    \
    X(std::string, GetSystemDirectory, (), ())                                                     \
    /* The process's current directory as a full Windows path. */                                  \
    X(std::string, GetCurrentDirectory, (), ())

// --- the calls that return an error code, in the order of their operation bits ------------------
#define FOLIO_WIN_OPS(X)                                                                           \
    /* ExpandEnvironmentStrings: %NAME% references replaced by the system's environment; a         \
       reference to an unknown name is left as it stands. */                                       \
    X(Dword, ExpandEnvironmentStrings, (std::string_view text, std::string& out), (text, out))     \
                                                                                                   \
    /* --- files --- */                                                                            \
    /* GetFileAttributesEx: attributes, size and last-write time of a file or directory.           \
       ERROR_FILE_NOT_FOUND when the last component is missing, ERROR_PATH_NOT_FOUND when a        \
       directory on the way is. */                                                                 \
    X(Dword, GetFileAttributesEx, (std::string_view path, FileInfo& info), (path, info))           \
    /* SetFileAttributes: read-only, hidden, system, archive and temporary bits; NORMAL clears     \
       them all. The directory bit cannot be changed. */                                           \
    X(Dword, SetFileAttributes, (std::string_view path, Dword attributes), (path, attributes))     \
    /* CopyFile: copies contents, attributes and last-write time. With `failIfExists` an existing  \
       target gives ERROR_FILE_EXISTS. A copy that fails leaves no partial target behind and the   \
       previous target, if any, untouched. */                                                      \
    X(Dword, CopyFile, (std::string_view from, std::string_view to, bool failIfExists),            \
      (from, to, failIfExists))                                                                    \
    /* DeleteFile: a read-only file gives ERROR_ACCESS_DENIED, a file in use                       \
       ERROR_SHARING_VIOLATION, a directory ERROR_ACCESS_DENIED. */                                \
    X(Dword, DeleteFile, (std::string_view path), (path))                                          \
    /* CreateDirectory: one level only; the parent must exist (else ERROR_PATH_NOT_FOUND), an      \
       existing file or directory of that name gives ERROR_ALREADY_EXISTS. */                      \
    X(Dword, CreateDirectory, (std::string_view path), (path))                                     \
    /* RemoveDirectory: only an empty directory (else ERROR_DIR_NOT_EMPTY). */                     \
    X(Dword, RemoveDirectory, (std::string_view path), (path))                                     \
    /* FindFirstFile/FindNextFile over one directory: the entries whose names match the pattern's  \
       last component ("*" and "?", without regard to case; "*.*" matches every name). Listings   \
       of a directory other than a drive's root include "." and "..". No match gives               \
       ERROR_FILE_NOT_FOUND, a missing directory ERROR_PATH_NOT_FOUND. */                          \
    X(Dword, FindFiles, (std::string_view pattern, std::vector<FindData>& out), (pattern, out))    \
    /* MoveFile: renames a file or directory; fails with ERROR_ALREADY_EXISTS when the target      \
       exists. A file moves across drives, a directory does not. */                                \
    X(Dword, MoveFile, (std::string_view from, std::string_view to), (from, to))                   \
    /* MoveFileEx with MOVEFILE_ flags. With MOVEFILE_DELAY_UNTIL_REBOOT nothing moves now: the    \
       move (or, with an empty `to`, the deletion) is recorded and carried out at the next start   \
       of the system. Not available on Windows 95 (ERROR_CALL_NOT_IMPLEMENTED), whose installers   \
       write WININIT.INI instead. Without MOVEFILE_COPY_ALLOWED a move to another drive gives      \
       ERROR_NOT_SAME_DEVICE. MOVEFILE_REPLACE_EXISTING replaces a file, never a directory         \
       (ERROR_ACCESS_DENIED). */                                                                   \
    X(Dword, MoveFileEx, (std::string_view from, std::string_view to, Dword flags),                \
      (from, to, flags))                                                                           \
    /* The whole contents of a file (as the C run-time reads it in binary mode). With              \
       FILE_FLAG_OPEN_REPARSE_POINT in `flags` a symbolic link at `path` is not followed: it       \
       gives ERROR_CANT_ACCESS_FILE. */                                                            \
    X(Dword, ReadFile, (std::string_view path, std::string& bytes, Dword flags = 0),               \
      (path, bytes, flags))                                                                        \
    /* Writes a file: appended to (created when missing) or replaced as a whole (all or nothing).  \
       `flags`: FILE_FLAG_OPEN_REPARSE_POINT as for ReadFile; FILE_FLAG_WRITE_THROUGH: the bytes   \
       are on the disk when the call returns. */                                                   \
    X(Dword, WriteFile,                                                                            \
      (std::string_view path, std::string_view bytes, WriteMode mode, Dword flags = 0),            \
      (path, bytes, mode, flags))                                                                  \
                                                                                                   \
    /* --- version information --- */                                                             \
    /* GetFileVersionInfoSize: the size of the file's version resource. A file without one gives   \
       ERROR_RESOURCE_TYPE_NOT_FOUND (a program without resources ERROR_RESOURCE_DATA_NOT_FOUND);  \
       a file that cannot be read gives its own error. */                                          \
    X(Dword, GetFileVersionInfoSize, (std::string_view path, Dword& size), (path, size))           \
    /* GetFileVersionInfo: the version resource's bytes; read its root block with                  \
       VerQueryFixedFileInfo (VersionInfo.h). */                                                   \
    X(Dword, GetFileVersionInfo, (std::string_view path, std::string& block), (path, block))       \
                                                                                                   \
    /* --- registry --- */                                                                         \
    /* Key paths are relative to `parent` (a root or an open key), "\"-separated, matched without  \
       regard to case. An empty value name is the key's default value. */                          \
    /* RegOpenKeyEx: ERROR_FILE_NOT_FOUND when the key does not exist. */                          \
    X(Dword, RegOpenKey, (HKey parent, std::string_view path, Dword access, HKey& key),            \
      (parent, path, access, key))                                                                 \
    /* RegCreateKeyEx: creates the missing keys of the path, or opens the existing key. */         \
    X(Dword, RegCreateKey, (HKey parent, std::string_view path, Dword access, HKey& key),          \
      (parent, path, access, key))                                                                 \
    /* RegCloseKey. Closing a root is allowed and does nothing. */                                 \
    X(Dword, RegCloseKey, (HKey key), (key))                                                       \
    /* RegQueryValueEx. ERROR_FILE_NOT_FOUND for a missing value, ERROR_MORE_DATA when the value   \
       needs more than `bufferSize` bytes (strings count their terminating NUL). */                \
    X(Dword, RegQueryValue,                                                                        \
      (HKey key, std::string_view name, RegValue& value, Dword bufferSize = 0xffffffffu),          \
      (key, name, value, bufferSize))                                                              \
    /* RegSetValueEx. The key needs KEY_SET_VALUE access (else ERROR_ACCESS_DENIED). */            \
    X(Dword, RegSetValue, (HKey key, std::string_view name, const RegValue& value),                \
      (key, name, value))                                                                          \
    /* RegDeleteKey: deletes the subkey `name` of `key` with its values. A subkey that has         \
       subkeys of its own gives ERROR_ACCESS_DENIED on Windows NT kinds; Windows 95 deletes the    \
       whole tree. */                                                                              \
    X(Dword, RegDeleteKey, (HKey key, std::string_view name), (key, name))                         \
    /* RegDeleteValue: ERROR_FILE_NOT_FOUND for a missing value. */                                \
    X(Dword, RegDeleteValue, (HKey key, std::string_view name), (key, name))                       \
                                                                                                   \
    /* --- INI files, shortcuts --- */                                                             \
    /* WritePrivateProfileString with a key and a value: sets the entry, creating the section and  \
       the file as needed. A file name without a directory is taken from the Windows directory. */ \
    X(Dword, WritePrivateProfileString,                                                            \
      (std::string_view section, std::string_view key, std::string_view value,                     \
       std::string_view file),                                                                     \
      (section, key, value, file))                                                                 \
    /* Writes a shell link (.lnk) at `shortcut` that points to `target`, with a description and a  \
       working directory. The shortcut's folder must exist. */                                     \
    X(Dword, CreateShortcut,                                                                       \
      (std::string_view target, std::string_view shortcut, std::string_view description,           \
       std::string_view workingDir),                                                               \
      (target, shortcut, description, workingDir))                                                 \
                                                                                                   \
    /* --- Program Manager over DDE (a Conversation is a handle; 0 is none) --- */                 \
    /* DdeConnect to a service and topic ("PROGMAN" for both). DMLERR_NO_CONV_ESTABLISHED when     \
       no such server is running. */                                                               \
    X(Dword, DdeConnect, (std::string_view service, std::string_view topic, Conversation& conv),   \
      (service, topic, conv))                                                                      \
    /* An execute transaction: the server carries out the command string ("[Cmd(args)]...").      \
       DMLERR_NOTPROCESSED when it refuses a command. */                                           \
    X(Dword, DdeExecute, (Conversation conv, std::string_view command, Dword timeoutMs),           \
      (conv, command, timeoutMs))                                                                  \
    /* A request transaction for `item` in text form; `reply` receives the server's text. */       \
    X(Dword, DdeRequest,                                                                           \
      (Conversation conv, std::string_view item, Dword timeoutMs, std::string& reply),             \
      (conv, item, timeoutMs, reply))                                                              \
    /* DdeDisconnect. */                                                                           \
    X(Dword, DdeDisconnect, (Conversation conv), (conv))

// clang-format on
