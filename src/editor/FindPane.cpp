/*
 * Builds the Find in Site dock and drives searches and replacements over the document's tree.
 * StartSearch compiles the pattern and creates a SiteSearch, and a zero-interval timer then calls
 * SearchSlice, which appends each batch to the results model until Step reports no more.
 * StopSearch ends a search by stopping the timer and dropping the search object. ReplaceAll plans
 * the whole change, lists the skipped objects, asks, and lets the host apply the plan. As a tree
 * observer the pane clears its results when an object is about to be removed or the tree reset.
 */
#include "editor/FindPane.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSettings>
#include <QVBoxLayout>

#include "editor/FindResults.h"
#include "qt/QtText.h"
#include "site/PageAddress.h"

namespace folio {

namespace {

// A label with its field as buddy and the field named by the label's text.
QLabel* Label(const QString& text, QWidget* field) {
    auto* label = new QLabel(text);
    label->setBuddy(field);
    // Strips '&' and ':', so the label "Fi&nd:" names its field "Find".
    field->setAccessibleName(QString(text).remove(QLatin1Char('&')).remove(QLatin1Char(':')));
    return label;
}

}  // namespace

FindPane::FindPane(CFolio32Doc& document, FindPaneHost& host, MessageSink& messages,
                   QWidget* parent)
    : QDockWidget(QStringLiteral("Find in Site"), parent),
      document_(document),
      host_(host),
      messages_(messages) {
    setObjectName(QStringLiteral("findPane"));
    auto* body = new QWidget;
    pattern_ = new QLineEdit;
    replacement_ = new QLineEdit;
    find_ = new QPushButton(QStringLiteral("Find"));
    replaceAll_ = new QPushButton(QStringLiteral("Replace &All..."));
    matchCase_ = new QCheckBox(QStringLiteral("Match &case"));
    wholeWords_ = new QCheckBox(QStringLiteral("&Whole words"));
    regex_ = new QCheckBox(QStringLiteral("Regular e&xpression"));
    titles_ = new QCheckBox(QStringLiteral("&Titles"));
    texts_ = new QCheckBox(QStringLiteral("T&exts"));
    tags_ = new QCheckBox(QStringLiteral("Ta&gs"));
    // All three fields start checked; the saved settings read at the end of the constructor may
    // override this.
    for (QCheckBox* box : {titles_, texts_, tags_}) box->setChecked(true);
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{
             find_, replaceAll_, matchCase_, wholeWords_, regex_, titles_, texts_, tags_}) {
        // The accessible name drops the accelerator mark, so "Replace &All..." is announced as
        // "Replace All...".
        button->setAccessibleName(QString(button->text()).remove(QLatin1Char('&')));
    }

    auto* grid = new QGridLayout;
    grid->addWidget(Label(QStringLiteral("Fi&nd:"), pattern_), 0, 0);
    grid->addWidget(pattern_, 0, 1);
    grid->addWidget(find_, 0, 2);
    grid->addWidget(Label(QStringLiteral("Re&place with:"), replacement_), 1, 0);
    grid->addWidget(replacement_, 1, 1);
    grid->addWidget(replaceAll_, 1, 2);
    // The options and the fields share a row, and the results need no more than a few rows of
    // room: the pane then leaves the editors and the status bar room on a small screen.
    auto* options = new QHBoxLayout;
    for (QCheckBox* box : {matchCase_, wholeWords_, regex_}) options->addWidget(box);
    auto* fields = new QGroupBox(QStringLiteral("Search in"));
    auto* fieldsLayout = new QHBoxLayout(fields);
    fieldsLayout->setContentsMargins(4, 0, 4, 0);
    for (QCheckBox* box : {titles_, texts_, tags_}) fieldsLayout->addWidget(box);
    options->addWidget(fields);
    options->addStretch();

    model_ = new FindResultsModel(this);
    results_ = new QTreeView;
    results_->setModel(model_);
    results_->setRootIsDecorated(false);
    results_->setUniformRowHeights(true);
    results_->setAllColumnsShowFocus(true);
    results_->setItemDelegateForColumn(kLineColumn, new MarkedLineDelegate(results_));
    results_->header()->setStretchLastSection(true);
    results_->setColumnWidth(kObjectColumn, 160);
    results_->setColumnWidth(kFieldColumn, 50);
    // Room for the header plus three text rows; for example a 20-pixel header and a 16-pixel font
    // give a minimum of 68 pixels.
    results_->setMinimumHeight(results_->header()->sizeHint().height() +
                               3 * results_->fontMetrics().height());
    status_ = new QLabel;
    results_->setAccessibleName(QStringLiteral("Results"));
    // No fixed name: a screen reader hears the status line's own text.

    auto* layout = new QVBoxLayout(body);
    layout->addLayout(grid);
    layout->addLayout(options);
    layout->addWidget(results_, 1);
    layout->addWidget(status_);
    setWidget(body);

