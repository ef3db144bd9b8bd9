// SHA-256 digests: how publishing tells which files changed, whatever their size or time.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace folio::publish {

class Sha256 {
  public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void Update(std::string_view bytes);
    // The digest as 64 lowercase hexadecimal digits; the object is done with.
    std::string HexDigest();

  private:
    void* context_;
};

std::string Sha256Of(std::string_view bytes);

// The digest and size of a file, read in blocks; none when it cannot be read (`error` says why).
struct FileDigest {
    std::uint64_t size = 0;
    std::string sha256;
};
std::optional<FileDigest> DigestFile(const std::filesystem::path& path, std::string& error);

}  // namespace folio::publish
