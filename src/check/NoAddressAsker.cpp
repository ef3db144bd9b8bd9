#include "check/AddressAsker.h"

namespace folio {

void AskNow(const std::vector<std::string>&, const std::vector<std::size_t>& todo,
            const ExternalOptions&, std::vector<AddressAnswer>& answers) {
    for (const std::size_t i : todo) {
        answers[i].error = "not asked: this build of folio32 has no web client (libcurl)";
    }
}

}  // namespace folio
