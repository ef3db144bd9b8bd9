// The emulated system's reach into the host: errno values as Windows error codes, file times,
// Windows-1252 names as host (UTF-8) names, and whole-file reads, writes and copies that leave
// no partial file behind. Internal to the emulated system.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "winsys/WinTypes.h"

namespace folio::win::emulated {

Dword FromErrno(int err);
// A host file's time (nanoseconds since 1970) as Windows keeps it.
FileTime ToFileTime(std::int64_t nanoseconds);
// A Windows name as the host names it (its UTF-8 form, whatever the host's code page), and back
// (false when the host name has no Windows-1252 form).
std::filesystem::path HostName(std::string_view winName);
std::string Utf8(std::string_view cp1252);
bool FromUtf8(const std::string& utf8, std::string& out);

// Copies a host file's bytes, mode and times to `dst` through a temporary beside it, so a copy
// that fails leaves `dst` as it was. Returns an errno value.
int CopyHostFile(const std::filesystem::path& src, const std::filesystem::path& dst);
// Writes bytes to `dst`: appended, or through a temporary renamed over it. Returns errno.
int WriteHostFile(const std::filesystem::path& dst, std::string_view bytes, bool append,
                  Dword flags);
// Reads a whole host file; with `noFollow` a symbolic link is not followed. Returns errno.
int ReadHostFile(const std::filesystem::path& src, std::string& out, bool noFollow = false);

}  // namespace folio::win::emulated
