// The whole uninstall on an emulated Windows NT 4 root, with arbitrary bytes as the journal
// beside the product's log. The oracle: whatever the journal says, nothing outside the product's
// own files changes. The product (its folder, its Uninstall key, the shared library its log
// names and that library's counter) may go or stay; every other file of drive C, every other
// registry line and the host's file seen through Z: stay as they were. (A journal can tell a
// consistent story of a second, stopped setup of the same product that raised the shared
// counter again; the uninstaller cannot tell it from the truth, so the library is the log's.)
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "platform/FileIo.h"
#include "uninstall/Uninstaller.h"
#include "winsys/EmulatedWinSystem.h"
#include "winsys/SystemKeys.h"

namespace {

namespace fs = std::filesystem;
using folio::fuzz::Check;
using folio::fuzz::Fail;
using namespace folio::win;

// Every file the root is made with carries this time (2020-01-01), so that the corpus can give
// the guards' stamps: FileTime (132223104000000000) and size.
const auto kFileTime =
    fs::file_time_type::clock::from_sys(std::chrono::sys_seconds{std::chrono::seconds{1577836800}});

constexpr const char* kDest = "C:\\Program Files\\Demo";
constexpr const char* kSystemLib = "C:\\WINNT\\system32\\DEMOSYS.DLL";
constexpr const char* kOtherLib = "C:\\WINNT\\system32\\OTHER.DLL";

class QuietConsole : public folio::uninstall::Console {
  public:
    void Write(std::string_view) override {}
    int ReadChar() override { return next_ < 1 ? (++next_, 'y') : -1; }
    void DiscardInput() override {}

  private:
    int next_ = 0;
};

std::string Text(const std::string& lines) { return folio::ToTextMode(lines); }

void Put(EmulatedWinSystem& sys, const std::string& path, const std::string& bytes) {
    if (sys.WriteFile(path, bytes, WinSystem::WriteMode::Replace) != ERROR_SUCCESS) {
        Fail("cannot lay out the root");
    }
    fs::last_write_time(*sys.HostPath(path), kFileTime);
}

void Count(EmulatedWinSystem& sys, const std::string& path, Dword count) {
    HKey key;
    sys.RegCreateKey(HKEY_LOCAL_MACHINE, folio::win::kSharedDllsKey, KEY_ALL_ACCESS, key);
    sys.RegSetValue(key, path, RegValue::Dw(count));
    sys.RegCloseKey(key);
}

void CopyTree(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    for (auto it = fs::recursive_directory_iterator(from); it != fs::recursive_directory_iterator();
         ++it) {
        const fs::path target = to / fs::relative(it->path(), from);
        if (it->is_directory()) {
            fs::create_directory(target);
        } else {
            fs::copy_file(it->path(), target);
            fs::last_write_time(target, fs::last_write_time(it->path()));
        }
    }
}

// Drive C's files (relative path -> bytes, "<dir>" for folders) outside the product's folder.
std::map<std::string, std::string> FilesOutsideTheProduct(const fs::path& root) {
    std::map<std::string, std::string> files;
    const fs::path drive = root / "drive_c";
    for (auto it = fs::recursive_directory_iterator(drive);
         it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = fs::relative(it->path(), drive).string();
        if (rel.starts_with("Program Files/Demo")) continue;
        std::string bytes, error;
        if (it->is_symlink() || it->is_directory()) {
            bytes = "<dir>";
        } else {
            folio::ReadWholeFile(it->path(), bytes, error);
        }
        files[rel] = bytes;
    }
    return files;
}

// The registry's lines outside the product's Uninstall key.
std::vector<std::string> RegistryOutsideTheProduct(const fs::path& root) {
    std::string text, error;
    folio::ReadWholeFile(root / "registry.reg", text, error);
    std::vector<std::string> lines;
    std::istringstream in(text);
    bool inProduct = false;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("[")) inProduct = line.find("\\Uninstall\\Demo") != std::string::npos;
        if (!inProduct) lines.push_back(line);
    }
    return lines;
}

