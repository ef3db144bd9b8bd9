#include "check/AddressAsker.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

namespace folio {

namespace {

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

void AskNow(const std::vector<std::string>& addresses, const std::vector<std::size_t>& todo,
            const ExternalOptions& options, std::vector<AddressAnswer>& answers) {
    Asker(addresses, answers, options).Run(todo);
}

}  // namespace folio
