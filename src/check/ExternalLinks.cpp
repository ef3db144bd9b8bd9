#include "check/ExternalLinks.h"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <memory>
#include <system_error>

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

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

// The transfers of one AskAddresses call.
class Asker {
  public:
    Asker(const std::vector<std::string>& addresses, std::vector<AddressAnswer>& answers,
          const ExternalOptions& options)
        : addresses_(addresses), answers_(answers), options_(options) {}

    void Run(const std::vector<std::size_t>& todo) {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi_ = curl_multi_init();
        std::size_t next = 0;
        const std::size_t parallel = static_cast<std::size_t>(std::max(1, options_.parallel));
        while (next < todo.size() && active_ < parallel) Start(todo[next++], false);
        while (active_ > 0) {
            int running = 0;
            curl_multi_perform(multi_, &running);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                Finish(msg->easy_handle, msg->data.result);
                while (next < todo.size() && active_ < parallel) Start(todo[next++], false);
            }
            if (active_ > 0) curl_multi_poll(multi_, nullptr, 0, 100, nullptr);
        }
        curl_multi_cleanup(multi_);
        curl_global_cleanup();
    }

  private:
    struct Transfer {
        std::size_t index;
        bool get;
    };

    void Start(std::size_t index, bool get) {
        CURL* easy = curl_easy_init();
        if (!easy) {
            answers_[index].error = "cannot start a transfer";
            return;
        }
        transfers_.push_back(std::make_unique<Transfer>(Transfer{index, get}));
        curl_easy_setopt(easy, CURLOPT_PRIVATE, transfers_.back().get());
        curl_easy_setopt(easy, CURLOPT_URL, addresses_[index].c_str());
        curl_easy_setopt(easy, CURLOPT_NOBODY, get ? 0L : 1L);
        curl_easy_setopt(easy, CURLOPT_HTTPGET, get ? 1L : 0L);
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, options_.timeoutMs);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_USERAGENT, "Folio32 link check");
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Discard);
        curl_multi_add_handle(multi_, easy);
        ++active_;
    }

    void Finish(CURL* easy, CURLcode result) {
        Transfer* t = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &t);
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        curl_multi_remove_handle(multi_, easy);
        curl_easy_cleanup(easy);
        --active_;
        AddressAnswer& answer = answers_[t->index];
        // A server that refuses HEAD is asked with GET.
        if (!t->get && result == CURLE_OK && (status == 405 || status == 501)) {
            Start(t->index, true);
            return;
        }
        if (result == CURLE_OK) {
            answer.status = status;
        } else {
            answer.error = curl_easy_strerror(result);
        }
    }

    const std::vector<std::string>& addresses_;
    std::vector<AddressAnswer>& answers_;
    const ExternalOptions& options_;
    CURLM* multi_ = nullptr;
    std::size_t active_ = 0;
    std::vector<std::unique_ptr<Transfer>> transfers_;
};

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
    Asker(addresses, answers, options).Run(todo);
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
