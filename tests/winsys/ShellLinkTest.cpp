// Shortcuts: the bytes of a .lnk file, and what a standard reader makes of them.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>

#include "TestSupport.h"
#include "winsys/ShellLink.h"

namespace folio::win {
namespace {

TEST(ShellLink, RoundTrip) {
    ShellLinkData link;
    link.target = "C:\\Program Files\\Folio\\FOLIO32.EXE";
    link.description =
        "Folio \xe9"
        "dition";
    link.workingDir = "C:\\Program Files\\Folio";
    link.targetSize = 12345;
    // An arbitrary 64-bit write time, which must come back bit for bit.
    link.targetWrite = 0x01d0000000000000ull;
    const std::string bytes = BuildShellLink(link);
    ShellLinkData back;
    std::string error;
    ASSERT_TRUE(ParseShellLink(bytes, back, error)) << error;
    EXPECT_EQ(back.target, link.target);
    EXPECT_EQ(back.description, link.description);
    EXPECT_EQ(back.workingDir, link.workingDir);
    EXPECT_EQ(back.targetSize, link.targetSize);
    EXPECT_EQ(back.targetWrite, link.targetWrite);
    // Header size and the class id open every link file.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x4c\0\0\0", 4));

    // Every strict prefix is parsed, and the results are ignored.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        ParseShellLink(bytes.substr(0, n), back, error);  // must not crash on a torn file
    }
    // Forty bytes end inside the 0x4C-byte header, and the error names an offset.
    EXPECT_FALSE(ParseShellLink(bytes.substr(0, 40), back, error));
    EXPECT_NE(error.find("offset"), std::string::npos);
}

// The shell writes its strings in UTF-16 (a Unicode link); Wine's counts a terminating NUL.
TEST(ShellLink, UnicodeStrings) {
    ShellLinkData link;
    link.target = "C:\\Program Files\\Folio\\FOLIO32.EXE";
    std::string bytes = BuildShellLink(link);
    // Offset 20 holds the low byte of the link flags.
    bytes[20] = static_cast<char>(bytes[20] | 0x80 | 0x04);  // Unicode, has a description
    bytes.resize(bytes.size() - 4);                          // before the terminal block
    const std::u16string description = u"Folio \u00e9dition \u20ac \u2192";
    // The count includes the closing NUL, so the 17 characters give 18.
    const std::size_t count = description.size() + 1;
    // A little-endian 16-bit count, followed by two bytes per character, low byte first.
    bytes += static_cast<char>(count & 0xff);
    bytes += static_cast<char>(count >> 8);
    for (const char16_t c : description + u'\0') {
        bytes += static_cast<char>(c & 0xff);
        bytes += static_cast<char>(c >> 8);
    }
    // Puts back the terminal block after the string.
    bytes.append(4, '\0');
    ShellLinkData back;
    std::string error;
    ASSERT_TRUE(ParseShellLink(bytes, back, error)) << error;
    EXPECT_EQ(back.target, link.target);
    EXPECT_EQ(back.description,
              "Folio \xe9"
              "dition \x80 ?")
        << "what Windows-1252 lacks is '?'";
    // A count past the end is a torn string, in characters of two bytes.
    bytes.resize(bytes.size() - 8);
    EXPECT_FALSE(ParseShellLink(bytes, back, error));
}

// Runs a shell command and returns what it wrote to standard output, read to the end in 4096-byte
// pieces. The result is empty if popen fails.
std::string RunCommand(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    std::array<char, 4096> buf;
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    ::pclose(p);
    return out;
}

TEST(ShellLink, StandardReaderShowsTargetDescriptionAndFolder) {
    // The shell's command -v looks for lnkinfo on the PATH; without it the test is skipped, not
    // failed.
    if (std::system("command -v lnkinfo >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "lnkinfo (liblnk-utils) is not installed";
    }
    test::ScratchDir dir;
    auto sys = test::NewRoot(dir, OS_NT4);
    ASSERT_TRUE(sys);
    const std::string folder = "C:\\WINNT\\Profiles\\All Users\\Start Menu\\Programs\\Folio";
    ASSERT_EQ(sys->CreateDirectory("C:\\Program Files\\Folio"), ERROR_SUCCESS);
    ASSERT_EQ(sys->WriteFile("C:\\Program Files\\Folio\\FOLIO32.EXE", "MZ",
                             WinSystem::WriteMode::Replace),
              ERROR_SUCCESS);
    ASSERT_EQ(sys->CreateDirectory(folder), ERROR_SUCCESS);
    const std::string shortcut = folder + "\\Folio32.lnk";
    // The target is given in lower case, yet lnkinfo below reports it as the file is spelled on
    // disk.
    ASSERT_EQ(sys->CreateShortcut("c:\\program files\\folio\\folio32.exe", shortcut,
                                  "Folio Product", "C:\\Program Files\\Folio"),
              ERROR_SUCCESS);
    // The host file behind the shortcut, which lnkinfo reads directly.
    const auto host = sys->HostPath(shortcut);
    ASSERT_TRUE(host);
    // Single quotes keep a path with spaces as one argument. Standard error joins the output so
    // that failures show in the messages.
    const std::string out = RunCommand("lnkinfo '" + host->string() + "' 2>&1");
    // One "label : value" line each for the target, the description and the folder.
    auto value = [&](const std::string& label) {
        const std::size_t at = out.find(label);
        if (at == std::string::npos) return std::string("<missing>");
        const std::size_t colon = out.find(": ", at);
        return out.substr(colon + 2, out.find('\n', colon) - colon - 2);
    };
    EXPECT_EQ(value("Local path"), "C:\\Program Files\\Folio\\FOLIO32.EXE") << out;
    EXPECT_EQ(value("Description"), "Folio Product") << out;
    EXPECT_EQ(value("Working directory"), "C:\\Program Files\\Folio") << out;
    // The two bytes "MZ" written above are recorded as the target's size.
    EXPECT_EQ(value("File size"), "2 bytes") << out;
}

TEST(ShellLink, ShortcutNeedsItsFolder) {
    test::ScratchDir dir;
    auto sys = test::NewRoot(dir, OS_WIN95);
    ASSERT_TRUE(sys);
    // The folder No does not exist, and creating a shortcut does not make it.
    EXPECT_EQ(sys->CreateShortcut("C:\\x.exe", "C:\\WINDOWS\\Start Menu\\Programs\\No\\x.lnk", "d",
                                  "C:\\"),
              ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(
        sys->CreateShortcut("C:\\x.exe", "C:\\WINDOWS\\Start Menu\\Programs\\x.lnk", "d", "C:\\"),
        ERROR_SUCCESS);
}

}  // namespace
}  // namespace folio::win
