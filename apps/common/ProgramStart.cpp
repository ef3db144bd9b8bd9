/*
 * Finds this program's own file and starts other programs through os::RunAndWait, waiting for each
 * to end. A negative status from RunAndWait means the program did not start: RunInstead then
 * passes back errno's text, and StartAndWait prints the caller's line and returns 127.
 */
#include "common/ProgramStart.h"

#include <cerrno>
#include <cstring>
#include <iostream>

#include "platform/Host.h"

namespace folio::cli {

std::filesystem::path OwnProgramPath(const char* argv0) {
    std::error_code ec;
    // When /proc/self/exe cannot be read, argv0 is made absolute against the current folder; a
    // failure there as well gives an empty path.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::absolute(argv0, ec) : self;
}

std::optional<int> RunInstead(const std::filesystem::path& program, int argc, char** argv,
                              const Variables& environment, std::string& reason) {
    os::ProgramRun run;
    run.program = program;
    run.args.assign(argv + 1, argv + argc);
    run.environment = environment;
    const int status = os::RunAndWait(run);
    if (status >= 0) return status;
    reason = std::strerror(errno);
    return std::nullopt;
}

std::optional<int> StartAndWait(const ProgramCall& call, std::string_view notStarted) {
    os::ProgramRun run;
    run.program = call.argv.at(0);
    run.args.assign(call.argv.begin() + 1, call.argv.end());
    run.workingDir = call.dir;
    run.environment = {{call.variable, call.value}};
    const int status = os::RunAndWait(run);
    if (status >= 0) return status;
    std::cerr << notStarted << std::flush;
    return 127;
}

}  // namespace folio::cli
