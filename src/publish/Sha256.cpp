/*
 * Computes SHA-256 through libcrypto's EVP calls, looked up by name at run time rather than
 * linked. TheCrypto resolves the six calls on first use and keeps them for the process's life.
 * Each Sha256 owns one digest context, started in its constructor, fed by Update and finished by
 * HexDigest. Sha256Of digests bytes in memory; DigestFile digests a file read in 64 KiB blocks and
 * also counts its size.
 */
#include "publish/Sha256.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>

#include "platform/Host.h"

namespace folio::publish {
namespace {

// The digest calls of OpenSSL's libcrypto, opened when the first digest is made rather than
// with the program: every other folio32 command would pay for loading it.
struct Crypto {
    decltype(&EVP_MD_CTX_new) ctx_new;
    decltype(&EVP_MD_CTX_free) ctx_free;
    decltype(&EVP_sha256) sha256;
    decltype(&EVP_DigestInit_ex) init;
    decltype(&EVP_DigestUpdate) update;
    decltype(&EVP_DigestFinal_ex) final;
};

// libcrypto's name since OpenSSL 3.0.
constexpr const char* kCryptoLibrary = "libcrypto.so.3";

std::optional<Crypto> OpenCrypto() {
    std::string error;
    void* library = os::OpenLibrary(kCryptoLibrary, error);
    if (!library) return std::nullopt;
    Crypto c{};
    bool found = true;
    // Casts each untyped symbol to the exact pointer type of the field it fills; `found` stays
    // false once any lookup returns null.
    auto find = [&](auto& call, const char* name) {
        call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(
            os::LibrarySymbol(library, name));
        found = found && call;
    };
    find(c.ctx_new, "EVP_MD_CTX_new");
    find(c.ctx_free, "EVP_MD_CTX_free");
    find(c.sha256, "EVP_sha256");
    find(c.init, "EVP_DigestInit_ex");
    find(c.update, "EVP_DigestUpdate");
    find(c.final, "EVP_DigestFinal_ex");
    if (!found) return std::nullopt;
    return c;
}

// Opened once and kept for the process's life; a system without it cannot publish.
const Crypto& TheCrypto() {
    // Initialised on the first call only; a failed open is kept too, so every later call throws
    // again without retrying.
    static const std::optional<Crypto> crypto = OpenCrypto();
    if (!crypto) throw std::runtime_error(std::string("cannot open ") + kCryptoLibrary);
    return *crypto;
}

}  // namespace

// A null context or a failed init (SHA-256, default engine) is reported as bad_alloc.
Sha256::Sha256() : context_(TheCrypto().ctx_new()) {
    if (!context_ ||
        !TheCrypto().init(static_cast<EVP_MD_CTX*>(context_), TheCrypto().sha256(), nullptr))
        throw std::bad_alloc();
}

Sha256::~Sha256() { TheCrypto().ctx_free(static_cast<EVP_MD_CTX*>(context_)); }

void Sha256::Update(std::string_view bytes) {
    TheCrypto().update(static_cast<EVP_MD_CTX*>(context_), bytes.data(), bytes.size());
}

// Final sets `length` to 32 for SHA-256, giving 64 digits; each byte becomes its high then low
// nibble, so 0xa5 gives "a5".
std::string Sha256::HexDigest() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    TheCrypto().final(static_cast<EVP_MD_CTX*>(context_), digest, &length);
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
        // errno may still be 0 after a failed read, so EIO gives the message then.
        error = std::strerror(errno ? errno : EIO);
        return std::nullopt;
    }
    out.sha256 = sha.HexDigest();
    return out;
}

}  // namespace folio::publish
