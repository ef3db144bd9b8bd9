#include "publish/Sha256.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/Host.h"

namespace folio::publish {

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
    if (!context_ || !EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(context_), EVP_sha256(), nullptr))
        throw std::bad_alloc();
}

Sha256::~Sha256() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context_)); }

void Sha256::Update(std::string_view bytes) {
    EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(context_), bytes.data(), bytes.size());
}

std::string Sha256::HexDigest() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(context_), digest, &length);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

std::string Sha256Of(std::string_view bytes) {
    Sha256 sha;
    sha.Update(bytes);
    return sha.HexDigest();
}

std::optional<FileDigest> DigestFile(const std::filesystem::path& path, std::string& error) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(os::OpenStream(path, "rb"), &std::fclose);
    if (!file) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    Sha256 sha;
    FileDigest out;
    std::string block(std::size_t{1} << 16, '\0');
    for (;;) {
        const std::size_t n = std::fread(block.data(), 1, block.size(), file.get());
        if (n == 0) break;
        sha.Update(std::string_view(block.data(), n));
        out.size += n;
    }
    if (std::ferror(file.get())) {
        error = std::strerror(errno ? errno : EIO);
        return std::nullopt;
    }
    out.sha256 = sha.HexDigest();
    return out;
}

}  // namespace folio::publish
