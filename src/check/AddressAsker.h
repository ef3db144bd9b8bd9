// The asking itself of `folio32 check --external`, apart from the cache around it: with libcurl
// (AddressAsker.cpp), or, in a build without it, an answer that says so (NoAddressAsker.cpp).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "check/ExternalLinks.h"

namespace folio {

// Asks addresses[i] for every i in `todo` and fills answers[i].
void AskNow(const std::vector<std::string>& addresses, const std::vector<std::size_t>& todo,
            const ExternalOptions& options, std::vector<AddressAnswer>& answers);

}  // namespace folio
