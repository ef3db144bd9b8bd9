// What every WinSystem must do, as real Windows does it. Each test works inside its target's
// scratch folder and scratch key; the registry values and the Windows folder outside them are
// only read, or restored before the test ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Conformance.h"
#include "PeImage.h"
#include "platform/CodePage.h"
#include "winsys/ProgMan.h"
#include "winsys/ShellLink.h"
#include "winsys/VersionInfo.h"

namespace folio::win::conformance {

namespace {

using WriteMode = WinSystem::WriteMode;

// Relative path used under both HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER to reach the shell folder
// settings.
const char* kCurrentVersion = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
const char* kSessionManager = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
// The Session Manager value in which Windows NT records file replacements for the next start.
// ReplaceAtRestart reads it and puts it back.
const char* kPendingRenames = "PendingFileRenameOperations";

// Windows names and paths may come back from a system in a case other than the one asked for, so
// the checks compare them without regard to case.
bool Same(std::string_view a, std::string_view b) { return CompareNoCase(a, b) == 0; }

// Parameterised over the targets. Each test gets a new target from its factory, and with it a new
// scratch folder and key, which go away when the target is destroyed after the test.
class WinSystemConformance : public ::testing::TestWithParam<TargetFactory> {
  protected:
    void SetUp() override {
        target = GetParam().make();
        // Stops the test before sys is taken from a null target.
        ASSERT_TRUE(target);
        sys = &target->System();
        scratch = target->ScratchFolder();
    }
    // The name may hold subfolders, as in "Sub\\Inner"; the scratch path is joined with a
    // backslash.
    std::string At(const std::string& name) const { return scratch + "\\" + name; }
    void Write(const std::string& name, const std::string& bytes) {
        // An ASSERT inside a helper returns only from the helper: the failure is recorded, but the
        // calling test goes on.
        ASSERT_EQ(sys->WriteFile(At(name), bytes, WriteMode::Replace), ERROR_SUCCESS) << name;
    }
    std::string Read(const std::string& path) {
        std::string bytes;
        const Dword e = sys->ReadFile(path, bytes);
        // A failed read is returned as "<error N>", so an EXPECT_EQ against the wanted bytes shows
        // the error code in its message.
        return e == ERROR_SUCCESS ? bytes : "<error " + std::to_string(e) + ">";
    }
    bool Exists(const std::string& path) {
        // Anything with attributes counts, a folder as well as a file.
        return sys->GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES;
    }
    bool IsDir(const std::string& path) {
        const Dword a = sys->GetFileAttributes(path);
        return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
    }
    // The names a pattern finds, sorted without regard to case (the order is not promised).
    std::string Names(const std::string& pattern, Dword want = ERROR_SUCCESS) {
        // A wrong error code is reported, but the names found are still returned and compared.
        // After a failed search they are "".
        std::vector<FindData> found;
        EXPECT_EQ(sys->FindFiles(pattern, found), want) << pattern;
        std::vector<std::string> names;
        for (const auto& f : found) names.push_back(f.name);
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            return CompareNoCase(a, b) < 0;
        });
        // Each name is followed by a semicolon, so a.txt and b.TXT give "a.txt;b.TXT;" and nothing
        // found gives "".
        std::string out;
        for (const auto& n : names) out += n + ";";
        return out;
    }
    // A registry string as the installer reads it, expanded when it is REG_EXPAND_SZ.
    std::string QueryString(HKey root, const std::string& key, const std::string& name) {
        HKey k;
        // Failures come back as placeholders rather than test failures. IsDir of a placeholder is
        // false, so the caller's message shows which step failed.
        if (sys->RegOpenKey(root, key, KEY_QUERY_VALUE, k) != ERROR_SUCCESS) return "<no key>";
        RegValue v;
        const Dword e = sys->RegQueryValue(k, name, v);
        sys->RegCloseKey(k);
        if (e != ERROR_SUCCESS) return "<no value>";
        if (v.type == REG_EXPAND_SZ) {
            std::string out;
            // When expansion fails, the unexpanded data is returned by the line below.
            if (sys->ExpandEnvironmentStrings(v.data, out) == ERROR_SUCCESS) return out;
        }
        return v.type == REG_SZ || v.type == REG_EXPAND_SZ ? v.data : "<not a string>";
    }

    // Owns the system under test. sys points into it and must not be used after the target is
    // gone.
    std::unique_ptr<Target> target;
    WinSystem* sys = nullptr;
    std::string scratch;
};

// --- the platform -------------------------------------------------------------------------------

TEST_P(WinSystemConformance, PlatformFoldersAndEnvironment) {
    const OsKind kind = sys->GetOsKind();
    // The interface knows these three kinds of Windows and no other.
    EXPECT_TRUE(kind == OS_WIN95 || kind == OS_NT351 || kind == OS_NT4) << kind;
    const std::string windows = sys->GetWindowsDirectory();
    const std::string system = sys->GetSystemDirectory();
    for (const std::string& dir : {windows, system}) {
        // At least "X:\\" plus one character. The path must not end in a backslash, so callers can
        // append "\\name".
        ASSERT_GE(dir.size(), 4u) << dir;
        EXPECT_EQ(dir.substr(1, 2), ":\\") << dir;
        EXPECT_NE(dir.back(), '\\') << dir;
        EXPECT_TRUE(IsDir(dir)) << dir;
    }
    // The system folder lies inside the Windows folder: its first windows.size()+1 characters
    // equal the Windows folder plus a backslash. For example, "C:\\WINDOWS\\SYSTEM32" starts with
    // "C:\\WINDOWS\\".
    EXPECT_TRUE(Same(system.substr(0, windows.size() + 1), windows + "\\")) << system;
    const std::string cwd = sys->GetCurrentDirectory();
    EXPECT_TRUE(IsDir(cwd)) << cwd;

    // A known variable expands in any case. An unknown one, a lone percent sign and an unpaired
    // one are left as they are.
    const std::pair<std::string, std::string> cases[] = {
        {"%windir%\\x.ini", windows + "\\x.ini"},
        {"%WINDIR%", windows},
        {"%FOLIO32_NO_SUCH_NAME%\\x", "%FOLIO32_NO_SUCH_NAME%\\x"},
        {"100% sure", "100% sure"},
        {"%", "%"},
        {"plain", "plain"},
    };
    for (const auto& [in, want] : cases) {
        std::string out;
        EXPECT_EQ(sys->ExpandEnvironmentStrings(in, out), ERROR_SUCCESS) << in;
        EXPECT_TRUE(Same(out, want)) << in << " -> " << out;
    }
}

