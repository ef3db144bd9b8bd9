// Replace across a site: first a plan of what changes in which object (what "Replace All" asks
// about and a dry run prints), then the change itself. A new tag must pass the rules a typed
// tag passes and must not give a page another page's file name; an object whose tag would not
// skips the whole object, and the plan says why. The references to an object that takes a new
// tag are updated with it, so that its links still reach it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "find/SiteSearch.h"
#include "find/TextPattern.h"
#include "platform/CountText.h"
#include "site/Commands.h"
#include "site/PageAddress.h"
#include "site/PageReferences.h"
#include "site/SiteTree.h"

namespace folio {

// The new values of one object's fields (only the fields that change).
struct ObjectChange {
    SiteItem* item = nullptr;
    std::size_t matches = 0;
    std::size_t references = 0;  // references to renamed objects updated in its texts
    std::optional<std::string> tag;
    std::optional<std::string> title;
    std::optional<std::string> text;
    // Why the object is left as it is; empty when it changes.
    std::string skipped;
};

struct ReplacePlan {
    // Every object whose fields change or that was skipped, in the order of the tree.
    std::vector<ObjectChange> objects;
    std::size_t matches = 0;         // matches replaced in the objects that change
    std::size_t changedObjects = 0;  // objects that change
    std::size_t skippedObjects = 0;
    std::size_t references = 0;        // references updated, in the objects that change
    std::size_t referenceObjects = 0;  // objects whose references are updated
    // Why the plan could not be made (the regular expression gave up); nothing changes then.
    std::string error;
};

// Finds every match in `fields` and works out the new texts. A field whose text comes out the
// same is not a change. References to the objects whose tags change, as `address` names pages,
// are updated in the texts as the replacement leaves them; an object that only they change has
// no matches.
ReplacePlan PlanReplace(const SiteTree& tree, TextPattern& pattern, const Replacement& replacement,
                        unsigned fields, const PageAddress& address = {});

// Makes the changes of a plan made on `tree` (not its skipped objects).
void ApplyReplacePlan(SiteTree& tree, const ReplacePlan& plan);

// The changes of a plan (not its skipped objects) as the edits of the document's one step
// "Replace in N objects" (MakeReplaceCommand), which Undo takes back whole.
std::vector<ObjectEdit> ReplaceEdits(const ReplacePlan& plan);

// "3 matches in 2 objects", the counts written out.
std::string MatchCountText(std::size_t matches, std::size_t objects);

}  // namespace folio
