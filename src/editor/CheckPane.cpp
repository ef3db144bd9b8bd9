/*
 * A dock pane that runs the site check on demand and lists what it finds. The action, RunCheck,
 * first has the host store the editors' texts, then runs CheckSite with options taken from the
 * document, then fills one row per finding and writes an error and warning count. items_ runs
 * parallel to the rows: row i's object is items_[i], which Activate hands to the host. The pane
 * observes the document's tree from construction to destruction. It empties the list before any
 * object is removed or the tree is reset, so items_ holds no pointer to a removed object.
 */
#include "editor/CheckPane.h"

#include <QHeaderView>
#include <QStyle>
#include <QVBoxLayout>

#include "editor/GenerateDialog.h"
#include "generator/GenFiles.h"
#include "platform/CountText.h"
#include "qt/QtText.h"

namespace folio {

namespace {

// The order matches the header labels given in the constructor.
enum Column { kLevelColumn, kKindColumn, kPathColumn, kMessageColumn };

}  // namespace

// The document, host, resources path and clock are kept as references, so each must outlive the
// pane.
CheckPane::CheckPane(CFolio32Doc& document, CheckPaneHost& host,
                     const std::filesystem::path& resources, const Clock& clock, QWidget* parent)
    : QDockWidget(QStringLiteral("Check Site"), parent),
      document_(document),
      host_(host),
      resources_(resources),
      clock_(clock) {
    setObjectName(QStringLiteral("checkPane"));
    auto* body = new QWidget;
    list_ = new QTreeWidget;
    list_->setColumnCount(4);
    list_->setHeaderLabels({QStringLiteral("Level"), QStringLiteral("Kind"),
                            QStringLiteral("Object"), QStringLiteral("Message")});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAllColumnsShowFocus(true);
    list_->header()->setStretchLastSection(true);
    list_->setColumnWidth(kLevelColumn, 90);
    list_->setColumnWidth(kKindColumn, 150);
    list_->setColumnWidth(kPathColumn, 160);
    list_->setAccessibleName(QStringLiteral("Findings"));
    status_ = new QLabel(QStringLiteral("Not checked yet."));
    // The accessible name follows the status text, and each later setText updates both.
    status_->setAccessibleName(status_->text());
    auto* layout = new QVBoxLayout(body);
    layout->addWidget(list_, 1);
    layout->addWidget(status_);
    setWidget(body);

    checkSite_ = new QAction(QStringLiteral("Chec&k Site"), this);
    checkSite_->setShortcut(QKeySequence(QStringLiteral("Ctrl+K")));
    checkSite_->setStatusTip(
        QStringLiteral("Find what would break the site before it is generated"));
    connect(checkSite_, &QAction::triggered, this, &CheckPane::RunCheck);
    // Enter and a double click both activate a row.
    connect(list_, &QTreeWidget::itemActivated, this, &CheckPane::Activate);
    // Paired with RemoveTreeObserver in the destructor, so the document never calls a destroyed
    // pane.
    document_.AddTreeObserver(this);
}

CheckPane::~CheckPane() { document_.RemoveTreeObserver(this); }

void CheckPane::RunCheck() {
    // Runs first so that text still in the editors is part of what is checked.
    host_.StoreEditors();
    CheckOptions options;
    // keepCase is on when m_bLowercase is 0; html is on when m_nFileType is 1.
    options.keepCase = document_.GenerateSettings().m_bLowercase == 0;
    options.html = document_.GenerateSettings().m_nFileType == 1;
    options.destination = document_.GenerateSettings().m_strDestDir;
    options.now = clock_.Now();
    // For example, a kAccessibleSettingText of Foo gives: the setting "Foo".
    options.accessibleSetting = std::string("the setting \"") + kAccessibleSettingText + "\"";
    const GenFiles files(resources_);
    const std::vector<CheckFinding> findings =
        CheckSite(document_.Tree(), document_.Properties(), files, options);

    // The rows and items_ are cleared together so that their indices stay aligned.
    list_->clear();
    items_.clear();
    const QIcon error = style()->standardIcon(QStyle::SP_MessageBoxCritical);
    const QIcon warning = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    QList<QTreeWidgetItem*> rows;
    int errors = 0;
    for (const CheckFinding& f : findings) {
        const bool isError = f.Level() == CheckLevel::Error;
        errors += isError ? 1 : 0;
        auto* row = new QTreeWidgetItem({QString::fromLatin1(CheckLevelName(f.Level())),
                                         QString::fromLatin1(CheckKindName(f.kind)), ToQt(f.path),
                                         ToQt(f.message)});
        row->setIcon(kLevelColumn, isError ? error : warning);
        row->setToolTip(kMessageColumn, WrappedToolTip(ToQt(f.message)));
        rows.push_back(row);
        // Pushed in the same order as the rows, so a row's index into items_ is its top-level
        // index; an item may be null.
        items_.push_back(f.item);
    }
    // All rows are added in one call rather than one at a time.
    list_->addTopLevelItems(rows);
    if (!rows.isEmpty()) list_->setCurrentItem(rows.front());
    // Every finding that is not an Error counts as a warning: 5 findings with 2 errors give 3
    // warnings.
    const int warnings = static_cast<int>(findings.size()) - errors;
    auto count = [](int n, const char* one, const char* many) {
        return ToQt(CountText(static_cast<std::size_t>(n), one, many));
    };
    status_->setText(findings.empty()
                         ? QStringLiteral("No findings: generation will lose nothing.")
                         : count(errors, "error", "errors") + QStringLiteral(", ") +
                               count(warnings, "warning", "warnings") + QStringLiteral("."));
    status_->setAccessibleName(status_->text());
    // Showing, raising and focusing the list brings the findings forward even if the pane was
    // closed or tabbed behind another dock.
    show();
    raise();
    list_->setFocus(Qt::ShortcutFocusReason);
}

void CheckPane::Activate(QTreeWidgetItem* row) {
    const int index = list_->indexOfTopLevelItem(row);
    // A row that is not top-level gives -1; an index past items_ is ignored too.
    if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) return;
    // A finding without an object activates nothing.
    if (const SiteItem* item = items_[static_cast<std::size_t>(index)]) host_.ShowObject(item);
}

void CheckPane::Clear(const QString& status) {
    list_->clear();
    items_.clear();
    status_->setText(status);
    status_->setAccessibleName(status);
}

// The rows name objects: when one may go, the list goes, and the user checks again.
void CheckPane::OnAboutToRemove(SiteItem*, int) {
    // An empty list is left with its status, so "No findings" or "Not checked yet" survives an
    // edit.
    if (!items_.empty()) Clear(QStringLiteral("The site changed: check it again."));
}

// A reset always clears, because every object may go.
void CheckPane::OnAboutToReset() { Clear(QStringLiteral("Not checked yet.")); }

}  // namespace folio
