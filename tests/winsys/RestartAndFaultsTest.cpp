// Replacements at the next restart, Program Manager over DDE, and the faults a root can hold.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <csignal>

#include "TestSupport.h"

namespace fs = std::filesystem;

namespace folio::win {
namespace {

using test::NewRoot;
using test::ScratchDir;
using WriteMode = WinSystem::WriteMode;

std::string Read(WinSystem& sys, const std::string& path) {
    std::string bytes;
    return sys.ReadFile(path, bytes) == ERROR_SUCCESS ? bytes : "<none>";
}

TEST(Restart, NtCarriesOutPendingRenames) {
    // Both NT kinds take the rename-at-restart path but differ in system directory, so paths are
    // built from GetSystemDirectory.
    for (OsKind kind : {OS_NT4, OS_NT351}) {
        SCOPED_TRACE(OsKindName(kind));
        ScratchDir dir;
        auto sys = NewRoot(dir, kind);
        ASSERT_TRUE(sys);
        const std::string s = sys->GetSystemDirectory();
        ASSERT_EQ(sys->WriteFile(s + "\\shared.dll", "old", WriteMode::Replace), ERROR_SUCCESS);
        ASSERT_EQ(sys->WriteFile("C:\\TEMP\\new.dll", "new", WriteMode::Replace), ERROR_SUCCESS);
        ASSERT_EQ(sys->WriteFile("C:\\TEMP\\gone.tmp", "x", WriteMode::Replace), ERROR_SUCCESS);
        // While marked in use, the file refuses replacement until the next restart.
        ASSERT_EQ(sys->SetFileInUse(s + "\\shared.dll", true), ERROR_SUCCESS);
        // The file in use cannot be replaced now...
        EXPECT_EQ(sys->CopyFile("C:\\TEMP\\new.dll", s + "\\shared.dll", false),
                  ERROR_SHARING_VIOLATION);
        // ...so the replacement is recorded for the restart.
        ASSERT_EQ(sys->MoveFileEx("c:\\temp\\NEW.DLL", s + "\\shared.dll",
                                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED |
                                      MOVEFILE_DELAY_UNTIL_REBOOT),
                  ERROR_SUCCESS);
        // An empty destination with the delay flag records a deletion at restart.
        ASSERT_EQ(sys->MoveFileEx("C:\\TEMP\\gone.tmp", "", MOVEFILE_DELAY_UNTIL_REBOOT),
                  ERROR_SUCCESS);
        // Nothing moves before the restart.
        EXPECT_EQ(Read(*sys, s + "\\shared.dll"), "old");

        HKey k;
        ASSERT_EQ(
            sys->RegOpenKey(HKEY_LOCAL_MACHINE,
                            "SYSTEM\\CurrentControlSet\\Control\\Session Manager", KEY_READ, k),
            ERROR_SUCCESS);
        RegValue v;
        ASSERT_EQ(sys->RegQueryValue(k, "PendingFileRenameOperations", v), ERROR_SUCCESS);
        EXPECT_EQ(v.type, REG_MULTI_SZ);
        const std::string want = "\\??\\C:\\TEMP\\new.dll" + std::string(1, '\0') + "!\\??\\" + s +
                                 "\\shared.dll" + std::string(1, '\0') +
                                 "\\??\\C:\\TEMP\\gone.tmp" + std::string(2, '\0');
        EXPECT_EQ(v.data, want);

        std::vector<std::string> done;
        // Restart carries out the recorded operations and lists one entry in done for each: here
        // the replacement and the deletion.
        ASSERT_EQ(sys->Restart(&done), ERROR_SUCCESS);
        EXPECT_EQ(done.size(), 2u);
        EXPECT_EQ(Read(*sys, s + "\\shared.dll"), "new");
        EXPECT_EQ(sys->GetFileAttributes("C:\\TEMP\\new.dll"), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(sys->GetFileAttributes("C:\\TEMP\\gone.tmp"), INVALID_FILE_ATTRIBUTES);
        // The value is removed once its operations are done; the key handle opened before the
        // restart still answers, with not found.
        EXPECT_EQ(sys->RegQueryValue(k, "PendingFileRenameOperations", v), ERROR_FILE_NOT_FOUND);
        sys->RegCloseKey(k);
        // The restart released the file.
        EmulatedWinSystem::Faults f;
        ASSERT_EQ(sys->GetFaults(f), ERROR_SUCCESS);
        EXPECT_TRUE(f.inUse.empty());
        // The file can be deleted again because the restart cleared its in-use mark.
        EXPECT_EQ(sys->DeleteFile(s + "\\shared.dll"), ERROR_SUCCESS);
        // A restart with nothing pending changes nothing.
        done.clear();
        EXPECT_EQ(sys->Restart(&done), ERROR_SUCCESS);
        EXPECT_TRUE(done.empty());
    }
}

// Windows 95 has no pending-rename value, so the replacement goes through WININIT.INI instead.
TEST(Restart, Windows95RunsWininit) {
    ScratchDir dir;
    auto sys = NewRoot(dir, OS_WIN95);
    ASSERT_TRUE(sys);
    const std::string dest = "C:\\WINDOWS\\SYSTEM\\SHARED.DLL";
    ASSERT_EQ(sys->WriteFile(dest, "old", WriteMode::Replace), ERROR_SUCCESS);
    ASSERT_EQ(sys->WriteFile("C:\\src.dll", "new", WriteMode::Replace), ERROR_SUCCESS);
    ASSERT_EQ(sys->WriteFile("C:\\junk.txt", "x", WriteMode::Replace), ERROR_SUCCESS);
    ASSERT_EQ(sys->SetFileInUse(dest, true), ERROR_SUCCESS);
    // What the installer does on Windows 95: the new copy beside the old, then WININIT.INI.
    ASSERT_EQ(sys->MoveFile("C:\\src.dll", dest + ".tmp"), ERROR_SUCCESS);
    // In the [rename] section the key is the destination and the value the source, and a NUL key
    // with a source deletes that file. The bare file name puts WININIT.INI in the Windows
    // directory, as the checks after the restart show.
    ASSERT_EQ(sys->WritePrivateProfileString("rename", dest, dest + ".tmp", "wininit.ini"),
              ERROR_SUCCESS);
    ASSERT_EQ(sys->WritePrivateProfileString("rename", "NUL", "C:\\junk.txt", "wininit.ini"),
              ERROR_SUCCESS);
    std::vector<std::string> done;
    // Restart carries out each [rename] entry, removes WININIT.INI and leaves its text in
    // WININIT.BAK.
    ASSERT_EQ(sys->Restart(&done), ERROR_SUCCESS);
    EXPECT_EQ(done.size(), 2u);
    EXPECT_EQ(Read(*sys, dest), "new");
    EXPECT_EQ(sys->GetFileAttributes(dest + ".tmp"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(sys->GetFileAttributes("C:\\junk.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(sys->GetFileAttributes("C:\\WINDOWS\\WININIT.INI"), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(Read(*sys, "C:\\WINDOWS\\WININIT.BAK").find("[rename]"), std::string::npos);
}

TEST(Faults, EachFaultFailsTheCallsItShould) {
    ScratchDir dir;
    auto sys = NewRoot(dir, OS_NT4);
    ASSERT_TRUE(sys);
    const std::string f = "C:\\WINNT\\system32\\busy.dll";
    ASSERT_EQ(sys->WriteFile(f, "x", WriteMode::Replace), ERROR_SUCCESS);
    ASSERT_EQ(sys->WriteFile("C:\\src.dll", "y", WriteMode::Replace), ERROR_SUCCESS);

    // The path is given in other case: a fault is matched on its path without regard to case.
    ASSERT_EQ(sys->SetFileInUse("c:\\winnt\\SYSTEM32\\busy.dll", true), ERROR_SUCCESS);
    EXPECT_EQ(sys->DeleteFile(f), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(sys->CopyFile("C:\\src.dll", f, false), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(sys->MoveFileEx("C:\\src.dll", f, MOVEFILE_REPLACE_EXISTING),
              ERROR_SHARING_VIOLATION);
    EXPECT_EQ(sys->WriteFile(f, "z", WriteMode::Replace), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(Read(*sys, f), "x") << "reading a file in use works";
    ASSERT_EQ(sys->SetFileInUse(f, false), ERROR_SUCCESS);

    // Access denied blocks reading as well as writing, in both directions of a copy, but
    // attributes can still be read.
    ASSERT_EQ(sys->SetAccessDenied(f, true), ERROR_SUCCESS);
    EXPECT_EQ(sys->DeleteFile(f), ERROR_ACCESS_DENIED);
    EXPECT_EQ(sys->CopyFile("C:\\src.dll", f, false), ERROR_ACCESS_DENIED);
    EXPECT_EQ(sys->CopyFile(f, "C:\\copy.dll", false), ERROR_ACCESS_DENIED);
    EXPECT_EQ(Read(*sys, f), "<none>");
    EXPECT_NE(sys->GetFileAttributes(f), INVALID_FILE_ATTRIBUTES) << "attributes stay readable";
    ASSERT_EQ(sys->SetAccessDenied(f, false), ERROR_SUCCESS);

    // A full disk fails every call that writes or creates, whether it makes a new file or replaces
    // an existing one. Deleting still works, and no partial file is left.
    ASSERT_EQ(sys->SetDiskFull(true), ERROR_SUCCESS);
    EXPECT_EQ(sys->CopyFile("C:\\src.dll", "C:\\new.dll", false), ERROR_DISK_FULL);
    EXPECT_EQ(sys->CopyFile("C:\\src.dll", f, false), ERROR_DISK_FULL);
    EXPECT_EQ(sys->WriteFile("C:\\log.txt", "x", WriteMode::Append), ERROR_DISK_FULL);
    EXPECT_EQ(sys->CreateDirectory("C:\\NewDir"), ERROR_DISK_FULL);
    EXPECT_EQ(sys->GetFileAttributes("C:\\new.dll"), INVALID_FILE_ATTRIBUTES) << "no partial file";
    EXPECT_EQ(Read(*sys, f), "x") << "the old copy is untouched";
    EXPECT_EQ(sys->DeleteFile("C:\\src.dll"), ERROR_SUCCESS) << "deleting still works";
    // The host drive is not the emulated disk.
    ScratchDir outside;
    // WindowsPath maps a host path outside the root to a Windows path. The copy there succeeds
    // because the fault belongs to the emulated disk only.
    EXPECT_EQ(sys->CopyFile(f, *sys->WindowsPath(outside.path() / "out.dll"), false),
              ERROR_SUCCESS);
    ASSERT_EQ(sys->SetDiskFull(false), ERROR_SUCCESS);
    EXPECT_EQ(sys->CreateDirectory("C:\\NewDir"), ERROR_SUCCESS);

    // Faults are kept in the root: another process sees them.
    ASSERT_EQ(sys->SetFileInUse(f, true), ERROR_SUCCESS);
    std::string error;
    // Opens the same root directory as a second instance, which reads the faults the first stored
    // in the root.
    auto other = EmulatedWinSystem::Open(dir.path() / "root", OS_NT4, error);
    ASSERT_TRUE(other) << error;
    EXPECT_EQ(other->DeleteFile(f), ERROR_SHARING_VIOLATION);
}

// A full disk after the rename: the file has moved, and the move is reported as made; the root's
// state that could not be saved is a problem of its own.
TEST(Faults, AMoveIsMadeWhenOnlyTheStateCannotBeSaved) {
    ScratchDir dir;
    auto sys = NewRoot(dir, OS_NT4);
    ASSERT_EQ(sys->WriteFile("C:\\a.txt", "a", WinSystem::WriteMode::Replace), ERROR_SUCCESS);
    // An empty LastProblem is the baseline before the failure.
    ASSERT_EQ(sys->LastProblem(), "");
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no limit on the size of a file to set (RLIMIT_FSIZE) that "
                    "would make the state file's write fail";
#else
    // The old limit is kept so it can be restored right after the move.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write just fails, as on a full disk.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = old;
    tiny.rlim_cur = 8;  // no room for the state file: writes fail as on a full disk
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    // A rename changes no file size, so it goes through under the limit while writing the root's
    // state fails.
    const Dword moved = sys->MoveFile("C:\\a.txt", "C:\\b.txt");
    ::setrlimit(RLIMIT_FSIZE, &old);
    // The limit and the handler are restored before any check, so later writes, gtest's own
    // included, are not affected.
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(moved, ERROR_SUCCESS);
    EXPECT_NE(sys->GetFileAttributes("C:\\b.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(sys->GetFileAttributes("C:\\a.txt"), INVALID_FILE_ATTRIBUTES);
    // The failed save shows up only through LastProblem, not in the move's result.
    EXPECT_NE(sys->LastProblem(), "");
#endif
}

TEST(ProgramManager, ConversationOnNt351) {
    ScratchDir dir;
    auto sys = NewRoot(dir, OS_NT351);
    ASSERT_TRUE(sys);
    WinSystem::Conversation c = 0;
    // Only the topic PROGMAN opens a conversation with the PROGMAN service.
    EXPECT_EQ(sys->DdeConnect("PROGMAN", "other", c), DMLERR_NO_CONV_ESTABLISHED);
    ASSERT_EQ(sys->DdeConnect("PROGMAN", "PROGMAN", c), DMLERR_NO_ERROR);
    // The last argument is the timeout in milliseconds; each command goes in brackets.
    EXPECT_EQ(sys->DdeExecute(c, "[CreateGroup(Folio)]", 10000), DMLERR_NO_ERROR);
    EXPECT_EQ(sys->DdeExecute(c, "[ShowGroup(Folio,1)]", 10000), DMLERR_NO_ERROR);
    ASSERT_EQ(sys->DdeDisconnect(c), DMLERR_NO_ERROR);
    // After disconnect the handle no longer names a conversation, so the call is refused as a bad
    // parameter.
    EXPECT_EQ(sys->DdeExecute(c, "[ShowGroup(Folio,1)]", 10000), DMLERR_INVALIDPARAMETER);

    // A new conversation, as the item is added by a second operation: the group is still
    // current, also for another process.
    std::string error;
    // A second instance on the same root sees the current group the first one created, because
    // that state lives in the root.
    auto other = EmulatedWinSystem::Open(dir.path() / "root", OS_NT351, error);
    ASSERT_TRUE(other) << error;
    // Service and topic match in any case.
    ASSERT_EQ(other->DdeConnect("progman", "progman", c), DMLERR_NO_ERROR);
    // ReplaceItem names an item that is not yet in the current group, so it is not processed.
    EXPECT_EQ(other->DdeExecute(c, "[ReplaceItem(\"Folio\")]", 1000), DMLERR_NOTPROCESSED);
    EXPECT_EQ(other->DdeExecute(c,
                                "[AddItem(\"C:\\F\\F.EXE\",\"Folio\",\"C:\\F\\F.EXE\",0,0,0,"
                                "\"C:\\F\")]",
                                1000),
              DMLERR_NO_ERROR);
    std::string reply;
    // The Groups item lists group names, each ended by CRLF; Main is there from the start.
    ASSERT_EQ(other->DdeRequest(c, "Groups", 1000, reply), DMLERR_NO_ERROR);
    EXPECT_NE(reply.find("Main\r\n"), std::string::npos);
    EXPECT_NE(reply.find("Folio\r\n"), std::string::npos);
    ASSERT_EQ(other->DdeRequest(c, "Folio", 1000, reply), DMLERR_NO_ERROR);
    // The first line of a group's reply holds its quoted name, its group file in the NT 3.51
    // Windows directory and its item count, which is one after AddItem.
    EXPECT_EQ(reply.substr(0, reply.find("\r\n")), "\"Folio\",C:\\WINNT35\\FOLIO.GRP,1");
    EXPECT_EQ(other->DdeRequest(c, "No such group", 1000, reply), DMLERR_NOTPROCESSED);

    // Program Manager stopped: no new conversation, and the open one gets no answers.
    ASSERT_EQ(sys->SetProgmanRunning(false), ERROR_SUCCESS);
    WinSystem::Conversation c2 = 0;
    EXPECT_EQ(sys->DdeConnect("PROGMAN", "PROGMAN", c2), DMLERR_NO_CONV_ESTABLISHED);
    // With Program Manager stopped, even an already open conversation fails; the exact error is
    // left open.
    EXPECT_NE(other->DdeExecute(c, "[DeleteGroup(Folio)]", 1000), DMLERR_NO_ERROR);
    EXPECT_NE(other->DdeRequest(c, "Groups", 1000, reply), DMLERR_NO_ERROR);
    ASSERT_EQ(sys->SetProgmanRunning(true), ERROR_SUCCESS);
    // The same conversation works again once Program Manager runs, so it survived the stop.
    EXPECT_EQ(other->DdeExecute(c, "[DeleteGroup(Folio)]", 1000), DMLERR_NO_ERROR);
    other->DdeDisconnect(c);
}

// Windows 95 and NT 4 refuse the conversation outright.
TEST(ProgramManager, AbsentOnWindows95AndNt4) {
    for (OsKind kind : {OS_WIN95, OS_NT4}) {
        ScratchDir dir;
        auto sys = NewRoot(dir, kind);
        ASSERT_TRUE(sys);
        WinSystem::Conversation c = 0;
        EXPECT_EQ(sys->DdeConnect("PROGMAN", "PROGMAN", c), DMLERR_NO_CONV_ESTABLISHED);
    }
}

}  // namespace
}  // namespace folio::win