// The folders setup reads from the registry name folders that exist.
TEST_P(WinSystemConformance, SpecialFoldersTheInstallerReads) {
    const std::string cv = kCurrentVersion;
    struct Folder {
        HKey root;
        std::string key;
        const char* name;
    };
    std::vector<Folder> folders;
    // Each kind of Windows keeps its program folders under different keys: NT 4 has both a common
    // and a per-user programs folder, and Windows 95 only the per-user one.
    switch (sys->GetOsKind()) {
        case OS_NT4:
            folders = {{HKEY_LOCAL_MACHINE, cv, "ProgramFilesDir"},
                       {HKEY_LOCAL_MACHINE, cv + "\\Explorer\\Shell Folders", "Common Programs"},
                       {HKEY_CURRENT_USER, cv + "\\Explorer\\User Shell Folders", "Programs"}};
            break;
        case OS_WIN95:
            folders = {{HKEY_LOCAL_MACHINE, cv, "ProgramFilesDir"},
                       {HKEY_CURRENT_USER, cv + "\\Explorer\\Shell Folders", "Programs"}};
            break;
        default:
            // GTEST_SKIP returns from the test, so the loop below never runs for NT 3.51.
            GTEST_SKIP() << "Windows NT 3.51 has no shell folders; setup uses Program Manager";
    }
    for (const auto& f : folders) {
        const std::string dir = QueryString(f.root, f.key, f.name);
        EXPECT_TRUE(IsDir(dir)) << f.key << "\\" << f.name << " = " << dir;
    }
}

// --- files --------------------------------------------------------------------------------------

TEST_P(WinSystemConformance, WriteReadAndNamesWithoutRegardToCase) {
    // The file is made with mixed case. Every spelling below, including one with a forward slash
    // and one with a ".\\" step, must reach that same file.
    Write("ReadMe.TXT", "hello");
    const std::string spellings[] = {At("ReadMe.TXT"), At("readme.txt"), At("README.txt"),
                                     scratch + "/readme.TXT", At(".\\readme.txt")};
    for (const auto& p : spellings) {
        FileInfo info;
        EXPECT_EQ(sys->GetFileAttributesEx(p, info), ERROR_SUCCESS) << p;
        EXPECT_EQ(info.size, 5u) << p;
        EXPECT_EQ(Read(p), "hello") << p;
    }
    EXPECT_EQ(Names(At("readme.*")), "ReadMe.TXT;") << "the name keeps the case it was made with";

    // Append creates the missing file first. The second call, spelled in upper case and with
    // write-through, appends to the same file.
    ASSERT_EQ(sys->WriteFile(At("log.inf"), "one\r\n", WriteMode::Append), ERROR_SUCCESS);
    ASSERT_EQ(sys->WriteFile(At("LOG.INF"), "two\r\n", WriteMode::Append, FILE_FLAG_WRITE_THROUGH),
              ERROR_SUCCESS);
    EXPECT_EQ(Read(At("log.inf")), "one\r\ntwo\r\n");
    ASSERT_EQ(sys->WriteFile(At("log.inf"), "new", WriteMode::Replace), ERROR_SUCCESS);
    EXPECT_EQ(Read(At("log.inf")), "new");
    // An empty file is written and read back as empty, not as an error.
    ASSERT_EQ(sys->WriteFile(At("empty"), "", WriteMode::Replace), ERROR_SUCCESS);
    EXPECT_EQ(Read(At("empty")), "");
    // The explicit length keeps the leading NUL, which the constructor taking only a C string
    // would stop at.
    const std::string binary("\0\r\n\x1a\xff", 5);
    ASSERT_EQ(sys->WriteFile(At("bin"), binary, WriteMode::Replace), ERROR_SUCCESS);
    EXPECT_EQ(Read(At("bin")), binary) << "bytes, not text";
}

TEST_P(WinSystemConformance, Windows1252Names) {
    // Names are bytes in Windows-1252, and finding them in another case must fold the accented
    // letters too. For example, \xe9 and \xc9 name the same folder.
    ASSERT_EQ(sys->CreateDirectory(At("Caf\xe9")), ERROR_SUCCESS);
    ASSERT_EQ(sys->WriteFile(At("Caf\xe9\\\xc6sop \x80.txt"), "x", WriteMode::Replace),
              ERROR_SUCCESS);
    EXPECT_EQ(Names(At("caf\xc9\\*.txt")), "\xc6sop \x80.txt;");
    EXPECT_EQ(Read(At("CAF\xc9\\\xe6SOP \x80.TXT")), "x");
    // The sorted listing of the scratch folder starts with "." and "..", which FindFiles returns
    // like any other name.
    EXPECT_EQ(Names(At("*")), ".;..;Caf\xe9;");
}

