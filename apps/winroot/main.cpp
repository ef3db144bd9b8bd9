// winroot: looks after an emulated Windows system (see winsys/EmulatedWinSystem.h). Its
// command line is read and checked by winsys/WinrootCommand.h; this file carries it out.
#include <iostream>

#include "common/EmulatedSystem.h"
#include "common/ProgramStart.h"
#include "platform/CodePage.h"
#include "record/LogFormat.h"
#include "winsys/CommandLine.h"
#include "winsys/WinrootCommand.h"

using namespace folio::win;

namespace {

// Registry names and data, Windows paths and user names are Windows-1252; what is printed through
// here is converted to UTF-8.
std::string Out(std::string_view cp1252) { return folio::Cp1252ToUtf8(cp1252); }

// Prints the failure text built from the subject and the Windows error code, and gives exit status
// 1, so callers can return it directly.
int Fail(const std::string& what, Dword error) {
    std::cerr << WinrootFailure(what, error);
    return 1;
}

std::string TypeName(Dword type) {
    switch (type) {
        case REG_SZ:
            return "REG_SZ";
        case REG_EXPAND_SZ:
            return "REG_EXPAND_SZ";
        case REG_DWORD:
            return "REG_DWORD";
        case REG_MULTI_SZ:
            return "REG_MULTI_SZ";
        case REG_BINARY:
            return "REG_BINARY";
        default:
            // Any other type is shown by its number, as "type N".
            return "type " + std::to_string(type);
    }
}

std::string Describe(const RegValue& v) {
    // A DWORD is shown in hex and decimal only when its data is exactly four bytes; otherwise it
    // falls through to the byte dump below.
    if (v.type == REG_DWORD && v.data.size() == 4) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "0x%x (%u)", v.AsDword(), v.AsDword());
        return TypeName(v.type) + " " + buf;
    }
    if (v.type == REG_SZ || v.type == REG_EXPAND_SZ) return TypeName(v.type) + " " + Out(v.data);
    if (v.type == REG_MULTI_SZ) {
        std::string joined;
        // Each NUL becomes " | " and the last separator is cut off below. Example: data "a\0b\0"
        // joins to "a | b | " and is cut to "a | b".
        for (char c : v.data) joined += c == '\0' ? std::string(" | ") : std::string(1, c);
        if (joined.size() >= 3) joined.resize(joined.size() - 3);
        return TypeName(v.type) + " " + Out(joined);
    }
    std::string hex;
    for (unsigned char c : v.data) {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%02x", c);
        // Two lowercase hex digits per byte, separated by commas, as in 01,ff; empty data prints
        // the type name and a space only.
        hex += hex.empty() ? buf : std::string(",") + buf;
    }
    return TypeName(v.type) + " " + hex;
}

int RunProgram(EmulatedWinSystem& sys, const std::string& program,
               const std::vector<std::string>& args, bool dryRun) {
    // The Windows program path must map to a host file before anything is printed or started.
    const auto host = sys.HostPath(program);
    if (!host) return Fail("no host file for " + Out(program), ERROR_PATH_NOT_FOUND);
    std::cout << (dryRun ? "would run: " : "running: ") << host->string();
    for (const auto& a : args) std::cout << " \"" << Out(a) << "\"";
    std::cout << "\n" << std::flush;
    if (dryRun) return 0;
    // The uninstaller works on this system, from its own folder.
    folio::cli::ProgramCall call{
        {host->string()}, host->parent_path(), "FOLIO32_WINROOT", sys.Root().string()};
    for (const auto& a : args) call.argv.push_back(Out(a));
    const std::optional<int> status = folio::cli::StartAndWait(
        call, "winroot: cannot start " + host->string() + " (not a program of this host)\n");
    // An empty status is reported as a fork failure with an out-of-memory code.
    return status ? *status : Fail("fork", ERROR_NOT_ENOUGH_MEMORY);
}

int ShowInfo(EmulatedWinSystem& sys) {
    std::cout << "root     " << sys.Root().string() << "\n"
              << "kind     " << OsKindName(sys.GetOsKind()) << "\n"
              << "windows  " << Out(sys.GetWindowsDirectory()) << "\n"
              << "system   " << Out(sys.GetSystemDirectory()) << "\n";
    // The user line is left out when the system has no user name.
    if (!sys.UserName().empty()) std::cout << "user     " << Out(sys.UserName()) << "\n";
    return 0;
}

