// What a test needs to know of the system it runs on, to skip what that system cannot show.
#pragma once

#include <filesystem>
#include <fstream>

namespace folio::test {

// Whether names that differ only in case are two files in `dir` (false on Windows).
inline bool CaseSensitiveFiles(const std::filesystem::path& dir) {
    const std::filesystem::path probe = dir / "Case-Probe";
    std::ofstream(probe).put('x');
    std::error_code ec;
    const bool twins = !std::filesystem::exists(dir / "case-probe", ec);
    std::filesystem::remove(probe, ec);
    return twins;
}

}  // namespace folio::test

// Skips a test whose files differ only in case where the file system cannot hold such twins.
#define FOLIO32_SKIP_WITHOUT_CASE_TWINS(dir)                                              \
    if (!folio::test::CaseSensitiveFiles(dir))                                            \
    GTEST_SKIP() << "this file system ignores case (Windows): names that differ only in " \
                    "case are one file here, so the lookup without regard to case has "   \
                    "nothing to choose between"
