// What `folio32 find` and `folio32 replace` share: the site, the pattern and the search options,
// read into a loaded site and a compiled pattern.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "SiteInput.h"
#include "find/TextPattern.h"
#include "site/SiteFile.h"

namespace folio::cli {

struct SearchArguments {
    std::string site;
    std::string pattern;
    bool regex = false;
    bool matchCase = false;
    bool word = false;
    std::string in = "titles,texts,tags";
};

// SITE and PATTERN, then the options.
void AddSearchArguments(CLI::App& app, SearchArguments& args);

struct PreparedSearch {
    SiteFormat format = SiteFormat::Fol;
    SiteContents site;
    std::unique_ptr<TextPattern> pattern;
    unsigned fields = 0;
};

// Checks the options, compiles the pattern (the command line is UTF-8) and loads the site as it
// is stored (no banner expires on the way); `version`, when given, receives the version of its
// file. On failure the message is printed, prefixed with "folio32 NAME", and the exit status
// is returned.
std::optional<int> PrepareSearch(const std::string& name, const SearchArguments& args,
                                 PreparedSearch& out, FileVersion* version = nullptr);

}  // namespace folio::cli
