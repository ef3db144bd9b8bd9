// The manifest a publish keeps on its target, `.folio32-manifest.json`: every file that
// publishing put there, with its size and digest, and the names it may have left half done.
// It is the only thing that lets a later publish delete a file: what it does not list was not
// put there by this program and is never touched. It is read from the target, so from anyone:
// every name in it must be a confined relative path, and its size is bounded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folio::publish {

inline constexpr char kManifestName[] = ".folio32-manifest.json";
// The largest manifest read: some 200,000 files' entries.
inline constexpr std::size_t kMaxManifestBytes = std::size_t{64} << 20;
// The prefix of the names files are uploaded under before they are renamed into place.
inline constexpr char kPartPrefix[] = ".folio32-part-";
// The name the manifest is written under before it is renamed into place.
inline constexpr char kManifestPart[] = ".folio32-part-manifest.json";

struct ManifestFile {
    std::string path;  // relative, '/' between folders
    std::uint64_t size = 0;
    std::string sha256;  // 64 lowercase hexadecimal digits
    bool operator==(const ManifestFile&) const = default;
};

// A name that a publish under way may have left on the target: a part file, a file being
// replaced (with the digest it is being given) or a file being deleted. Ours when present;
// claimed to exist by nobody.
struct PendingName {
    std::string path;
    std::string sha256;  // the digest it is being given; empty for a part or a deletion
    bool operator==(const PendingName&) const = default;
};

struct Manifest {
    std::vector<ManifestFile> files;
    std::vector<PendingName> pending;
    bool operator==(const Manifest&) const = default;
};

// Whether `path` is a relative path that stays inside the folder it is relative to: folders
// separated by '/', no empty, "." or ".." part, no backslash, no drive ("C:"), no NUL or other
// control character.
bool IsConfinedPath(std::string_view path);

std::string ManifestText(const Manifest& manifest);

// Reads a manifest; none, with `error` naming the place, when it is not one this program
// writes (a damaged manifest is never half believed).
std::optional<Manifest> ParseManifest(std::string_view text, std::string& error);

}  // namespace folio::publish
