// `folio32 check --external`: whether the site's http:// and https:// addresses answer. Asked
// with libcurl: HEAD, then GET where HEAD is refused; at most `parallel` at once, each address
// once, a timeout per address and a deadline for them all. Answers are kept for a day in a cache
// file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Messages.h"

namespace folio {

struct ExternalOptions {
    std::filesystem::path cacheFile;  // empty: nothing is cached
    std::int64_t now = 0;             // seconds since 1970, for the cache
    long timeoutMs = 10000;           // per address, redirects included
    // A host that never takes the connection is given up on long before the whole timeout.
    long connectTimeoutMs = 5000;
    // For all the addresses together: a site with thousands of dead hosts must not hold the
    // check for hours. What is not answered by then is not checked.
    long deadlineMs = 120000;
    int parallel = 8;
    MessageSink* notes = nullptr;  // told when a damaged cache is dropped
};

// What an address answered: its HTTP status after redirects, or why there was none.
struct AddressAnswer {
    long status = 0;    // 0: no answer
    std::string error;  // why there was no answer
    bool cached = false;
    bool notChecked = false;  // the deadline passed before the address answered or was asked

    bool Ok() const { return status >= 200 && status < 300; }
};

// Whether a text is an address this check asks (http:// or https://, in any case).
bool IsWebAddress(std::string_view text);

// The address without the user name and password it may carry ("http://me:secret@host/" gives
// "http://host/"): what the cache keeps of it.
std::string WithoutPassword(std::string_view address);

// Asks every address (each given once) and returns the answers in the same order. Answers from
// the last day come from the cache; the HTTP answers asked now go into it (a missing answer,
// such as a timeout or an address the deadline cut off, is asked again next time). The cache is the
// user's alone, is bounded, and is dropped, with a note, when it holds anything it is never written
// with.
std::vector<AddressAnswer> AskAddresses(const std::vector<std::string>& addresses,
                                        const ExternalOptions& options);

// The user's cache file for the answers: $XDG_CACHE_HOME/folio32/addresses.txt, or
// ~/.cache/folio32/addresses.txt. Empty when neither variable is set.
std::filesystem::path DefaultAddressCache(const char* xdgCacheHome, const char* home);

}  // namespace folio
