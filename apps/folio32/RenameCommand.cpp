// `folio32 rename SITE OLD-PATH NEW-TAG`: gives one object a new tag and updates every
// reference to it (its page file, its anchor) in the site's texts, then saves the site in place.
#include <iostream>
#include <limits>
#include <memory>

#include "Commands.h"
#include "SiteInput.h"
#include "platform/ArgumentText.h"
#include "platform/CodePage.h"
#include "site/PageAddress.h"
#include "site/PageReferences.h"

namespace folio::cli {
namespace {

// Filled by CLI11 in AddRenameCommand. path and tag are raw arguments until ArgumentText converts
// them in RunRename.
struct RenameOptions {
    std::string site;
    std::string path;
    std::string tag;
    bool html = false;
    bool keepCase = false;
    bool dryRun = false;
};

// The object at a path of tags ("Index/news", as find and replace print it); the first of
// siblings that share a tag. Null when there is none.
SiteItem* FindByTagPath(const SiteTree& tree, std::string_view path) {
    // Walks one tag per "/" segment from the top level down. For "Index/news", it finds the first
    // "Index" among the root and its siblings, then the first "news" among Index's children.
    SiteItem* item = nullptr;
    std::size_t from = 0;
    while (from <= path.size()) {
        // std::min turns npos into path.size(), so the last segment runs to the end and from
        // becomes size + 1, which ends the loop.
        const std::size_t slash = std::min(path.find('/', from), path.size());
        const std::string_view tag = path.substr(from, slash - from);
        SiteItem* next = item ? item->FirstChild() : tree.Root();
        while (next && next->Label() != tag) next = next->Next();
        // Any segment that matches no sibling ends the walk with null; a trailing "/" asks for an
        // empty tag.
        if (!next) return nullptr;
        item = next;
        from = slash + 1;
    }
    return item;
}

// The order is: convert the arguments, load the site, find the object, validate the new tag, plan
// the reference updates, print, then modify and save unless this is a dry run.
int RunRename(const RenameOptions& options) {
    const std::string command = "folio32 rename";
    auto usage = [&command](const std::string& message) {
        std::cerr << command << ": " << message << '\n';
        return kExitUsage;
    };
    std::string error;
    // Each argument is converted through ArgumentText, and a failure is reported as a usage error
    // with its message.
    const std::optional<std::string> path = ArgumentText(options.path, "path", error);
    if (!path) return usage(error);
    const std::optional<std::string> tag = ArgumentText(options.tag, "tag", error);
    if (!tag) return usage(error);

    SiteContents site;
    FileVersion version;
    // The smallest time: nothing is older, so every banner stays as the file has it.
    if (!LoadSiteArgument("rename", options.site, site, std::numeric_limits<std::int32_t>::min(),
                          &version)) {
        return kExitUsage;
    }
    SiteItem* item = FindByTagPath(site.tree, *path);
    if (!item) return usage("no object " + Cp1252ToTerminalText(*path) + " in the site");
    if (!CheckTag(*tag, TagUse::Renamed).Ok()) {
        return usage("the new tag \"" + Cp1252ToTerminalText(*tag) +
                     "\" is not a valid tag (1 to 31 letters, digits, \"_\" or \"-\")");
    }
    // Only a page's tag names a file, so only pages are checked for a clash with another page's
    // file name; FindPageUsingName is told to skip item itself.
    if (IsKind(item, NODE_PAGE)) {
        if (const SiteItem* other = FindPageUsingName(site.tree, *tag, item)) {
            return usage("the new tag \"" + Cp1252ToTerminalText(*tag) +
                         "\" would give the page the file name of " +
                         Cp1252ToTerminalText(TagPath(other)));
        }
    }
    const std::string oldPath = Cp1252ToTerminalText(TagPath(item));
    // Checked after validation, so an invalid tag is reported as invalid even when it equals the
    // current one. The same tag prints a note and gives the failed status without saving.
    if (item->Label() == *tag) {
        std::cout << oldPath << " has the tag " << Cp1252ToTerminalText(*tag)
                  << " already; nothing changed.\n";
        return kExitFailed;
    }

    // The plan is computed from the tree before the label changes. The page extension and case
    // decide which written references count as links to item.
    const ReferencePlan plan = PlanReferenceUpdates(
        site.tree, PageAddress(options.html ? ".html" : ".htm", options.keepCase), {{item, *tag}});
    for (const ReferenceUpdate& u : plan.objects) {
        std::cout << Cp1252ToTerminalText(TagPath(u.item)) << ": "
                  << CountText(u.references, "link", "links") << '\n';
    }
    std::cout << (options.dryRun ? "Would rename " : "Renamed ") << oldPath << " to "
              << Cp1252ToTerminalText(*tag) << (options.dryRun ? " and update " : " and updated ")
              << LinkCountText(plan.references, plan.objects.size()) << ".\n"
              << std::flush;
    // A dry run returns after the report, leaving the loaded site unchanged and unsaved.
    if (options.dryRun) return kExitOk;

    // The label is set first, then only the titles and texts that the plan filled in are written
    // back to their nodes.
    site.tree.SetLabel(item, *tag);
    for (const ReferenceUpdate& u : plan.objects) {
        if (u.title) u.item->Node()->m_strName = *u.title;
        if (u.text) u.item->Node()->m_strText = *u.text;
    }
    // Saves over SITE, in the format named by its file name, with the version recorded when it was
    // loaded.
    return SaveSiteArgument("rename", options.site, options.site, *SiteFormatOf(options.site), site,
                            version);
}

}  // namespace

// The shared_ptr captured by the callback keeps the parsed options alive until the command runs.
Command AddRenameCommand(CLI::App& parent) {
    auto options = std::make_shared<RenameOptions>();
    CLI::App* app = parent.add_subcommand(
        "rename",
        "Give the object at OLD-PATH the tag NEW-TAG, update every link to it in the site's "
        "texts and save the site; exits 0 when renamed and 1 when the tag is the same");
    app->add_option("SITE", options->site, "The site (.fol or .json)")->required();
    app->add_option("OLD-PATH", options->path,
                    "The object, by its path of tags as find prints it (Index/news)")
        ->required();
    app->add_option("NEW-TAG", options->tag, "The new tag")->required();
    app->add_flag("--html", options->html,
                  "Pages are generated as .html: references by .html are updated too");
    app->add_flag("--keep-case", options->keepCase,
                  "Pages are generated with the case of their tags: new names keep it");
    app->add_flag("--dry-run", options->dryRun, "Print what would change and write nothing");
    return {app, [options] { return RunRename(*options); }};
}

}  // namespace folio::cli
