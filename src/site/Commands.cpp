/*
 * Undoable edits of a site, and the stack that runs them. Each SiteCommand changes the site's tree
 * or settings in Do and reverses the change in Undo; several of them swap values with the site, so
 * calling Do again restores them. CommandStack keeps the done steps before index_ and the redoable
 * ones after it. It drops the redoable ones when a new step runs, caps the count at limit_, and
 * tracks the saved state in clean_.
 */
#include "site/Commands.h"

#include <utility>

#include "platform/CountText.h"

namespace folio {

// For example, StepName("Delete", "Home") gives "Delete 'Home'".
std::string StepName(const char* verb, const std::string& label) {
    return std::string(verb) + " '" + label + "'";
}

InsertCommand::InsertCommand(SiteItem* ref, TreePlace place, std::string label,
                             std::unique_ptr<CNode> node)
    : SiteCommand(StepName("Insert", label)),
      ref_(ref),
      place_(place),
      label_(std::move(label)),
      node_(std::move(node)) {}

void InsertCommand::Do(SiteState& site) {
    // The first Do moves the new node into the tree, leaving node_ empty. A later Do, after an
    // Undo, reattaches the detached subtree where Undo found it.
    if (node_) {
        item_ = site.tree.Insert(place_, std::move(label_), std::move(node_));
    } else {
        site.tree.Attach(std::move(kept_), place_.parent, before_);
    }
    if (ref_) {
        // The reference item's expansion before this step is kept so Undo can put it back.
        refExpanded_ = ref_->Expanded();
        site.tree.Expand(ref_);
        site.tree.RefreshImages(ref_);
    }
}

void InsertCommand::Undo(SiteState& site) {
    // The parent and next sibling are taken before detaching, so a redo puts the subtree back in
    // the same place.
    place_.parent = item_->Parent();
    before_ = item_->Next();
    kept_ = site.tree.Detach(item_);
    if (ref_) site.tree.Expand(ref_, refExpanded_);
}

DeleteCommand::DeleteCommand(SiteItem* item, SiteItem* next)
    : SiteCommand(StepName("Delete", item->Label())), item_(item), next_(next) {}

void DeleteCommand::Do(SiteState& site) {
    // The place is read before Detach, so Undo can reattach the subtree under the same parent
    // before the same sibling.
    parent_ = item_->Parent();
    before_ = item_->Next();
    kept_ = site.tree.Detach(item_);
}

void DeleteCommand::Undo(SiteState& site) { site.tree.Attach(std::move(kept_), parent_, before_); }

MoveCommand::MoveCommand(SiteItem* item, SiteItem* ref, int position)
    : SiteCommand(StepName("Move", item->Label())), item_(item), ref_(ref), position_(position) {}

void MoveCommand::Do(SiteState& site) { site.tree.MoveSubtree(item_, ref_, position_, &record_); }

void MoveCommand::Undo(SiteState& site) {
    site.tree.UndoMove(item_, record_);
    // Cleared so the next Do records a fresh move.
    record_ = {};
}

RenameCommand::RenameCommand(SiteItem* item, std::string label)
    : SiteCommand(StepName("Rename", item->Label())), item_(item), label_(std::move(label)) {}

void RenameCommand::Do(SiteState& site) {
    std::string old = item_->Label();
    // After the swap, label_ holds the label that was replaced, so another Do swaps it back.
    site.tree.SetLabel(item_, std::move(label_));
    label_ = std::move(old);
}

NodeCommand::NodeCommand(std::string name, SiteItem* item, NodeChange change)
    : SiteCommand(std::move(name)), item_(item), change_(std::move(change)) {}

namespace {

// Fields the change leaves unset are not touched. Each swap leaves the old value in the change, so
// the same Do applied twice restores the node.
template <class T>
void SwapIn(std::optional<T>& value, T& field) {
    if (value) std::swap(*value, field);
}

}  // namespace

void NodeCommand::Do(SiteState& site) {
    CNode& node = *item_->Node();
    SwapIn(change_.text, node.m_strText);
    SwapIn(change_.name, node.m_strName);
    SwapIn(change_.textStyle, node.m_nTextStyle);
    SwapIn(change_.nameStyle, node.m_nNameStyle);
    SwapIn(change_.info, node.m_Info);
    SwapIn(change_.stamp, node.m_tStamp);
    if (change_.type) {
        std::swap(*change_.type, node.m_nType);
        site.tree.RefreshImages(item_);
    }
}

SiteSettingsCommand::SiteSettingsCommand(std::string name, SiteSettingsChange change)
    : SiteCommand(std::move(name)), change_(std::move(change)) {}

void SiteSettingsCommand::Do(SiteState& site) {
    SwapIn(change_.properties, site.properties);
    SwapIn(change_.destDir, site.generate.m_strDestDir);
    SwapIn(change_.spare, site.generate.m_strSpare);
}

CompoundCommand::CompoundCommand(std::string name, std::vector<std::unique_ptr<SiteCommand>> parts)
    : SiteCommand(std::move(name)), parts_(std::move(parts)) {}

void CompoundCommand::Do(SiteState& site) {
    for (auto& part : parts_) part->Do(site);
}

void CompoundCommand::Undo(SiteState& site) {
    // Parts are undone last first, so each one sees the state its own Do left.
    for (auto it = parts_.rbegin(); it != parts_.rend(); ++it) (*it)->Undo(site);
}

SiteItem* CompoundCommand::SelectionAfter(bool undone) const {
    // The first part decides the selection, so the builders below put the item to select first.
    return parts_.empty() ? nullptr : parts_.front()->SelectionAfter(undone);
}

std::unique_ptr<SiteCommand> MakeReplaceCommand(std::vector<ObjectEdit> edits) {
    std::vector<std::unique_ptr<SiteCommand>> parts;
    for (ObjectEdit& edit : edits) {
        const std::string name = StepName("Replace in", edit.item->Label());
        // Each edited object gets a rename when its label changes, then its node change, all under
        // one compound step.
        if (edit.label) parts.push_back(std::make_unique<RenameCommand>(edit.item, *edit.label));
        parts.push_back(std::make_unique<NodeCommand>(name, edit.item, std::move(edit.change)));
    }
    const std::string name = "Replace in " + CountText(edits.size(), "object", "objects");
    return std::make_unique<CompoundCommand>(name, std::move(parts));
}

std::unique_ptr<SiteCommand> MakeRenameCommand(SiteItem* item, std::string label,
                                               std::vector<ObjectEdit> references) {
    const std::string name = StepName("Rename", item->Label());
    std::vector<std::unique_ptr<SiteCommand>> parts;
    // The renamed item first: the step selects it.
    parts.push_back(std::make_unique<RenameCommand>(item, std::move(label)));
    for (ObjectEdit& edit : references) {
        parts.push_back(std::make_unique<NodeCommand>(name, edit.item, std::move(edit.change)));
    }
    return std::make_unique<CompoundCommand>(name, std::move(parts));
}

SiteCommand* CommandStack::Execute(std::unique_ptr<SiteCommand> command, SiteState& site) {
    command->Do(site);
    // The steps to redo go; so does the saved state when it was among them.
    steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(index_), steps_.end());
    // A clean_ equal to index_ is kept: that saved state is the one just before this step, which
    // Undo can reach.
    if (clean_ && *clean_ > index_) clean_.reset();
    steps_.push_back(std::move(command));
    ++index_;
    Trim();
    return steps_.empty() ? nullptr : steps_.back().get();
}

