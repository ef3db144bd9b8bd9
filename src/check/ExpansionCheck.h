// What the expansion of each object looks for, followed as CreateNode runs it: its template,
// the steps a conditional keeps, the pictures the assignments show (and the image maps behind
// them), and the children that LINKS renders. Part of the site check.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "check/CheckFindings.h"
#include "generator/Generator.h"

namespace folio {

// A template as the check uses it: its steps, and the anchors its literal text writes
// (<A NAME="main">).
struct CheckedTemplate {
    std::vector<TemplateStep> steps;
    // Of the steps, those the check follows: the conditionals, and the assignments of LINKS and
    // of the picture macros. A conditional's skipTo is an index into this list.
    std::vector<TemplateStep> followed;
    std::unordered_set<std::string> anchors;
    // The resource pictures its literal text names (<IMG SRC="logo.gif">, BACKGROUND=...).
    std::vector<std::string> pictures;
};

// An image map as the check uses it: the picture generation shows for it, and its skipped lines
// worth a word (not the blank ones and comments).
struct CheckedMap {
    std::string picture;
    std::vector<std::pair<std::size_t, std::string>> skipped;  // line number, line
};

class ExpansionCheck {
  public:
    // Findings are added to `findings`, in the order the expansion meets them.
    // `accessibleSetting` names the setting that mends a missing ALT text ("--accessible").
    ExpansionCheck(const CDocProperties& properties, const GenFiles& files,
                   const PageGenerator& gen, const std::string& accessibleSetting,
                   std::vector<CheckFinding>& findings);

    // One object's expansion, as CreateNode runs it: its template, the steps a conditional
    // keeps, the pictures the assignments show, and the children that LINKS renders.
    void Expand(const SiteItem* item, int level, int depth);
    // A picture the run puts on its copy list: looked for once, as the copy step looks for it.
    void LookFor(const std::string& path, const SiteItem* item);
    // A picture that a body text or a template names by its file name: looked for once in the
    // resource pictures folder, which is where generation copies it from.
    void LookForNamed(const std::string& path, const SiteItem* item, const char* namedIn);
    // The template of that name, compiled once; null when the resource folder has none.
    const CheckedTemplate* Template(const std::string& fileName);

  private:
    void Add(const SiteItem* item, CheckKind kind, std::string message) {
        findings_.push_back({item, {}, kind, std::move(message)});
    }
    const CheckedTemplate* TemplateOf(const CNode& node);
    void Picture(const SiteItem* item, const CNode& node, int index, const MacroPicture& p);
    std::string MapPicture(const SiteItem* item, const std::string& path);
    void MissingAlt(const SiteItem* item, const CNode& node, int index, const MacroPicture& p);
    // A name the resource name rule refuses: a finding that says why, and what generation does
    // instead (`before` and `after` the name). False for a name the rule lets pass.
    bool Refused(const SiteItem* item, const char* what, const std::string& path,
                 std::string_view before, std::string_view after);

    const CDocProperties& properties_;
    const GenFiles& files_;
    const PageGenerator& gen_;
    const std::string& accessibleSetting_;
    std::vector<CheckFinding>& findings_;
    std::unordered_map<std::string, std::optional<CheckedTemplate>> templates_;
    std::unordered_map<std::string, std::optional<CheckedMap>> maps_;
    std::unordered_set<std::string> looked_;       // pictures looked for
    std::unordered_set<std::string> namedLooked_;  // ... by a name, lowercased
    std::array<std::string, 8> recentlyLooked_;
    std::size_t recentNext_ = 0;
    // The template of the last object of each kind, by its template name.
    struct LastTemplate {
        std::string name;
        const CheckedTemplate* found = nullptr;
        bool known = false;
    };
    std::array<LastTemplate, 3> lastTemplate_;
    std::unordered_set<std::string> altReported_;
};

}  // namespace folio