    findInSite_ = new QAction(QStringLiteral("Find in &Site..."), this);
    findInSite_->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+F")));
    findInSite_->setStatusTip(
        QStringLiteral("Find a text in the titles, texts and tags of the site"));
    findNext_ = new QAction(QStringLiteral("Find &Next"), this);
    findNext_->setShortcut(QKeySequence(QStringLiteral("F3")));
    findNext_->setStatusTip(QStringLiteral("Go to the next match of the search"));
    findPrevious_ = new QAction(QStringLiteral("Find Pre&vious"), this);
    findPrevious_->setShortcut(QKeySequence(QStringLiteral("Shift+F3")));
    findPrevious_->setStatusTip(QStringLiteral("Go to the previous match of the search"));

    connect(findInSite_, &QAction::triggered, this, [this] {
        show();
        raise();
        pattern_->setFocus(Qt::ShortcutFocusReason);
        pattern_->selectAll();
    });
    connect(findNext_, &QAction::triggered, this, [this] { GoToMatch(1); });
    connect(findPrevious_, &QAction::triggered, this, [this] { GoToMatch(-1); });
    connect(find_, &QPushButton::clicked, this, &FindPane::StartSearch);
    connect(pattern_, &QLineEdit::returnPressed, this, &FindPane::StartSearch);
    connect(replaceAll_, &QPushButton::clicked, this, &FindPane::ReplaceAll);
    connect(results_, &QTreeView::activated, this, &FindPane::Activate);
    connect(pattern_, &QLineEdit::textChanged, this, &FindPane::UpdateActions);
    // A zero interval fires whenever the event queue is empty, so each slice runs between the
    // window's own events.
    slice_.setInterval(0);
    connect(&slice_, &QTimer::timeout, this, &FindPane::SearchSlice);

    // The options and fields are remembered from one search to the next, and across runs.
    QSettings settings;
    // The current checked state is the default, so a first run keeps the three fields on and the
    // three options off.
    for (QCheckBox* box : RememberedBoxes()) {
        box->setChecked(settings.value(SettingName(box), box->isChecked()).toBool());
    }

    // Paired with RemoveTreeObserver in the destructor.
    document_.AddTreeObserver(this);
    UpdateActions();
}

std::vector<QCheckBox*> FindPane::RememberedBoxes() const {
    return {matchCase_, wholeWords_, regex_, titles_, texts_, tags_};
}

QString FindPane::SettingName(const QCheckBox* box) {
    // The key comes from the box text without '&', for example "Find/Match case", so changing a
    // box's text drops its saved value.
    return QStringLiteral("Find/") + QString(box->text()).remove(QLatin1Char('&'));
}

void FindPane::RememberOptions() const {
    QSettings settings;
    for (const QCheckBox* box : RememberedBoxes()) {
        settings.setValue(SettingName(box), box->isChecked());
    }
}

FindPane::~FindPane() { document_.RemoveTreeObserver(this); }

unsigned FindPane::Fields() const {
    // With Titles and Tags checked the result is kFieldTitle | kFieldTag; with none checked it is
    // 0.
    return (titles_->isChecked() ? kFieldTitle : 0u) | (texts_->isChecked() ? kFieldText : 0u) |
           (tags_->isChecked() ? kFieldTag : 0u);
}

std::unique_ptr<TextPattern> FindPane::CompilePattern() {
    std::string error;
    std::unique_ptr<TextPattern> pattern;
    // SearchTextForFields can reject the text for the chosen fields before anything is compiled;
    // either step leaves its reason in error, which is then shown as one message.
    if (const auto text = SearchTextForFields(pattern_->text().toStdString(), "pattern", Fields(),
                                              regex_->isChecked(), error)) {
        pattern = TextPattern::Compile(
            *text, {regex_->isChecked(), matchCase_->isChecked(), wholeWords_->isChecked()}, error);
    }
    if (!pattern) messages_.Show(error, {}, MsgIcon::Exclamation);
    return pattern;
}

void FindPane::StartSearch() {
    // The running search is stopped before the model is cleared, and the editors are stored first
    // so that text still being typed is part of the search.
    StopSearch();
    RememberOptions();
    host_.StoreEditors();
    model_->Clear();
    searchPattern_ = CompilePattern();
    if (!searchPattern_) {
        status_->clear();
        UpdateActions();
        return;
    }
    search_ = std::make_unique<SiteSearch>(document_.Tree(), *searchPattern_, Fields());
    status_->setText(QStringLiteral("Searching..."));
    slice_.start();
    UpdateActions();
}

void FindPane::SearchSlice() {
    if (!search_) return;
    std::vector<SiteMatch> batch;
    // Looks at up to kSliceObjects objects and returns true while more remain; the timer keeps
    // calling this slice until it returns false.
    const bool more = search_->Step(kSliceObjects, batch);
    model_->Append(batch);
    if (more) return;
    // The error is read before StopSearch drops the search that holds it.
    const std::string error = search_->Error();
    StopSearch();
    if (!error.empty()) {
        status_->setText(ToQt(error));
        messages_.Show(error, {}, MsgIcon::Exclamation);
    } else if (model_->rowCount() == 0) {
        status_->setText(QStringLiteral("Not found."));
    } else {
        status_->setText(ToQt(
            MatchCountText(static_cast<std::size_t>(model_->rowCount()), model_->Objects()) + "."));
    }
    UpdateActions();
}

