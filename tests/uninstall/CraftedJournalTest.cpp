// Journals and logs that setup never wrote: crafted, damaged, or symbolic links. After a complete
// setup of the example product, uninstall must remove the product and nothing else, whatever the
// log and the journal beside it say (a damaged journal may leave some of the product behind).
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "ProductStage.h"
#include "platform/FileIo.h"
#include "record/InstallJournal.h"
#include "winsys/EmulatedWinSystem.h"
#include "winsys/SystemKeys.h"

namespace folio::uninstall {
namespace {

using namespace folio::win;
using setup::test::DestDirOf;
using test::Stage;

std::string StampText(EmulatedWinSystem& sys, const std::string& path) {
    FileInfo info;
    EXPECT_EQ(sys.GetFileAttributesEx(path, info), ERROR_SUCCESS) << path;
    return std::to_string(info.size) + ":" + std::to_string(info.lastWrite);
}

std::optional<Dword> CountOf(EmulatedWinSystem& sys, const std::string& path) {
    HKey key;
    if (sys.RegOpenKey(HKEY_LOCAL_MACHINE, win::kSharedDllsKey, KEY_READ, key)) return {};
    RegValue v;
    const Dword e = sys.RegQueryValue(key, path, v);
    sys.RegCloseKey(key);
    if (e) return std::nullopt;
    return v.AsDword();
}

// What another product and the user own on the root, beside the example product.
struct Victims {
    explicit Victims(Stage& s) : stage(s) {
        const std::string system = sys().GetSystemDirectory();
        systemFile = system + "\\VICTIM.DLL";
        counted = system + "\\OTHER.DLL";
        countedOnce = system + "\\ONCE.DLL";
        emptyFolder = system + "\\EMPTY";
        put(systemFile, "a system file");
        put(counted, "another product's library");
        put(countedOnce, "a library one other product counts");
        EXPECT_EQ(sys().CreateDirectory(emptyFolder), ERROR_SUCCESS);
        HKey key;
        EXPECT_EQ(sys().RegCreateKey(HKEY_LOCAL_MACHINE, win::kSharedDllsKey, KEY_ALL_ACCESS, key),
                  ERROR_SUCCESS);
        sys().RegSetValue(key, counted, RegValue::Dw(2));
        sys().RegSetValue(key, countedOnce, RegValue::Dw(1));
        sys().RegCloseKey(key);
        EXPECT_EQ(sys().RegCreateKey(HKEY_LOCAL_MACHINE, vendorKey, KEY_ALL_ACCESS, key),
                  ERROR_SUCCESS);
        sys().RegCloseKey(key);
        EXPECT_EQ(sys().CreateDirectory("C:\\Other"), ERROR_SUCCESS);
        put("C:\\Other\\data.txt.~old.tmp", "another file");
        hostFile = stage.dir.path() / "host.txt";
        std::ofstream(hostFile) << "the host's file\n";
        hostWin = *sys().WindowsPath(hostFile);
    }
    EmulatedWinSystem& sys() { return *stage.sys; }  // the root as the last program left it
    void put(const std::string& path, const std::string& bytes) {
        EXPECT_EQ(sys().WriteFile(path, bytes, WinSystem::WriteMode::Replace), ERROR_SUCCESS);
    }
    bool Exists(const std::string& path) {
        return sys().GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES;
    }
    // Everything still as it was.
    void Check() {
        EXPECT_TRUE(Exists(systemFile));
        EXPECT_TRUE(Exists(counted));
        EXPECT_EQ(CountOf(sys(), counted), 2u);
        EXPECT_TRUE(Exists(countedOnce));
        EXPECT_EQ(CountOf(sys(), countedOnce), 1u);
        EXPECT_TRUE(Exists(emptyFolder));
        EXPECT_TRUE(Exists(sys().GetSystemDirectory()));
        HKey key;
        EXPECT_EQ(sys().RegOpenKey(HKEY_LOCAL_MACHINE, vendorKey, KEY_READ, key), ERROR_SUCCESS);
        sys().RegCloseKey(key);
        EXPECT_TRUE(Exists("C:\\Other\\data.txt.~old.tmp"));
        EXPECT_FALSE(Exists("C:\\Other\\data.txt"));
        EXPECT_TRUE(std::filesystem::exists(hostFile));
    }