struct Template {
    Template() {
        char name[] = "/tmp/folio32-fuzz-replay-XXXXXX";
        if (!::mkdtemp(name)) Fail("no scratch folder");
        dir = name;
        std::string error;
        auto sys = EmulatedWinSystem::Open(dir / "saved", OS_NT4, error);
        if (!sys) Fail("cannot open a root");
        const std::string dest = kDest;
        sys->CreateDirectory(dest);
        sys->CreateDirectory(dest + "\\bin");
        Put(*sys, dest + "\\a.txt", "product text");
        Put(*sys, dest + "\\bin\\b.exe", "product program");
        Put(*sys, dest + "\\c.txt", "copied, never logged");
        Put(*sys, dest + "\\bin\\b.exe.~old.tmp", "the program before");
        Put(*sys, kSystemLib, "shared library");
        Put(*sys, kOtherLib, "another product's library");
        Put(*sys, "C:\\WINNT\\system32\\VICTIM.DLL", "a system file");
        sys->CreateDirectory("C:\\Other");
        Put(*sys, "C:\\Other\\data.txt.~old.tmp", "another file");
        Count(*sys, kSystemLib, 2);  // another product counts it too
        Count(*sys, kOtherLib, 1);
        HKey key;
        sys->RegCreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Other Vendor\\Product", KEY_ALL_ACCESS,
                          key);
        sys->RegCloseKey(key);
        sys->RegCreateKey(HKEY_LOCAL_MACHINE, std::string(folio::win::kUninstallKey) + "\\Demo",
                          KEY_ALL_ACCESS, key);
        sys->RegSetValue(key, "DisplayName", RegValue::Sz("Demo"));
        sys->RegCloseKey(key);
        Put(*sys, dest + "\\.UnInst.inf",
            Text("Demo\ndir " + dest + "\ndir " + dest + "\\bin\nfile 0 0 " + dest +
                 "\\bin\\b.exe\nfile 0 0 " + dest + "\\a.txt\nfile 0 1 " + kSystemLib + "\ninc " +
                 kSystemLib + "\nkey HKEY_LOCAL_MACHINE " + folio::win::kUninstallKey +
                 "\\Demo\n"));
        host = dir / "host.txt";
        std::ofstream(host) << "the host's file\n";
        fs::last_write_time(host, kFileTime);
        sys.reset();
        files = FilesOutsideTheProduct(dir / "saved");
        registry = RegistryOutsideTheProduct(dir / "saved");
    }
    ~Template() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    fs::path dir, host;
    std::map<std::string, std::string> files;
    std::vector<std::string> registry;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Template t;
    const fs::path root = t.dir / "root";
    std::error_code ec;
    fs::remove_all(root, ec);
    CopyTree(t.dir / "saved", root);
    std::string error;
    auto sys = EmulatedWinSystem::Open(root, OS_NT4, error);
    if (!sys) Fail("cannot open the copied root");
    sys->WriteFile(std::string(kDest) + "\\.UnInst.jnl",
                   std::string_view(reinterpret_cast<const char*>(data), size),
                   WinSystem::WriteMode::Replace);
    QuietConsole console;
    folio::uninstall::UninstallArguments args;
    args.logPath = std::string(kDest) + "\\.UnInst.inf";
    folio::uninstall::RunUninstall(*sys, console, args);

    std::map<std::string, std::string> files = FilesOutsideTheProduct(root);
    for (const auto& [path, bytes] : t.files) {
        if (path.ends_with("DEMOSYS.DLL")) continue;  // the log's own
        const auto it = files.find(path);
        Check(it != files.end(), "a file outside the product was removed");
        Check(it->second == bytes, "a file outside the product was changed");
    }
    const std::vector<std::string> now = RegistryOutsideTheProduct(root);
    for (const std::string& line : t.registry) {
        if (line.find("DEMOSYS.DLL") != std::string::npos) continue;  // the log's own
        Check(std::find(now.begin(), now.end(), line) != now.end(),
              "a registry line outside the product was removed or changed");
    }
    std::string host, hostError;
    Check(folio::ReadWholeFile(t.host, host, hostError) && host == "the host's file\n",
          "the host's file was changed");
    return 0;
}
