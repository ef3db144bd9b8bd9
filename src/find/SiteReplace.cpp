/*
 * Plans and then carries out a find-and-replace over every object of a site tree. PlanReplace
 * walks the tree in preorder, runs the replacement on each selected field and records each
 * object's new tag, title or text with its match count. It then marks as skipped any tag that
 * breaks the tag rules or would give two pages the same file name. ApplyReplacePlan writes the
 * plan's changes into the tree and ReplaceEdits turns them into ObjectEdit records, and both leave
 * out the same skipped objects.
 */
#include "find/SiteReplace.h"

#include <unordered_map>

#include "site/PageAddress.h"

namespace folio {

namespace {

bool IsPage(const SiteItem* item) { return item->Node()->m_nType == NODE_PAGE; }

// Why `tag` cannot be an object's tag, or empty when it can.
std::string BadTagReason(const std::string& tag) {
    // TagUse::Renamed selects the rules for a changed tag, which may differ from those for a new
    // one.
    if (!CheckTag(tag, TagUse::Renamed).Ok()) {
        return "Skipped: the new tag \"" + tag +
               "\" is not a valid tag (1 to 31 letters, digits, \"_\" or \"-\").";
    }
    return {};
}

}  // namespace

std::string MatchCountText(std::size_t matches, std::size_t objects) {
    return CountText(matches, "match", "matches") + " in " +
           CountText(objects, "object", "objects");
}

ReplacePlan PlanReplace(const SiteTree& tree, TextPattern& pattern, const Replacement& replacement,
                        unsigned fields) {
    ReplacePlan plan;
    // One output buffer is reused for every field of every object; each ReplaceAll call refills
    // it.
    std::string out;
    for (SiteItem* item = tree.Root(); item; item = SiteTree::NextInPreorder(item)) {
        ObjectChange change;
        change.item = item;
        for (SearchField field : kSearchFields) {
            if (!(fields & field)) continue;
            const std::string_view text = FieldText(*item, field);
            const std::optional<std::size_t> count = replacement.ReplaceAll(pattern, text, out);
            // A pattern that gives up voids the whole plan: it is reset, so that only the error is
            // left and nothing is applied.
            if (!count) {
                plan = {};
                plan.error = "The regular expression gave up on the " +
                             std::string(FieldName(field)) + " of " + TagPath(item) +
                             ": it backtracks too much. Make it more specific.";
                return plan;
            }
            // A field counts only when its text actually changes, so replacing "a" with "a" adds
            // no matches and no change.
            if (*count == 0 || out == text) continue;
            change.matches += *count;
            (field == kFieldTag     ? change.tag
             : field == kFieldTitle ? change.title
                                    : change.text) = out;
        }
        if (change.matches == 0) continue;
        // Invalid tags are marked here, before the name check, so they take no part in it and keep
        // their old names.
        if (change.tag) change.skipped = BadTagReason(*change.tag);
        plan.objects.push_back(std::move(change));
    }

    // A page may not take a name that another page has once the replacement is done. Where it
    // would, the changed pages give way: an unchanged page keeps its name, and among changed
    // pages the first in the tree keeps its new one. A page that gives way takes its old name
    // back, which may in turn push another one out.
    std::unordered_map<const SiteItem*, ObjectChange*> changeOf;
    for (ObjectChange& c : plan.objects) {
        // A page whose name stays the same (a change of case) makes no new collision.
        if (c.tag && c.skipped.empty() && IsPage(c.item) &&
            PageFileNameKey(*c.tag) != PageFileNameKey(c.item->Label())) {
            changeOf[c.item] = &c;
        }
    }
    if (!changeOf.empty()) {
        // The file name a page will have once the plan is applied: its new tag if the change still
        // stands, otherwise its current label.
        auto finalTag = [&changeOf](const SiteItem* item) -> const std::string& {
            const auto it = changeOf.find(item);
            return it != changeOf.end() && it->second->skipped.empty() ? *it->second->tag
                                                                       : item->Label();
        };
        std::unordered_map<std::string, std::vector<const SiteItem*>> pagesByName;
        // A preorder walk lists each name's pages in tree order, so pages.front() is the page that
        // comes first in the tree.
        for (const SiteItem* item = tree.Root(); item; item = SiteTree::NextInPreorder(item)) {
            if (IsPage(item)) pagesByName[PageFileNameKey(finalTag(item))].push_back(item);
        }
        std::vector<std::string> work;
        for (const auto& [name, pages] : pagesByName) {
            if (pages.size() > 1) work.push_back(name);
        }
        while (!work.empty()) {
            const std::string name = std::move(work.back());
            work.pop_back();
            std::vector<const SiteItem*>& pages = pagesByName[name];
            // A name can be queued more than once, and a later round may already have settled it.
            if (pages.size() < 2) continue;
            // Who keeps the name: the first unchanged page, else the first changed one.
            const SiteItem* keeper = pages.front();
            for (const SiteItem* p : pages) {
                if (!changeOf.count(p)) {
                    keeper = p;
                    break;
                }
            }
            std::vector<const SiteItem*> stay;
            for (const SiteItem* p : pages) {
                const auto it = changeOf.find(p);
                if (p == keeper || it == changeOf.end()) {
                    stay.push_back(p);
                    continue;
                }
                // For example, if unchanged page A is "news" and B is renamed from "old" to
                // "news", then B is skipped and goes back to "old"; if C was renamed to "old",
                // then B now counts as unchanged there and C is skipped too.
                it->second->skipped = "Skipped: the new tag \"" + *it->second->tag +
                                      "\" would give this page the file name of " +
                                      TagPath(keeper) + ".";
                changeOf.erase(it);
                const std::string old = PageFileNameKey(p->Label());
                std::vector<const SiteItem*>& back = pagesByName[old];
                back.push_back(p);
                // A page is queued again only after it leaves changeOf, and changeOf only shrinks,
                // so the loop ends.
                if (back.size() > 1) work.push_back(old);
            }
            pages = std::move(stay);
        }
    }

    // The totals count only the changes that stand; a skipped object adds nothing to the match
    // count.
    for (const ObjectChange& c : plan.objects) {
        if (c.skipped.empty()) {
            plan.matches += c.matches;
            ++plan.changedObjects;
        } else {
            ++plan.skippedObjects;
        }
    }
    return plan;
}

void ApplyReplacePlan(SiteTree& tree, const ReplacePlan& plan) {
    for (const ObjectChange& c : plan.objects) {
        if (!c.skipped.empty()) continue;
        // The tag goes through the tree's SetLabel, while the title and text are written straight
        // into the node.
        if (c.tag) tree.SetLabel(c.item, *c.tag);
        if (c.title) c.item->Node()->m_strName = *c.title;
        if (c.text) c.item->Node()->m_strText = *c.text;
    }
}

// Each edit carries the same optionals as its change, so a field the plan leaves empty stays empty
// in the edit.
std::vector<ObjectEdit> ReplaceEdits(const ReplacePlan& plan) {
    std::vector<ObjectEdit> edits;
    for (const ObjectChange& c : plan.objects) {
        if (!c.skipped.empty()) continue;
        ObjectEdit& edit = edits.emplace_back();
        edit.item = c.item;
        edit.label = c.tag;
        edit.change.name = c.title;
        edit.change.text = c.text;
    }
    return edits;
}

}  // namespace folio
