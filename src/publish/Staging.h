// The folder a publish sends: the site generated into a staging folder of its own, with the
// write-only-what-changed writer, and the files of that run with their digests. Files an
// earlier run left there that this one did not make are removed, so they are never sent.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "generator/GenFiles.h"
#include "generator/GenerateReporter.h"
#include "platform/Messages.h"
#include "publish/PublishPlan.h"
#include "site/SiteJson.h"

namespace folio::publish {

// What changes the generated files, besides the site.
struct StageOptions {
    bool html = false;
    bool keepCase = false;
    bool accessible = false;
};

// The staging folder of one site file and its options, below `cacheRoot` (the user's cache
// folder): the same site published again finds what it generated last time.
std::filesystem::path StagingFolder(const std::filesystem::path& cacheRoot,
                                    const std::filesystem::path& siteFile,
                                    const StageOptions& options);

enum class StageOutcome { Staged, GenerationFailed, Unreadable };

// Generates `site` into `folder` (made, private to its owner) and lists its files in `files`.
// GenerationFailed: the run did not end or a file could not be written (its messages went to
// `messages`), or a template could not be read (`error` says how many pages are empty); Unreadable:
// a generated file could not be read back (`error` names it).
StageOutcome StageSite(const SiteContents& site, const std::filesystem::path& folder,
                       const StageOptions& options, const GenFiles& resources,
                       GenerateReporter& reporter, MessageSink& messages,
                       std::vector<LocalFile>& files, std::string& error);

}  // namespace folio::publish
