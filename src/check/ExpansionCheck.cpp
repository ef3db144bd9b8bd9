/*
 * Follows each object's template expansion as generation would, and adds findings for missing or
 * refused templates, pictures and image maps, skipped image-map lines and missing ALT texts.
 * Templates and maps are read once and cached by name, including the fact that a file is absent.
 * Picture lookups are deduplicated by a set of paths, with a ring of the last eight paths checked
 * before it. Expand recurses through the LINKS steps into child objects, down to kMaxNesting.
 */
#include "check/ExpansionCheck.h"

#include <filesystem>
#include <system_error>

#include "check/CheckHelpers.h"
#include "check/SiteReferences.h"
#include "generator/PictureFiles.h"
#include "platform/CodePage.h"
#include "site/ResourceNames.h"

namespace folio {

using check::EndsWithNoCase;
using check::IsBlank;
using check::Quoted;

namespace {

// Keeps the conditionals and the LINKS and picture assignments, and maps each conditional's skipTo
// from an index into `steps` to one into `followed`. Example: steps [IfLevel skipTo 3, Text,
// Assign LINKS, Text] give at = [0,1,1,2,2], and followed = [IfLevel skipTo 2, Assign LINKS]; 2 is
// the end of the list, as 3 was.
std::vector<TemplateStep> FollowedSteps(const std::vector<TemplateStep>& steps) {
    std::vector<TemplateStep> followed;
    // One more than the steps, so a skipTo equal to steps.size() (the end) has an entry.
    std::vector<std::size_t> at(steps.size() + 1);  // step -> the first followed one from it
    for (std::size_t k = 0; k < steps.size(); ++k) {
        at[k] = followed.size();
        const TemplateStep& step = steps[k];
        const bool test =
            step.kind == TemplateStep::IfLevel || step.kind == TemplateStep::IfMoreLinks;
        const bool assign = step.kind == TemplateStep::Assign &&
                            (step.index == MACRO_LINKS || IsPictureMacro(step.index));
        if (test || assign) followed.push_back(step);
    }
    at[steps.size()] = followed.size();
    for (TemplateStep& step : followed) {
        // Assignments never jump, so only the conditionals are remapped.
        if (step.kind != TemplateStep::Assign) step.skipTo = at[step.skipTo];
    }
    return followed;
}

// The NAME="..." values of a template's literal text.
void AppendNameValues(std::string_view text, std::vector<std::string_view>& out) {
    static constexpr std::string_view kName = "NAME=\"";
    // Case-sensitive; an empty value is left out, and an unclosed quote ends the search. Example:
    // <A NAME="main"> gives "main".
    for (std::size_t at = 0; (at = text.find(kName, at)) != std::string_view::npos;) {
        at += kName.size();
        const std::size_t end = text.find('"', at);
        if (end == std::string_view::npos) break;
        if (end > at) out.push_back(text.substr(at, end - at));
        // The search resumes at the closing quote, after the value.
        at = end;
    }
}

}  // namespace

ExpansionCheck::ExpansionCheck(const CDocProperties& properties, const GenFiles& files,
                               const PageGenerator& gen, const std::string& accessibleSetting,
                               std::vector<CheckFinding>& findings)
    : properties_(properties),
      files_(files),
      gen_(gen),
      accessibleSetting_(accessibleSetting),
      findings_(findings) {}

const CheckedTemplate* ExpansionCheck::Template(const std::string& fileName) {
    auto it = templates_.find(fileName);
    if (it == templates_.end()) {
        // Stays empty when the file cannot be read, and that absence is cached too, so the file is
        // read at most once.
        std::optional<CheckedTemplate> t;
        std::string text;
        if (files_.ReadText(fileName, text)) {
            t.emplace();
            t->steps = CompileTemplate(text);
            t->followed = FollowedSteps(t->steps);
            for (const TemplateStep& step : t->steps) {
                if (step.kind != TemplateStep::Text) continue;
                std::vector<std::string_view> names;
                AppendNameValues(step.text, names);
                for (const std::string_view n : names) {
                    // Decoded, so a name written with character references matches the name a link
                    // uses.
                    t->anchors.emplace(DecodeCharacterReferences(n));
                }
                ForEachPictureName(step.text, [&](std::string_view src) {
                    if (std::optional<std::string> path = ResourcePictureOf(src)) {
                        t->pictures.push_back(std::move(*path));
                    }
                });
            }
        }
        it = templates_.emplace(fileName, std::move(t)).first;
    }
    // A pointer to the element in the unordered_map, which stays valid as more templates are
    // added; lastTemplate_ relies on that.
    return it->second ? &*it->second : nullptr;
}

// The template of an object; most objects share the template of the object before them.
const CheckedTemplate* ExpansionCheck::TemplateOf(const CNode& node) {
    // Only types 0 to 2 have a memo slot; any other type looks its template up by name each time
    // (that lookup is itself cached).
    if (node.m_nType < 0 || node.m_nType > 2) return Template(TemplateFileName(node));
    LastTemplate& last = lastTemplate_[static_cast<std::size_t>(node.m_nType)];
    // `known` tells a remembered null (no such template) apart from a slot that was never filled.
    if (!last.known || last.name != node.m_Info.m_strTemplate) {
        last.name = node.m_Info.m_strTemplate;
        last.found = Template(TemplateFileName(node));
        last.known = true;
    }
    return last.found;
}

void ExpansionCheck::Expand(const SiteItem* item, int level, int depth) {
    const CNode* node = item->Node();
    if (!node) return;
    const CheckedTemplate* t = TemplateOf(*node);
    if (!t) {
        const std::string fileName = TemplateFileName(*node);
        // A refused name gets its own finding instead of MissingTemplate; either way the object's
        // pictures and children are not followed.
        if (Refused(item, "template", fileName, "shows \"Unable to open template file: ",
                    "\" and leaves the object's text out")) {
            return;
        }
        Add(item, CheckKind::MissingTemplate,
            "no template " + fileName +
                " in the resource folder; generation shows \"Unable to open template "
                "file: " +
                fileName + "\" and leaves the object's text out");
        return;
    }
    for (const std::string& path : t->pictures) LookForNamed(path, item, "its template");
    ForEachPictureName(node->m_strText, [&](std::string_view src) {
        if (const std::optional<std::string> path = ResourcePictureOf(src)) {
            LookForNamed(*path, item, "its body text");
        }
    });
    bool childrenDone = false;
    const std::vector<TemplateStep>& steps = t->followed;
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const TemplateStep& step = steps[k];
        if (step.kind == TemplateStep::IfLevel) {
            // Sets k one short of skipTo, because the loop's ++k then lands on it. Example: at
            // level 2, a step for level 3 skips its block.
            if (step.level > level) k = step.skipTo - 1;
            continue;
        }
        if (step.kind == TemplateStep::IfMoreLinks) {
            // The block is skipped when the object after this one is a link.
            if (IsKind(item->Next(), NODE_LINK)) k = step.skipTo - 1;
            continue;
        }
        if (step.index == MACRO_LINKS) {
            if (childrenDone) continue;  // the same children again: nothing new to find
            childrenDone = true;
            for (const SiteItem* c = item->FirstChild(); c; c = c->Next()) {
                // Child pages are not expanded here, and no child is expanded once depth reaches
                // kMaxNesting.
                if (IsKind(c, NODE_PAGE) || depth >= kMaxNesting) continue;
                Expand(c, level + 1, depth + 1);
            }
        } else {
            // The only other followed steps are picture assignments.
            Picture(item, *node, step.index,
                    PictureOfAssignment(step.index, step.text, *node, properties_));
        }
    }
}

