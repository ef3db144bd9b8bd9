/*
 * Checks web addresses over HTTP with libcurl, which is loaded at run time rather than linked.
 * AskNow opens the library and resolves its calls once per process. If that fails, every asked
 * answer gets the reason as its error. Otherwise an Asker runs one multi handle per call: it keeps
 * up to `parallel` HEAD transfers going, retries with GET where a server answers 405 or 501, and
 * writes a status or an error into each answer. At the deadline it drops what is still under way
 * and marks the rest not checked.
 */
#include "check/AddressAsker.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "platform/Host.h"

namespace folio {

namespace {

// A write callback that takes every body byte and keeps none; returning size * count tells libcurl
// that all was accepted, so the transfer goes on.
size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

// The calls of libcurl that asking takes. The library is opened when the first address is asked,
// not with the program: loading it and the 30 libraries it needs (TLS, Kerberos, LDAP and more)
// cost every folio32 command about 6 ms.
struct Curl {
    // Each field has the type of a pointer to libcurl's own declaration, so calls through it are
    // checked against curl.h.
    decltype(&curl_global_init) global_init;
    decltype(&curl_global_cleanup) global_cleanup;
    decltype(&curl_multi_init) multi_init;
    decltype(&curl_multi_perform) multi_perform;
    decltype(&curl_multi_info_read) multi_info_read;
    decltype(&curl_multi_poll) multi_poll;
    decltype(&curl_multi_add_handle) multi_add_handle;
    decltype(&curl_multi_remove_handle) multi_remove_handle;
    decltype(&curl_multi_cleanup) multi_cleanup;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_easy_strerror) easy_strerror;
};

// libcurl's name since its interface took the number 4 (2006).
constexpr const char* kCurlLibrary = "libcurl.so.4";

// libcurl's calls, or why they cannot be had.
struct OpenedCurl {
    // Set only when every call was found; otherwise `error` says what was missing.
    std::optional<Curl> curl;
    std::string error;
};

// Opens libcurl and finds its calls.
OpenedCurl OpenCurl() {
    OpenedCurl opened;
    // A reference into the result, so both OpenLibrary's message and a missing symbol's message
    // end up in `opened`.
    std::string& error = opened.error;
    void* library = os::OpenLibrary(kCurlLibrary, error);
    if (!library) return opened;
    Curl curl{};
    bool found = true;
    // Gives `call` the symbol cast to the field's own pointer type; only the first missing name is
    // recorded, because `found` turns false then.
    auto find = [&](auto& call, const char* name) {
        call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(
            os::LibrarySymbol(library, name));
        if (!call && found) {
            found = false;
            error = std::string(kCurlLibrary) + " has no " + name;
        }
    };
    find(curl.global_init, "curl_global_init");
    find(curl.global_cleanup, "curl_global_cleanup");
    find(curl.multi_init, "curl_multi_init");
    find(curl.multi_perform, "curl_multi_perform");
    find(curl.multi_info_read, "curl_multi_info_read");
    find(curl.multi_poll, "curl_multi_poll");
    find(curl.multi_add_handle, "curl_multi_add_handle");
    find(curl.multi_remove_handle, "curl_multi_remove_handle");
    find(curl.multi_cleanup, "curl_multi_cleanup");
    find(curl.easy_init, "curl_easy_init");
    find(curl.easy_setopt, "curl_easy_setopt");
    find(curl.easy_getinfo, "curl_easy_getinfo");
    find(curl.easy_cleanup, "curl_easy_cleanup");
    find(curl.easy_strerror, "curl_easy_strerror");
    // A Curl with any null call is never handed out.
    if (found) opened.curl = curl;
    return opened;
}

// The transfers of one AskAddresses call.
class Asker {
  public:
    Asker(const Curl& curl, const std::vector<std::string>& addresses,
          std::vector<AddressAnswer>& answers, const ExternalOptions& options)
        : curl_(curl), addresses_(addresses), answers_(answers), options_(options) {}

