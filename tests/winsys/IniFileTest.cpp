// Setting one entry in the text of an INI file, as WritePrivateProfileString does.
#include <gtest/gtest.h>

#include "winsys/IniFile.h"

namespace folio::win {
namespace {

// Each case runs SetIniEntry on the whole text of a file and compares the whole result, so a case
// checks not only the new entry but also where it lands and that every other line keeps its exact
// spelling and blanks.
TEST(IniFile, SetEntry) {
    struct Case {
        const char* what;
        const char* text;
        const char* section;
        const char* key;
        const char* value;
        const char* want;
    };
    // Each want string is the full expected text, including the final newline that SetIniEntry
    // adds when the input lacks one, as for "[a]\nx=1" and "[s]".
    const Case cases[] = {
        {"an empty file gets the section", "", "s", "k", "v", "[s]\nk=v\n"},
        {"a new section after a blank line, the last line ended", "[a]\nx=1", "s", "k", "v",
         "[a]\nx=1\n\n[s]\nk=v\n"},
        {"no second blank line before a new section", "[a]\nx=1\n\n", "s", "k", "v",
         "[a]\nx=1\n\n[s]\nk=v\n"},
        {"a key found without regard to case keeps its name, trimmed", "[s]\n  Key = old\nz=2\n",
         "s", "KEY", "new", "[s]\nKey=new\nz=2\n"},
        {"a section found without regard to case and blanks", " [ Sect ] \na=1\n", "sect", "k", "v",
         " [ Sect ] \na=1\nk=v\n"},
        {"a new key after the section's last line, before the blank line", "[s]\na=1\n\n[t]\nb=2\n",
         "s", "k", "v", "[s]\na=1\nk=v\n\n[t]\nb=2\n"},
        {"the same key in another section is left alone", "[t]\nk=old\n[s]\n", "s", "k", "v",
         "[t]\nk=old\n[s]\nk=v\n"},
        {"only the first of two sections of the name", "[s]\na=1\n[s]\nk=old\n", "s", "k", "v",
         "[s]\na=1\nk=v\n[s]\nk=old\n"},
        {"a comment is a line of its section", "[s]\n;note\n", "s", "k", "v", "[s]\n;note\nk=v\n"},
        {"a longer name is another key; a value may hold '='", "[s]\nkey2=1\n", "s", "key", "a=b",
         "[s]\nkey2=1\nkey=a=b\n"},
        {"a section header on the last line without its end", "[s]", "s", "k", "v", "[s]\nk=v\n"},
    };
    for (const auto& c : cases) {
        // EXPECT_EQ rather than ASSERT lets the loop go on after a failure, and c.what labels the
        // message, so every failing case is reported by name.
        EXPECT_EQ(SetIniEntry(c.text, c.section, c.key, c.value), c.want) << c.what;
    }
}

}  // namespace
}  // namespace folio::win