void ExpansionCheck::Picture(const SiteItem* item, const CNode& node, int index,
                             const MacroPicture& p) {
    // Only a picture that is a file needs looking for.
    if (p.kind != MacroPicture::File) return;
    std::string shown = p.path;
    // A refused map is not read: LookFor reports its name.
    if (index != MACRO_LINE && index != MACRO_BGIMAGE && index != MACRO_BULLET &&
        shown.size() >= 4 && EndsWithNoCase(shown, ".map") &&
        FindResourceNameFault(shown) == ResourceNameFault::None) {
        // Line, background and bullet pictures are never taken as maps; for other names ending in
        // .map, the picture generation shows is looked for instead of the map.
        shown = MapPicture(item, p.path);
    }
    LookFor(shown, item);
    // Also checked for a picture whose file was found.
    MissingAlt(item, node, index, p);
}

// The picture generation shows for an image map (the map file itself when it cannot be
// read), after reporting the map's skipped lines once.
std::string ExpansionCheck::MapPicture(const SiteItem* item, const std::string& path) {
    auto it = maps_.find(path);
    if (it == maps_.end()) {
        // Cached per path, an unreadable map included, so its lines are reported only at its first
        // use, on the first object that uses it.
        std::optional<CheckedMap> map;
        std::string text;
        if (files_.ReadText(path, text)) {
            map.emplace();
            map->picture = path;
            std::string folder;
            std::size_t number = 0;
            for (const ImageMapLine& line : ReadImageMapLines(text)) {
                ++number;
                // A picture line appends to the running folder, so the last picture line sets the
                // picture. Example: folder "img/" then picture "a.gif" gives "img/a.gif".
                if (line.kind == ImageMapLine::Folder) {
                    folder.assign(line.text);
                } else if (line.kind == ImageMapLine::Picture) {
                    folder.append(line.text);
                    map->picture = folder;
                } else if (line.kind == ImageMapLine::Skipped && !IsBlank(line.text) &&
                           (line.text.front() != '#' || line.text.starts_with("#$"))) {
                    map->skipped.emplace_back(number, std::string(line.text));
                }
            }
            for (const auto& [n, line] : map->skipped) {
                std::string shownLine = line;
                // Only the shown text loses a trailing CR; the stored line keeps it.
                if (!shownLine.empty() && shownLine.back() == '\r') shownLine.pop_back();
                Add(item, CheckKind::BadImageMapLine,
                    "line " + std::to_string(n) + " of the image map " + path + ", " +
                        Quoted(shownLine) +
                        ", is skipped by generation: only \"rect\", \"#$PATH:\" and "
                        "\"#$GIF:\" lines count");
            }
        }
        it = maps_.emplace(path, std::move(map)).first;
    }
    // Reported once per path. The path also goes into looked_, so the LookFor that follows with
    // the same path adds no second finding.
    if (!it->second && looked_.insert(path).second) {
        Add(item, CheckKind::MissingPicture,
            "the image map " + path +
                " is not in the resource folder; generation logs \"*** Unable to open Image "
                "Map file: " +
                path + "\" and shows the map file as a picture, which it cannot copy");
    }
    return it->second ? it->second->picture : path;
}

