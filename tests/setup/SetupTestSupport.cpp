/*
 * Helpers for comparing the emulated machine before and after a setup run. PrepareProduct copies
 * the shared product files into a folder, adds an Uninstall.exe, and makes that folder current.
 * Picture records every path under drive_c with its bytes, the registry file text, and each
 * Program Manager group reply fetched over DDE. ForgetWhatStays drops from a picture the
 * destination folder, Uninstall.exe, the shared and system DLLs where the platform keeps them, and
 * every zero dword line. Difference then lists the remaining changes, giving empty text when the
 * two pictures match.
 */
#include "SetupTestSupport.h"

#include <fstream>
#include <sstream>

#include "winsys/SystemKeys.h"

namespace fs = std::filesystem;

namespace folio::setup::test {

namespace {

// Reads the whole file in binary mode, so line endings arrive unchanged.
std::string ReadHostFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

void PrepareProduct(win::EmulatedWinSystem& sys, const fs::path& dir) {
    fs::create_directories(dir);
    // Overwriting lets the same folder be prepared again. The .gitattributes entry is left out.
    for (const auto& entry : fs::directory_iterator(fs::path(FOLIO32_SHARE_DIR) / "product")) {
        if (entry.path().filename() == ".gitattributes") continue;
        fs::copy_file(entry.path(), dir / entry.path().filename(),
                      fs::copy_options::overwrite_existing);
    }
    std::ofstream(dir / "Uninstall.exe", std::ios::binary) << "uninstall stand-in";
    const auto win = sys.WindowsPath(dir);
    // Throws when the folder has no Windows path in the emulated system or cannot be made current.
    if (!win || sys.SetCurrentDirectory(*win) != win::ERROR_SUCCESS) {
        throw std::runtime_error("cannot enter " + dir.string());
    }
}

RootPicture Picture(win::EmulatedWinSystem& sys) {
    RootPicture p;
    const fs::path drive = sys.Root() / "drive_c";
    for (const auto& entry : fs::recursive_directory_iterator(drive)) {
        const std::string rel = fs::relative(entry.path(), drive).string();
        // Keys are paths relative to drive_c. Folders are recorded as "<dir>", so an empty folder
        // still counts as a difference.
        p.files[rel] = entry.is_directory() ? "<dir>" : ReadHostFile(entry.path());
    }
    p.registry = ReadHostFile(sys.Root() / "registry.reg");
    win::WinSystem::Conversation conv = 0;
    // When Program Manager does not answer, progman stays empty. The Groups reply is one name per
    // line, and a trailing carriage return is stripped before each group is requested.
    if (sys.DdeConnect("PROGMAN", "PROGMAN", conv) == win::DMLERR_NO_ERROR) {
        std::string groups;
        if (sys.DdeRequest(conv, "Groups", 1000, groups) == win::DMLERR_NO_ERROR) {
            std::istringstream lines(groups);
            std::string name;
            while (std::getline(lines, name)) {
                if (!name.empty() && name.back() == '\r') name.pop_back();
                std::string reply;
                sys.DdeRequest(conv, name, 1000, reply);
                p.progman += reply;
            }
        }
        sys.DdeDisconnect(conv);
    }
    return p;
}

// Files removed or changed are listed first, in `before` order, then files added. Registry and
// Program Manager differences print both texts in full.
std::string Difference(const RootPicture& before, const RootPicture& after) {
    std::string text;
    for (const auto& [path, bytes] : before.files) {
        auto it = after.files.find(path);
        if (it == after.files.end()) {
            text += "gone: " + path + "\n";
        } else if (it->second != bytes) {
            text += "changed: " + path + "\n";
        }
    }
    for (const auto& [path, bytes] : after.files) {
        if (!before.files.count(path)) text += "added: " + path + "\n";
    }
    if (before.registry != after.registry) {
        text += "registry before:\n" + before.registry + "registry after:\n" + after.registry;
    }
    if (before.progman != after.progman) {
        text += "progman before:\n" + before.progman + "progman after:\n" + after.progman;
    }
    return text;
}

// NT 3.51 installs straight under the drive, without Program Files.
std::string DestDirOf(win::OsKind kind) {
    return kind == win::OS_NT351 ? "C:\\Folio Demo" : "C:\\Program Files\\Folio Demo";
}

void ForgetWhatStays(win::EmulatedWinSystem& sys, RootPicture& p) {
    const win::OsKind kind = sys.GetOsKind();
    const fs::path drive = sys.Root() / "drive_c";
    const std::string dest = DestDirOf(kind);
    auto forget = [&](const std::string& winPath) {
        p.files.erase(fs::relative(Host(sys, winPath), drive).string());
    };
    forget(dest);
    forget(dest + "\\Uninstall.exe");
    if (kind == win::OS_WIN95) {
        forget(dest + "\\shared");
        forget(dest + "\\shared\\DEMOSHR.DLL");
    }
    // A system file goes only with a counter: Windows 95 counts none, nor does a system without
    // a SharedDLLs key (as Windows NT 3.51 comes).
    win::HKey counters;
    const bool noCounters = sys.RegOpenKey(win::HKEY_LOCAL_MACHINE, win::kSharedDllsKey,
                                           win::KEY_QUERY_VALUE, counters) != win::ERROR_SUCCESS;
    if (!noCounters) sys.RegCloseKey(counters);
    if (kind == win::OS_WIN95 || noCounters) forget(sys.GetSystemDirectory() + "\\DEMOSYS.DLL");
    std::string kept;
    std::size_t start = 0;
    // Keeps each registry line that lacks "=dword:00000000". The last line counts even without a
    // trailing newline, because `end` becomes the size.
    while (start < p.registry.size()) {
        std::size_t end = p.registry.find('\n', start);
        end = end == std::string::npos ? p.registry.size() : end + 1;
        const std::string line = p.registry.substr(start, end - start);
        if (line.find("=dword:00000000") == std::string::npos) kept += line;
        start = end;
    }
    p.registry = kept;
}

// Gives an empty path when the Windows path has no host mapping.
fs::path Host(win::EmulatedWinSystem& sys, const std::string& winPath) {
    const auto host = sys.HostPath(winPath);
    return host ? *host : fs::path();
}

}  // namespace folio::setup::test
