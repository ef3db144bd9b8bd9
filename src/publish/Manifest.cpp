/*
 * Defines the manifest's text form and the check of relative names that the targets share.
 * ManifestText writes a JSON object holding the version, the files (path, size, sha256) and the
 * pending names (path, optional sha256). ParseManifest reads that form back and refuses it whole
 * at the first fault, with a message that names where the fault is. Both lists must hold confined
 * names, and neither may name the manifest itself.
 */
#include "publish/Manifest.h"

#include <nlohmann/json.hpp>

#include <unordered_set>

namespace folio::publish {
namespace {

constexpr int kManifestVersion = 1;

// Only 64 lower-case hex characters pass, the text of a 32-byte digest; upper-case digits are
// refused.
bool IsHexDigest(std::string_view text) {
    if (text.size() != 64) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

}  // namespace

bool IsConfinedPath(std::string_view path) {
    // The name is split at '/': "a/b.htm" passes, while "/a", "a/", "a//b", "./a" and "a/../b"
    // fail on an empty, "." or ".." part.
    if (path.empty() || path.size() > 4096) return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        // A first part whose second character is ':', as in "c:x", is refused.
        if (start == 0 && part.size() >= 2 && part[1] == ':') return false;
        for (unsigned char c : part) {
            // Control bytes, DEL and backslash are refused in every part; other bytes pass,
            // whatever their encoding.
            if (c < 0x20 || c == 0x7F || c == '\\') return false;
        }
        if (end == path.size()) return true;
        start = end + 1;
    }
}

std::string ManifestText(const Manifest& manifest) {
    nlohmann::ordered_json files = nlohmann::ordered_json::array();
    for (const ManifestFile& f : manifest.files) {
        files.push_back({{"path", f.path}, {"size", f.size}, {"sha256", f.sha256}});
    }
    nlohmann::ordered_json pending = nlohmann::ordered_json::array();
    for (const PendingName& p : manifest.pending) {
        nlohmann::ordered_json entry = {{"path", p.path}};
        // An empty digest is left out of a pending entry, and ParseManifest reads a missing one
        // back as empty.
        if (!p.sha256.empty()) entry["sha256"] = p.sha256;
        pending.push_back(std::move(entry));
    }
    // ordered_json keeps the keys in this order, with the version first.
    nlohmann::ordered_json doc = {{"folio32-manifest", kManifestVersion},
                                  {"files", std::move(files)},
                                  {"pending", std::move(pending)}};
    // Names are bytes as the target stores them; a name that is not UTF-8 is kept as it is.
    return doc.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::optional<Manifest> ParseManifest(std::string_view text, std::string& error) {
    // The size is checked before parsing, so an oversized text is never parsed.
    if (text.size() > kMaxManifestBytes) {
        error = "larger than " + std::to_string(kMaxManifestBytes >> 20) + " MB";
        return std::nullopt;
    }
    // With exceptions off, malformed text gives a discarded value instead of a throw.
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        error = "not JSON";
        return std::nullopt;
    }
    if (!doc.is_object() || !doc.contains("folio32-manifest") ||
        !doc["folio32-manifest"].is_number_integer()) {
        error = "no \"folio32-manifest\" version";
        return std::nullopt;
    }
    // Only version 1 is read; any other integer is quoted in the error.
    if (doc["folio32-manifest"].get<std::int64_t>() != kManifestVersion) {
        error = "version " + doc["folio32-manifest"].dump() + " is not one this program knows";
        return std::nullopt;
    }
    Manifest out;
    std::unordered_set<std::string> seen;
    // Sets `error` as, for example, "files[2]: the path is listed twice", and returns nullopt for
    // the function to return.
    const auto fault = [&](const std::string& where, const std::string& what) {
        error = where + ": " + what;
        return std::nullopt;
    };
    const nlohmann::json* files = doc.contains("files") ? &doc["files"] : nullptr;
    if (!files || !files->is_array()) return fault("files", "not a list");
    for (std::size_t i = 0; i < files->size(); ++i) {
        const nlohmann::json& f = (*files)[i];
        const std::string where = "files[" + std::to_string(i) + "]";
        // is_number_unsigned refuses negative and fractional sizes.
        if (!f.is_object() || !f.contains("path") || !f["path"].is_string() ||
            !f.contains("size") || !f["size"].is_number_unsigned() || !f.contains("sha256") ||
            !f["sha256"].is_string()) {
            return fault(where, "needs a path, a size and a sha256");
        }
        ManifestFile file{f["path"].get<std::string>(), f["size"].get<std::uint64_t>(),
                          f["sha256"].get<std::string>()};
        if (!IsConfinedPath(file.path) || file.path == kManifestName) {
            return fault(where, "the path is not one inside the target");
        }
        if (!IsHexDigest(file.sha256)) return fault(where, "the sha256 is not a digest");
        // Duplicates are refused among files only; pending names are checked neither against them
        // nor against each other.
        if (!seen.insert(file.path).second) return fault(where, "the path is listed twice");
        out.files.push_back(std::move(file));
    }
    // "pending" may be absent, while "files" may not.
    if (doc.contains("pending")) {
        const nlohmann::json& pending = doc["pending"];
        if (!pending.is_array()) return fault("pending", "not a list");
        for (std::size_t i = 0; i < pending.size(); ++i) {
            const nlohmann::json& p = pending[i];
            const std::string where = "pending[" + std::to_string(i) + "]";
            if (!p.is_object() || !p.contains("path") || !p["path"].is_string()) {
                return fault(where, "needs a path");
            }
            PendingName name{p["path"].get<std::string>(), {}};
            if (p.contains("sha256")) {
                if (!p["sha256"].is_string() || !IsHexDigest(p["sha256"].get<std::string>())) {
                    return fault(where, "the sha256 is not a digest");
                }
                name.sha256 = p["sha256"].get<std::string>();
            }
            if (!IsConfinedPath(name.path) || name.path == kManifestName) {
                return fault(where, "the path is not one inside the target");
            }
            out.pending.push_back(std::move(name));
        }
    }
    return out;
}

}  // namespace folio::publish
