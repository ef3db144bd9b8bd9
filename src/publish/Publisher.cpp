/*
 * Carries out a plan while keeping a manifest on the target that matches what is there at every
 * stop. Before any upload, a manifest is written that keeps the untouched entries and lists every
 * name about to be created as pending. Each file is then uploaded under its part name and renamed
 * over its path, and the manifest is rewritten from the outcome. Deletions run last and are
 * followed by a final manifest. The observer hears progress and may cancel between files.
 */
#include "publish/Publisher.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace folio::publish {
namespace {

// The text goes to the part name first and is then renamed, so a reader finds either the old
// manifest or the new one, never a partial one. The `&&` stops at the first step that fails,
// leaving its message in `error`.
bool WriteManifest(PublishTarget& target, const Manifest& manifest, std::string& error) {
    return target.PutBytes(kManifestPart, ManifestText(manifest), error) &&
           target.Rename(kManifestPart, kManifestName, error);
}

bool Sends(const PlanItem& item) { return item.step == Step::New || item.step == Step::Changed; }

}  // namespace

// Keeps the folder and puts the prefix plus the digest's first 16 digits before the file name, so
// "blog/a.html" with a digest starting 1f2e3d4c5b6a7980 becomes
// "blog/.folio32-part-1f2e3d4c5b6a7980-a.html".
std::string PartName(const std::string& path, const std::string& sha256) {
    const std::size_t slash = path.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, start) + kPartPrefix + sha256.substr(0, 16) + "-" + path.substr(start);
}

