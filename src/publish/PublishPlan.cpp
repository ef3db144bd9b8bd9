/*
 * Decides before anything is sent what a publish does to every name, by comparing the generated
 * files, the target's listing and the manifest the target holds. A target with files but no
 * manifest is refused outright unless adopting. Otherwise each generated file becomes New,
 * Changed, Unchanged or a conflicting Keep, and each other listed name becomes Delete or Keep.
 * Pending names from an interrupted run, together with the RemoteDigest read-back, let its
 * finished uploads count as Unchanged. The groups are sorted by path and joined in a fixed order.
 */
#include "publish/PublishPlan.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace folio::publish {
namespace {

// The refusal names at most this many files; with 12 files it names the first 10 in path order and
// ends with ", ...".
constexpr std::size_t kNamedInRefusal = 10;

// Tests only the last path part: "img/.folio32-part-ab-x.png" matches and ".folio32-part-x/a.png"
// does not. The sizeof minus one leaves out the prefix's terminating NUL.
bool IsPartName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return path.compare(slash == std::string::npos ? 0 : slash + 1, sizeof kPartPrefix - 1,
                        kPartPrefix) == 0;
}

}  // namespace

const char* StepName(Step step) {
    switch (step) {
        case Step::New:
            return "new";
        case Step::Changed:
            return "changed";
        case Step::Unchanged:
            return "unchanged";
        case Step::Delete:
            return "delete";
        case Step::Keep:
            return "keep";
    }
    // Reached only for a value that is not one of the five enumerators.
    return "?";
}

std::size_t Plan::Count(Step step) const {
    return static_cast<std::size_t>(std::count_if(
        items.begin(), items.end(), [&](const PlanItem& i) { return i.step == step; }));
}

// Counts the Keep items that stand where a generated file should be, the ones the plan marks as
// conflicts.
std::size_t Plan::Conflicts() const {
    return static_cast<std::size_t>(
        std::count_if(items.begin(), items.end(), [](const PlanItem& i) { return i.conflict; }));
}

