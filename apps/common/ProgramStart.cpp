#include "common/ProgramStart.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace folio::cli {

std::filesystem::path OwnProgramPath(const char* argv0) {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::absolute(argv0, ec) : self;
}

std::string RunInstead(const std::filesystem::path& program, int argc, char** argv) {
    const std::string name = program.string();
    std::vector<char*> args(argv, argv + argc);
    args[0] = const_cast<char*>(name.c_str());
    args.push_back(nullptr);
    ::execv(name.c_str(), args.data());
    return std::strerror(errno);
}

}  // namespace folio::cli
