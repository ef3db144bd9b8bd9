// The registry file: REGEDIT4 text in, the same tree out.
#include <gtest/gtest.h>

#include "winsys/Registry.h"

namespace folio::win {
namespace {

// Splits the path into its parts, failing the test on a malformed path, then looks the key up
// under the root. With create false a missing key gives null; with create true the tree makes the
// missing keys along the way.
RegKeyNode* Key(RegistryTree& tree, HKey root, const std::string& path, bool create = false) {
    std::vector<std::string> parts;
    EXPECT_TRUE(SplitKeyPath(path, parts));
    return tree.Find(root, parts, create);
}

// A key's values and subkeys are found by name without regard to case, keep their order, and
// stay found after others are removed (the index follows every change).
TEST(RegistryKey, NamesStayFoundThroughChanges) {
    RegKeyNode key;
    // Thirty values and thirty subkeys are named with \xC9, while the lookups below use \xE9 and
    // other ASCII case, so name matching must fold case past ASCII too.
    for (int i = 0; i < 30; ++i) {
        key.SetValue("Val\xC9" + std::to_string(i), RegValue::Dw(static_cast<Dword>(i)));
        key.AddSubkey("Sub\xC9" + std::to_string(i));
    }
    // Removes every third name (0, 3, ... 27), ten values and ten subkeys, each spelled in another
    // case.
    for (int i = 0; i < 30; i += 3) {
        EXPECT_TRUE(key.RemoveValue("VAL\xE9" + std::to_string(i)));
        EXPECT_TRUE(key.RemoveSubkey("sub\xE9" + std::to_string(i)));
    }
    // Already removed, so removal reports false. The literal is split so that the digit is not
    // read as part of the \xC9 hex escape.
    EXPECT_FALSE(
        key.RemoveValue("Val\xC9"
                        "0"));
    key.SetValue(
        "vAL\xC9"
        "1",
        RegValue::Dw(100));  // replaced where it stands, name kept
    key.SetValue(
        "Val\xC9"
        "0",
        RegValue::Dw(200));  // new again: goes last
    for (int i = 0; i < 30; ++i) {
        const RegValue* v = key.FindValue("val\xE9" + std::to_string(i));
        const RegKeyNode* k = key.FindSubkey("SUB\xC9" + std::to_string(i));
        // Multiples of three stay gone, except value 0, which was set again. Subkey 0 was never
        // re-added, so it is skipped below.
        if (i % 3 == 0 && i != 0) {
            EXPECT_EQ(v, nullptr) << i;
            EXPECT_EQ(k, nullptr) << i;
            continue;
        }
        ASSERT_NE(v, nullptr) << i;
        // Value 0 now holds 200 and value 1 holds 100 from the resets; every other value keeps its
        // own index.
        EXPECT_EQ(v->AsDword(), i == 0 ? 200u : i == 1 ? 100u : static_cast<Dword>(i));
        if (i != 0) {
            ASSERT_NE(k, nullptr) << i;
            // The stored name keeps the spelling it was added with, not the case used in the
            // lookup.
            EXPECT_EQ(k->name, "Sub\xC9" + std::to_string(i));
        }
    }
    // 30 values minus 10 removed plus value 0 again gives 21; subkeys, with none re-added, are 30
    // minus 10, i.e. 20.
    ASSERT_EQ(key.values.size(), 21u);
    // Value 0 was removed, so value 1 leads and is still first after being replaced, while the
    // re-added value 0 comes last.
    EXPECT_EQ(key.values.front().first,
              "Val\xC9"
              "1");
    EXPECT_EQ(key.values[1].first,
              "Val\xC9"
              "2");
    EXPECT_EQ(key.values.back().first,
              "Val\xC9"
              "0");
    EXPECT_EQ(key.subkeys.size(), 20u);
    // Adding a subkey whose name already exists, in any case, returns the node already there
    // rather than a second one.
    EXPECT_EQ(&key.AddSubkey("sub\xE9"
                             "1"),
              key.FindSubkey("Sub\xC9"
                             "1"));
}

TEST(RegistryText, RoundTripKeepsEveryTypeAndEscape) {
    RegistryTree tree;
    // The quotes in the key name must survive the bracketed key line; create makes all three
    // levels.
    RegKeyNode* k = Key(tree, HKEY_LOCAL_MACHINE, "SOFTWARE\\Folio \"Quoted\"\\Sub", true);
    // The empty name is the key's default value, written as @ in the text.
    k->SetValue("", RegValue::Sz("default"));
    k->SetValue("Path", RegValue::Sz("C:\\Program Files\\\"x\"\\"));
    k->SetValue("Count", RegValue::Dw(0xdeadbeef));
    k->SetValue("Expand", RegValue::ExpandSz("%USERPROFILE%\\Start Menu"));
    // Two strings, each ending in NUL, make 8 bytes. The text form checked below carries 9, with
    // an extra 00 closing the list, yet the round trip must give back exactly these 8.
    k->SetValue("Multi", RegValue{REG_MULTI_SZ, std::string("one\0two\0", 8)});
    k->SetValue("Empty multi", RegValue{REG_MULTI_SZ, ""});
    // A name with a backslash, and data with a newline and \x1a. The literal is split so that "c"
    // is not taken into the \x1a escape.
    k->SetValue("Line\\break", RegValue::Sz("a\nb\x1a"
                                            "c"));
    // Binary data with NUL and 0xff bytes, which no quoted form could hold.
    k->SetValue("Binary", RegValue{REG_BINARY, std::string("\0\1\xff", 3)});
    // Bytes above 0x7F in both the name and the data, sixty of them in the data, must come back
    // unchanged.
    k->SetValue("Accents \xe9\xe8", RegValue::Sz(std::string(60, '\xe9')));
    k->SetValue("Long", RegValue::ExpandSz(std::string(200, 'x')));
    // A key with no values, which must still be written and read back.
    Key(tree, HKEY_CURRENT_USER, "Software\\Empty", true);

    const std::string text = FormatRegistryText(tree);
    RegistryTree back;
    std::string error;
    ASSERT_TRUE(ParseRegistryText(text, back, error)) << error << "\n" << text;
    // Formatting the parsed tree must reproduce the very same text, so parse-then-format is a
    // fixed point.
    EXPECT_EQ(FormatRegistryText(back), text);

    // Looked up in other case; the stored name keeps its original spelling.
    const RegKeyNode* b = Key(back, HKEY_LOCAL_MACHINE, "software\\FOLIO \"QUOTED\"\\sub");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->name, "Sub");
    // Every value of the source key must come back, type and bytes alike.
    for (const auto& [name, value] : k->values) {
        const RegValue* v = b->FindValue(name);
        ASSERT_NE(v, nullptr) << name;
        EXPECT_EQ(v->type, value.type) << name;
        EXPECT_EQ(v->data, value.data) << name;
    }
    EXPECT_NE(Key(back, HKEY_CURRENT_USER, "SOFTWARE\\EMPTY"), nullptr);
    // The common forms as regedit writes them.
    EXPECT_NE(text.find("\"Path\"=\"C:\\\\Program Files\\\\\\\"x\\\"\\\\\"\n"), std::string::npos);
    EXPECT_NE(text.find("\"Count\"=dword:deadbeef\n"), std::string::npos);
    EXPECT_NE(text.find("@=\"default\"\n"), std::string::npos);
    EXPECT_NE(text.find("\"Multi\"=hex(7):6f,6e,65,00,74,77,6f,00,00\n"), std::string::npos);
    // rfind from position 0 checks that the text starts with the header and a blank line.
    EXPECT_EQ(text.rfind("REGEDIT4\n\n", 0), 0u);
}

TEST(RegistryText, ReadsWhatRegeditWrites) {
    // The hex(2) line ends in a backslash and continues, after an indent, on the next line. Its 15
    // bytes end in 00, which the check below shows is dropped from the stored 14-character string.
    // dword:1 has fewer than eight digits and is still accepted.
    const std::string text =
        "REGEDIT4\n\n"
        "; a comment\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion]\n"
        "\"ProgramFilesDir\"=\"C:\\\\Program Files\"\n"
        "\"Wrapped\"=hex(2):25,53,79,73,74,65,6d,52,6f,6f,74,25,\\\n"
        "  5c,78,00\n"
        "\"Short\"=dword:1\n\n"
        "[HKEY_CLASSES_ROOT\\.fol]\n"
        "@=\"Folio.Document\"\n";
    RegistryTree tree;
    std::string error;
    ASSERT_TRUE(ParseRegistryText(text, tree, error)) << error;
    const RegKeyNode* cv =
        Key(tree, HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion");
    ASSERT_NE(cv, nullptr);
    // Value names are found in any case.
    EXPECT_EQ(cv->FindValue("programfilesdir")->data, "C:\\Program Files");
    EXPECT_EQ(cv->FindValue("Wrapped")->type, REG_EXPAND_SZ);
    EXPECT_EQ(cv->FindValue("Wrapped")->data, "%SystemRoot%\\x");
    EXPECT_EQ(cv->FindValue("Short")->AsDword(), 1u);
    // HKEY_CLASSES_ROOT is the Classes key of the machine.
    const RegKeyNode* fol = Key(tree, HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\.fol");
    ASSERT_NE(fol, nullptr);
    EXPECT_EQ(fol->FindValue("")->data, "Folio.Document");
}

TEST(RegistryText, MalformedTextNamesTheLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Each case gives a substring the error must contain. Lines count from 1 with blank lines
    // included, and a value broken over several lines is reported at its first line. Only the
    // REGEDIT4 header is accepted, and dword:123456789 has nine hex digits, more than 32 bits
    // hold.
    const Case cases[] = {
        {"", "line 1: expected the header REGEDIT4"},
        {"Windows Registry Editor Version 5.00\n", "line 1: expected the header"},
        {"REGEDIT4\n\"a\"=\"b\"\n", "line 2: a value before the first key"},
        {"REGEDIT4\n[HKEY_NOWHERE\\x]\n", "line 2: unknown root key"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\x\n", "line 2: a key line must end with ']'"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\a\\\\b]\n", "line 2: malformed key path"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\a]\n\"x\"=\"open\n", "line 3: unterminated"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\a]\n\"x\"=dword:123456789\n", "line 3: a dword"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\a]\n\"x\"=dword:12g4\n", "line 3: a dword"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\a]\n\"x\"=hex:0g\n", "line 3: malformed hex bytes"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\a]\n\"x\"=hex(zz):00\n", "line 3: malformed hex(type)"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\a]\n\"x\"=hex:00,\\\n  zz\n", "line 3: malformed hex"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\a]\n\n\n\"x\"\n", "line 5: expected '='"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\a]\n\"x\"=-\n", "line 3: unknown value data"},
    };
    for (const auto& c : cases) {
        RegistryTree tree;
        // A key placed before parsing must still be there after the parse fails.
        Key(tree, HKEY_USERS, "Kept", true);
        std::string error;
        EXPECT_FALSE(ParseRegistryText(c.text, tree, error)) << c.text;
        // A substring match, so each expectation fixes only the line number and the start of the
        // message.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " -> " << error;
        EXPECT_NE(Key(tree, HKEY_USERS, "Kept"), nullptr) << "tree changed by a failed parse";
    }
}

