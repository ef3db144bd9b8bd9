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
// Characters Windows-1252 cannot hold become "?": for the program's own texts (messages, names
// it made), never for what the user typed into a field of the site.
std::string FromQt(const QString& text);

// A field the site keeps as HTML (a title, a body text): a reference to a character Windows-1252
// cannot hold shows as the character, and such a character is stored as its reference; what
// was typed as a reference is stored as typed (see Cp1252HtmlToUtf8).
QString ToQtHtml(std::string_view cp1252);
std::string FromQtHtml(const QString& text);

// A field where a reference cannot serve (a tag, a file name, a setting): the text without the
// characters Windows-1252 cannot hold, the first of which goes to `refused` (0 when there is
// none), for a message that names it. Nothing is put in their place.
std::string FromQtField(const QString& text, std::uint32_t& refused);

// Colours as the site keeps them: 0x00BBGGRR, red in the low byte.
QColor ToQColor(std::uint32_t colorref);
std::uint32_t FromQColor(const QColor& colour);

// A tooltip that shows a long plain text whole: wrapped to the tooltip's width (a plain one
// runs off the screen), its characters shown as they are.
QString WrappedToolTip(const QString& text);

}  // namespace folio
