// Carries out a plan on a target so that the target is consistent whenever the run stops:
// new files first, then replacements, each uploaded under a part name and renamed into place;
// then the manifest; then the deletions. The manifest is rewritten under a part name and
// renamed too, and it never lists a file that is not there: the names a run may leave behind
// (parts, files being replaced or deleted) are listed apart as pending, so that the next run
// finds them as its own and sends nothing that is already there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "publish/Manifest.h"
#include "publish/PublishPlan.h"
#include "publish/PublishTarget.h"

namespace folio::publish {

class PublishObserver {
  public:
    virtual ~PublishObserver() = default;
    // Before the first file: what will be sent.
    virtual void Starting(std::size_t files, std::uint64_t bytes) = 0;
    // After each file sent, replaced or deleted (failed or not).
    virtual void Done(const PlanItem& item, std::uint64_t bytes) = 0;
    // Asked between files: true ends the run as an interrupted one (consistent).
    virtual bool Cancelled() { return false; }
};

struct PublishFailure {
    std::string path;
    std::string reason;
};

struct PublishResult {
    std::size_t sent = 0;
    std::uint64_t bytesSent = 0;
    std::size_t deleted = 0;
    std::vector<PublishFailure> failures;
    bool cancelled = false;
    // The manifest could not be written: nothing sent this run is known as ours yet, but the
    // previous manifest still holds (a usage or connection fault, as the run could not end).
    bool manifestFailed = false;
};

// The part name a file is uploaded under, beside it.
std::string PartName(const std::string& path, const std::string& sha256);

// `previous`: the manifest read from the target (none for a first publish).
PublishResult RunPublish(PublishTarget& target, const Plan& plan,
                         const std::optional<Manifest>& previous, PublishObserver* observer);

}  // namespace folio::publish
