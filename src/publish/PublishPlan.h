// What a publish will do to each file, decided before anything is sent: the same plan is what
// `--dry-run` prints and what the run then carries out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "publish/Manifest.h"

namespace folio::publish {

// A file of the generated site.
struct LocalFile {
    std::string path;  // relative, '/' between folders
    std::uint64_t size = 0;
    std::string sha256;
    std::filesystem::path source;
};

// A file the target holds.
struct RemoteFile {
    std::string path;
    std::uint64_t size = 0;
};

enum class Step {
    New,        // sent: not on the target
    Changed,    // sent: on the target with other bytes, and ours
    Unchanged,  // already there with these bytes
    Delete,     // ours and no longer generated
    Keep,       // not ours: never touched
};
const char* StepName(Step step);

struct PlanItem {
    Step step;
    std::string path;
    std::string reason;
    const LocalFile* local = nullptr;  // the file sent or kept, for New, Changed and Unchanged
    // A Keep that stands where a generated file should be: the site is not whole on the target.
    bool conflict = false;
};

struct PlanOptions {
    // Takes over files on the target that were not put there but hold exactly what would be
    // sent.
    bool adopt = false;
    // Reads back what the target holds where it can, not only its sizes.
    bool verify = false;
};

struct Plan {
    // Non-empty: the publish must not start, and this says why.
    std::string refusal;
    std::vector<PlanItem> items;  // new, then changed, unchanged, delete, keep
    std::size_t Count(Step step) const;
    std::size_t Conflicts() const;
};

// The digest of a file on the target, or none when the target cannot read it back cheaply.
using RemoteDigest = std::function<std::optional<std::string>(const std::string& path)>;

// `previous`: the manifest the target holds, none for a target without one.
Plan MakePlan(const std::vector<LocalFile>& local, const std::optional<Manifest>& previous,
              const std::vector<RemoteFile>& remote, const RemoteDigest& digest,
              const PlanOptions& options);

}  // namespace folio::publish
