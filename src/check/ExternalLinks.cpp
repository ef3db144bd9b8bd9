/*
 * Checks web addresses, with answers kept in a file for a day. AskAddresses answers what the cache
 * holds and hands the rest to AskNow. It stores each new HTTP status with the time options.now,
 * then rewrites the cache. Addresses are kept without their user part. The cache is read strictly:
 * one bad line drops the whole file.
 */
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

// One day; an entry at least this old is ignored when the cache is read.
constexpr std::int64_t kCacheSeconds = 86400;

struct CacheEntry {
    std::int64_t when = 0;
    long status = 0;
};

// One line per address: seconds, status, address, separated by tabs. Written by this program
// alone, so a file that holds anything else, or more than it ever writes, is dropped whole.
constexpr std::size_t kMostCachedAddresses = 20000;
// 4 MiB (4 × 1,048,576 bytes).
constexpr std::uintmax_t kMostCacheBytes = 4u << 20;

// What a status line of HTTP can give (three digits); the cache never holds anything else.
bool IsHttpStatus(long status) { return status >= 100 && status <= 599; }

// Whether an address can have come from AskAddresses: one line, no tab, no password.
bool IsCachedAddress(std::string_view address) {
    // Each of these rules is checked on reading as well, so a file with any other kind of line
    // counts as damaged.
    return IsWebAddress(address) && address.find_first_of("\t\r\n") == std::string_view::npos &&
           WithoutPassword(address) == address;
}

void Note(const ExternalOptions& options, const std::string& text) {
    // Nothing is shown when no notes sink is given.
    if (options.notes) options.notes->Show(text, "folio32 check");
}

std::map<std::string, CacheEntry> ReadCache(const ExternalOptions& options) {
    std::map<std::string, CacheEntry> cache;
    const std::filesystem::path& file = options.cacheFile;
    std::error_code ec;
    // No path, or no file yet: an empty cache, and no note.
    if (file.empty() || !std::filesystem::exists(file, ec)) return cache;
    const std::string dropped = "the cache of addresses " + file.string();
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec || size > kMostCacheBytes) {
        Note(options, dropped + " is larger than it is ever written; it is asked again");
        return cache;
    }
    std::string text, error;
    // A file that cannot be read gives an empty cache, without a note.
    if (!ReadTextFile(file, text, error)) return cache;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // The last line may lack its newline; text that ends with "\n" stops the loop exactly at
        // its end.
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        const std::string_view line(text.data() + pos, end - pos);
        pos = end + 1;
        const std::size_t tab1 = line.find('\t');
        const std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
        CacheEntry entry;
        // A line without two tabs, an empty one included, damages the whole file.
        bool sound = tab2 != std::string_view::npos;
        if (sound) {
            const char* whenEnd = line.data() + tab1;
            const char* statusEnd = line.data() + tab2;
            const auto r1 = std::from_chars(line.data(), whenEnd, entry.when);
            const auto r2 = std::from_chars(line.data() + tab1 + 1, statusEnd, entry.status);
            sound = r1.ec == std::errc() && r1.ptr == whenEnd && r2.ec == std::errc() &&
                    r2.ptr == statusEnd && IsHttpStatus(entry.status) &&
                    IsCachedAddress(line.substr(tab2 + 1)) && cache.size() < kMostCachedAddresses;
        }
        if (!sound) {
            Note(options, dropped + " is damaged; it is asked again");
            // All entries go, those already read included.
            return {};
        }
        // Entries from the future are ignored too. Example: with now = 100000, an entry at 10000
        // is 90000 s old and is skipped. A later line for the same address replaces an earlier
        // one.
        if (options.now - entry.when >= kCacheSeconds || entry.when > options.now) continue;
        cache[std::string(line.substr(tab2 + 1))] = entry;
    }
    return cache;
}

// Written beside the file and renamed over it, readable by the user alone (the addresses say
// what the user works on); a link put in its place is replaced, not followed.
void WriteCache(const std::filesystem::path& file, std::map<std::string, CacheEntry> cache) {
    if (file.empty()) return;
    // Over the bound the oldest answers go first.
    while (cache.size() > kMostCachedAddresses) {
        // The smallest `when` goes first; on a tie, the first address in key order goes.
        cache.erase(std::min_element(cache.begin(), cache.end(), [](const auto& a, const auto& b) {
            return a.second.when < b.second.when;
        }));
    }
    std::string text;
    for (const auto& [address, entry] : cache) {
        text += std::to_string(entry.when) + "\t" + std::to_string(entry.status) + "\t" + address +
                "\n";
    }
    std::error_code ec;
    // A failure here is not checked; Open then fails and nothing is written.
    std::filesystem::create_directories(file.parent_path(), ec);
    std::string error;
    AtomicFile out;
    out.SetPrivate(true);
    out.SetDurable(false);  // a lost cache only costs time
    if (!out.Open(file, error)) return;
    out.Write(text);
    // A failed commit is ignored: the next run asks again.
    out.Commit(error);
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
    std::map<std::string, CacheEntry> cache = ReadCache(options);
    std::vector<std::string> keys;  // the addresses as the cache keeps them
    keys.reserve(addresses.size());
    // Looked up and stored without the user part, so the file never holds a password.
    for (const std::string& a : addresses) keys.push_back(WithoutPassword(a));
    std::vector<std::size_t> todo;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        if (const auto it = cache.find(keys[i]); it != cache.end()) {
            answers[i].status = it->second.status;
            answers[i].cached = true;
        } else {
            todo.push_back(i);
        }
    }
    // Everything was cached: the file is not rewritten.
    if (todo.empty()) return answers;
    AskNow(addresses, todo, options, answers);
    for (const std::size_t i : todo) {
        // Only HTTP statuses are stored; errors, unchecked addresses and the default status 0 are
        // asked again next time.
        if (IsHttpStatus(answers[i].status) && IsCachedAddress(keys[i])) {
            cache[keys[i]] = {options.now, answers[i].status};
        }
    }
    WriteCache(options.cacheFile, std::move(cache));
    return answers;
}

std::string WithoutPassword(std::string_view address) {
    const std::size_t scheme = address.find("://");
    if (scheme == std::string_view::npos) return std::string(address);
    const std::size_t host = scheme + 3;
    const std::size_t hostEnd = std::min(address.find_first_of("/?#", host), address.size());
    const std::size_t at = address.substr(0, hostEnd).rfind('@');
    if (at == std::string_view::npos || at < host) return std::string(address);
    return std::string(address.substr(0, host)) + std::string(address.substr(at + 1));
}

// The first argument if it is non-empty, otherwise "<home>/.cache", so a home of "/home/u" gives
// "/home/u/.cache/folio32/addresses.txt". With neither, the path is empty, and the cache is
// neither read nor written.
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