int QueryRegistry(EmulatedWinSystem& sys, const WinrootCommand& c) {
    HKey key;
    if (Dword e = sys.RegOpenKey(c.key, c.keyPath, KEY_READ, key)) return Fail(c.keyText, e);
    // With a value name only that value is printed; without one, every value and then every subkey
    // of the key.
    if (!c.valueName.empty()) {
        RegValue v;
        const Dword e = sys.RegQueryValue(key, c.valueName, v);
        sys.RegCloseKey(key);
        // The key is closed before the error is checked, so the handle is released on both
        // outcomes.
        if (e) return Fail(Out(c.valueName), e);
        std::cout << Describe(v) << "\n";
        return 0;
    }
    std::vector<std::string> names, subkeys;
    sys.RegEnumValues(key, names);
    sys.RegEnumKeys(key, subkeys);
    for (const auto& n : names) {
        RegValue v;
        // A value that fails to read while listing is skipped without a message; the default
        // value, whose name is empty, prints as @.
        if (sys.RegQueryValue(key, n, v) == ERROR_SUCCESS) {
            std::cout << (n.empty() ? "@" : Out(n)) << "\t" << Describe(v) << "\n";
        }
    }
    for (const auto& k : subkeys) std::cout << "[" << Out(k) << "]\n";
    sys.RegCloseKey(key);
    return 0;
}

int SetRegistryValue(EmulatedWinSystem& sys, const WinrootCommand& c) {
    HKey key;
    // RegCreateKey opens the key or creates it, so a value can be set under a path that does not
    // exist yet.
    if (Dword e = sys.RegCreateKey(c.key, c.keyPath, KEY_ALL_ACCESS, key)) {
        return Fail(c.keyText, e);
    }
    const Dword e = sys.RegSetValue(key, c.valueName, c.value);
    sys.RegCloseKey(key);
    return e ? Fail(Out(c.valueName), e) : 0;
}

int DeleteFromRegistry(EmulatedWinSystem& sys, const WinrootCommand& c) {
    HKey key;
    if (!c.valueName.empty()) {
        if (Dword e = sys.RegOpenKey(c.key, c.keyPath, KEY_ALL_ACCESS, key)) {
            return Fail(c.keyText, e);
        }
        const Dword e = sys.RegDeleteValue(key, c.valueName);
        sys.RegCloseKey(key);
        return e ? Fail(Out(c.valueName), e) : 0;
    }
    // A key is deleted from its parent. Example: Software\A\B opens Software\A and deletes B; a
    // path with no backslash opens the root key (empty parent) and deletes the whole path, since
    // npos + 1 wraps to 0.
    const std::size_t slash = c.keyPath.rfind('\\');
    const std::string parent = slash == std::string::npos ? "" : c.keyPath.substr(0, slash);
    if (Dword e = sys.RegOpenKey(c.key, parent, KEY_ALL_ACCESS, key)) return Fail(c.keyText, e);
    const Dword e = sys.RegDeleteKey(key, c.keyPath.substr(slash + 1));
    sys.RegCloseKey(key);
    return e ? Fail(c.keyText, e) : 0;
}

int SwitchFault(EmulatedWinSystem& sys, const WinrootCommand& c) {
    // Starts as an invalid-parameter error, so a fault kind matched by no case fails instead of
    // reporting success.
    Dword e = ERROR_INVALID_PARAMETER;
    switch (c.fault) {
        case WinrootFault::InUse:
            e = sys.SetFileInUse(c.windowsPath, c.faultOn);
            break;
        case WinrootFault::AccessDenied:
            e = sys.SetAccessDenied(c.windowsPath, c.faultOn);
            break;
        case WinrootFault::DiskFull:
            e = sys.SetDiskFull(c.faultOn);
            break;
        case WinrootFault::ProgmanStopped:
            // The fault is Program Manager being stopped, so switching it on sets it not running.
            e = sys.SetProgmanRunning(!c.faultOn);
            break;
    }
    return e ? Fail(c.faultText, e) : 0;
}

int ListFaults(EmulatedWinSystem& sys) {
    EmulatedWinSystem::Faults f;
    // Each list and flag prints only when present, so a system with no faults prints nothing and
    // exits 0.
    if (Dword e = sys.GetFaults(f)) return Fail("faults", e);
    for (const auto& p : f.inUse) std::cout << "in use: " << Out(p) << "\n";
    for (const auto& p : f.denied) std::cout << "access denied: " << Out(p) << "\n";
    if (f.diskFull) std::cout << "disk full\n";
    if (f.progmanStopped) std::cout << "Program Manager stopped\n";
    return 0;
}

int Restart(EmulatedWinSystem& sys) {
    std::vector<std::string> done;
    // The lines of what the restart did are printed even when it fails, before the failure
    // message.
    const Dword e = sys.Restart(&done);
    for (const auto& line : done) std::cout << Out(line) << "\n";
    return e ? Fail("restart", e) : 0;
}