TEST_P(WinSystemConformance, ErrorsOfMissingAndBadNames) {
    Write("file.txt", "x");
    struct Case {
        std::string path;
        Dword error;
    };
    // A missing file gives FILE_NOT_FOUND. A missing folder on the way, or a path that goes below
    // a file, gives PATH_NOT_FOUND. A missing drive depends on the target's Difference, and
    // characters Windows forbids in names give INVALID_NAME.
    const Case cases[] = {
        {At("missing.txt"), ERROR_FILE_NOT_FOUND},
        {At("Nowhere\\file.txt"), ERROR_PATH_NOT_FOUND},
        {At("file.txt\\below"), ERROR_PATH_NOT_FOUND},
        {"Q:\\file.txt", target->Has(Difference::MissingDriveIsFileNotFound)
                             ? ERROR_FILE_NOT_FOUND
                             : ERROR_PATH_NOT_FOUND},
        {At("a|b"), ERROR_INVALID_NAME},
        {At("a*b"), ERROR_INVALID_NAME},
        {At("a?b"), ERROR_INVALID_NAME},
        {At("a\"b"), ERROR_INVALID_NAME},
        {At("a<b"), ERROR_INVALID_NAME},
    };
    for (const auto& c : cases) {
        FileInfo info;
        EXPECT_EQ(sys->GetFileAttributesEx(c.path, info), c.error) << c.path;
    }
    std::string bytes;
    EXPECT_EQ(sys->ReadFile(At("missing.txt"), bytes), ERROR_FILE_NOT_FOUND);
    // A folder cannot be read as a file.
    EXPECT_EQ(sys->ReadFile(scratch, bytes), ERROR_ACCESS_DENIED) << "a folder";
    // Neither write mode creates a missing folder on the way.
    EXPECT_EQ(sys->WriteFile(At("Nowhere\\x"), "x", WriteMode::Append), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(sys->WriteFile(At("Nowhere\\x"), "x", WriteMode::Replace), ERROR_PATH_NOT_FOUND);
}

TEST_P(WinSystemConformance, Attributes) {
    Write("f.txt", "x");
    const std::string f = At("f.txt");
    // What reads back after `set`: exactly that, or with the archive mark where it stays.
    const bool archiveStays = target->Has(Difference::ArchiveMarkStays);
    // For example, with the archive mark staying, NORMAL reads back as ARCHIVE, and
    // READONLY|HIDDEN|SYSTEM with ARCHIVE added; otherwise the value set comes back unchanged.
    auto readBack = [&](Dword set) {
        if (!archiveStays) return set;
        return set == FILE_ATTRIBUTE_NORMAL ? FILE_ATTRIBUTE_ARCHIVE : set | FILE_ATTRIBUTE_ARCHIVE;
    };
    // Read directly, without readBack: a new file carries only the archive mark on every target.
    EXPECT_EQ(sys->GetFileAttributes(f), FILE_ATTRIBUTE_ARCHIVE) << "a new file";
    const Dword all = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    ASSERT_EQ(sys->SetFileAttributes(f, all), ERROR_SUCCESS);
    EXPECT_EQ(sys->GetFileAttributes(f), readBack(all));
    std::vector<FindData> found;
    // An exact path with no wildcard lists just that one file.
    ASSERT_EQ(sys->FindFiles(f, found), ERROR_SUCCESS);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].attributes, readBack(all))
        << "the listing shows what GetFileAttributes shows";
    ASSERT_EQ(sys->SetFileAttributes(f, FILE_ATTRIBUTE_NORMAL), ERROR_SUCCESS);
    EXPECT_EQ(sys->GetFileAttributes(f), readBack(FILE_ATTRIBUTE_NORMAL));
    // A rename takes them along.
    ASSERT_EQ(sys->SetFileAttributes(f, FILE_ATTRIBUTE_HIDDEN), ERROR_SUCCESS);
    ASSERT_EQ(sys->MoveFile(f, At("g.txt")), ERROR_SUCCESS);
    EXPECT_EQ(sys->GetFileAttributes(At("g.txt")), readBack(FILE_ATTRIBUTE_HIDDEN));

    const Dword dir = sys->GetFileAttributes(scratch);
    // The scratch folder is a folder and carries none of the three marks set above.
    EXPECT_TRUE(dir & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_FALSE(dir & all);
    EXPECT_EQ(sys->SetFileAttributes(At("none"), FILE_ATTRIBUTE_HIDDEN), ERROR_FILE_NOT_FOUND);
}

TEST_P(WinSystemConformance, CopyKeepsTimeAndRefusesWhatWindowsRefuses) {
    Write("src.txt", "hello");
    Write("locked.txt", "old");
    Write("hidden.dll", "old");
    ASSERT_EQ(sys->CopyFile(At("src.txt"), At("copy.txt"), false), ERROR_SUCCESS);
    FileInfo a, b;
    ASSERT_EQ(sys->GetFileAttributesEx(At("src.txt"), a), ERROR_SUCCESS);
    ASSERT_EQ(sys->GetFileAttributesEx(At("copy.txt"), b), ERROR_SUCCESS);
    // A copy keeps the source's last write time rather than taking the time of the copy.
    EXPECT_EQ(b.lastWrite, a.lastWrite);
    EXPECT_EQ(b.size, 5u);
    ASSERT_EQ(sys->CopyFile(At("src.txt"), At("copy.txt"), false), ERROR_SUCCESS)
        << "over an existing file";

    ASSERT_EQ(sys->SetFileAttributes(At("locked.txt"), FILE_ATTRIBUTE_READONLY), ERROR_SUCCESS);
    ASSERT_EQ(sys->SetFileAttributes(At("hidden.dll"), FILE_ATTRIBUTE_HIDDEN), ERROR_SUCCESS);
    struct Case {
        std::string from;
        std::string to;
        bool failIfExists;
        Dword error;
    };
    // Copies onto a read-only or a hidden file are refused even when overwriting is allowed. So
    // are copies from or onto a folder. A file copied onto itself in another case gives a sharing
    // violation.
    const Case cases[] = {
        {At("none.txt"), At("x.txt"), false, ERROR_FILE_NOT_FOUND},
        {At("None\\a.txt"), At("x.txt"), false, ERROR_PATH_NOT_FOUND},
        {At("src.txt"), At("None\\x.txt"), false, ERROR_PATH_NOT_FOUND},
        {At("src.txt"), At("copy.txt"), true, ERROR_FILE_EXISTS},
        {At("src.txt"), At("locked.txt"), false, ERROR_ACCESS_DENIED},
        {At("src.txt"), At("hidden.dll"), false, ERROR_ACCESS_DENIED},
        {At("src.txt"), scratch, false, ERROR_ACCESS_DENIED},
        {scratch, At("x.txt"), false, ERROR_ACCESS_DENIED},
        {At("src.txt"), At("SRC.TXT"), false, ERROR_SHARING_VIOLATION},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sys->CopyFile(c.from, c.to, c.failIfExists), c.error) << c.from << " " << c.to;
    }
    // None of the refused copies changed a file or left a new one behind.
    EXPECT_EQ(Read(At("locked.txt")), "old");
    EXPECT_EQ(Read(At("hidden.dll")), "old");
    EXPECT_EQ(Read(At("src.txt")), "hello");
    EXPECT_FALSE(Exists(At("x.txt")));
}