SiteCommand* CommandStack::Undo(SiteState& site) {
    if (!index_) return nullptr;
    SiteCommand* step = steps_[--index_].get();
    step->Undo(site);
    return step;
}

SiteCommand* CommandStack::Redo(SiteState& site) {
    if (index_ >= steps_.size()) return nullptr;
    SiteCommand* step = steps_[index_++].get();
    step->Do(site);
    return step;
}

void CommandStack::Clear() {
    steps_.clear();
    index_ = 0;
    // After Clear, the current state counts as saved.
    clean_ = 0;
}

void CommandStack::SetLimit(std::size_t limit) {
    // A limit of 0 means no limit, since Trim's loop then stops at once.
    limit_ = limit;
    Trim();
}

void CommandStack::Trim() {
    while (limit_ && steps_.size() > limit_) {
        // Only done steps are dropped from the front; the steps to redo stay reachable.
        if (!index_) break;
        steps_.pop_front();
        --index_;
        // clean_ moves down with the steps. When it was 0, the saved state lay before the dropped
        // step and can no longer be reached. Example: with limit 2, three steps, index_ 3 and
        // clean_ 1, one step is dropped, index_ becomes 2 and clean_ becomes 0.
        if (clean_) {
            if (*clean_ == 0) {
                clean_.reset();
            } else {
                --*clean_;
            }
        }
    }
}

}  // namespace folio