void ExpansionCheck::LookFor(const std::string& path, const SiteItem* item) {
    // Most objects show the pictures the objects before them showed.
    for (const std::string& recent : recentlyLooked_) {
        // Checked before the ring is written, so a repeat leaves it unchanged.
        if (recent == path) return;
    }
    // The ring of 8 overwrites its oldest entry.
    recentlyLooked_[recentNext_++ % recentlyLooked_.size()] = path;
    // Exact and case-sensitive, unlike the folded set of LookForNamed.
    if (!looked_.insert(path).second) return;
    if (Refused(item, "picture", path, "refers to it and logs \"Unable to open ", " for read.\"")) {
        return;
    }
    const std::optional<std::filesystem::path> found = files_.FindForRead(path);
    std::error_code ec;
    // A directory of that name counts as missing. If its status cannot be read, is_directory is
    // false and the file counts as found.
    if (found && !std::filesystem::is_directory(*found, ec)) return;
    Add(item, CheckKind::MissingPicture,
        path +
            " is not in the resource folder (looked up without regard to case); "
            "generation refers to it and logs \"Unable to open " +
            path + " for read.\"");
}

void ExpansionCheck::LookForNamed(const std::string& path, const SiteItem* item,
                                  const char* namedIn) {
    // A name the resource name rule refuses is never looked up; the page names it as it stands.
    if (FindResourceNameFault(path) != ResourceNameFault::None) return;
    // The names of one file in any case are one picture: they are found alike.
    std::string folded = path;
    for (char& c : folded) c = static_cast<char>(Cp1252ToLower(static_cast<unsigned char>(c)));
    if (!namedLooked_.insert(std::move(folded)).second) return;
    const std::optional<std::filesystem::path> found = files_.FindForRead(path);
    std::error_code ec;
    // Unlike LookFor, this needs a regular file; a file whose status cannot be read is reported as
    // missing.
    if (found && std::filesystem::is_regular_file(*found, ec)) return;
    Add(item, CheckKind::MissingPicture,
        path + " is not in the resource folder (looked up without regard to case); " + namedIn +
            " shows it, but generation has no such picture to copy, so the page shows none");
}

bool ExpansionCheck::Refused(const SiteItem* item, const char* what, const std::string& path,
                             std::string_view before, std::string_view after) {
    const ResourceNameFault fault = FindResourceNameFault(path);
    if (fault == ResourceNameFault::None) return false;
    // Example of the result: "the picture <why>; generation reads nothing, refers to it and logs
    // "Unable to open <name> for read."".
    std::string message = std::string("the ") + what + " " + RefusedResourceNameText(path, fault);
    message.append("; generation reads nothing, ").append(before);
    message.append(ShownResourceName(path)).append(after);
    Add(item, CheckKind::RefusedName, std::move(message));
    return true;
}

void ExpansionCheck::MissingAlt(const SiteItem* item, const CNode& node, int index,
                                const MacroPicture& p) {
    if (index == MACRO_IMAGE) {
        // The ALT text is the object's title, converted as the generator converts it.
        const std::string alt = gen_.ConvertText(node.m_strName, node.m_nType == NODE_LINK, true);
        if (!IsBlank(alt)) return;
        // Reported for every object whose title is blank, since each object has its own title.
        Add(item, CheckKind::MissingAlt,
            "the picture " + p.path +
                " gets an empty ALT text, as the object's title is empty; "
                "generate with " +
                accessibleSetting_ + " or give the object a title");
        return;
    }
    if (index != MACRO_LINE && index != MACRO_BULLET) return;
    // The same picture once: the accessible setting mends them all.
    if (!altReported_.insert(std::to_string(index) + p.path).second) return;
    Add(item, CheckKind::MissingAlt,
        std::string(index == MACRO_LINE ? "the line image " : "the link bullet ") + p.path +
            " gets no ALT text; generate with " + accessibleSetting_ + " to give it an empty one");
}

}  // namespace folio