TEST_P(WinSystemConformance, DeleteCreateAndRemove) {
    Write("ro.txt", "x");
    Write("plain.txt", "x");
    ASSERT_EQ(sys->SetFileAttributes(At("ro.txt"), FILE_ATTRIBUTE_READONLY), ERROR_SUCCESS);
    ASSERT_EQ(sys->CreateDirectory(At("Sub")), ERROR_SUCCESS);
    ASSERT_EQ(sys->CreateDirectory(At("Sub\\Inner")), ERROR_SUCCESS);
    struct Case {
        const char* what;
        Dword got;
        Dword want;
    };
    // The calls run while the array is initialised, in the order listed. Later rows rely on
    // earlier ones: "delete again" follows "delete", and "remove emptied" follows "remove empty".
    // Reordering the rows changes the results.
    const Case cases[] = {
        {"delete missing", sys->DeleteFile(At("none")), ERROR_FILE_NOT_FOUND},
        {"delete in missing folder", sys->DeleteFile(At("None\\x")), ERROR_PATH_NOT_FOUND},
        {"delete read-only", sys->DeleteFile(At("ro.txt")), ERROR_ACCESS_DENIED},
        {"delete a folder", sys->DeleteFile(At("Sub")), ERROR_ACCESS_DENIED},
        {"write over read-only", sys->WriteFile(At("ro.txt"), "y", WriteMode::Replace),
         ERROR_ACCESS_DENIED},
        {"append to read-only", sys->WriteFile(At("ro.txt"), "y", WriteMode::Append),
         ERROR_ACCESS_DENIED},
        {"create existing", sys->CreateDirectory(At("sub")), ERROR_ALREADY_EXISTS},
        {"create over a file", sys->CreateDirectory(At("plain.txt")), ERROR_ALREADY_EXISTS},
        {"create two levels", sys->CreateDirectory(At("A\\B")), ERROR_PATH_NOT_FOUND},
        {"remove non-empty", sys->RemoveDirectory(At("Sub")), ERROR_DIR_NOT_EMPTY},
        {"remove missing", sys->RemoveDirectory(At("None")), ERROR_FILE_NOT_FOUND},
        {"remove a file", sys->RemoveDirectory(At("plain.txt")), ERROR_DIRECTORY},
        {"delete", sys->DeleteFile(At("PLAIN.TXT")), ERROR_SUCCESS},
        {"delete again", sys->DeleteFile(At("plain.txt")), ERROR_FILE_NOT_FOUND},
        {"remove empty", sys->RemoveDirectory(At("sub\\inner")), ERROR_SUCCESS},
        {"remove emptied", sys->RemoveDirectory(At("SUB")), ERROR_SUCCESS},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    // The read-only file survived the delete and both write attempts.
    EXPECT_EQ(Read(At("ro.txt")), "x");
    EXPECT_FALSE(Exists(At("Sub")));
}

TEST_P(WinSystemConformance, FindMatchesPatternsWithoutRegardToCase) {
    // "noext" has no extension, yet "*.*" finds it as "*" does, as on Windows.
    for (const char* n : {"b.TXT", "a.txt", "c.dll", "noext"}) Write(n, "x");
    ASSERT_EQ(sys->CreateDirectory(At("Folder")), ERROR_SUCCESS);
    EXPECT_EQ(Names(At("*.txt")), "a.txt;b.TXT;");
    EXPECT_EQ(Names(At("*")), ".;..;a.txt;b.TXT;c.dll;Folder;noext;");
    EXPECT_EQ(Names(At("*.*")), ".;..;a.txt;b.TXT;c.dll;Folder;noext;");
    EXPECT_EQ(Names(At("B.*")), "b.TXT;");
    // No match gives FILE_NOT_FOUND and a missing folder gives PATH_NOT_FOUND. In both cases
    // nothing is listed.
    EXPECT_EQ(Names(At("*.exe"), ERROR_FILE_NOT_FOUND), "");
    EXPECT_EQ(Names(At("None\\*"), ERROR_PATH_NOT_FOUND), "");
    std::vector<FindData> found;
    // A pattern in another case finds the folder, and its listing marks it as a directory.
    ASSERT_EQ(sys->FindFiles(At("FOLD*"), found), ERROR_SUCCESS);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(found[0].attributes & FILE_ATTRIBUTE_DIRECTORY);
    ASSERT_EQ(sys->FindFiles(At("c.dll"), found), ERROR_SUCCESS);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].size, 1u);
    EXPECT_EQ(found[0].attributes, FILE_ATTRIBUTE_ARCHIVE);
    FileInfo info;
    ASSERT_EQ(sys->GetFileAttributesEx(At("c.dll"), info), ERROR_SUCCESS);
    // The time in the listing is the same as the one GetFileAttributesEx gives.
    EXPECT_EQ(found[0].lastWrite, info.lastWrite);
}

