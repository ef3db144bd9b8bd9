#include <gtest/gtest.h>

#include "platform/ArgumentText.h"

namespace folio {
namespace {

// Every program takes its arguments through this check and refuses with these words.
TEST(ArgumentText, SpellsTheArgumentInWindows1252OrSaysWhyNot) {
    struct Case {
        std::string utf8;
        std::optional<std::string> text;
    } cases[] = {
        {"C:\\Program Files\\Caf\xC3\xA9", "C:\\Program Files\\Caf\xE9"},
        {"\xE2\x82\xAC", "\x80"},
        {"", ""},
        {"C:\\\xE4\xB8\xAD", std::nullopt},  // a CJK letter
        {"\xC3", std::nullopt},              // a cut UTF-8 sequence
    };
    for (const Case& c : cases) {
        std::string message;
        EXPECT_EQ(ArgumentText(c.utf8, message), c.text) << c.utf8;
        EXPECT_EQ(message, c.text ? "" : "\"" + c.utf8 + "\" has characters Windows-1252 lacks");
    }
}

}  // namespace
}  // namespace folio
