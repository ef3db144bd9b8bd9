// The emulated registry at scale: a SharedDLLs key of many values, as on a well-used system.
// Run through farm-bench, one process per figure:
//   bench_registry query N    opens a root whose SharedDLLs key holds N values and queries every
//                             one of them once; prints the time of the queries alone
//   bench_registry setup N    installs a product of 120 files (20 of them counted system files)
//                             on a root whose SharedDLLs key holds N other values
// Compare `setup 10000` with `setup 0` (farm-bench --vs) for the cost of a large key.
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/Messages.h"
#include "setup/Install.h"
#include "winsys/EmulatedWinSystem.h"
#include "winsys/SystemKeys.h"

namespace {

namespace fs = std::filesystem;
using namespace folio::win;

constexpr int kSystemFiles = 20;
constexpr int kProgramFiles = 100;

std::string ValueName(int i) { return "C:\\WINNT\\system32\\LIB" + std::to_string(i) + ".DLL"; }

// A new root whose SharedDLLs key holds `count` values, written as one file (setting them one
// by one would measure the writes, not the key).
std::unique_ptr<EmulatedWinSystem> RootWithValues(const fs::path& dir, int count) {
    std::string error;
    auto sys = EmulatedWinSystem::Open(dir / "root", OS_NT4, error);
    if (!sys) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    sys.reset();
    const fs::path reg = dir / "root" / "registry.reg";
    std::ifstream in(reg, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string section =
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs]\r\n";
    const std::size_t at = text.find(section);
    if (at == std::string::npos) std::exit(1);
    std::string values;
    for (int i = 0; i < count; ++i) {
        std::string name = ValueName(i);
        std::string quoted;
        for (const char c : name) quoted += c == '\\' ? std::string("\\\\") : std::string(1, c);
        values += "\"" + quoted + "\"=dword:00000001\r\n";
    }
    text.insert(at + section.size(), values);
    std::ofstream(reg, std::ios::binary | std::ios::trunc) << text;
    sys = EmulatedWinSystem::Open(dir / "root", OS_NT4, error);
    return sys;
}

class Quiet : public folio::MessageSink {
  public:
    folio::MsgAnswer Show(std::string_view text, std::string_view, folio::MsgIcon,
                          folio::MsgButtons) override {
        last = std::string(text);
        return folio::MsgAnswer::Ok;
    }
    std::string last;
};

void WriteProduct(const fs::path& dir) {
    fs::create_directories(dir);
    std::ofstream inf(dir / "Setup.inf", std::ios::binary);
    inf << "\x01"
           "Bench Product Setup\x01 1\r\nBench Product\r\nBench Product\r\n1 1 1\r\n";
    inf << "@\x01"
           "System library\x01 1 1 1 0 1 1 1\r\n";
    for (int i = 0; i < kSystemFiles; ++i) {
        inf << "\x01"
               "BSYS"
            << i << ".DLL\x01 \x01(NULL)\x01 0 \x01\x01\r\n";
        std::ofstream(dir / ("BSYS" + std::to_string(i) + ".DLL")) << "system library " << i;
    }
    inf << "@\x01"
           "Program\x01 1 1 1 0 0 1 1\r\n";
    for (int i = 0; i < kProgramFiles; ++i) {
        inf << "\x01"
               "FILE"
            << i << ".TXT\x01 \x01(NULL)\x01 0 \x01\x01\r\n";
        std::ofstream(dir / ("FILE" + std::to_string(i) + ".TXT")) << "program file " << i;
    }
    inf << "\x01"
           "Uninstall.exe\x01 \x01(NULL)\x01 0 \x01\x01\r\n";
    std::ofstream(dir / "Uninstall.exe") << "uninstall stand-in";
}

struct Scratch {
    Scratch() {
        char name[] = "/tmp/folio32-bench-registry-XXXXXX";
        if (!::mkdtemp(name)) std::exit(1);
        path = name;
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s query|setup N\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    const int count = std::atoi(argv[2]);
    Scratch scratch;
    auto sys = RootWithValues(scratch.path, count);
    if (mode == "query") {
        // Wall time and this process's CPU time: on a shared machine the CPU time is the figure.
        auto cpuNow = [] {
            timespec ts{};
            ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
            return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
        };
        const double cpuStart = cpuNow();
        const auto start = std::chrono::steady_clock::now();
        HKey key;
        if (sys->RegOpenKey(HKEY_LOCAL_MACHINE, folio::win::kSharedDllsKey, KEY_QUERY_VALUE, key) !=
            ERROR_SUCCESS) {
            return 1;
        }
        RegValue value;
        double firstMs = 0;  // the first query parses the registry file
        for (int i = 0; i < count; ++i) {
            if (sys->RegQueryValue(key, ValueName(i), value) != ERROR_SUCCESS) return 1;
            if (i == 0) {
                firstMs = std::chrono::duration<double, std::milli>(
                              std::chrono::steady_clock::now() - start)
                              .count();
            }
        }
        sys->RegCloseKey(key);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        std::printf(
            "opened the key and queried one value in %.2f ms; all %d in %.2f ms (%.2f ms "
            "of CPU)\n",
            firstMs, count, ms, cpuNow() - cpuStart);
        return 0;
    }
    if (mode == "setup") {
        WriteProduct(scratch.path / "product");
        sys->SetCurrentDirectory(*sys->WindowsPath(scratch.path / "product"));
        Quiet sink;
        folio::setup::SetupRun run(*sys, sink);
        if (run.Run({}) == folio::setup::InstallOutcome::Complete) return 0;
        std::fprintf(stderr, "%s\n", sink.last.c_str());
        return 1;
    }
    return 2;
}
