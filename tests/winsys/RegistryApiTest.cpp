// The registry through the system calls: keys, values, handles, and the file shared between
// processes.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif
#include <optional>
#include <vector>

#include "TestSupport.h"
#include "platform/FileIo.h"

namespace fs = std::filesystem;

namespace folio::win {
namespace {

using test::NewRoot;
using test::ScratchDir;

// Runs each test once per OsKind given below, on a fresh root made for that kind. dir is declared
// before sys, so sys is destroyed first, before the directory it works in.
class RegistryApi : public ::testing::TestWithParam<OsKind> {
  protected:
    void SetUp() override {
        sys = NewRoot(dir, GetParam());
        ASSERT_TRUE(sys);
    }
    ScratchDir dir;
    std::unique_ptr<EmulatedWinSystem> sys;
};

TEST_P(RegistryApi, KeysAndValues) {
    // One call makes the key with its missing parents; KEY_ALL_ACCESS lets each value be set
    // through k.
    HKey k;
    ASSERT_EQ(
        sys->RegCreateKey(HKEY_LOCAL_MACHINE,
                          "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Folio 1.0",
                          KEY_ALL_ACCESS, k),
        ERROR_SUCCESS);
    ASSERT_EQ(sys->RegSetValue(k, "DisplayName", RegValue::Sz("Folio 1.0")), ERROR_SUCCESS);
    ASSERT_EQ(sys->RegSetValue(k, "Count", RegValue::Dw(3)), ERROR_SUCCESS);
    // REG_MULTI_SZ data is given raw: two strings, each ended by a NUL, 4 bytes in all.
    ASSERT_EQ(sys->RegSetValue(k, "Multi", RegValue{REG_MULTI_SZ, std::string("a\0b\0", 4)}),
              ERROR_SUCCESS);
    ASSERT_EQ(sys->RegSetValue(k, "Exp", RegValue::ExpandSz("%windir%")), ERROR_SUCCESS);
    ASSERT_EQ(sys->RegCloseKey(k), ERROR_SUCCESS);
    // Closing frees the handle, so a second close of the same value is refused.
    EXPECT_EQ(sys->RegCloseKey(k), ERROR_INVALID_HANDLE);

    // Another process sees the values, under any spelling of the names.
    std::string error;
    // A second system object on the same root, as another program would have, sees only what the
    // first one stored in the file.
    auto other = EmulatedWinSystem::Open(dir.path() / "root", OS_OTHER, error);
    ASSERT_TRUE(other) << error;
    HKey r;
    // Key names match without regard to case, and a trailing backslash is accepted, while a
    // leading one is refused with ERROR_BAD_PATHNAME below.
    ASSERT_EQ(
        other->RegOpenKey(HKEY_LOCAL_MACHINE,
                          "software\\MICROSOFT\\windows\\currentversion\\uninstall\\FOLIO 1.0\\",
                          KEY_QUERY_VALUE, r),
        ERROR_SUCCESS);
    struct Case {
        const char* name;
        Dword type;
        std::string data;
    };
    const Case cases[] = {{"displayname", REG_SZ, "Folio 1.0"},
                          {"COUNT", REG_DWORD, std::string("\3\0\0\0", 4)},
                          {"multi", REG_MULTI_SZ, std::string("a\0b\0", 4)},
                          {"exp", REG_EXPAND_SZ, "%windir%"}};
    for (const auto& c : cases) {
        RegValue v;
        ASSERT_EQ(other->RegQueryValue(r, c.name, v), ERROR_SUCCESS) << c.name;
        EXPECT_EQ(v.type, c.type) << c.name;
        EXPECT_EQ(v.data, c.data) << c.name;
    }
    RegValue v;
    EXPECT_EQ(other->RegQueryValue(r, "missing", v), ERROR_FILE_NOT_FOUND);
    // A buffer of 10 bytes holds "Folio 1.0" and its NUL; 9 do not.
    EXPECT_EQ(other->RegQueryValue(r, "DisplayName", v, 10), ERROR_SUCCESS);
    EXPECT_EQ(other->RegQueryValue(r, "DisplayName", v, 9), ERROR_MORE_DATA);
    // Rights are checked per handle: r was opened with KEY_QUERY_VALUE only, so setting a value
    // fails.
    EXPECT_EQ(other->RegSetValue(r, "x", RegValue::Sz("y")), ERROR_ACCESS_DENIED)
        << "opened for querying only";
    other->RegCloseKey(r);

    EXPECT_EQ(sys->RegOpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nothing", KEY_READ, r),
              ERROR_FILE_NOT_FOUND);
    // A handle value never returned by an open or create is refused.
    EXPECT_EQ(sys->RegOpenKey(HKey{12345}, "x", KEY_READ, r), ERROR_INVALID_HANDLE);
    EXPECT_EQ(sys->RegCreateKey(HKEY_LOCAL_MACHINE, "\\SOFTWARE", KEY_READ, r), ERROR_BAD_PATHNAME);
}

TEST_P(RegistryApi, DeletingKeysAndValues) {
    HKey k;
    ASSERT_EQ(sys->RegCreateKey(HKEY_CURRENT_USER, "Software\\Folio\\Deep\\Deeper", KEY_WRITE, k),
              ERROR_SUCCESS);
    ASSERT_EQ(sys->RegSetValue(k, "v", RegValue::Sz("x")), ERROR_SUCCESS);
    HKey parent;
    ASSERT_EQ(sys->RegOpenKey(HKEY_CURRENT_USER, "Software", KEY_ALL_ACCESS, parent),
              ERROR_SUCCESS);
    // "FOLIO" finds the key made as "Folio"; since it still has subkeys, the result depends on the
    // kind.
    const Dword e = sys->RegDeleteKey(parent, "FOLIO");
    if (GetParam() == OS_WIN95) {
        EXPECT_EQ(e, ERROR_SUCCESS) << "Windows 95 deletes the whole tree";
    } else {
        EXPECT_EQ(e, ERROR_ACCESS_DENIED) << "Windows NT deletes leaf keys only";
        // On NT the tree is removed from the deepest key up, each path named below parent.
        EXPECT_EQ(sys->RegDeleteKey(parent, "Folio\\Deep\\Deeper"), ERROR_SUCCESS);
        EXPECT_EQ(sys->RegDeleteKey(parent, "Folio\\Deep"), ERROR_SUCCESS);
        EXPECT_EQ(sys->RegDeleteKey(parent, "Folio"), ERROR_SUCCESS);
    }
    // Either way the key is gone now, so a second delete finds nothing.
    EXPECT_EQ(sys->RegDeleteKey(parent, "Folio"), ERROR_FILE_NOT_FOUND);
    RegValue v;
    // k still refers to the deleted Deeper key; writing through it fails with ERROR_KEY_DELETED
    // instead of bringing the key back.
    EXPECT_EQ(sys->RegSetValue(k, "v", RegValue::Sz("x")), ERROR_KEY_DELETED);
    sys->RegCloseKey(k);

    ASSERT_EQ(sys->RegCreateKey(HKEY_CURRENT_USER, "Software\\Values", KEY_ALL_ACCESS, k),
              ERROR_SUCCESS);
    ASSERT_EQ(sys->RegSetValue(k, "Name", RegValue::Sz("x")), ERROR_SUCCESS);
    // Value names also match without regard to case; after one delete the value is gone for both
    // delete and query.
    EXPECT_EQ(sys->RegDeleteValue(k, "NAME"), ERROR_SUCCESS);
    EXPECT_EQ(sys->RegDeleteValue(k, "Name"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(sys->RegQueryValue(k, "Name", v), ERROR_FILE_NOT_FOUND);
    sys->RegCloseKey(k);
    sys->RegCloseKey(parent);
}

// Keys made under HKEY_CLASSES_ROOT must appear under HKEY_LOCAL_MACHINE\SOFTWARE\Classes. The
// empty value name is the key's default value, and it is read back through another spelling,
// ".FOL".
TEST_P(RegistryApi, ClassesRootIsTheMachinesClassesKey) {
    HKey k;
    ASSERT_EQ(sys->RegCreateKey(HKEY_CLASSES_ROOT, ".fol", KEY_ALL_ACCESS, k), ERROR_SUCCESS);
    ASSERT_EQ(sys->RegSetValue(k, "", RegValue::Sz("Folio.Document")), ERROR_SUCCESS);
    sys->RegCloseKey(k);
    ASSERT_EQ(sys->RegOpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\.FOL", KEY_READ, k),
              ERROR_SUCCESS);
    RegValue v;
    EXPECT_EQ(sys->RegQueryValue(k, "", v), ERROR_SUCCESS);
    EXPECT_EQ(v.data, "Folio.Document");
    sys->RegCloseKey(k);
}

// The suite runs for three kinds, each test's name taking the kind's name from OsKindName.
INSTANTIATE_TEST_SUITE_P(Kinds, RegistryApi, ::testing::Values(OS_WIN95, OS_NT351, OS_NT4),
                         [](const auto& p) { return std::string(OsKindName(p.param)); });

#ifndef _WIN32
// One writer of the race: its own system object on the root, as another program has. 0 when
// every value was written.
int WriteRace(const ScratchDir& dir, int c, int writes) {
    // Exit codes: 10 when the root can't be opened, 11 when any call fails. Since ERROR_SUCCESS is
    // 0, the || chain stops at the first failing call, and each write opens and closes the key
    // again as a separate change.
    std::string error;
    auto sys = EmulatedWinSystem::Open(dir.path() / "root", OS_NT4, error);
    if (!sys) return 10;
    HKey k;
    for (int i = 0; i < writes; ++i) {
        // Names differ per child and per write, e.g. p1v39 for child 1's last write, so a lost
        // write shows up as a missing name.
        const std::string name = "p" + std::to_string(c) + "v" + std::to_string(i);
        if (sys->RegCreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Race", KEY_ALL_ACCESS, k) ||
            sys->RegSetValue(k, name, RegValue::Dw(static_cast<Dword>(i))) || sys->RegCloseKey(k)) {
            return 11;
        }
    }
    return 0;
}
#endif

TEST(RegistryFile, TwoProcessesWritingAtOnceLoseNothing) {
    ScratchDir dir;
    ASSERT_TRUE(NewRoot(dir, OS_NT4));
    // 40 writes per child, so 80 values must be found afterwards.
    constexpr int kWrites = 40;
#ifdef _WIN32
    GTEST_SKIP() << "the writers are two processes made with fork, which Windows lacks (two "
                    "threads of one process would share their byte-range locks under Wine)";
#else
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        // fork returns 0 in the child, which leaves with _exit so it runs neither the parent's
        // exit handlers nor the rest of this test; -1 fails the ASSERT.
        children[c] = ::fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) ::_exit(WriteRace(dir, c, kWrites));
    }
    for (pid_t child : children) {
        int status = 0;
        // Each child must exit normally with status 0; a crash or a failed write shows here.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
#endif
    std::string error;
    // A fresh object reads the file after both children are done, and every value must hold its
    // write's index.
    auto sys = EmulatedWinSystem::Open(dir.path() / "root", OS_NT4, error);
    ASSERT_TRUE(sys) << error;
    HKey k;
    ASSERT_EQ(sys->RegOpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Race", KEY_READ, k), ERROR_SUCCESS);
    for (int c = 0; c < 2; ++c) {
        for (int i = 0; i < kWrites; ++i) {
            RegValue v;
            const std::string name = "p" + std::to_string(c) + "v" + std::to_string(i);
            ASSERT_EQ(sys->RegQueryValue(k, name, v), ERROR_SUCCESS) << name;
            EXPECT_EQ(v.AsDword(), static_cast<Dword>(i));
        }
    }
    // No temporaries are left beside the registry.
    for (const auto& e : fs::directory_iterator(dir.path() / "root")) {
        // Any entry in the root whose path contains .tmp fails the test.
        EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
    }
}

// Each system object keeps the registry it parsed, and sees at once what another program (or
// an edit of the file) changed; a change that fails half-way leaves nothing behind in it.
TEST(RegistryFile, WhatAnotherProgramChangesIsSeen) {
    ScratchDir dir;
    auto a = NewRoot(dir, OS_NT4);
    ASSERT_TRUE(a);
    std::string error;
    auto b = EmulatedWinSystem::Open(dir.path() / "root", OS_NT4, error);
    ASSERT_TRUE(b) << error;
    // Returns nullopt both when the key is missing and when the value is; any nonzero result from
    // the calls counts as failure.
    auto read = [](EmulatedWinSystem& sys, const char* name) -> std::optional<Dword> {
        HKey k;
        if (sys.RegOpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Seen", KEY_READ, k)) return {};
        RegValue v;
        const Dword e = sys.RegQueryValue(k, name, v);
        sys.RegCloseKey(k);
        if (e) return std::nullopt;
        return v.AsDword();
    };
    // An ASSERT inside this lambda returns only from the lambda, so a failed write marks the test
    // failed but the test goes on.
    auto write = [](EmulatedWinSystem& sys, const char* name, Dword value) {
        HKey k;
        ASSERT_EQ(sys.RegCreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Seen", KEY_ALL_ACCESS, k),
                  ERROR_SUCCESS);
        ASSERT_EQ(sys.RegSetValue(k, name, RegValue::Dw(value)), ERROR_SUCCESS);
        sys.RegCloseKey(k);
    };
    // SOFTWARE\Seen doesn't exist yet, so a reads nothing.
    EXPECT_EQ(read(*a, "x"), std::nullopt);
    write(*b, "x", 1);
    // a sees b's value without being opened again.
    EXPECT_EQ(read(*a, "x"), 1u);
    write(*a, "y", 2);  // on top of b's change, not of what a had read before
    EXPECT_EQ(read(*b, "x"), 1u);
    EXPECT_EQ(read(*b, "y"), 2u);

    const fs::path reg = dir.path() / "root" / "registry.reg";
    std::string text;
    ASSERT_TRUE(ReadTextFile(reg, text, error));
    // Edits the file as text: the 18 characters "x"=dword:00000001 become the same line with 5,
    // and a's next read must return 5.
    const std::size_t at = text.find("\"x\"=dword:00000001");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 18, "\"x\"=dword:00000005");
    ASSERT_TRUE(WriteTextFile(reg, text, error));
    EXPECT_EQ(read(*a, "x"), 5u);

    HKey k;
    // A name with a newline is refused, and SOFTWARE\Half, which comes before the bad part of the
    // path, must not be left behind.
    EXPECT_EQ(a->RegCreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Half\\Bad\nName", KEY_ALL_ACCESS, k),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(a->RegOpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Half", KEY_READ, k),
              ERROR_FILE_NOT_FOUND);
}

// Appending a section whose dword can't be parsed makes the next call that reads the file fail
// with ERROR_REGISTRY_CORRUPT, and LastProblem names the file and the line.
TEST(RegistryFile, DamagedFileIsReportedWithItsPlace) {
    ScratchDir dir;
    auto sys = NewRoot(dir, OS_NT4);
    ASSERT_TRUE(sys);
    const fs::path reg = dir.path() / "root" / "registry.reg";
    std::string text, error;
    ASSERT_TRUE(ReadTextFile(reg, text, error));
    const std::string damaged = text + "[HKEY_LOCAL_MACHINE\\X]\n\"broken\"=dword:zz\n";
    ASSERT_TRUE(WriteTextFile(reg, damaged, error));
    HKey k;
    EXPECT_EQ(sys->RegOpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE", KEY_READ, k), ERROR_REGISTRY_CORRUPT);
    EXPECT_NE(sys->LastProblem().find("registry.reg: line "), std::string::npos)
        << sys->LastProblem();
    // A failed change leaves the file as it was.
    EXPECT_EQ(sys->RegCreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\New", KEY_ALL_ACCESS, k),
              ERROR_REGISTRY_CORRUPT);
    std::string after;
    ASSERT_TRUE(ReadTextFile(reg, after, error));
    // The damaged text stays byte for byte the same, so a file that failed to parse is not written
    // over.
    EXPECT_EQ(after, damaged);
}

}  // namespace
}  // namespace folio::win
