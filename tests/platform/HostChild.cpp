// A program that HostTest starts: writes its working folder, the variable FOLIO32_CHILD and its
// arguments, one per line, into the file named by its first argument, and exits with the
// status its second argument gives.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/Host.h"

int main(int argc, char** argv) {
    if (argc < 3) return 100;
    std::string text = folio::os::TextOfName(std::filesystem::current_path()) + "\n";
    const char* variable = std::getenv("FOLIO32_CHILD");
    text += std::string(variable ? variable : "(none)") + "\n";
    for (int i = 3; i < argc; ++i) text += std::string(argv[i]) + "\n";
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) return 101;
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
    return std::atoi(argv[2]);
}
