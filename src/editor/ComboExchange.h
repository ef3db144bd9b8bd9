// File combos of the properties dialogs: filled from the resource folder, showing a stored text
// by the combo-string rule, giving back what the edit field holds.
#pragma once

#include <QComboBox>
#include <filesystem>
#include <string>
#include <string_view>

namespace folio {

// An editable drop-down list that keeps its entries sorted and never adds typed text to them.
QComboBox* MakeFileCombo(const QString& accessibleName, QWidget* parent);

// Adds the names of the files that match `pattern` ("images\*.gif", relative to `resources`),
// emptying the list first when `reset` is set and cutting each name at its first dot when
// `cutExtension` is set.
void FillComboFromFiles(QComboBox* combo, const std::filesystem::path& resources,
                        std::string_view pattern, bool reset, bool cutExtension);

// Shows `stored`: selects the first entry that begins with it (ignoring case), or puts it into
// the edit field; an empty text selects nothing.
void LoadComboString(QComboBox* combo, const std::string& stored);
// The text of the edit field, chosen from the list or typed.
std::string StoreComboString(const QComboBox* combo);

}  // namespace folio
