// What the parts of EmulatedWinSystem share: a resolved path, the guard of the root's lock, the
// registry value of the replacements pending for the restart, and the small name helpers.
// Internal to the emulated system.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CodePage.h"
#include "winsys/EmulatedWinSystem.h"

namespace folio::win {

struct EmulatedWinSystem::Resolved {
    Dword error = ERROR_SUCCESS;  // the path itself is unusable
    char drive = 'C';
    std::filesystem::path host;
    std::string win;  // canonical: real names of existing components
    bool parentExists = false;
    bool exists = false;
    bool isDir = false;
    bool isDriveRoot = false;
};

// One flock on the root's lock file, taken once however deeply operations nest.
class EmulatedWinSystem::LockGuard {
  public:
    explicit LockGuard(EmulatedWinSystem& sys) : sys_(sys), error_(sys.Lock()) {}
    ~LockGuard() {
        if (error_ == ERROR_SUCCESS) sys_.Unlock();
    }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;
    Dword error() const { return error_; }

  private:
    EmulatedWinSystem& sys_;
    Dword error_;
};

namespace emulated {

inline constexpr const char* kSessionManager =
    "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
inline constexpr const char* kPendingValue = "PendingFileRenameOperations";

inline bool Same(std::string_view a, std::string_view b) { return CompareNoCase(a, b) == 0; }

// The pieces of `text` each ended by `sep` (the last one may lack it).
inline std::vector<std::string> SplitAt(std::string_view text, char sep) {
    std::vector<std::string> out;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = text.find(sep, pos);
        if (end == std::string_view::npos) end = text.size();
        out.emplace_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return out;
}

// Whether a path (without its drive) holds only characters a file name may have; "*" and "?"
// only as wildcards.
inline bool ValidNameChars(std::string_view text, bool allowWildcards) {
    return std::none_of(text.begin(), text.end(), [&](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c < 0x20 || c == '<' || c == '>' || c == '"' || c == '|' || c == ':' ||
               ((c == '*' || c == '?') && !allowWildcards);
    });
}

}  // namespace emulated

}  // namespace folio::win
