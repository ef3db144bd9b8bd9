#include "common/ProgramStart.h"

#include <sys/wait.h>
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

std::optional<int> StartAndWait(const ProgramCall& call, std::string_view notStarted) {
    // Everything the new process needs is made before it exists.
    std::vector<std::string> argv = call.argv;
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
        ::setenv(call.variable.c_str(), call.value.c_str(), 1);
        if (::chdir(call.dir.c_str()) != 0) ::_exit(127);
        ::execv(raw[0], raw.data());
        if (::write(STDERR_FILENO, notStarted.data(), notStarted.size()) < 0) ::_exit(127);
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace folio::cli