    void Run(const std::vector<std::size_t>& todo) {
        using Clock = std::chrono::steady_clock;
        // A negative deadlineMs counts as 0, so the deadline is now; the loop then stops at its
        // first check and every transfer that was started is dropped as not checked.
        const Clock::time_point deadline =
            Clock::now() + std::chrono::milliseconds(std::max(0L, options_.deadlineMs));
        curl_.global_init(CURL_GLOBAL_DEFAULT);
        multi_ = curl_.multi_init();
        std::size_t next = 0;
        // A parallel of 0 or less still runs one transfer at a time.
        const std::size_t parallel = static_cast<std::size_t>(std::max(1, options_.parallel));
        while (next < todo.size() && active_ < parallel) Start(todo[next++], false);
        while (active_ > 0) {
            if (Clock::now() >= deadline) break;
            int running = 0;
            // Drives all transfers; `running` goes unused, because completions are read from the
            // message queue below.
            curl_.multi_perform(multi_, &running);
            int left = 0;
            while (CURLMsg* msg = curl_.multi_info_read(multi_, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                // Finish frees the transfer's slot (and may take it again for a GET), so the pool
                // is refilled right after it.
                Finish(msg->easy_handle, msg->data.result);
                while (next < todo.size() && active_ < parallel) Start(todo[next++], false);
            }
            // Nothing left: skip the poll's wait.
            if (active_ == 0) break;
            // Poll for at most 100 ms, and for 0 ms once the deadline has passed, so the deadline
            // is checked at least every 100 ms.
            const auto wait =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            curl_.multi_poll(multi_, nullptr, 0,
                             static_cast<int>(std::clamp<long long>(wait.count(), 0, 100)),
                             nullptr);
        }
        // Past the deadline: what is under way is dropped, and the rest is never asked.
        for (const std::unique_ptr<Transfer>& t : transfers_) {
            // Finished transfers have a null handle; only those still under way are dropped.
            if (!t->easy) continue;
            Drop(*t);
            answers_[t->index].notChecked = true;
        }
        // Indexes never started: `next` stopped where the deadline cut the loop.
        for (; next < todo.size(); ++next) answers_[todo[next]].notChecked = true;
        curl_.multi_cleanup(multi_);
        curl_.global_cleanup();
    }

  private:
    // Kept by unique_ptr so its address survives the growth of transfers_; libcurl keeps that
    // address as CURLOPT_PRIVATE.
    struct Transfer {
        std::size_t index;
        bool get;
        CURL* easy;  // null once finished
    };

    // Frees a handle and its place in the pool; the decrement pairs with Start's increment.
    void Drop(Transfer& t) {
        curl_.multi_remove_handle(multi_, t.easy);
        curl_.easy_cleanup(t.easy);
        t.easy = nullptr;
        --active_;
    }

    void Start(std::size_t index, bool get) {
        // If no handle can be had, the answer gets an error and nothing counts as active; Run just
        // moves on to the next index.
        CURL* easy = curl_.easy_init();
        if (!easy) {
            answers_[index].error = "cannot start a transfer";
            return;
        }
        transfers_.push_back(std::make_unique<Transfer>(Transfer{index, get, easy}));
        // A back-pointer that Finish reads to know which address the handle was for.
        curl_.easy_setopt(easy, CURLOPT_PRIVATE, transfers_.back().get());
        curl_.easy_setopt(easy, CURLOPT_URL, addresses_[index].c_str());
        // NOBODY makes the request a HEAD; the GET retry sets it back to 0 and asks with HTTPGET.
        curl_.easy_setopt(easy, CURLOPT_NOBODY, get ? 0L : 1L);
        curl_.easy_setopt(easy, CURLOPT_HTTPGET, get ? 1L : 0L);
        curl_.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_.easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
        // Only http and https, both for the first request and after each redirect.
        curl_.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_.easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_.easy_setopt(easy, CURLOPT_TIMEOUT_MS, options_.timeoutMs);
        curl_.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, options_.connectTimeoutMs);
        curl_.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_.easy_setopt(easy, CURLOPT_USERAGENT, "Folio32 link check");
        curl_.easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Discard);
        curl_.multi_add_handle(multi_, easy);
        ++active_;
    }

    void Finish(CURL* easy, CURLcode result) {
        Transfer* t = nullptr;
        // Both values are read before Drop, which frees the handle.
        curl_.easy_getinfo(easy, CURLINFO_PRIVATE, &t);
        long status = 0;
        curl_.easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        // Dropped first, so a GET retry takes the slot this HEAD freed; the Transfer record stays
        // in transfers_ with a null handle.
        Drop(*t);
        AddressAnswer& answer = answers_[t->index];
        // A server that refuses HEAD is asked with GET.
        if (!t->get && result == CURLE_OK && (status == 405 || status == 501)) {
            // Example: a HEAD answered 405 starts a new transfer with get = true, and that
            // transfer's outcome becomes the answer.
            Start(t->index, true);
            return;
        }
        if (result == CURLE_OK) {
            // Any HTTP status counts as an answer here, a 404 included; the error text is only for
            // transfers libcurl could not complete.
            answer.status = status;
        } else {
            answer.error = curl_.easy_strerror(result);
        }
    }

    const Curl& curl_;
    const std::vector<std::string>& addresses_;
    std::vector<AddressAnswer>& answers_;
    const ExternalOptions& options_;
    CURLM* multi_ = nullptr;
    std::size_t active_ = 0;
    std::vector<std::unique_ptr<Transfer>> transfers_;
};

}  // namespace

void AskNow(const std::vector<std::string>& addresses, const std::vector<std::size_t>& todo,
            const ExternalOptions& options, std::vector<AddressAnswer>& answers) {
    // Opened once, by the first run that asks, and kept for the process's life.
    static const OpenedCurl opened = OpenCurl();
    if (!opened.curl) {
        for (const std::size_t i : todo) answers[i].error = "not asked: " + opened.error;
        return;
    }
    Asker(*opened.curl, addresses, answers, options).Run(todo);
}

}  // namespace folio
