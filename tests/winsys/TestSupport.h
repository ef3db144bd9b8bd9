// Shared helpers of the platform layer tests: scratch roots and small program images.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "PeImage.h"
#include "winsys/EmulatedWinSystem.h"

namespace folio::win::test {

// A scratch folder removed with everything in it when the object goes.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// A fresh emulated system of `kind` in `dir`/root; fails the test when it cannot be made.
std::unique_ptr<EmulatedWinSystem> NewRoot(const ScratchDir& dir, OsKind kind);

// Writes bytes to a host file, creating its folders.
void WriteHost(const std::filesystem::path& path, const std::string& bytes);
std::string ReadHost(const std::filesystem::path& path);

}  // namespace folio::win::test