// `programs` lists the installed programs; `uninstall` starts the one it names.
int InstalledPrograms(EmulatedWinSystem& sys, const WinrootCommand& c) {
    // One loop serves both actions: listing prints every subkey and continues; uninstall stops at
    // the first subkey whose name matches c.program, ignoring case.
    const bool list = c.action == WinrootAction::Programs;
    HKey key;
    if (Dword e = sys.RegOpenKey(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_READ, key)) {
        return Fail(kUninstallKey, e);
    }
    std::vector<std::string> names;
    sys.RegEnumKeys(key, names);
    int result = 0;
    bool found = false;
    for (const auto& n : names) {
        HKey sub;
        if (sys.RegOpenKey(key, n, KEY_READ, sub) != ERROR_SUCCESS) continue;
        RegValue display, command;
        sys.RegQueryValue(sub, kDisplayNameValue, display);
        const Dword e = sys.RegQueryValue(sub, kUninstallStringValue, command);
        sys.RegCloseKey(sub);
        if (list) {
            std::cout << Out(n) << "\t" << Out(display.data);
            // A registration that was never finished (its setup was stopped): it cannot be
            // started from here, only by running uninstall on its log.
            if (e) std::cout << "\t(no UninstallString: unfinished)";
            std::cout << "\n";
            continue;
        }
        if (folio::CompareNoCase(n, c.program) != 0) continue;
        found = true;
        if (e) {
            result = Fail(Out(c.program) + ": no UninstallString", e);
            break;
        }
        // The UninstallString is split as a Windows command line into a program and its arguments;
        // no result means no program could be found in it.
        const std::optional<CommandLineParts> start = SplitCommandLine(sys, command.data);
        if (!start) {
            result = Fail("no program found in " + Out(command.data), ERROR_FILE_NOT_FOUND);
            break;
        }
        result = RunProgram(sys, start->program, start->args, c.dryRun);
        break;
    }
    sys.RegCloseKey(key);
    // A name that matched no subkey fails as not found; a listing with no programs still succeeds.
    if (!list && !found) return Fail(Out(c.program), ERROR_FILE_NOT_FOUND);
    return result;
}

int Carry(EmulatedWinSystem& sys, const WinrootCommand& c) {
    switch (c.action) {
        case WinrootAction::Create:
        case WinrootAction::Info:
            // Create has already made the system fresh in main; it then shows the same summary as
            // info.
            return ShowInfo(sys);
        case WinrootAction::Host: {
            const auto p = sys.HostPath(c.windowsPath);
            if (!p)
                return Fail("not a usable Windows path: " + Out(c.windowsPath), ERROR_INVALID_NAME);
            std::cout << p->string() << "\n";
            return 0;
        }
        case WinrootAction::Win: {
            const auto p = sys.WindowsPath(c.hostPath);
            if (!p) return Fail("no Windows name for " + c.hostPath.string(), ERROR_INVALID_NAME);
            std::cout << Out(*p) << "\n";
            return 0;
        }
        case WinrootAction::RegQuery:
            return QueryRegistry(sys, c);
        case WinrootAction::RegSet:
            return SetRegistryValue(sys, c);
        case WinrootAction::RegDelete:
            return DeleteFromRegistry(sys, c);
        case WinrootAction::Fault:
            return SwitchFault(sys, c);
        case WinrootAction::Faults:
            return ListFaults(sys);
        case WinrootAction::Restart:
            return Restart(sys);
        case WinrootAction::Programs:
        case WinrootAction::Uninstall:
            return InstalledPrograms(sys, c);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The parser gets the whole argv, program name included, and hands back text for each stream
    // plus either a command or the status to end with.
    const WinrootParse parsed = ParseWinrootCommand(std::vector<std::string>(argv, argv + argc));
    std::cout << parsed.out << std::flush;
    std::cerr << parsed.err;
    if (!parsed.command) return parsed.status;
    const WinrootCommand& command = *parsed.command;

    folio::cli::SystemChoice choice;
    choice.root = command.root;
    choice.kindForNew = command.kindForNew;
    choice.fresh = command.action == WinrootAction::Create;
    const folio::cli::OpenedSystem opened = folio::cli::OpenEmulatedSystem(choice, nullptr);
    if (!opened.sys) {
        std::cerr << "winroot: " << opened.error << "\n";
        // A failure of the Environment kind exits with 2, any other failure to open with 1.
        return opened.failure == folio::cli::OpenedSystem::Failure::Environment ? 2 : 1;
    }
    return Carry(*opened.sys, command);
}