void FindPane::StopSearch() {
    slice_.stop();
    search_.reset();
}

void FindPane::ClearResults(const QString& status) {
    StopSearch();
    model_->Clear();
    status_->setText(status);
    UpdateActions();
}

void FindPane::GoToMatch(int step) {
    const int rows = model_->rowCount();
    if (rows == 0) return;
    const int current = results_->currentIndex().isValid() ? results_->currentIndex().row()
                                                           : (step > 0 ? -1 : rows);
    // Wraps both ways: with 5 rows and none current, step 1 starts from -1 and gives row 0, and
    // step -1 starts from 5 and gives row 4; from row 0, step -1 gives ((-1 % 5) + 5) % 5 = 4.
    const int row = ((current + step) % rows + rows) % rows;
    const QModelIndex index = model_->index(row, 0);
    results_->setCurrentIndex(index);
    results_->scrollTo(index);
    Activate(index);
}

void FindPane::Activate(const QModelIndex& index) {
    if (!index.isValid()) return;
    host_.ShowMatch(model_->At(index.row()).match);
}

void FindPane::ReplaceAll() {
    // A running search is stopped so that its slices cannot append to the list, which is refilled
    // below with notes.
    StopSearch();
    RememberOptions();
    host_.StoreEditors();
    std::unique_ptr<TextPattern> pattern = CompilePattern();
    if (!pattern) return;
    std::string error;
    std::optional<Replacement> replacement;
    if (const auto text = SearchTextForFields(replacement_->text().toStdString(), "replacement",
                                              Fields(), false, error)) {
        replacement = Replacement::Parse(*text, *pattern, error);
    }
    if (!replacement) {
        messages_.Show(error, {}, MsgIcon::Exclamation);
        return;
    }
    const ReplacePlan plan = PlanReplace(document_.Tree(), *pattern, *replacement, Fields(),
                                         PageAddress(document_.GenerateSettings()));
    if (!plan.error.empty()) {
        messages_.Show(plan.error, {}, MsgIcon::Exclamation);
        return;
    }
    model_->Clear();
    for (const ObjectChange& c : plan.objects) {
        // Each skipped object becomes a note row on its tag field; the status text later points to
        // these rows as "the list".
        if (!c.skipped.empty()) model_->AppendNote({c.item, kFieldTag, {}}, ToQt(c.skipped));
    }
    // Empty when nothing was skipped, so each message below gains nothing.
    const std::string skipped = plan.skippedObjects == 0
                                    ? std::string()
                                    : "; skipped " +
                                          CountText(plan.skippedObjects, "object", "objects") +
                                          " (see the list)";
    if (plan.changedObjects == 0) {
        status_->setText(ToQt("Nothing to replace" + skipped + "."));
        UpdateActions();
        return;
    }
    // The links that follow a new tag are counted apart from the matches.
    const std::string links = plan.references == 0
                                  ? std::string()
                                  : LinkCountText(plan.references, plan.referenceObjects);
    const std::string question = "Replace " + MatchCountText(plan.matches, plan.changedObjects) +
                                 (links.empty() ? "" : " and update " + links) + skipped + "?";
    // A No answer and a refused apply end the same way; the || skips ApplyReplacement entirely
    // when the answer is not Yes.
    if (messages_.Show(question, {}, MsgIcon::Question, MsgButtons::YesNo) != MsgAnswer::Yes ||
        !host_.ApplyReplacement(plan)) {
        status_->setText(QStringLiteral("Nothing was replaced."));
        UpdateActions();
        return;
    }
    status_->setText(ToQt("Replaced " + MatchCountText(plan.matches, plan.changedObjects) +
                          (links.empty() ? "" : " and updated " + links) + skipped + "."));
    UpdateActions();
}

QString FindPane::RowText(int row) const {
    QStringList parts;
    for (int column = 0; column < kColumnCount; ++column) {
        // Every column of the row, in the model's column order, joined with tabs.
        parts << model_->data(model_->index(row, column), Qt::DisplayRole).toString();
    }
    return parts.join(QLatin1Char('\t'));
}

void FindPane::UpdateActions() {
    // Find Next and Find Previous follow the results; Find and Replace All need only a non-empty
    // pattern, even while a search runs.
    const bool results = model_->rowCount() > 0;
    findNext_->setEnabled(results);
    findPrevious_->setEnabled(results);
    const bool pattern = !pattern_->text().isEmpty();
    find_->setEnabled(pattern);
    replaceAll_->setEnabled(pattern);
}

void FindPane::OnAboutToRemove(SiteItem*, int) {
    // Any removal stops a running search and clears the whole list; the status asks for a new
    // search.
    ClearResults(QStringLiteral("The site changed: search again."));
}

// A reset clears the list the same way but leaves the status empty.
void FindPane::OnAboutToReset() { ClearResults({}); }

}  // namespace folio
