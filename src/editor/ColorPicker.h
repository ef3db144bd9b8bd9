// The one colour picker of the properties dialogs. Qt keeps one table of custom colours for the
// whole program, as the original's picker kept one for the document: each pick copies the
// document's 16 custom colours in and takes them back out, after OK and after Cancel alike.
#pragma once

#include <QWidget>

#include "site/DocProperties.h"

namespace folio {

// Lets the user pick `colour`, starting from its value; stores the choice on OK at once.
// Returns whether OK was chosen.
bool PickColor(CDocProperties& document, COLORREF& colour, QWidget* parent);

}  // namespace folio