TEST(RegistryText, TornOrGarbledFilesNeverCrash) {
    RegistryTree tree;
    RegKeyNode* k = Key(tree, HKEY_LOCAL_MACHINE, "SOFTWARE\\A", true);
    k->SetValue("s", RegValue::Sz("x\"y\\"));
    k->SetValue("d", RegValue::Dw(7));
    k->SetValue("m", RegValue{REG_MULTI_SZ, std::string(100, 'm') + '\0'});
    const std::string text = FormatRegistryText(tree);
    // Every prefix is parsed, from empty to the whole text. The result is ignored; only a crash
    // fails the test.
    for (std::size_t n = 0; n <= text.size(); ++n) {
        RegistryTree out;
        std::string error;
        ParseRegistryText(text.substr(0, n), out, error);
    }
    // Each byte in turn is replaced by each of seven characters that mean something in the format.
    // A parse may still succeed, but any failure must name its line.
    for (std::size_t i = 0; i < text.size(); ++i) {
        for (char c : {'\0', '\\', '"', '[', ']', '=', ','}) {
            std::string bad = text;
            bad[i] = c;
            RegistryTree out;
            std::string error;
            if (!ParseRegistryText(bad, out, error)) {
                EXPECT_EQ(error.rfind("line ", 0), 0u);
            }
        }
    }
}

TEST(RegistryText, KeyPathsSplitAtBackslashes) {
    std::vector<std::string> parts;
    // A trailing backslash adds no empty part.
    EXPECT_TRUE(SplitKeyPath("A\\B\\", parts));
    EXPECT_EQ(parts, (std::vector<std::string>{"A", "B"}));
    // The vector is cleared first: the empty path gives no parts, which stands for the root
    // itself.
    EXPECT_TRUE(SplitKeyPath("", parts));
    EXPECT_TRUE(parts.empty());
    // A leading backslash or two backslashes in a row make an empty part, which is rejected.
    EXPECT_FALSE(SplitKeyPath("\\A", parts));
    EXPECT_FALSE(SplitKeyPath("A\\\\B", parts));
}

}  // namespace
}  // namespace folio::win
