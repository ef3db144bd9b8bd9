// The host calls that are the same on every system.
#include "platform/Host.h"

namespace folio::os {

std::filesystem::path PathFromUtf8(std::string_view utf8) {
    return std::u8string(utf8.begin(), utf8.end());
}

std::string Utf8OfPath(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

bool IsLink(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec));
}

std::string QuoteWindowsArgument(std::string_view arg) {
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos) {
        return std::string(arg);
    }
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (const char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped; others stay as they are.
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    // Before the closing quote the backslashes are doubled too.
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

}  // namespace folio::os
