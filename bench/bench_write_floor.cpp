// The floor of the generation benchmark: what the file system alone costs for the files one
// generation writes. It replays a pack (bench_generate.py makes it from a generated folder: name
// length, 4 bytes little-endian; name; size, 8 bytes little-endian; bytes) into a new folder with
// one open, one write and one close a file, and nothing else: no C library streams, no buffers,
// no checks beyond the system calls' results. The pack itself is mapped, not read.
//
//   bench_write_floor PACK DIR     creates DIR (which must not exist) and writes the files there
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace {

std::uint64_t LoadLe(const unsigned char* p, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return value;
}

int Fail(const char* what) {
    const char prefix[] = "bench_write_floor: ";
    (void)!write(2, prefix, sizeof prefix - 1);
    (void)!write(2, what, std::strlen(what));
    (void)!write(2, "\n", 1);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return Fail("usage: bench_write_floor PACK DIR");
    const int pack = open(argv[1], O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (pack < 0 || fstat(pack, &st) != 0) return Fail("cannot open the pack");
    const auto size = static_cast<std::size_t>(st.st_size);
    void* mapped =
        size ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, pack, 0) : nullptr;
    if (size && mapped == MAP_FAILED) return Fail("cannot map the pack");
    const auto* bytes = static_cast<const unsigned char*>(mapped);
    if (mkdir(argv[2], 0755) != 0) return Fail("cannot create the folder (it must not exist)");
    // Each file by its whole path, as a program that writes into a folder names them.
    char name[8192];
    const std::size_t dirSize = std::strlen(argv[2]);
    if (dirSize + 1 >= sizeof name / 2) return Fail("folder name too long");
    std::memcpy(name, argv[2], dirSize);
    name[dirSize] = '/';
    char* const leaf = name + dirSize + 1;
    const std::size_t leafRoom = sizeof name - dirSize - 1;
    std::size_t at = 0;
    while (at + 12 <= size) {
        const auto nameSize = static_cast<std::size_t>(LoadLe(bytes + at, 4));
        at += 4;
        if (nameSize >= leafRoom || at + nameSize + 8 > size) return Fail("bad pack");
        std::memcpy(leaf, bytes + at, nameSize);
        leaf[nameSize] = '\0';
        at += nameSize;
        const auto fileSize = static_cast<std::size_t>(LoadLe(bytes + at, 8));
        at += 8;
        if (fileSize > size - at) return Fail("bad pack");
        const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return Fail(name);
        if (write(fd, bytes + at, fileSize) != static_cast<ssize_t>(fileSize)) return Fail(name);
        if (close(fd) != 0) return Fail(name);
        at += fileSize;
    }
    return 0;
}
