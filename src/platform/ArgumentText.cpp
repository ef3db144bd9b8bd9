#include "platform/ArgumentText.h"

#include "platform/CodePage.h"

namespace folio {

std::optional<std::string> ArgumentText(std::string_view utf8, std::string& message) {
    std::optional<std::string> text = Utf8ToCp1252(utf8);
    if (!text) message = "\"" + std::string(utf8) + "\" has characters Windows-1252 lacks";
    return text;
}

}  // namespace folio