Plan MakePlan(const std::vector<LocalFile>& local, const std::optional<Manifest>& previous,
              const std::vector<RemoteFile>& remote, const RemoteDigest& digest,
              const PlanOptions& options) {
    Plan plan;
    // Maps each listed path to its size. The manifest itself is left out so that it is neither
    // deleted nor reported as someone else's file.
    std::unordered_map<std::string, std::uint64_t> there;
    for (const RemoteFile& r : remote) {
        if (r.path != kManifestName) there.emplace(r.path, r.size);
    }
    // A first run stopped while writing its manifest leaves only the manifest's part: still
    // an empty target.
    std::size_t others = there.size();
    // A target that holds only the manifest's part file gives others == 0, so it is still treated
    // as empty and not refused.
    if (there.count(kManifestPart)) --others;
    if (!previous && others > 0 && !options.adopt) {
        std::vector<std::string> names;
        for (const auto& [path, size] : there) {
            if (path != kManifestPart) names.push_back(path);
        }
        // Sorted so the refusal names the same files in the same order on every run.
        std::sort(names.begin(), names.end());
        plan.refusal = "the target holds " + std::to_string(names.size()) +
                       (names.size() == 1 ? " file" : " files") +
                       " and no manifest, so nothing there was put there by Folio32: ";
        for (std::size_t i = 0; i < names.size() && i < kNamedInRefusal; ++i) {
            plan.refusal += (i ? ", " : "") + names[i];
        }
        if (names.size() > kNamedInRefusal) plan.refusal += ", ...";
        plan.refusal +=
            ". Publish into an empty folder, or take over the files that hold exactly what "
            "would be sent with --adopt (the others are left alone).";
        // The refused plan has no items, so nothing can be carried out from it.
        return plan;
    }

    // Both maps point into `previous`, which outlives them because they are used only within this
    // call.
    std::unordered_map<std::string, const ManifestFile*> ours;
    std::unordered_map<std::string, const PendingName*> pending;
    if (previous) {
        for (const ManifestFile& f : previous->files) ours.emplace(f.path, &f);
        for (const PendingName& p : previous->pending) pending.emplace(p.path, &p);
    }
    // The size is checked first so that a mismatch costs no read-back. With no digest function, or
    // when the target gives no digest, the bytes cannot be confirmed and the answer is false.
    const auto sameBytes = [&](const LocalFile& l, std::uint64_t size) {
        if (size != l.size) return false;
        const std::optional<std::string> d = digest ? digest(l.path) : std::nullopt;
        return d && *d == l.sha256;
    };

    std::vector<PlanItem> sent, changed, unchanged, deleted, notOurs;
    std::unordered_set<std::string> generated;
    for (const LocalFile& l : local) {
        generated.insert(l.path);
        const auto onTarget = there.find(l.path);
        const auto mine = ours.find(l.path);
        const auto half = pending.find(l.path);
        if (onTarget == there.end()) {
            sent.push_back({Step::New, l.path, "not on the target", &l});
        } else if (mine != ours.end()) {
            const ManifestFile& m = *mine->second;
            // The manifest lists this file with other bytes than the site now has, so it is resent
            // unless an interrupted run already put these exact bytes in place.
            if (m.sha256 != l.sha256) {
                // A run that stopped after putting this file in place but before its manifest
                // said so: the bytes are there already.
                if (half != pending.end() && half->second->sha256 == l.sha256 &&
                    sameBytes(l, onTarget->second)) {
                    unchanged.push_back(
                        {Step::Unchanged, l.path, "sent by an interrupted publish", &l});
                } else {
                    changed.push_back(
                        {Step::Changed, l.path, "changed since the last publish", &l});
                }
            } else if (onTarget->second != m.size) {
                changed.push_back({Step::Changed, l.path, "changed on the target", &l});
            } else if (options.verify && digest && digest(l.path).value_or(l.sha256) != l.sha256) {
                changed.push_back({Step::Changed, l.path, "changed on the target", &l});
            } else {
                unchanged.push_back({Step::Unchanged, l.path, "", &l});
            }
        } else if (half != pending.end()) {
            // Put there by a run that stopped before its manifest listed it.
            if (!half->second->sha256.empty() && half->second->sha256 == l.sha256 &&
                sameBytes(l, onTarget->second)) {
                unchanged.push_back(
                    {Step::Unchanged, l.path, "sent by an interrupted publish", &l});
            } else {
                changed.push_back(
                    {Step::Changed, l.path, "left half done by an interrupted publish", &l});
            }
        } else if (options.adopt && sameBytes(l, onTarget->second)) {
            unchanged.push_back(
                {Step::Unchanged, l.path, "adopted: the target holds the same bytes", &l});
        } else {
            // A Keep for a generated file: the target keeps its own bytes, so the site is not
            // whole there, and conflict records that.
            PlanItem item{Step::Keep, l.path,
                          options.adopt
                              ? "on the target with other bytes and not put there by Folio32: "
                                "left alone"
                              : "on the target and not put there by Folio32: left alone "
                                "(--adopt takes it over when it holds the same bytes)",
                          &l};
            item.conflict = true;
            notOurs.push_back(std::move(item));
        }
    }
    // Names the target holds that are not generated: the manifest's part and any name this program
    // listed or left pending are deleted, and everything else is kept untouched.
    for (const auto& [path, size] : there) {
        if (generated.count(path)) continue;
        if (path == kManifestPart) {
            deleted.push_back({Step::Delete, path, "left by an interrupted publish"});
        } else if (ours.count(path)) {
            deleted.push_back({Step::Delete, path, "no longer generated"});
        } else if (pending.count(path)) {
            deleted.push_back(
                {Step::Delete, path,
                 IsPartName(path) ? "left by an interrupted publish" : "no longer generated"});
        } else {
            notOurs.push_back({Step::Keep, path, "not put there by Folio32"});
        }
    }
    const auto byPath = [](const PlanItem& a, const PlanItem& b) { return a.path < b.path; };
    // Fixes the order of items: sent, changed, unchanged, deleted, then kept, each group sorted by
    // path.
    for (auto* list : {&sent, &changed, &unchanged, &deleted, &notOurs}) {
        std::sort(list->begin(), list->end(), byPath);
        plan.items.insert(plan.items.end(), std::make_move_iterator(list->begin()),
                          std::make_move_iterator(list->end()));
    }
    return plan;
}

}  // namespace folio::publish
