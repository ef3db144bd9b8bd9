// Every change to a site is a command: it makes the change (Do, also to redo it) and takes it
// back (Undo), and keeps what that needs, in proportion to what it changed. The document runs
// them through its CommandStack; no window code is involved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "site/DocProperties.h"
#include "site/GenerateSettings.h"
#include "site/SiteTree.h"

namespace folio {

// The parts of a site that commands change.
struct SiteState {
    CDocProperties& properties;
    SiteTree& tree;
    CGenerateDlg& generate;
};

class SiteCommand {
  public:
    explicit SiteCommand(std::string name) : name_(std::move(name)) {}
    virtual ~SiteCommand() = default;
    SiteCommand(const SiteCommand&) = delete;
    SiteCommand& operator=(const SiteCommand&) = delete;

    // Makes the change. Called again to redo it, on the site exactly as Undo left it.
    virtual void Do(SiteState& site) = 0;
    // Takes the change back, on the site exactly as Do left it.
    virtual void Undo(SiteState& site) = 0;
    // The item to select once the change was made (`undone` false) or taken back; null keeps
    // the selection.
    virtual SiteItem* SelectionAfter(bool /*undone*/) const { return nullptr; }
    // What the menu names the step by, for example "Delete 'news'" (Windows-1252).
    const std::string& Name() const { return name_; }

  private:
    std::string name_;
};

// The name of a step about one item: `verb` and the item's tag in single quotes.
std::string StepName(const char* verb, const std::string& label);

// A new item under `place`, inserted from the selection `ref`, which is expanded.
class InsertCommand final : public SiteCommand {
  public:
    InsertCommand(SiteItem* ref, TreePlace place, std::string label, std::unique_ptr<CNode> node);
    void Do(SiteState& site) override;
    void Undo(SiteState& site) override;
    SiteItem* SelectionAfter(bool) const override { return ref_; }
    SiteItem* Item() const { return item_; }

  private:
    SiteItem* ref_;
    TreePlace place_;
    std::string label_;
    std::unique_ptr<CNode> node_;  // until the first Do
    SiteItem* item_ = nullptr;
    SiteItem* before_ = nullptr;  // where an undone insert goes back
    DetachedSubtree kept_;
    bool refExpanded_ = false;
};

// An item with its subtree taken out; the subtree is kept, not copied, and comes back whole.
class DeleteCommand final : public SiteCommand {
  public:
    // `next` is selected once the item is gone.
    DeleteCommand(SiteItem* item, SiteItem* next);
    void Do(SiteState& site) override;
    void Undo(SiteState& site) override;
    SiteItem* SelectionAfter(bool undone) const override { return undone ? item_ : next_; }

  private:
    SiteItem* item_;
    SiteItem* next_;
    SiteItem* parent_ = nullptr;
    SiteItem* before_ = nullptr;
    DetachedSubtree kept_;
};

// A subtree moved relative to `ref` (a drop, a keyboard move).
class MoveCommand final : public SiteCommand {
  public:
    MoveCommand(SiteItem* item, SiteItem* ref, int position);
    void Do(SiteState& site) override;
    void Undo(SiteState& site) override;
    SiteItem* SelectionAfter(bool) const override { return item_; }

  private:
    SiteItem* item_;
    SiteItem* ref_;
    int position_;
    MoveRecord record_;
};

// A new tag for an item.
class RenameCommand final : public SiteCommand {
  public:
    RenameCommand(SiteItem* item, std::string label);
    void Do(SiteState& site) override;
    void Undo(SiteState& site) override { Do(site); }
    SiteItem* SelectionAfter(bool) const override { return item_; }

  private:
    SiteItem* item_;
    std::string label_;  // the one to set next
};

// New values for some fields of an object's node; the others are not kept.
struct NodeChange {
    std::optional<std::string> text;
    std::optional<std::string> name;
    std::optional<std::int32_t> textStyle;
    std::optional<std::int32_t> nameStyle;
    std::optional<std::int32_t> type;
    std::optional<CDocInfo> info;
    std::optional<std::int32_t> stamp;
};

class NodeCommand final : public SiteCommand {
  public:
    NodeCommand(std::string name, SiteItem* item, NodeChange change);
    void Do(SiteState& site) override;
    void Undo(SiteState& site) override { Do(site); }
    SiteItem* SelectionAfter(bool) const override { return item_; }

  private:
    SiteItem* item_;
    NodeChange change_;  // the values to set next
};

// New document defaults (colours, templates, pictures) and saved generate settings.
struct SiteSettingsChange {
    std::optional<CDocProperties> properties;
    std::optional<std::string> destDir;
    std::optional<std::string> spare;
};

class SiteSettingsCommand final : public SiteCommand {
  public:
    SiteSettingsCommand(std::string name, SiteSettingsChange change);
    void Do(SiteState& site) override;
    void Undo(SiteState& site) override { Do(site); }

  private:
    SiteSettingsChange change_;
};

// Several commands as one step, undone in reverse order (a replacement across the site).
class CompoundCommand final : public SiteCommand {
  public:
    CompoundCommand(std::string name, std::vector<std::unique_ptr<SiteCommand>> parts);
    void Do(SiteState& site) override;
    void Undo(SiteState& site) override;
    SiteItem* SelectionAfter(bool undone) const override;

  private:
    std::vector<std::unique_ptr<SiteCommand>> parts_;
};

// What a replacement changes in one object: its tag and fields of its node.
struct ObjectEdit {
    SiteItem* item = nullptr;
    std::optional<std::string> label;
    NodeChange change;
};

// The changes of a replacement across the site as one step, "Replace in N objects".
std::unique_ptr<SiteCommand> MakeReplaceCommand(std::vector<ObjectEdit> edits);
// A new tag for `item` with the texts whose references to it change, as one step "Rename 'old'".
std::unique_ptr<SiteCommand> MakeRenameCommand(SiteItem* item, std::string label,
                                               std::vector<ObjectEdit> references);

// The done steps and the steps to redo. A new step drops the steps to redo; past the limit
// the oldest step goes. The step at which the site was saved is "clean".
class CommandStack {
  public:
    static constexpr std::size_t kDefaultLimit = 1000;
    explicit CommandStack(std::size_t limit = kDefaultLimit) : limit_(limit) {}

    // Does the command and keeps it as the step to undo.
    SiteCommand* Execute(std::unique_ptr<SiteCommand> command, SiteState& site);
    // Takes back the last step or makes the next one again; null when there is none.
    SiteCommand* Undo(SiteState& site);
    SiteCommand* Redo(SiteState& site);

    const SiteCommand* UndoStep() const { return index_ ? steps_[index_ - 1].get() : nullptr; }
    const SiteCommand* RedoStep() const {
        return index_ < steps_.size() ? steps_[index_].get() : nullptr;
    }
    std::size_t UndoCount() const { return index_; }
    std::size_t RedoCount() const { return steps_.size() - index_; }

    bool IsClean() const { return clean_ && *clean_ == index_; }
    void SetClean() { clean_ = index_; }
    // Drops every step; the site as it is becomes clean.
    void Clear();
    // 0: no limit. A lower limit drops the oldest steps at once.
    void SetLimit(std::size_t limit);
    std::size_t Limit() const { return limit_; }

  private:
    void Trim();

    std::deque<std::unique_ptr<SiteCommand>> steps_;
    std::size_t index_ = 0;                 // the steps before it are done
    std::optional<std::size_t> clean_ = 0;  // none when the saved state can no longer come back
    std::size_t limit_;
};

}  // namespace folio
