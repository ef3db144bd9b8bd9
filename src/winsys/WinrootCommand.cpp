/*
 * Turns the winroot tool's argument list into a WinrootCommand without touching any system. CLI11
 * parses every subcommand's arguments into locals, then the one subcommand that was parsed picks
 * the action and fills its fields. Text meant for the Windows side goes through In, whose
 * CLI::ValidationError is reported like any usage error. A value or fault that cannot be carried
 * out becomes a Refusal, whose status and message are returned before any command is stored. Host
 * paths (--root and win's path) are kept as given.
 */
#include "winsys/WinrootCommand.h"

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <sstream>

#include "platform/ArgumentText.h"
#include "winsys/EmulatedWinSystem.h"
#include "winsys/Registry.h"

namespace folio::win {
namespace {

// A command line that cannot be carried out; `status` is the exit status.
struct Refusal {
    // Failure always uses 1; the refusal of an unknown --kind uses 2.
    int status;
    std::string err;
};

// For example, Failure("unknown type x", ERROR_INVALID_PARAMETER) gives "winroot: unknown type x:
// error 87\n".
Refusal Failure(std::string_view what, Dword error) { return {1, WinrootFailure(what, error)}; }

// Command-line text in the system's Windows-1252; a usage error when it cannot be.
std::string In(const std::string& utf8) {
    std::string message;
    std::optional<std::string> text = ArgumentText(utf8, message);
    if (!text) throw CLI::ValidationError(message);
    return *text;
}

// The root name comes before the first backslash and the rest is the path, so
// "HKEY_LOCAL_MACHINE\Software\X" gives that root and "Software\X". A bare root name gives an
// empty path. Returns false when ParseRootKeyName rejects the first part.
bool SplitKey(const std::string& text, HKey& root, std::string& path) {
    const std::size_t slash = text.find('\\');
    if (!ParseRootKeyName(text.substr(0, slash), root)) return false;
    path = slash == std::string::npos ? "" : text.substr(slash + 1);
    return true;
}

// The value `reg set` stores, from its --type and data arguments.
std::optional<Refusal> MakeValue(const std::string& type, const std::vector<std::string>& data,
                                 RegValue& v) {
    // Each argument becomes one string followed by a NUL, and the list's closing NUL is left
    // implied, as RegValue expects. This is the only type that takes more than one data argument.
    if (type == "multi") {
        v.type = REG_MULTI_SZ;
        for (const auto& d : data) v.data += In(d) + '\0';
        return std::nullopt;
    }
    if (data.size() != 1) return Failure("one data argument expected", ERROR_INVALID_PARAMETER);
    if (type == "sz" || type == "expand") {
        v = type == "sz" ? RegValue::Sz(In(data[0])) : RegValue::ExpandSz(In(data[0]));
        return std::nullopt;
    }
    if (type == "dword") {
        char* end = nullptr;
        // 64 bits on every system (unsigned long has 32 on Windows and stops there).
        const unsigned long long n = std::strtoull(data[0].c_str(), &end, 0);
        // Base 0 accepts decimal, 0x hex and leading-0 octal. Trailing characters refuse the
        // value, as does anything above 32 bits: "-1" wraps to 2^64-1 and is refused.
        if (!end || *end || n > 0xffffffffULL) {
            return Failure("not a number: " + data[0], ERROR_INVALID_PARAMETER);
        }
        v = RegValue::Dw(static_cast<Dword>(n));
        return std::nullopt;
    }
    return Failure("unknown type " + type, ERROR_INVALID_PARAMETER);
}

// The fault `fault NAME ARG` switches.
std::optional<Refusal> MakeFault(const std::string& name, const std::string& arg,
                                 WinrootCommand& c) {
    // Set before validation, so a refusal echoes the whole fault line.
    c.faultText = name + " " + arg;
    // inuse and deny switch a fault on, free and allow switch it off. The first pair is the InUse
    // fault and the second the AccessDenied one, both bound to a converted Windows path.
    if (name == "inuse" || name == "free" || name == "deny" || name == "allow") {
        c.fault =
            name == "inuse" || name == "free" ? WinrootFault::InUse : WinrootFault::AccessDenied;
        c.faultOn = name == "inuse" || name == "deny";
        c.windowsPath = In(arg);
    } else if (name == "diskfull" && (arg == "on" || arg == "off")) {
        c.fault = WinrootFault::DiskFull;
        c.faultOn = arg == "on";
    } else if (name == "progman" && (arg == "stop" || arg == "start")) {
        c.fault = WinrootFault::ProgmanStopped;
        c.faultOn = arg == "stop";
    } else {
        return Failure(c.faultText, ERROR_INVALID_PARAMETER);
    }
    return std::nullopt;
}

}  // namespace

std::string WinrootFailure(std::string_view what, Dword error) {
    return "winroot: " + std::string(what) + ": error " + std::to_string(error) + "\n";
}

WinrootParse ParseWinrootCommand(const std::vector<std::string>& args) {
    CLI::App app{
        "Looks after the emulated Windows system that setup and uninstall change.\n"
        "The system is the folder named by FOLIO32_WINROOT (default: folio32/winroot "
        "in the XDG data folder); a new one is of the kind named by FOLIO32_WINVER "
        "(win95, nt351 or nt4)."};
    app.allow_windows_style_options(false);  // on Windows too, options are --name
    // Exactly one top-level subcommand is allowed; reg in turn needs one of query, set or delete.
    app.require_subcommand(1);
    std::string rootOption;
    app.add_option("--root", rootOption, "The system's folder (overrides FOLIO32_WINROOT)");

    auto* create = app.add_subcommand("create", "Create a fresh system");
    std::string kindText;
    create->add_option("--kind", kindText, "win95, nt351 or nt4");
    auto* info = app.add_subcommand("info", "Show the kind and the main folders");
    auto* host = app.add_subcommand("host", "Print the host path of a Windows path");
    std::string winPath;
    host->add_option("path", winPath)->required();
    auto* win = app.add_subcommand("win", "Print the Windows path of a host path");
    std::string hostPath;
    win->add_option("path", hostPath)->required();

    auto* reg = app.add_subcommand("reg", "Query and change the registry");
    reg->require_subcommand(1);
    // The three reg subcommands share these variables, which cannot clash because only one of them
    // is parsed. --type defaults to sz.
    std::string keyText, valueName, typeText = "sz";
    std::vector<std::string> data;
    auto* query = reg->add_subcommand("query", "Show a value, or a key's values and subkeys");
    query->add_option("key", keyText)->required();
    query->add_option("name", valueName);
    auto* set = reg->add_subcommand("set", "Set a value (the key is created)");
    set->add_option("key", keyText)->required();
    set->add_option("name", valueName)->required();
    set->add_option("data", data)->required();
    set->add_option("--type", typeText, "sz, expand, dword or multi (one string per argument)");
    auto* del = reg->add_subcommand("delete", "Delete a value, or a key");
    del->add_option("key", keyText)->required();
    del->add_option("name", valueName);

    auto* fault = app.add_subcommand("fault", "Switch a fault on or off");
    std::string faultName, faultArg;
    fault
        ->add_option("fault", faultName,
                     "inuse|free PATH, deny|allow PATH, diskfull on|off, "
                     "progman stop|start")
        ->required();
    fault->add_option("arg", faultArg)->required();
    auto* faults = app.add_subcommand("faults", "List the faults switched on");
    auto* restart = app.add_subcommand("restart", "Restart: carry out pending replacements");
    auto* programs = app.add_subcommand("programs", "List the installed programs");
    auto* uninstall = app.add_subcommand("uninstall", "Start a program's UninstallString");
    std::string program;
    bool dryRun = false;
    uninstall->add_option("program", program, "The program's key under Uninstall")->required();
    uninstall->add_flag("--dry-run", dryRun, "Only show what would be started");

    WinrootParse result;
    std::ostringstream out, err;
    // CLI11's exit writes the help or error text into the streams and returns the exit status, 0
    // for --help.
    auto usage = [&](const CLI::Error& e) {
        result.status = app.exit(e, out, err);
        result.out = out.str();
        result.err = err.str();
        return result;
    };
    std::vector<const char*> argv;
    // The pointers point into `args`, which outlives the parse. CLI11's argc/argv form takes
    // args[0] as the program name.
    for (const std::string& a : args) argv.push_back(a.c_str());
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::ParseError& e) {
        return usage(e);
    }