PublishResult RunPublish(PublishTarget& target, const Plan& plan,
                         const std::optional<Manifest>& previous, PublishObserver* observer) {
    PublishResult result;
    std::unordered_map<std::string, ManifestFile> before;
    if (previous) {
        for (const ManifestFile& f : previous->files) before.emplace(f.path, f);
    }
    std::unordered_set<std::string> present;  // on the target now, of the plan's files
    // Totals for observer->Starting: how many New and Changed files there are and their local
    // sizes.
    std::size_t toSend = 0;
    std::uint64_t bytes = 0;
    for (const PlanItem& item : plan.items) {
        if (item.step != Step::New) present.insert(item.path);
        if (Sends(item)) {
            ++toSend;
            bytes += item.local->size;
        }
    }

    // What stays listed whatever happens: files of the last manifest still there as they were.
    // Files of a run that stops are pending until the manifest lists them.
    Manifest during;
    for (const PlanItem& item : plan.items) {
        const auto old = before.find(item.path);
        // A file being replaced is pending only: its entry would name bytes it may no longer
        // hold.
        const bool stays =
            item.step == Step::Delete || (item.step == Step::Unchanged && old != before.end() &&
                                          old->second.sha256 == item.local->sha256);
        if (old != before.end() && stays) {
            during.files.push_back(old->second);
        }
    }
    // Names an earlier interrupted run left may still be on the target, so they stay claimed.
    if (previous) during.pending = previous->pending;
    for (const PlanItem& item : plan.items) {
        if (!Sends(item)) continue;
        // Two pending names per upload: the part, with no digest, and the final path with its new
        // digest, which lets the next plan take a completed upload as Unchanged.
        during.pending.push_back({PartName(item.path, item.local->sha256), {}});
        during.pending.push_back({item.path, item.local->sha256});
    }
    std::string error;
    // With nothing to send, nothing is written. A failure here returns before the target is
    // touched, so the previous manifest still describes it.
    if (toSend > 0 && !WriteManifest(target, during, error)) {
        result.manifestFailed = true;
        result.failures.push_back({kManifestName, error});
        return result;
    }

    if (observer) observer->Starting(toSend, bytes);
    std::unordered_set<std::string> sentOk;
    std::vector<std::string> leftParts;
    for (const PlanItem& item : plan.items) {
        if (!Sends(item)) continue;
        // Checked before each upload, so a cancel never interrupts a file halfway. The remaining
        // sends are skipped and the run goes on to write its manifest.
        if (observer && observer->Cancelled()) {
            result.cancelled = true;
            break;
        }
        const std::string part = PartName(item.path, item.local->sha256);
        error.clear();
        // The rename happens only after a complete upload, so the real path never holds partial
        // bytes.
        if (target.Put(part, item.local->source, error) && target.Rename(part, item.path, error)) {
            sentOk.insert(item.path);
            ++result.sent;
            result.bytesSent += item.local->size;
        } else {
            result.failures.push_back({item.path, error});
            std::string ignored;
            // A part that cannot be removed either is listed as pending in the next manifest, so a
            // later run deletes it.
            if (!target.Remove(part, ignored)) leftParts.push_back(part);
        }
        if (observer) observer->Done(item, item.local->size);
    }

    // Every file now in place, as the site has it; a replacement that failed keeps its old
    // entry, as the old file is still there.
    Manifest after;
    std::vector<const PlanItem*> deletions;
    for (const PlanItem& item : plan.items) {
        // A file stands in the new manifest with its new bytes once it is Unchanged or was sent. A
        // failed replacement keeps its old entry, and a failed one with no old entry stays
        // pending.
        if (item.step == Step::Unchanged || sentOk.count(item.path)) {
            after.files.push_back({item.path, item.local->size, item.local->sha256});
        } else if (item.step == Step::Changed) {
            if (const auto old = before.find(item.path); old != before.end()) {
                after.files.push_back(old->second);
            } else {
                after.pending.push_back({item.path, {}});
            }
        } else if (item.step == Step::Delete) {
            deletions.push_back(&item);
        }
    }
    for (const std::string& part : leftParts) after.pending.push_back({part, {}});
    // A cancelled run keeps every file that was due for deletion, listing it as before or as
    // pending when it has no old entry.
    if (result.cancelled) {
        // Deletions wait for a run that ends: the files stay, listed as they were.
        for (const PlanItem* d : deletions) {
            if (const auto old = before.find(d->path); old != before.end()) {
                after.files.push_back(old->second);
            } else {
                after.pending.push_back({d->path, {}});
            }
        }
        deletions.clear();
    } else {
        // Names about to be deleted are pending in the manifest written before their removal, so a
        // stop partway still leaves them claimed.
        for (const PlanItem* d : deletions) after.pending.push_back({d->path, {}});
    }
    // Sorted so that it compares reliably with the previous list and the text is the same for the
    // same files.
    std::sort(after.files.begin(), after.files.end(),
              [](const ManifestFile& a, const ManifestFile& b) { return a.path < b.path; });
    // The manifest is rewritten only when something differs. The first publish always writes one,
    // and so does a run whose pending list shrank.
    const bool changes = toSend > 0 || !deletions.empty() || !previous ||
                         previous->files != after.files || previous->pending != after.pending;
    if (changes && !WriteManifest(target, after, error)) {
        result.manifestFailed = true;
        result.failures.push_back({kManifestName, error});
        return result;
    }
    if (deletions.empty()) return result;

    std::vector<PendingName> still;
    for (const std::string& part : leftParts) still.push_back({part, {}});
    for (const PlanItem* d : deletions) {
        // Once cancelled, no further removal is tried. The names left stay pending without
        // counting as failures.
        if (observer && observer->Cancelled()) result.cancelled = true;
        error.clear();
        if (!result.cancelled && target.Remove(d->path, error)) {
            ++result.deleted;
        } else {
            if (!result.cancelled) result.failures.push_back({d->path, error});
            still.push_back({d->path, {}});
        }
        if (observer) observer->Done(*d, 0);
    }
    // The final pending list holds only the parts left behind and the deletions that did not
    // happen.
    after.pending = std::move(still);
    if (!WriteManifest(target, after, error)) {
        // The deletions are done or pending in the manifest already written: consistent.
        result.failures.push_back({kManifestName, error});
    }
    return result;
}

}  // namespace folio::publish
