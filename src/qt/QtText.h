// The widget boundary: the records hold Windows-1252 text and 0x00BBGGRR colours, the widgets
// QString and QColor.
#pragma once

#include <QColor>
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

namespace folio {

QString ToQt(std::string_view cp1252);
// Characters Windows-1252 cannot hold become "?".
std::string FromQt(const QString& text);

// Colours as the site keeps them: 0x00BBGGRR, red in the low byte.
QColor ToQColor(std::uint32_t colorref);
std::uint32_t FromQColor(const QColor& colour);

// A tooltip that shows a long plain text whole: wrapped to the tooltip's width (a plain one
// runs off the screen), its characters shown as they are.
QString WrappedToolTip(const QString& text);

}  // namespace folio
