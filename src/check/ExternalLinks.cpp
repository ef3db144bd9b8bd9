#include "check/ExternalLinks.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <system_error>

#include "check/AddressAsker.h"
#include "platform/CodePage.h"
#include "platform/FileIo.h"

namespace folio {

namespace {

constexpr std::int64_t kCacheSeconds = 86400;

struct CacheEntry {
    std::int64_t when = 0;
    long status = 0;
};

// One line per address: seconds, status, address, separated by tabs.
std::map<std::string, CacheEntry> ReadCache(const std::filesystem::path& file, std::int64_t now) {
    std::map<std::string, CacheEntry> cache;
    std::string text, error;
    if (file.empty() || !ReadTextFile(file, text, error)) return cache;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        const std::string_view line(text.data() + pos, end - pos);
        pos = end + 1;
        const std::size_t tab1 = line.find('\t');
        const std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
        if (tab2 == std::string_view::npos) continue;
        CacheEntry entry;
        const auto r1 = std::from_chars(line.data(), line.data() + tab1, entry.when);
        const auto r2 = std::from_chars(line.data() + tab1 + 1, line.data() + tab2, entry.status);
        if (r1.ec != std::errc() || r2.ec != std::errc()) continue;
        if (now - entry.when >= kCacheSeconds || entry.when > now) continue;  // stale
        cache[std::string(line.substr(tab2 + 1))] = entry;
    }
    return cache;
}

void WriteCache(const std::filesystem::path& file, const std::map<std::string, CacheEntry>& cache) {
    if (file.empty()) return;
    std::string text;
    for (const auto& [address, entry] : cache) {
        text += std::to_string(entry.when) + "\t" + std::to_string(entry.status) + "\t" + address +
                "\n";
    }
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::string error;
    WriteTextFile(file, text, error);  // a cache that cannot be written only costs time
}

}  // namespace

bool IsWebAddress(std::string_view text) {
    auto startsNoCase = [&](std::string_view prefix) {
        return text.size() > prefix.size() &&
               CompareNoCase(text.substr(0, prefix.size()), prefix) == 0;
    };
    return startsNoCase("http://") || startsNoCase("https://");
}

std::vector<AddressAnswer> AskAddresses(const std::vector<std::string>& addresses,
                                        const ExternalOptions& options) {
    std::vector<AddressAnswer> answers(addresses.size());
    std::map<std::string, CacheEntry> cache = ReadCache(options.cacheFile, options.now);
    std::vector<std::size_t> todo;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        if (const auto it = cache.find(addresses[i]); it != cache.end()) {
            answers[i].status = it->second.status;
            answers[i].cached = true;
        } else {
            todo.push_back(i);
        }
    }
    if (todo.empty()) return answers;
    AskNow(addresses, todo, options, answers);
    for (const std::size_t i : todo) {
        if (answers[i].status != 0) cache[addresses[i]] = {options.now, answers[i].status};
    }
    WriteCache(options.cacheFile, cache);
    return answers;
}

std::filesystem::path DefaultAddressCache(const char* xdgCacheHome, const char* home) {
    std::filesystem::path base;
    if (xdgCacheHome && *xdgCacheHome) {
        base = xdgCacheHome;
    } else if (home && *home) {
        base = std::filesystem::path(home) / ".cache";
    } else {
        return {};
    }
    return base / "folio32" / "addresses.txt";
}

}  // namespace folio
