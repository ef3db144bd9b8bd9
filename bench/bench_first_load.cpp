// One load, or one raw read, of a site document in a process of its own: what opening a
// site costs a program that has just started, when every heap page is new to it. The process
// ends without freeing what it read, so that timing the whole process times the load alone.
//
//   bench_first_load load|raw FILE      prints the time in milliseconds
//
// A FILE whose name ends in .json is loaded as the JSON form of a site.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "site/SiteFile.h"
#include "site/SiteJson.h"

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "load") != 0 && std::strcmp(argv[1], "raw") != 0)) {
        std::fprintf(stderr, "usage: %s load|raw FILE\n", argv[0]);
        return 2;
    }
    const std::filesystem::path path = argv[2];
    const auto start = std::chrono::steady_clock::now();
    if (std::strcmp(argv[1], "load") == 0) {
        auto* site = new folio::SiteContents;  // never freed: see above
        std::string error;
        const bool json = path.extension() == ".json";
        if (!(json ? folio::LoadSiteJsonFile(path, *site, 1700000000, error)
                   : folio::LoadSiteFile(path, *site, 1700000000, error))) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    } else {
        std::error_code ec;
        const auto size = static_cast<std::size_t>(std::filesystem::file_size(path, ec));
        std::FILE* file = ec ? nullptr : std::fopen(path.c_str(), "rb");
        if (!file) {
            std::fprintf(stderr, "%s: cannot open\n", path.c_str());
            return 1;
        }
        char* buffer = new char[size];  // never freed: see above
        const std::size_t got = std::fread(buffer, 1, size, file);
        std::fclose(file);
        if (got != size) return 1;
    }
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    std::printf("%.1f\n", took.count());
    std::fflush(stdout);
    std::_Exit(0);
}
