/*
 * Converts text and colours between the records' Windows-1252 strings and 0x00BBGGRR values and
 * Qt's QString and QColor. Text goes into Qt through UTF-8; back out, FromQt puts "?" for a
 * character it cannot hold, FromQtHtml a reference, and FromQtField drops it.
 */
#include "qt/QtText.h"

#include "platform/CodePage.h"

namespace folio {

QString ToQt(std::string_view cp1252) { return QString::fromStdString(Cp1252ToUtf8(cp1252)); }

std::string FromQt(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // The whole text converts at once in the usual case; only on failure is it redone one code
    // point at a time, so each unmappable character costs one "?".
    if (auto whole = Utf8ToCp1252(std::string_view(utf8.constData(), utf8.size()))) return *whole;
    std::string out;
    for (const uint code : text.toUcs4()) {
        const QByteArray one =
            QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1).toUtf8();
        const auto spelled = Utf8ToCp1252(std::string_view(one.constData(), one.size()));
        out += spelled ? *spelled : std::string("?");
    }
    return out;
}

QString ToQtHtml(std::string_view cp1252) {
    return QString::fromStdString(Cp1252HtmlToUtf8(cp1252));
}

std::string FromQtHtml(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // A lone surrogate, which no keyboard gives, is the one thing that can fail here.
    return Utf8ToCp1252Html(std::string_view(utf8.constData(), utf8.size())).value_or(FromQt(text));
}

std::string FromQtField(const QString& text, std::uint32_t& refused) {
    refused = 0;
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    // Keeps the first dropped code point: "a✓b✓" gives "ab" with refused U+2713.
    for (const char32_t c : text.toUcs4()) {
        if (const std::optional<unsigned char> byte = Cp1252ByteOf(c)) {
            out += static_cast<char>(*byte);
        } else if (refused == 0) {
            refused = c;
        }
    }
    return out;
}

QString WrappedToolTip(const QString& text) {
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

QColor ToQColor(std::uint32_t c) {
    // Red comes from the low byte: 0x00336699 gives red 0x99, green 0x66, blue 0x33.
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

std::uint32_t FromQColor(const QColor& c) {
    return static_cast<std::uint32_t>(c.red()) | static_cast<std::uint32_t>(c.green()) << 8 |
           static_cast<std::uint32_t>(c.blue()) << 16;
}

}  // namespace folio
