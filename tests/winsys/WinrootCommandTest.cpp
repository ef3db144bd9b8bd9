// winroot's command line: what each command line asks for, and what it is refused with (the
// status and the words the tool prints), before any system is opened.
#include <gtest/gtest.h>

#include <functional>

#include "winsys/WinrootCommand.h"

namespace folio::win {
namespace {

using Args = std::vector<std::string>;

// Puts "winroot" in front as argv[0], so the cases list only the arguments after it.
WinrootParse Parse(Args args) {
    args.insert(args.begin(), "winroot");
    return ParseWinrootCommand(args);
}

// Joins the arguments, each with a leading space, for the trace of a failing case.
std::string Shown(const Args& args) {
    std::string text;
    for (const auto& a : args) text += " " + a;
    return text;
}

TEST(WinrootCommand, WhatEachCommandLineAsksFor) {
    struct Case {
        Args args;
        std::function<void(WinrootCommand&)> expect;  // the fields it sets on a default command
    };
    // Each case sets, on a default command, only the fields its line should change. The loop
    // compares every field, so a field the parser sets by mistake fails the case too.
    const std::vector<Case> cases = {
        {{"info"}, [](WinrootCommand& c) { c.action = WinrootAction::Info; }},
        {{"--root", "/r", "create", "--kind", "win95"},
         [](WinrootCommand& c) {
             c.action = WinrootAction::Create;
             c.root = "/r";
             // kindForNew is set in this case only. For --kind followed by an empty word the
             // default is expected, as if no kind were given.
             c.kindForNew = OS_WIN95;
         }},
        {{"create", "--kind", ""}, [](WinrootCommand& c) { c.action = WinrootAction::Create; }},
        // Windows paths arrive in UTF-8 and are the system's Windows-1252.
        {{"host", "C:\\Caf\xC3\xA9"},
         [](WinrootCommand& c) {
             c.action = WinrootAction::Host;
             // The two-byte UTF-8 sequence becomes a single byte here.
             c.windowsPath = "C:\\Caf\xE9";
         }},
        // A host path stays as the host spells it.
        {{"win", "/tmp/Caf\xC3\xA9"},
         [](WinrootCommand& c) {
             c.action = WinrootAction::Win;
             c.hostPath = "/tmp/Caf\xC3\xA9";
         }},
        {{"reg", "query", "HKCU\\Software\\Folio", "Count"},
         [](WinrootCommand& c) {
             c.action = WinrootAction::RegQuery;
             c.keyText = "HKCU\\Software\\Folio";
             // The text is kept as typed in keyText and split in two: the root handle from its
             // short name, and keyPath after the first backslash, in the case given.
             c.key = HKEY_CURRENT_USER;
             c.keyPath = "Software\\Folio";
             c.valueName = "Count";
         }},
        {{"reg", "query", "HKEY_LOCAL_MACHINE"},
         [](WinrootCommand& c) {
             c.action = WinrootAction::RegQuery;
             c.keyText = "HKEY_LOCAL_MACHINE";
             // The long root name works too, and with no backslash keyPath stays empty.
             c.key = HKEY_LOCAL_MACHINE;
         }},
        {{"reg", "set", "HKCU\\S", "N", "0x10", "--type", "dword"},
         [](WinrootCommand& c) {
             c.action = WinrootAction::RegSet;
             c.keyText = "HKCU\\S";
             c.key = HKEY_CURRENT_USER;
             c.keyPath = "S";
             c.valueName = "N";
             // 0x10 is read as hexadecimal: 16.
             c.value = RegValue::Dw(16);
         }},
        {{"reg", "set", "HKCU\\S", "N", "a", "\xC3\xA9", "--type", "multi"},
         [](WinrootCommand& c) {
             c.action = WinrootAction::RegSet;
             c.keyText = "HKCU\\S";
             c.key = HKEY_CURRENT_USER;
             c.keyPath = "S";
             c.valueName = "N";
             // Each data word is converted and ends in a NUL. The explicit length 4 keeps the NULs
             // in the string, and no further NUL follows the last one.
             c.value.type = REG_MULTI_SZ;
             c.value.data = std::string("a\0\xE9\0", 4);
         }},
        // An empty name is the key's default value.
        {{"reg", "set", "HKCU\\S", "", "%TEMP%", "--type", "expand"},
         [](WinrootCommand& c) {
             c.action = WinrootAction::RegSet;
             c.keyText = "HKCU\\S";
             c.key = HKEY_CURRENT_USER;
             c.keyPath = "S";
             // --type expand makes an ExpandSz value, and %TEMP% is kept as given.
             c.value = RegValue::ExpandSz("%TEMP%");
         }},
        {{"reg", "delete", "HKLM\\A\\B"},
         [](WinrootCommand& c) {
             c.action = WinrootAction::RegDelete;
             c.keyText = "HKLM\\A\\B";
             c.key = HKEY_LOCAL_MACHINE;
             // Deeper paths keep every backslash after the first.
             c.keyPath = "A\\B";
         }},
        {{"fault", "deny", "C:\\WINNT"},
         [](WinrootCommand& c) {
             c.action = WinrootAction::Fault;
             c.fault = WinrootFault::AccessDenied;
             // deny turns the fault on. faultText is the words after "fault" joined by one space.
             c.faultOn = true;
             c.windowsPath = "C:\\WINNT";
             c.faultText = "deny C:\\WINNT";
         }},
        {{"fault", "free", "C:\\X"},
         [](WinrootCommand& c) {
             c.action = WinrootAction::Fault;
             // free is the off side of the in-use fault: the same fault, with faultOn left false.
             c.fault = WinrootFault::InUse;
             c.windowsPath = "C:\\X";
             c.faultText = "free C:\\X";
         }},
        {{"fault", "progman", "stop"},
         [](WinrootCommand& c) {
             c.action = WinrootAction::Fault;
             c.fault = WinrootFault::ProgmanStopped;
             c.faultOn = true;
             // A fault with a state word instead of a path leaves windowsPath empty.
             c.faultText = "progman stop";
         }},
        {{"fault", "diskfull", "off"},
         [](WinrootCommand& c) {
             c.action = WinrootAction::Fault;
             c.fault = WinrootFault::DiskFull;
             // off leaves faultOn at its default, false.
             c.faultText = "diskfull off";
         }},
        {{"uninstall", "Caf\xC3\xA9", "--dry-run"},
         [](WinrootCommand& c) {
             c.action = WinrootAction::Uninstall;
             c.program = "Caf\xE9";
             // The program name is converted to Windows-1252 as paths are.
             c.dryRun = true;
         }},
        {{"programs"}, [](WinrootCommand& c) { c.action = WinrootAction::Programs; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(Shown(k.args));
        const WinrootParse parsed = Parse(k.args);
        ASSERT_TRUE(parsed.command) << parsed.err;
        // A parse that yields a command writes nothing to standard error.
        EXPECT_EQ(parsed.err, "");
        WinrootCommand want;
        k.expect(want);
        const WinrootCommand& got = *parsed.command;
        EXPECT_EQ(got.action, want.action);
        EXPECT_EQ(got.root, want.root);
        EXPECT_EQ(got.kindForNew, want.kindForNew);
        EXPECT_EQ(got.windowsPath, want.windowsPath);
        EXPECT_EQ(got.hostPath, want.hostPath);
        EXPECT_EQ(got.keyText, want.keyText);
        EXPECT_EQ(got.key, want.key);
        EXPECT_EQ(got.keyPath, want.keyPath);
        EXPECT_EQ(got.valueName, want.valueName);
        EXPECT_EQ(got.value.type, want.value.type);
        EXPECT_EQ(got.value.data, want.value.data);
        EXPECT_EQ(got.fault, want.fault);
        EXPECT_EQ(got.faultOn, want.faultOn);
        EXPECT_EQ(got.faultText, want.faultText);
        EXPECT_EQ(got.program, want.program);
        EXPECT_EQ(got.dryRun, want.dryRun);
    }
}

TEST(WinrootCommand, RefusedCommandLinesSayWhyWithTheirStatus) {
    // Refusals with status 105 or 106 end with this hint. Those with status 1 or 2 start with
    // "winroot:", and status 1 messages end with an error number.
    const std::string runHelp = "Run with --help for more information.\n";
    // The Windows-1252 cases put the bad text in a path, a key, a multi data word, a fault path
    // and a program name. The lone \xFF byte is not UTF-8 at all and is refused the same way.
    struct Case {
        Args args;
        int status;
        std::string err;  // all of standard error; empty: only `status` and a message are checked
    };
    // A missing subcommand, an unknown word and a missing argument are refused with 106, an extra
    // argument with 109. The kind, root key, data, number, type and fault errors carry their own
    // status and message. 0x100000000 is one past the largest 32-bit value, so it is refused like
    // 12x.
    const std::vector<Case> cases = {
        {{}, 106, "A subcommand is required\n" + runHelp},
        {{"reg"}, 106, "A subcommand is required\n" + runHelp},
        {{"bogus"}, 106, ""},
        {{"info", "extra"}, 109, ""},
        {{"host"}, 106, ""},
        {{"create", "--kind", "win98"}, 2, "winroot: unknown kind win98 (win95, nt351, nt4)\n"},
        {{"reg", "query", "HKXX\\S"}, 1, "winroot: unknown root key in HKXX\\S: error 161\n"},
        {{"reg", "set", "HKCU\\S", "N", "a", "b"},
         1,
         "winroot: one data argument expected: error 87\n"},
        {{"reg", "set", "HKCU\\S", "N", "12x", "--type", "dword"},
         1,
         "winroot: not a number: 12x: error 87\n"},
        {{"reg", "set", "HKCU\\S", "N", "0x100000000", "--type", "dword"},
         1,
         "winroot: not a number: 0x100000000: error 87\n"},
        {{"reg", "set", "HKCU\\S", "N", "x", "--type", "binary"},
         1,
         "winroot: unknown type binary: error 87\n"},
        // Two data arguments are refused before the type is looked at.
        {{"reg", "set", "HKCU\\S", "N", "x", "y", "--type", "binary"},
         1,
         "winroot: one data argument expected: error 87\n"},
        {{"fault", "diskfull", "maybe"}, 1, "winroot: diskfull maybe: error 87\n"},
        {{"fault", "melt", "C:\\X"}, 1, "winroot: melt C:\\X: error 87\n"},
        // Text Windows-1252 cannot spell, wherever it stands.
        {{"host", "C:\\\xE4\xB8\xAD"},
         105,
         "\"C:\\\xE4\xB8\xAD\" has characters Windows-1252 lacks\n" + runHelp},
        {{"reg", "query", "HKCU\\\xE4\xB8\xAD"},
         105,
         "\"HKCU\\\xE4\xB8\xAD\" has characters Windows-1252 lacks\n" + runHelp},
        {{"reg", "set", "HKCU\\S", "N", "a", "\xE4\xB8\xAD", "--type", "multi"},
         105,
         "\"\xE4\xB8\xAD\" has characters Windows-1252 lacks\n" + runHelp},
        {{"fault", "inuse", "\xFF"}, 105, "\"\xFF\" has characters Windows-1252 lacks\n" + runHelp},
        {{"uninstall", "\xE4\xB8\xAD"},
         105,
         "\"\xE4\xB8\xAD\" has characters Windows-1252 lacks\n" + runHelp},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(Shown(k.args));
        const WinrootParse parsed = Parse(k.args);
        // A refused line gives no command and prints nothing to standard output.
        EXPECT_FALSE(parsed.command);
        EXPECT_EQ(parsed.status, k.status);
        EXPECT_EQ(parsed.out, "");
        if (k.err.empty()) {
            EXPECT_NE(parsed.err, "");
        } else {
            EXPECT_EQ(parsed.err, k.err);
        }
    }
}

TEST(WinrootCommand, HelpGoesToStandardOutputWithStatusZero) {
    // Help, whether at top level or after a subcommand, stops the parse with status 0 and prints
    // the usage on standard output.
    for (const Args& args : {Args{"--help"}, Args{"reg", "set", "--help"}}) {
        SCOPED_TRACE(Shown(args));
        const WinrootParse parsed = Parse(args);
        EXPECT_FALSE(parsed.command);
        EXPECT_EQ(parsed.status, 0);
        EXPECT_EQ(parsed.err, "");
        EXPECT_NE(parsed.out.find("Usage: winroot"), std::string::npos) << parsed.out;
    }
    // Top-level help names the root variable; reg set help lists the value types it takes.
    EXPECT_NE(Parse({"--help"}).out.find("FOLIO32_WINROOT"), std::string::npos);
    EXPECT_NE(Parse({"reg", "set", "--help"}).out.find("sz, expand, dword or multi"),
              std::string::npos);
}

}  // namespace
}  // namespace folio::win
