// The widget boundary: the records hold Windows-1252 text and 0x00BBGGRR colours, the widgets
// QString and QColor.
#pragma once

#include <QColor>
#include <QString>
#include <string>
#include <string_view>

#include "site/Node.h"

namespace folio {

QString ToQt(std::string_view cp1252);
// Characters Windows-1252 cannot hold become "?".
std::string FromQt(const QString& text);

QColor ToQColor(COLORREF colour);
COLORREF FromQColor(const QColor& colour);

}  // namespace folio
