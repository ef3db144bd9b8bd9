/*
 * A button that edits a COLORREF held by reference: a click opens PickColor and then redraws the
 * swatch, whether OK or Cancel was chosen. The colour and document must outlive the button.
 */
#include "editor/ColorButton.h"

#include <QPainter>
#include <QPixmap>

#include "editor/ColorPicker.h"
#include "qt/QtText.h"

namespace folio {

ColorButton::ColorButton(const QString& text, CDocProperties& document, COLORREF& colour,
                         QWidget* parent)
    : QPushButton(text, parent), document_(document), colour_(colour) {
    setAccessibleName(text);
    setAutoDefault(false);
    ShowColour();
    connect(this, &QPushButton::clicked, this, [this] {
        PickColor(document_, colour_, this);
        ShowColour();
    });
}

void ColorButton::ShowColour() {
    const qreal dpr = devicePixelRatioF();
    // 16 logical pixels times the device pixel ratio: at ratio 2 the pixmap is 32 by 32.
    QPixmap swatch(QSize(16, 16) * dpr);
    swatch.setDevicePixelRatio(dpr);
    swatch.fill(Qt::transparent);
    QPainter p(&swatch);
    p.setPen(palette().color(QPalette::WindowText));
    p.setBrush(ToQColor(colour_));
    // The half-pixel offset puts the one-pixel pen on pixel centres, so the border stays sharp.
    p.drawRect(QRectF(0.5, 0.5, 14, 14));
    p.end();
    setIcon(QIcon(swatch));
    // For example, "#FF8000".
    setAccessibleDescription(ToQColor(colour_).name(QColor::HexRgb).toUpper());
}

}  // namespace folio