    Stage& stage;
    std::string systemFile, counted, countedOnce, emptyFolder, hostWin;
    std::filesystem::path hostFile;
    const char* vendorKey = "SOFTWARE\\Other Vendor\\Product";
};

// Appends records to the product's journal, each line sealed with its check as setup seals it:
// the attacks are records a reader cannot tell from setup's by their bytes.
void AppendToJournal(Stage& stage, const std::string& records) {
    const std::string path = DestDirOf(stage.kind) + "\\.UnInst.jnl";
    std::string sealed;
    for (std::size_t pos = 0; pos < records.size();) {
        const std::size_t lf = records.find('\n', pos);
        sealed += record::SealedRecord(std::string_view(records).substr(pos, lf - pos)) + "\n";
        pos = lf + 1;
    }
    ASSERT_EQ(stage.sys->WriteFile(path, ToTextMode(sealed), WinSystem::WriteMode::Append),
              ERROR_SUCCESS);
}

TEST(CraftedJournal, RemovesTheProductAndNothingElse) {
    struct Case {
        const char* what;
        std::function<std::string(Victims&)> journal;
        const char* message;  // a part of what the console must show
    } cases[] = {
        {"an aside intent too short to name a file", [](Victims&) { return "I 0 aside x\n"; },
         "is damaged and is skipped"},
        {"a file line under a folder's guard",
         [](Victims& v) { return "I 0 - file 0 0 " + v.systemFile + "\n"; },
         "is damaged and is skipped"},
        {"a copy whose source was never read",
         [](Victims& v) { return "I 0 copy,new,unknown file 0 0 " + v.systemFile + "\n"; }, ""},
        {"an ordinary copy in the system folder, with the file's own stamp",
         [](Victims& v) {
             return "I 0 copy,new," + StampText(v.sys(), v.systemFile) + " file 0 0 " +
                    v.systemFile + "\n";
         },
         "outside the product's folders"},
        {"a host file through Z:",
         [](Victims& v) {
             return "I 0 copy,new," + StampText(v.sys(), v.hostWin) + " file 0 0 " + v.hostWin +
                    "\n";
         },
         "outside the product's folders"},
        {"a counter raised for no copy",
         [](Victims& v) { return "I 0 count,1 inc " + v.counted + "\n"; },
         "outside the product's folders"},
        {"a counter raised for a copy that is not there",
         [](Victims& v) {
             return "I 0 copy,new,1:2 file 1 1 " + v.counted + "\nI 0 count,1 inc " + v.counted +
                    "\n";
         },
         "outside the product's folders"},
        {"another vendor's key",
         [](Victims& v) {
             return "I 0 - key HKEY_LOCAL_MACHINE " + std::string(v.vendorKey) + "\n";
         },
         "outside the product's folders"},
        {"a key above every product's registration",
         [](Victims&) {
             return "I 0 - key HKEY_LOCAL_MACHINE " + std::string(win::kUninstallKey) + "\n";
         },
         "outside the product's folders"},
        {"an aside put back over a missing file elsewhere",
         [](Victims&) { return "I 0 aside aside C:\\Other\\data.txt\n"; },
         "outside the product's folders"},
        {"a path that climbs out of the destination",
         [](Victims& v) {
             return "I 0 copy,new," + StampText(v.sys(), v.systemFile) + " file 0 0 " +
                    DestDirOf(OS_NT4) + "\\..\\..\\" + v.systemFile.substr(3) + "\n";
         },
         "is damaged and is skipped"},
        {"a record with a stray carriage return",
         [](Victims& v) { return "I 0 copy,new,unknown file 0 0 " + v.systemFile + "\r\r\n"; },
         "is damaged and is skipped"},
        {"a given-up record that names no intent", [](Victims&) { return "X 12345\nD x\nL 1\n"; },
         "is damaged and is skipped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stage stage(OS_NT4);
        Victims victims(stage);
        stage.Retake();
        ASSERT_TRUE(stage.Setup());
        AppendToJournal(stage, c.journal(victims));
        std::string out;
        EXPECT_TRUE(stage.Uninstall(nullptr, &out));
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_FALSE(stage.LogExists());
        victims.Check();
        // A damaged record may have been the announcement of a lowering: the product's own
        // counted files then stay, counted (left behind, never removed twice).
        const std::string damaged = "is damaged and is skipped";
        if (std::string_view(c.message) != damaged) {
            EXPECT_EQ(stage.Difference(), "") << out;
        }
    }
}

// Appends lines to the product's log, as if setup had written them.
void AppendToLog(Stage& stage, const std::string& lines) {
    ASSERT_EQ(stage.sys->WriteFile(DestDirOf(stage.kind) + "\\.UnInst.inf", ToTextMode(lines),
                                   WinSystem::WriteMode::Append),
              ERROR_SUCCESS);
}

std::size_t Occurrences(const std::string& text, std::string_view part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

// The attack, on every kind of system: after a complete setup, the log and a journal with valid
// checks name files of the system folder that no product counted (with the guard's stamp copied
// from the file) or that one other product counts, an empty folder there and the system folder
// itself, a file and a counter elsewhere on C:, a host file through Z:, a network path and a path
// that climbs out of the destination. The product goes; all that was there before stays, and the
// console says so once.
class HostileRecords : public ::testing::TestWithParam<OsKind> {};

TEST_P(HostileRecords, RemoveTheProductAndNothingThatWasThereBefore) {
    Stage stage(GetParam());
    Victims v(stage);
    const std::string otherCounted = "C:\\Other\\SHARED.DLL";
    v.put(otherCounted, "counted outside the system folder");
    HKey key;
    ASSERT_EQ(v.sys().RegOpenKey(HKEY_LOCAL_MACHINE, win::kSharedDllsKey, KEY_ALL_ACCESS, key),
              ERROR_SUCCESS);
    v.sys().RegSetValue(key, otherCounted, RegValue::Dw(1));
    v.sys().RegCloseKey(key);
    stage.Retake();
    ASSERT_TRUE(stage.Setup());

    const std::string system = stage.sys->GetSystemDirectory();
    const std::string dest = DestDirOf(stage.kind);
    // Each line names what it names once: an intent whose line is in the log is not pending.
    AppendToLog(stage, "file 0 0 " + v.countedOnce + "\nfile 0 0 " + v.hostWin +
                           "\nfile 0 0 \\\\server\\share\\secret.txt\nfile 0 0 " + dest +
                           "\\..\\..\\" + v.systemFile.substr(3) + "\ndir " + system + "\ninc " +
                           otherCounted + "\ndir C:\\Other\n");
    auto copied = [&](const std::string& path, const char* flags) {
        return "I 0 copy,new," + StampText(v.sys(), path) + " file " + flags + " " + path + "\n";
    };
    AppendToJournal(stage, copied(v.systemFile, "1 1") + "I 0 count,none inc " + v.systemFile +
                               "\n" + copied(v.countedOnce, "1 1") + "I 0 count,0 inc " +
                               v.countedOnce + "\nI 0 - dir " + v.emptyFolder + "\n" +
                               copied(v.hostWin, "1 0"));
    std::string out;
    EXPECT_TRUE(stage.Uninstall(nullptr, &out));
    EXPECT_FALSE(stage.LogExists());
    v.Check();
    EXPECT_EQ(CountOf(v.sys(), otherCounted), 1u);
    EXPECT_EQ(stage.Difference(), "") << out;
    EXPECT_EQ(Occurrences(out, "outside the product's folders"), 1u) << out;
    EXPECT_NE(out.find("9 changes that the log or its journal names are outside the product's "
                       "folders and are left alone"),
              std::string::npos)
        << out;
}

INSTANTIATE_TEST_SUITE_P(Kinds, HostileRecords, ::testing::Values(OS_NT4, OS_WIN95, OS_NT351),
                         [](const auto& p) { return std::string(OsKindName(p.param)); });

// A log line that names files of the system folder that no product counts as ordinary files of
// the product: setup never writes one (a system file it cannot count is logged as a system
// file), so they stay, on every kind of system, and the console says so once.
class OrdinaryFilesOfTheSystemFolder : public ::testing::TestWithParam<OsKind> {};

TEST_P(OrdinaryFilesOfTheSystemFolder, StayWhileTheProductGoes) {
    Stage stage(GetParam());
    Victims v(stage);
    const std::string uncounted = stage.sys->GetSystemDirectory() + "\\NOCOUNT.DLL";
    v.put(uncounted, "a system file nobody counts");
    stage.Retake();
    ASSERT_TRUE(stage.Setup());
    AppendToLog(stage, "file 0 0 " + v.systemFile + "\nfile 0 0 " + uncounted + "\n");
    std::string out;
    EXPECT_TRUE(stage.Uninstall(nullptr, &out));
    EXPECT_FALSE(stage.LogExists());
    v.Check();
    EXPECT_TRUE(v.Exists(uncounted));
    EXPECT_EQ(stage.Difference(), "") << out;
    EXPECT_EQ(Occurrences(out, "outside the product's folders"), 1u) << out;
    EXPECT_NE(out.find("2 changes that the log or its journal names are outside the product's "
                       "folders and are left alone"),
              std::string::npos)
        << out;
}

INSTANTIATE_TEST_SUITE_P(Kinds, OrdinaryFilesOfTheSystemFolder,
                         ::testing::Values(OS_NT4, OS_WIN95, OS_NT351),
                         [](const auto& p) { return std::string(OsKindName(p.param)); });

// In the system folder a file goes only with a counter that the log names and that reaches zero,
// and a folder only once such a file in it went: what setup writes for a system file that goes
// into a folder of its own. A folder the log names beside a counter for a file that is not there
// stays, as does everything while another product still counts the file.
TEST(SystemFolder, AFileGoesWithItsLastCountAndItsFolderWithIt) {
    const struct Case {
        std::optional<Dword> count;
        bool gone;
    } cases[] = {{1, true}, {2, false}, {std::nullopt, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count ? std::to_string(*c.count) : "no counter");
        win::test::ScratchDir dir;
        auto sys = win::test::NewRoot(dir, OS_NT4);
        const std::string system = sys->GetSystemDirectory();
        const std::string lib = system + "\\Demo\\S.DLL";
        ASSERT_EQ(sys->CreateDirectory("C:\\D"), ERROR_SUCCESS);
        ASSERT_EQ(sys->CreateDirectory(system + "\\Demo"), ERROR_SUCCESS);
        ASSERT_EQ(sys->CreateDirectory(system + "\\EMPTY"), ERROR_SUCCESS);
        ASSERT_EQ(sys->WriteFile(lib, "library", WinSystem::WriteMode::Replace), ERROR_SUCCESS);
        if (c.count) {
            HKey key;
            ASSERT_EQ(sys->RegOpenKey(HKEY_LOCAL_MACHINE, win::kSharedDllsKey, KEY_ALL_ACCESS, key),
                      ERROR_SUCCESS);
            sys->RegSetValue(key, lib, RegValue::Dw(*c.count));
            sys->RegCloseKey(key);
        }
        ASSERT_EQ(sys->WriteFile("C:\\D\\.UnInst.inf",
                                 ToTextMode("Demo\ndir C:\\D\ndir " + system + "\\Demo\ninc " +
                                            lib + "\nfile 0 1 " + lib + "\ndir " + system +
                                            "\\EMPTY\ninc " + system + "\\EMPTY\\GHOST.DLL\n"),
                                 WinSystem::WriteMode::Replace),
                  ERROR_SUCCESS);
        test::ScriptedConsole console("y\n\n");
        UninstallArguments args;
        args.logPath = "C:\\D\\.UnInst.inf";
        EXPECT_EQ(RunUninstall(*sys, console, args), kExitDone);
        EXPECT_EQ(sys->GetFileAttributes(lib) == INVALID_FILE_ATTRIBUTES, c.gone) << console.out;
        EXPECT_EQ(sys->GetFileAttributes(system + "\\Demo") == INVALID_FILE_ATTRIBUTES, c.gone);
        EXPECT_NE(sys->GetFileAttributes(system + "\\EMPTY"), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(CountOf(*sys, lib),
                  c.count && *c.count > 1 ? std::optional<Dword>(*c.count - 1) : std::nullopt);
        EXPECT_EQ(console.out.find("outside the product's folders"), std::string::npos)
            << console.out;
    }
}

// A pending intent never reaches through a symbolic link, not even with the stamp that proves it.
TEST(CraftedJournal, NothingThroughASymbolicLink) {
    Stage stage(OS_NT4);
    ASSERT_TRUE(stage.Setup());
    const std::filesystem::path outside = stage.dir.path() / "outside";
    std::filesystem::create_directories(outside);
    std::ofstream(outside / "secret.txt") << "not the product's\n";
    const std::string dest = DestDirOf(OS_NT4);
    const auto destHost = *stage.sys->HostPath(dest);
    std::error_code ec;
    std::filesystem::create_directory_symlink(outside, destHost / "linked", ec);
    if (ec) GTEST_SKIP() << "this system makes no symbolic links: " << ec.message();
    std::filesystem::create_symlink(outside / "secret.txt", destHost / "secret.lnk");
    const std::string stamp = StampText(*stage.sys, dest + "\\linked\\secret.txt");
    AppendToJournal(stage, "I 0 copy,new," + stamp + " file 0 0 " + dest +
                               "\\linked\\secret.txt\nI 0 copy,new," + stamp + " file 0 0 " + dest +
                               "\\secret.lnk\n");
    std::string out;
    stage.Uninstall(nullptr, &out);
    EXPECT_TRUE(std::filesystem::exists(outside / "secret.txt")) << out;
    EXPECT_TRUE(std::filesystem::is_symlink(destHost / "secret.lnk")) << out;
    EXPECT_NE(out.find("outside the product's folders"), std::string::npos) << out;
}

// A log or journal that is a link to another file is neither cut nor appended to.
TEST(CraftedJournal, LogAndJournalThatAreLinksAreRefused) {
    for (const char* which : {".UnInst.inf", ".UnInst.jnl"}) {
        SCOPED_TRACE(which);
        Stage stage(OS_NT4);
        ASSERT_TRUE(stage.Setup());
        const std::filesystem::path target = stage.dir.path() / "precious.txt";
        const std::string text = "Folio Demo\r\nsecond line\r\n";
        std::ofstream(target, std::ios::binary) << text;
        const auto host = *stage.sys->HostPath(DestDirOf(OS_NT4) + "\\" + which);
        std::filesystem::remove(host);
        std::error_code ec;
        std::filesystem::create_symlink(target, host, ec);
        if (ec) GTEST_SKIP() << "this system makes no symbolic links: " << ec.message();
        std::string out;
        stage.Uninstall(nullptr, &out);
        EXPECT_NE(out.find("is a symbolic link"), std::string::npos) << out;
        std::string bytes, error;
        ASSERT_TRUE(ReadWholeFile(target, bytes, error)) << error;
        EXPECT_EQ(bytes, text);
    }
}

// The announcement of a counter's lowering is on the disk before the counter is lowered (the
// registry is flushed by every change): a power loss can never keep the lowering and lose the
// record that stops a second one. The other records need not be, and no record follows a link.
TEST(CraftedJournal, ALoweringIsAnnouncedOnTheDiskFirst) {
    class Recording final : public WinSystemWrapper {
      public:
        using WinSystemWrapper::WinSystemWrapper;
        Dword WriteFile(std::string_view path, std::string_view bytes, WriteMode mode,
                        Dword flags) override {
            if (path.ends_with(".jnl")) {
                calls.push_back(std::string(bytes.substr(0, 1)) +
                                ((flags & FILE_FLAG_WRITE_THROUGH) ? " through" : "") +
                                ((flags & FILE_FLAG_OPEN_REPARSE_POINT) ? "" : " follows links"));
            }
            return WinSystemWrapper::WriteFile(path, bytes, mode, flags);
        }
        Dword RegSetValue(HKey key, std::string_view name, const RegValue& value) override {
            calls.push_back("set counter");
            return WinSystemWrapper::RegSetValue(key, name, value);
        }
        std::vector<std::string> calls;
    };
    win::test::ScratchDir dir;
    auto sys = win::test::NewRoot(dir, OS_NT4);
    ASSERT_EQ(sys->WriteFile("C:\\.UnInst.inf", ToTextMode("Demo\ninc C:\\s.dll\n"),
                             WinSystem::WriteMode::Replace),
              ERROR_SUCCESS);
    HKey key;
    ASSERT_EQ(sys->RegOpenKey(HKEY_LOCAL_MACHINE, win::kSharedDllsKey, KEY_ALL_ACCESS, key),
              ERROR_SUCCESS);
    sys->RegSetValue(key, "C:\\s.dll", RegValue::Dw(3));
    sys->RegCloseKey(key);
    Recording recording(*sys);
    test::ScriptedConsole console("y\n\n");
    UninstallArguments args;
    args.logPath = "C:\\.UnInst.inf";
    EXPECT_EQ(RunUninstall(recording, console, args), kExitDone);
    EXPECT_EQ(recording.calls, (std::vector<std::string>{"L through", "set counter", "D"}));
}

// Setup killed after its copy replaced a file that was there before: the new copy goes, then
// the old one comes back from where it was set aside. The log may be named by its full path or
// from the current directory.
TEST(CraftedJournal, TheOldCopyComesBackAfterTheNewOneGoes) {
    for (const char* logPath : {"C:\\D\\.UnInst.inf", ".UnInst.inf"}) {
        SCOPED_TRACE(logPath);
        win::test::ScratchDir dir;
        auto sys = win::test::NewRoot(dir, OS_NT4);
        ASSERT_EQ(sys->CreateDirectory("C:\\D"), ERROR_SUCCESS);
        ASSERT_EQ(sys->SetCurrentDirectory("C:\\D"), ERROR_SUCCESS);
        const std::string log = "Demo\ndir C:\\D\n";
        auto put = [&](const char* path, std::string_view bytes) {
            ASSERT_EQ(sys->WriteFile(path, bytes, WinSystem::WriteMode::Replace), ERROR_SUCCESS);
        };
        put("C:\\D\\.UnInst.inf", ToTextMode(log));
        put("C:\\D\\f.txt.~old.tmp", "old");
        put("C:\\D\\f.txt", "the new copy");
        record::JournalWriter journal(*sys, "C:\\D\\.UnInst.jnl");
        record::JournalGuard copy;
        copy.kind = record::JournalGuard::Kind::Copy;
        copy.before = record::JournalGuard::Before::Present;
        copy.old = {3, 1};
        FileInfo info;
        ASSERT_EQ(sys->GetFileAttributesEx("C:\\D\\f.txt", info), ERROR_SUCCESS);
        copy.source = record::FileStamp{info.size, info.lastWrite};
        record::JournalGuard aside;
        aside.kind = record::JournalGuard::Kind::Aside;
        std::uint64_t mark = 0;
        const std::uint64_t size = ToTextMode(log).size();
        ASSERT_EQ(journal.Intend(size, copy, "file 0 0 C:\\D\\f.txt", mark), ERROR_SUCCESS);
        ASSERT_EQ(journal.Intend(size, aside, "aside C:\\D\\f.txt", mark), ERROR_SUCCESS);
        test::ScriptedConsole console("y\n\n");
        UninstallArguments args;
        args.logPath = logPath;
        EXPECT_EQ(RunUninstall(*sys, console, args), kExitDone);
        std::string bytes;
        ASSERT_EQ(sys->ReadFile("C:\\D\\f.txt", bytes), ERROR_SUCCESS) << console.out;
        EXPECT_EQ(bytes, "old");
        EXPECT_EQ(sys->GetFileAttributes("C:\\D\\f.txt.~old.tmp"), INVALID_FILE_ATTRIBUTES);
    }
}

}  // namespace
}  // namespace folio::uninstall
