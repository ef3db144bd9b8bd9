// Preloaded into a program under test (LD_PRELOAD), it stands in for another program that saves
// a file while the program writes its own: the program's first flush to the disk first appends a
// line to the file that FOLIO32_CHANGE_ON_SYNC names. A save flushes its bytes before it renames
// them over the target, so the change lands between the program's read and its rename.
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

extern "C" int fsync(int fd) {
    static std::atomic<bool> changed{false};
    const char* path = std::getenv("FOLIO32_CHANGE_ON_SYNC");
    if (path && !changed.exchange(true)) {
        if (std::FILE* file = std::fopen(path, "ab")) {
            std::fputs("\n", file);
            std::fclose(file);
        }
    }
    using Fsync = int (*)(int);
    static const auto next = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    return next(fd);
}