TEST_P(WinSystemConformance, MovesAndTheirErrors) {
    Write("a.txt", "hello");
    Write("other.txt", "other");
    // MoveFile never replaces an existing file.
    EXPECT_EQ(sys->MoveFile(At("a.txt"), At("other.txt")), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(sys->MoveFile(At("none"), At("x")), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(sys->MoveFile(At("a.txt"), At("None\\x")), ERROR_PATH_NOT_FOUND);
    ASSERT_EQ(sys->MoveFile(At("a.txt"), At("moved.txt")), ERROR_SUCCESS);
    EXPECT_EQ(Read(At("moved.txt")), "hello");
    EXPECT_FALSE(Exists(At("a.txt")));
    // A rename that only changes case succeeds. The spelling kept afterwards depends on the
    // target's Difference.
    ASSERT_EQ(sys->MoveFile(At("moved.txt"), At("MOVED.TXT")), ERROR_SUCCESS) << "case only";
    EXPECT_EQ(Names(At("moved.*")),
              target->Has(Difference::CaseOnlyRenameKeepsCase) ? "moved.txt;" : "MOVED.TXT;");
    ASSERT_EQ(sys->CreateDirectory(At("Dir")), ERROR_SUCCESS);
    // "MOVED.TXT" is found whichever spelling the rename kept, because lookups ignore case.
    ASSERT_EQ(sys->MoveFile(At("MOVED.TXT"), At("Dir\\in.txt")), ERROR_SUCCESS);
    // Moving a folder takes its contents along, as the read below shows.
    ASSERT_EQ(sys->MoveFile(At("Dir"), At("Dir2")), ERROR_SUCCESS);
    EXPECT_EQ(Read(At("dir2\\in.txt")), "hello");

    // Windows 95 has no MoveFileEx, so the test ends here for it.
    if (sys->GetOsKind() == OS_WIN95) {
        EXPECT_EQ(sys->MoveFileEx(At("other.txt"), At("x"), 0), ERROR_CALL_NOT_IMPLEMENTED);
        return;
    }
    // Without MOVEFILE_REPLACE_EXISTING the existing target is kept; with it the target is
    // replaced.
    EXPECT_EQ(sys->MoveFileEx(At("dir2\\in.txt"), At("other.txt"), 0), ERROR_ALREADY_EXISTS);
    ASSERT_EQ(sys->MoveFileEx(At("dir2\\in.txt"), At("other.txt"), MOVEFILE_REPLACE_EXISTING),
              ERROR_SUCCESS);
    EXPECT_EQ(Read(At("other.txt")), "hello");
    Write("ro.txt", "ro");
    ASSERT_EQ(sys->SetFileAttributes(At("ro.txt"), FILE_ATTRIBUTE_READONLY), ERROR_SUCCESS);
    // Even with MOVEFILE_REPLACE_EXISTING, a read-only file or a folder is not replaced.
    EXPECT_EQ(sys->MoveFileEx(At("other.txt"), At("ro.txt"), MOVEFILE_REPLACE_EXISTING),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(sys->MoveFileEx(At("other.txt"), At("dir2"), MOVEFILE_REPLACE_EXISTING),
              ERROR_ACCESS_DENIED)
        << "a folder is never replaced";
    // An empty target is refused unless the move waits for the restart; in ReplaceAtRestart it
    // means deletion.
    EXPECT_EQ(sys->MoveFileEx(At("other.txt"), "", 0), ERROR_INVALID_PARAMETER);
    // The refused moves left the source as it was.
    EXPECT_EQ(Read(At("other.txt")), "hello");
}

// Replacements for the next start are recorded where the system keeps them, and nothing moves
// until then. The test restores the record as it found it.
TEST_P(WinSystemConformance, ReplaceAtRestart) {
    Write("new.dll", "new");
    Write("old.dll", "old");
    Write("gone.dll", "gone");
    const Dword delay = MOVEFILE_DELAY_UNTIL_REBOOT;
    // Windows 95 has no MoveFileEx for delayed moves either, so the test ends here for it.
    if (sys->GetOsKind() == OS_WIN95) {
        EXPECT_EQ(sys->MoveFileEx(At("new.dll"), At("old.dll"), delay | MOVEFILE_REPLACE_EXISTING),
                  ERROR_CALL_NOT_IMPLEMENTED)
            << "Windows 95 installers write WININIT.INI";
        return;
    }
    HKey sm;
    // Opened with full access, because Restore both sets and deletes the value through this
    // handle.
    ASSERT_EQ(sys->RegCreateKey(HKEY_LOCAL_MACHINE, kSessionManager, KEY_ALL_ACCESS, sm),
              ERROR_SUCCESS);
    RegValue before;
    const bool hadBefore = sys->RegQueryValue(sm, kPendingRenames, before) == ERROR_SUCCESS;
    // Its destructor runs on every exit from the test, including a failed ASSERT. It puts the
    // value back as it was, or deletes it if there was none, and then closes the key.
    struct Restore {
        WinSystem* sys;
        HKey key;
        bool had;
        RegValue value;
        ~Restore() {
            if (had) {
                sys->RegSetValue(key, kPendingRenames, value);
            } else {
                sys->RegDeleteValue(key, kPendingRenames);
            }
            sys->RegCloseKey(key);
        }
    } restore{sys, sm, hadBefore, before};

    ASSERT_EQ(sys->MoveFileEx(At("new.dll"), At("old.dll"), delay | MOVEFILE_REPLACE_EXISTING),
              ERROR_SUCCESS);
    // An empty target asks for gone.dll to be deleted at the restart.
    ASSERT_EQ(sys->MoveFileEx(At("gone.dll"), "", delay), ERROR_SUCCESS);
    EXPECT_EQ(Read(At("old.dll")), "old") << "nothing moves before the restart";
    EXPECT_EQ(Read(At("new.dll")), "new");

    RegValue pending;
    ASSERT_EQ(sys->RegQueryValue(sm, kPendingRenames, pending), ERROR_SUCCESS);
    EXPECT_EQ(pending.type, REG_MULTI_SZ);
    ASSERT_GE(pending.data.size(), before.data.size());
    // The system appends to what was already recorded, so only the part after the old value's
    // length belongs to this test. Without an old value, the whole value does.
    const std::string added = pending.data.substr(hadBefore ? before.data.size() : 0);
    // Pairs of NUL-terminated strings: source, then target ("!" when it may be replaced; empty
    // for a deletion), in NT's own path form.
    const std::string want = "\\??\\" + At("new.dll") + '\0' + "!\\??\\" + At("old.dll") + '\0' +
                             "\\??\\" + At("gone.dll") + '\0' + '\0';
    // Compared without regard to case, and printed as UTF-8 so the message is readable.
    EXPECT_TRUE(Same(added, want)) << "recorded: " << Cp1252ToUtf8(added);

    // A target that cannot restart stops here; Restore then removes this test's entries.
    if (!target->Restart()) return;
    EXPECT_EQ(Read(At("old.dll")), "new");
    EXPECT_FALSE(Exists(At("new.dll")));
    EXPECT_FALSE(Exists(At("gone.dll")));
    EXPECT_EQ(sys->RegQueryValue(sm, kPendingRenames, pending), ERROR_FILE_NOT_FOUND);
    // The restart already carried out and cleared any entries that were there before. Writing them
    // back would schedule them again, so Restore is told to delete the value instead.
    restore.had = false;
}

// --- version information ------------------------------------------------------------------------

TEST_P(WinSystemConformance, VersionInformation) {
    test::ImageShape image;
    // The version is packed as 16-bit halves: MS holds major and minor, LS build and revision.
    // This image's version is 2.5.7.11.
    image.fileVersionMS = 0x00020005;
    image.fileVersionLS = 0x0007000b;
    Write("v.dll", test::BuildImage(image));
    // A second image, built with a different shape, carries version 5.6.0.7.
    Write("v64.dll", test::BuildImage({true, true, true, 0x00050006, 7}));
    Dword size = 0;
    std::string block;
    // The name is spelled in another case. The size reported here must equal the length of the
    // block read below.
    ASSERT_EQ(sys->GetFileVersionInfoSize(At("V.DLL"), size), ERROR_SUCCESS);
    ASSERT_EQ(sys->GetFileVersionInfo(At("v.dll"), block), ERROR_SUCCESS);
    EXPECT_EQ(block.size(), size);
    VsFixedFileInfo info;
    ASSERT_TRUE(VerQueryFixedFileInfo(block, info));
    EXPECT_EQ(info.signature, VS_FFI_SIGNATURE);
    EXPECT_EQ(info.fileVersionMS, 0x00020005u);
    EXPECT_EQ(info.fileVersionLS, 0x0007000bu);
    ASSERT_EQ(sys->GetFileVersionInfo(At("v64.dll"), block), ERROR_SUCCESS);
    ASSERT_TRUE(VerQueryFixedFileInfo(block, info));
    EXPECT_EQ(info.fileVersionMS, 0x00050006u);
    EXPECT_EQ(info.fileVersionLS, 7u);

    Write("noversion.dll", test::BuildImage({false, true, false}));
    Write("noresources.dll", test::BuildImage({false, false, false}));
    struct Case {
        std::string path;
        Dword error;
    };
    // Whether a version is missing, or all resources are, is told apart by the error. Missing
    // files and folders give the usual file errors.
    const Case cases[] = {
        {At("noversion.dll"), target->Has(Difference::VersionlessIsDataNotFound)
                                  ? ERROR_RESOURCE_DATA_NOT_FOUND
                                  : ERROR_RESOURCE_TYPE_NOT_FOUND},
        {At("noresources.dll"), ERROR_RESOURCE_DATA_NOT_FOUND},
        {At("missing.dll"), ERROR_FILE_NOT_FOUND},
        {At("None\\missing.dll"), ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases) {
        // Both calls must give the same error for the same file.
        EXPECT_EQ(sys->GetFileVersionInfoSize(c.path, size), c.error) << c.path;
        EXPECT_EQ(sys->GetFileVersionInfo(c.path, block), c.error) << c.path;
    }
}

// --- registry -----------------------------------------------------------------------------------

TEST_P(WinSystemConformance, RegistryKeysAndValues) {
    const std::string base = target->ScratchKey();
    HKey k;
    // Both missing keys on the way, Product and 1.0, are created at once.
    ASSERT_EQ(sys->RegCreateKey(HKEY_CURRENT_USER, base + "\\Product\\1.0", KEY_ALL_ACCESS, k),
              ERROR_SUCCESS)
        << "missing keys on the way are made";
    struct Case {
        const char* name;
        RegValue value;
    };
    // One value of each type is written, including the default value with an empty name. The
    // explicit lengths keep the NULs inside the multi-string and the binary data.
    const Case cases[] = {
        {"DisplayName", RegValue::Sz("Folio \xe9"
                                     "dition")},
        {"", RegValue::Sz("the default value")},
        {"Count", RegValue::Dw(0x01020304)},
        {"Path", RegValue::ExpandSz("%windir%\\x")},
        {"Multi", RegValue{REG_MULTI_SZ, std::string("a\0bc\0", 5)}},
        {"Bytes", RegValue{REG_BINARY, std::string("\0\1\xff", 3)}},
        {"Empty", RegValue::Sz("")},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(sys->RegSetValue(k, c.name, c.value), ERROR_SUCCESS) << c.name;
    }
    ASSERT_EQ(sys->RegCloseKey(k), ERROR_SUCCESS);
    // A handle once closed is invalid, so the second close fails.
    EXPECT_EQ(sys->RegCloseKey(k), ERROR_INVALID_HANDLE) << "closed twice";

    HKey r;
    // Opened through a path in another case, and every value below is queried by its name in upper
    // case: keys and value names ignore case.
    ASSERT_EQ(sys->RegOpenKey(HKEY_CURRENT_USER, base + "\\PRODUCT\\1.0", KEY_QUERY_VALUE, r),
              ERROR_SUCCESS);
    for (const auto& c : cases) {
        RegValue v;
        std::string name = c.name;
        std::transform(name.begin(), name.end(), name.begin(), ::toupper);
        ASSERT_EQ(sys->RegQueryValue(r, name, v), ERROR_SUCCESS) << c.name;
        EXPECT_EQ(v.type, c.value.type) << c.name;
        EXPECT_EQ(v.data, c.value.data) << c.name;
    }
    RegValue v;
    EXPECT_EQ(sys->RegQueryValue(r, "missing", v), ERROR_FILE_NOT_FOUND);
    // "Folio édition" needs 14 bytes with its NUL.
    EXPECT_EQ(sys->RegQueryValue(r, "DisplayName", v, 14), ERROR_SUCCESS);
    // One byte short of the string with its NUL, just as 3 bytes are one short of a DWORD.
    EXPECT_EQ(sys->RegQueryValue(r, "DisplayName", v, 13), ERROR_MORE_DATA);
    EXPECT_EQ(sys->RegQueryValue(r, "Count", v, 4), ERROR_SUCCESS);
    EXPECT_EQ(sys->RegQueryValue(r, "Count", v, 3), ERROR_MORE_DATA);
    // A handle opened for querying cannot write.
    EXPECT_EQ(sys->RegSetValue(r, "x", RegValue::Sz("y")), ERROR_ACCESS_DENIED)
        << "opened for querying only";
    EXPECT_EQ(sys->RegCloseKey(r), ERROR_SUCCESS);

    EXPECT_EQ(sys->RegOpenKey(HKEY_CURRENT_USER, base + "\\Nothing", KEY_READ, r),
              ERROR_FILE_NOT_FOUND);
    // Closing a predefined root key is accepted and does nothing harmful to later use.
    EXPECT_EQ(sys->RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS) << "closing a root";
    // A key opened twice is two handles.
    HKey a, b;
    ASSERT_EQ(sys->RegOpenKey(HKEY_CURRENT_USER, base, KEY_READ, a), ERROR_SUCCESS);
    ASSERT_EQ(sys->RegOpenKey(HKEY_CURRENT_USER, base, KEY_READ, b), ERROR_SUCCESS);
    // The two handles differ and each must be closed on its own.
    EXPECT_NE(a, b);
    EXPECT_EQ(sys->RegCloseKey(a), ERROR_SUCCESS);
    EXPECT_EQ(sys->RegCloseKey(b), ERROR_SUCCESS);
}

TEST_P(WinSystemConformance, RegistryDeletion) {
    const std::string base = target->ScratchKey();
    HKey k, sub;
    ASSERT_EQ(sys->RegCreateKey(HKEY_CURRENT_USER, base + "\\Parent", KEY_ALL_ACCESS, k),
              ERROR_SUCCESS);
    // Two levels are created at once, below the open handle k.
    ASSERT_EQ(sys->RegCreateKey(k, "Child\\Grandchild", KEY_ALL_ACCESS, sub), ERROR_SUCCESS);
    ASSERT_EQ(sys->RegSetValue(sub, "v", RegValue::Sz("x")), ERROR_SUCCESS);
    ASSERT_EQ(sys->RegCloseKey(sub), ERROR_SUCCESS);
    ASSERT_EQ(sys->RegSetValue(k, "value", RegValue::Dw(1)), ERROR_SUCCESS);

    // Value names ignore case when deleting, and the value is gone afterwards.
    EXPECT_EQ(sys->RegDeleteValue(k, "VALUE"), ERROR_SUCCESS);
    EXPECT_EQ(sys->RegDeleteValue(k, "value"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(sys->RegDeleteKey(k, "Nothing"), ERROR_FILE_NOT_FOUND);
    const Dword withSubkeys = sys->RegDeleteKey(k, "child");
    if (sys->GetOsKind() == OS_WIN95) {
        EXPECT_EQ(withSubkeys, ERROR_SUCCESS) << "Windows 95 deletes the whole tree";
    } else {
        EXPECT_EQ(withSubkeys, ERROR_ACCESS_DENIED) << "Windows NT deletes only a leaf";
        EXPECT_EQ(sys->RegDeleteKey(k, "child\\grandchild"), ERROR_SUCCESS);
        EXPECT_EQ(sys->RegDeleteKey(k, "CHILD"), ERROR_SUCCESS);
    }
    EXPECT_EQ(sys->RegOpenKey(k, "Child", KEY_READ, sub), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(sys->RegCloseKey(k), ERROR_SUCCESS);
}

// --- INI files ----------------------------------------------------------------------------------

// The lines of a profile file, without the empty ones (where a system puts blank lines between
// sections is its own affair).
std::vector<std::string> ProfileLines(const std::string& bytes) {
    // Splits on LF, drops a trailing CR and skips empty lines. A last line without LF is kept. For
    // example, "[s]\r\n\r\nk=v" gives "[s]" and "k=v".
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

TEST_P(WinSystemConformance, ProfileEntries) {
    const std::string ini = At("wininit.ini");
    // A key in section "rename" is written, then a section written through the same file in upper
    // case. The same key is then written again in other cases, which replaces its value in place.
    ASSERT_EQ(sys->WritePrivateProfileString("rename", "C:\\A.DLL", "C:\\A.tmp", ini),
              ERROR_SUCCESS);
    ASSERT_EQ(sys->WritePrivateProfileString("Other", "k", "v", At("WININIT.INI")), ERROR_SUCCESS);
    ASSERT_EQ(sys->WritePrivateProfileString("RENAME", "c:\\a.dll", "C:\\B.tmp", ini),
              ERROR_SUCCESS)
        << "section and key found without regard to case";
    // A key may be named NUL, which WININIT.INI uses for deletions.
    ASSERT_EQ(sys->WritePrivateProfileString("rename", "NUL", "C:\\Caf\xe9.tmp", ini),
              ERROR_SUCCESS);
    // Sections and keys keep the order and spelling they were first written in; only the value of
    // "C:\\A.DLL" changed.
    const std::vector<std::string> want = {"[rename]", "C:\\A.DLL=C:\\B.tmp", "NUL=C:\\Caf\xe9.tmp",
                                           "[Other]", "k=v"};
    const std::string bytes = Read(ini);
    EXPECT_EQ(ProfileLines(bytes), want) << bytes;
    EXPECT_NE(bytes.find("[rename]\r\n"), std::string::npos) << "lines end in CR LF";
    // The missing folder is not created.
    EXPECT_EQ(sys->WritePrivateProfileString("s", "k", "v", At("None\\x.ini")),
              ERROR_PATH_NOT_FOUND);

    // A bare file name is a file of the Windows folder.
    const std::string name = "folio32-conformance.ini";
    const std::string inWindows = sys->GetWindowsDirectory() + "\\" + name;
    // A bare file name goes to the Windows folder. The test deletes the file afterwards so the
    // Windows folder is left as found.
    ASSERT_EQ(sys->WritePrivateProfileString("s", "k", "v", name), ERROR_SUCCESS);
    EXPECT_EQ(ProfileLines(Read(inWindows)), (std::vector<std::string>{"[s]", "k=v"}));
    EXPECT_EQ(sys->DeleteFile(inWindows), ERROR_SUCCESS);
}

// --- shortcuts ----------------------------------------------------------------------------------

TEST_P(WinSystemConformance, Shortcuts) {
    ASSERT_EQ(sys->CreateDirectory(At("Program")), ERROR_SUCCESS);
    ASSERT_EQ(sys->CreateDirectory(At("Menu")), ERROR_SUCCESS);
    Write("Program\\FOLIO32.EXE", "MZ");
    const std::string link =
        At("Menu\\Folio \xe9"
           "dition.lnk");
    // The target is given in lower case, while the file was written as FOLIO32.EXE.
    ASSERT_EQ(sys->CreateShortcut(At("program\\folio32.exe"), link,
                                  "Folio \xe9"
                                  "dition",
                                  At("Program")),
              ERROR_SUCCESS);
    std::string bytes;
    ASSERT_EQ(sys->ReadFile(link, bytes), ERROR_SUCCESS);
    ShellLinkData data;
    std::string error;
    ASSERT_TRUE(ParseShellLink(bytes, data, error)) << error;
    // The link records the target as a full path, compared without regard to case.
    EXPECT_TRUE(Same(data.target, At("Program\\FOLIO32.EXE"))) << data.target;
    // The Windows-1252 description is stored and read back byte for byte.
    EXPECT_EQ(data.description,
              "Folio \xe9"
              "dition");
    EXPECT_TRUE(Same(data.workingDir, At("Program"))) << data.workingDir;
    if (!target->Has(Difference::LinkHeaderWithoutTargetData)) {
        // 2 is the length of "MZ", the bytes written to the target.
        EXPECT_EQ(data.targetSize, 2u);
    }

    // A shortcut in a missing folder fails, and the folder is not created for it.
    EXPECT_EQ(sys->CreateShortcut(At("Program\\FOLIO32.EXE"), At("NoMenu\\x.lnk"), "d", scratch),
              ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(Exists(At("NoMenu")));
}

// --- Program Manager ----------------------------------------------------------------------------

TEST_P(WinSystemConformance, ProgramManagerGroupsAndItems) {
    WinSystem::Conversation conv = 0;
    const Dword connected = sys->DdeConnect("PROGMAN", "PROGMAN", conv);
    // The emulated system answers only on NT 3.51, so elsewhere it must refuse, and the test ends
    // there.
    if (target->Has(Difference::ProgmanOnlyOnNt351) && sys->GetOsKind() != OS_NT351) {
        EXPECT_EQ(connected, DMLERR_NO_CONV_ESTABLISHED);
        return;
    }
    // Without any Program Manager there is nothing to test.
    if (connected == DMLERR_NO_CONV_ESTABLISHED) {
        GTEST_SKIP() << "no Program Manager answers here (Wine's desktop needs an X display)";
    }
    ASSERT_EQ(connected, DMLERR_NO_ERROR);
    WinSystem::Conversation none = 0;
    // An unknown service is refused even with the right topic.
    EXPECT_EQ(sys->DdeConnect("NOSUCHSERVICE", "PROGMAN", none), DMLERR_NO_CONV_ESTABLISHED);

    const std::string group = "Folio Conformance";
    const std::string program = At("FOLIO32.EXE");
    Write("FOLIO32.EXE", "MZ");
    ASSERT_EQ(sys->DdeExecute(conv, "[CreateGroup(" + group + ")]", 10000), DMLERR_NO_ERROR);
    ASSERT_EQ(sys->DdeExecute(conv, "[ShowGroup(" + group + ",1)]", 10000), DMLERR_NO_ERROR);
    ASSERT_EQ(sys->DdeExecute(conv,
                              "[AddItem(\"" + program + "\",\"Folio\",\"" + program +
                                  "\",0,-1,-1,\"" + scratch + "\")]",
                              10000),
              DMLERR_NO_ERROR);
    // The list of groups, when the system answers.
    const bool unreliable = target->Has(Difference::UnreliableRequests);
    // Returns whether the reply can be checked. On reliable targets a failed request is also a
    // failure; on unreliable ones the check is simply skipped.
    auto groups = [&](std::string& reply) {
        const Dword e = sys->DdeRequest(conv, "Groups", 10000, reply);
        if (!unreliable) {
            EXPECT_EQ(e, DMLERR_NO_ERROR);
        }
        return e == DMLERR_NO_ERROR;
    };
    std::string reply;
    if (groups(reply)) {
        // The list of groups has one name per line, each ending in CR LF.
        EXPECT_NE(reply.find(group + "\r\n"), std::string::npos) << reply;
    }
    if (unreliable) {
        EXPECT_EQ(sys->DdeRequest(conv, group, 10000, reply), DMLERR_NOTPROCESSED);
    } else {
        ASSERT_EQ(sys->DdeRequest(conv, group, 10000, reply), DMLERR_NO_ERROR);
        // rfind with position 0 checks that the reply starts with the quoted group name and a
        // comma.
        EXPECT_EQ(reply.rfind("\"" + group + "\",", 0), 0u) << reply;
        EXPECT_NE(reply.find("\"Folio\",\"" + program + "\""), std::string::npos) << reply;
    }
    // The item and the group are removed so that no other run finds them, and the list checked
    // below must no longer name the group.
    EXPECT_EQ(sys->DdeExecute(conv, "[DeleteItem(Folio)]", 10000), DMLERR_NO_ERROR);
    EXPECT_EQ(sys->DdeExecute(conv, "[DeleteGroup(" + group + ")]", 10000), DMLERR_NO_ERROR);
    if (groups(reply)) {
        EXPECT_EQ(reply.find(group + "\r\n"), std::string::npos) << reply;
    }
    EXPECT_EQ(sys->DdeDisconnect(conv), DMLERR_NO_ERROR);
    // The conversation ended with the first disconnect, so a second one fails.
    EXPECT_NE(sys->DdeDisconnect(conv), DMLERR_NO_ERROR) << "disconnected twice";
}

// One instance of every test runs for each target. Each instance is named by the factory's name,
// which gtest requires to hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Targets, WinSystemConformance, ::testing::ValuesIn(Targets()),
                         [](const auto& p) { return p.param.name; });

}  // namespace
}  // namespace folio::win::conformance
