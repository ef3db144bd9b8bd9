// hold_open FILE MARK RELEASE: opens FILE for reading and shares it with nobody, as a running
// program holds its files, creates MARK once it has, and keeps it open until RELEASE exists.
// The end-to-end test under Wine uses it to have setup meet a file in use.
#include <share.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    std::FILE* held = ::_fsopen(argv[1], "rb", _SH_DENYRW);
    if (!held) return 1;
    std::ofstream(argv[2]) << "held\n";
    while (!std::filesystem::exists(argv[3])) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::fclose(held);
    return 0;
}
