/*
 * Helpers for the editable file combos: make one, fill it from resource files, show a stored text
 * and read the text back.
 */
#include "editor/ComboExchange.h"

#include <QLineEdit>
#include <vector>

#include "editor/DialogRules.h"
#include "editor/ResourceFiles.h"
#include "qt/QtText.h"

namespace folio {

namespace {

std::vector<std::string> Entries(const QComboBox* combo) {
    std::vector<std::string> entries;
    for (int i = 0; i < combo->count(); ++i) entries.push_back(FromQt(combo->itemText(i)));
    return entries;
}

}  // namespace

QComboBox* MakeFileCombo(const QString& accessibleName, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setAccessibleName(accessibleName);
    combo->lineEdit()->setAccessibleName(accessibleName);
    combo->setMinimumContentsLength(14);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return combo;
}

void FillComboFromFiles(QComboBox* combo, const std::filesystem::path& resources,
                        std::string_view pattern, bool reset, bool cutExtension) {
    // Without reset, the present entries stay and the found names are added; duplicates are kept.
    std::vector<std::string> entries = reset ? std::vector<std::string>{} : Entries(combo);
    const std::vector<std::string> found = ListResourceFiles(resources, pattern, cutExtension);
    entries.insert(entries.end(), found.begin(), found.end());
    SortComboEntries(entries);
    // The typed text is saved before clear() empties it, then put back with no entry selected.
    const QString text = combo->currentText();
    combo->clear();
    for (const std::string& e : entries) combo->addItem(ToQt(e));
    combo->setCurrentIndex(-1);
    combo->setEditText(reset ? QString() : text);
}

void LoadComboString(QComboBox* combo, const std::string& stored) {
    // A case-insensitive prefix match; selecting shows the whole entry, which may be longer than
    // the stored text.
    const int index = FindComboString(Entries(combo), stored);
    combo->setCurrentIndex(index);
    if (index < 0) combo->setEditText(ToQt(stored));
}

std::string StoreComboString(const QComboBox* combo) { return FromQt(combo->currentText()); }

}  // namespace folio
