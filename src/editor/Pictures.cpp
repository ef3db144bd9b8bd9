#include "editor/Pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace folio {

namespace {

const QColor kInk(40, 40, 60);
const QColor kPaper(255, 255, 250);
const QColor kMark(30, 110, 200);

QPixmap Canvas(QSize size, qreal dpr) {
    QPixmap pixmap(size * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A page with a folded corner.
void DrawPage(QPainter& p, QRectF r, const QColor& fill) {
    const qreal fold = r.width() / 3;
    QPainterPath path;
    path.moveTo(r.topLeft());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.bottomRight());
    path.lineTo(r.bottomLeft());
    path.closeSubpath();
    p.setPen(QPen(kInk, 1));
    p.setBrush(fill);
    p.drawPath(path);
    p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
    p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
}

// One object of a tree as a small box, marked when it is the one that moves.
void DrawItem(QPainter& p, QRectF r, bool marked) {
    p.setPen(QPen(marked ? kMark : kInk, 1));
    p.setBrush(marked ? kMark.lighter(170) : kPaper);
    p.drawRect(r);
}

}  // namespace

QPixmap PositionPicture(int position, qreal dpr) {
    QPixmap pixmap = Canvas(QSize(32, 24), dpr);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The target object, with the new one as its child, before it or after it.
    const QRectF target(position == 0 ? 2.5 : 8.5, position == 1 ? 13.5 : 2.5, 18, 8);
    DrawItem(p, target, false);
    if (position == 0) {
        p.setPen(QPen(kInk, 1));
        p.drawLine(QPointF(6.5, 10.5), QPointF(6.5, 17.5));
        p.drawLine(QPointF(6.5, 17.5), QPointF(11.5, 17.5));
        DrawItem(p, QRectF(11.5, 13.5, 18, 8), true);
    } else {
        DrawItem(p, QRectF(8.5, position == 1 ? 2.5 : 13.5, 18, 8), true);
    }
    return pixmap;
}

QPixmap KindPicture(int kind, qreal dpr) {
    QPixmap pixmap = Canvas(QSize(24, 24), dpr);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (kind == 0) {
        DrawPage(p, QRectF(4.5, 2.5, 15, 19), kPaper);
        p.setPen(QPen(kMark, 1.5));
        p.drawLine(QPointF(7, 11), QPointF(16, 11));
        p.drawLine(QPointF(7, 15), QPointF(14, 15));
    } else if (kind == 1) {
        p.setPen(QPen(kInk, 2));
        p.drawLine(QPointF(3, 5), QPointF(21, 5));
        p.setPen(QPen(kInk, 1.5));
        for (int y = 10; y <= 19; y += 4) p.drawLine(QPointF(3, y), QPointF(y == 18 ? 14 : 21, y));
    } else {
        // Two links of a chain.
        p.setPen(QPen(kMark, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(2, 8, 12, 7), 3.5, 3.5);
        p.drawRoundedRect(QRectF(10, 10, 12, 7), 3.5, 3.5);
    }
    return pixmap;
}

QIcon ProgramIcon() {
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 32.0, size / 32.0);
        // A folio: two leaves, the right one with a tree of three pages.
        QLinearGradient cover(0, 0, 32, 32);
        cover.setColorAt(0, QColor(60, 120, 200));
        cover.setColorAt(1, QColor(20, 60, 130));
        p.setPen(Qt::NoPen);
        p.setBrush(cover);
        p.drawRoundedRect(QRectF(1, 3, 30, 26), 3, 3);
        DrawPage(p, QRectF(4.5, 5.5, 11, 21), kPaper);
        DrawPage(p, QRectF(16.5, 5.5, 11, 21), kPaper);
        p.setPen(QPen(kMark, 1.2));
        p.drawLine(QPointF(19, 11), QPointF(19, 21));
        p.drawLine(QPointF(19, 15), QPointF(23, 15));
        p.drawLine(QPointF(19, 21), QPointF(23, 21));
        p.setBrush(kMark);
        p.drawEllipse(QPointF(19, 10), 1.6, 1.6);
        p.drawEllipse(QPointF(24, 15), 1.6, 1.6);
        p.drawEllipse(QPointF(24, 21), 1.6, 1.6);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QPixmap OriginPicture(QSize size, qreal dpr) {
    QPixmap pixmap = Canvas(size, dpr);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width(), h = size.height();
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(200, 225, 250));
    sky.setColorAt(1, QColor(250, 250, 240));
    p.fillRect(QRectF(0, 0, w, h), sky);
    // A site growing as a tree of pages from one home page.
    const QPointF home(w / 2, h * 0.22);
    const QPointF level1[] = {{w * 0.2, h * 0.52}, {w * 0.5, h * 0.52}, {w * 0.8, h * 0.52}};
    const QPointF level2[] = {
        {w * 0.1, h * 0.8}, {w * 0.3, h * 0.8}, {w * 0.7, h * 0.8}, {w * 0.9, h * 0.8}};
    p.setPen(QPen(kInk, 2));
    for (const QPointF& c : level1) p.drawLine(home, c);
    p.drawLine(level1[0], level2[0]);
    p.drawLine(level1[0], level2[1]);
    p.drawLine(level1[2], level2[2]);
    p.drawLine(level1[2], level2[3]);
    const qreal pw = w * 0.11, ph = pw * 1.3;
    auto page = [&](QPointF c, const QColor& fill) {
        DrawPage(p, QRectF(c.x() - pw / 2, c.y() - ph / 2, pw, ph), fill);
    };
    page(home, QColor(255, 240, 200));
    for (const QPointF& c : level1) page(c, kPaper);
    for (const QPointF& c : level2) page(c, kPaper);
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(static_cast<int>(h * 0.07));
    p.setFont(font);
    p.setPen(kInk);
    p.drawText(QRectF(0, h * 0.9, w, h * 0.1), Qt::AlignCenter, QStringLiteral("Folio32"));
    return pixmap;
}

}  // namespace folio