    WinrootCommand c;
    auto refuse = [&result](const Refusal& r) {
        result.status = r.status;
        result.err = r.err;
        return result;
    };
    c.root = rootOption;
    // --kind belongs to create but is checked whatever subcommand ran, so an unknown kind refuses
    // with status 2 before any action is chosen.
    if (!kindText.empty()) {
        c.kindForNew = ParseOsKind(kindText);
        if (c.kindForNew == OS_OTHER) {
            return refuse({2, "winroot: unknown kind " + kindText + " (win95, nt351, nt4)\n"});
        }
    }
    // In can throw from any branch; the handler below reports that through usage, like a parse
    // error.
    try {
        if (create->parsed()) {
            c.action = WinrootAction::Create;
        } else if (info->parsed()) {
            c.action = WinrootAction::Info;
        } else if (host->parsed()) {
            c.action = WinrootAction::Host;
            c.windowsPath = In(winPath);
        } else if (win->parsed()) {
            c.action = WinrootAction::Win;
            c.hostPath = hostPath;
        } else if (reg->parsed()) {
            // reg requires a subcommand, so when neither query nor set was parsed the action is
            // delete.
            c.action = query->parsed() ? WinrootAction::RegQuery
                       : set->parsed() ? WinrootAction::RegSet
                                       : WinrootAction::RegDelete;
            // keyText keeps the spelling as typed for messages, while the key itself is split from
            // the converted form.
            c.keyText = keyText;
            if (!SplitKey(In(keyText), c.key, c.keyPath)) {
                return refuse(Failure("unknown root key in " + keyText, ERROR_BAD_PATHNAME));
            }
            // Converted for every reg action: set requires the name, while query and delete may
            // leave it empty.
            c.valueName = In(valueName);
            if (set->parsed()) {
                if (auto r = MakeValue(typeText, data, c.value)) return refuse(*r);
            }
        } else if (fault->parsed()) {
            c.action = WinrootAction::Fault;
            if (auto r = MakeFault(faultName, faultArg, c)) return refuse(*r);
        } else if (faults->parsed()) {
            c.action = WinrootAction::Faults;
        } else if (restart->parsed()) {
            c.action = WinrootAction::Restart;
        } else if (programs->parsed()) {
            c.action = WinrootAction::Programs;
        } else if (uninstall->parsed()) {
            c.action = WinrootAction::Uninstall;
            c.program = In(program);
            c.dryRun = dryRun;
        }
    } catch (const CLI::ValidationError& e) {
        return usage(e);
    }
    // The command is stored in the result only on this path, after every check has passed.
    result.command = std::move(c);
    return result;
}

}  // namespace folio::win
