/*
 * Draws all of the editor's pictures with QPainter at run time. Each public function gets a
 * transparent canvas from Canvas, paints in fixed logical coordinates and returns the pixmap.
 * ToolbarIcon and ProgramIcon gather several such pixmaps into a QIcon. DrawPage and DrawItem are
 * shared shapes, and the toolbar's page, link and paragraph buttons reuse TreeImage, so a change
 * to a tree image changes those buttons too. Many coordinates end in .5 so that 1-pixel lines fall
 * on pixel centres at ratio 1.
 */
#include "editor/Pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace folio {

namespace {

const QColor kInk(40, 40, 60);
const QColor kPaper(255, 255, 250);
const QColor kMark(30, 110, 200);

// The backing store has size times dpr physical pixels, while the device pixel ratio keeps
// painting in logical units. For example, 32 x 24 at dpr 2 gives 64 x 48 pixels drawn with the
// same coordinates. It is filled transparent so that only what is painted shows.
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
    // Sets its own pen and brush, so a pen the caller chose does not reach the page outline.
    p.setPen(QPen(kInk, 1));
    p.setBrush(fill);
    p.drawPath(path);
    p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
    p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
}

// One object of a tree as a small box, marked when it is the one that moves.
void DrawItem(QPainter& p, QRectF r, bool marked) {
    p.setPen(QPen(marked ? kMark : kInk, 1));
    // A marked box is filled with a lighter tint of its outline colour.
    p.setBrush(marked ? kMark.lighter(170) : kPaper);
    p.drawRect(r);
}

}  // namespace

// Position 0 puts the target at the top left, with an elbow line down to the marked box indented
// below it. Position 1 puts the target at the bottom, with the marked box above it. Any other
// value puts the marked box below.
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
        // Position 1 gives y 2.5, above the target at 13.5; other values give y 13.5, below the
        // target at 2.5.
        DrawItem(p, QRectF(8.5, position == 1 ? 2.5 : 13.5, 18, 8), true);
    }
    return pixmap;
}

// Kind 0 is a folded page with two text lines, kind 1 is a heading bar over text lines, and any
// other value is a chain.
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
        // y takes 10, 14 and 18; the line at 18 stops at x 14, like the short last line of a
        // paragraph.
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

// The kind is index / 4 and the state is index % 4. For example, index 9 gives kind 2, state 1, a
// normal paragraph. Index 12 or above gives kind 3 or more, which falls to the link branch.
QPixmap TreeImage(int index, qreal dpr) {
    QPixmap pixmap = Canvas(QSize(14, 12), dpr);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // 0-3 page, 4-7 link, 8-11 paragraph; within each: selected, normal, dragged, drop target.
    const int kind = index / 4, state = index % 4;
    QColor fill = kPaper, ink = kInk;
    // Selected is filled yellow. Dragged is filled grey with grey ink. Drop target takes a light
    // tint of kMark.
    if (state == 0) fill = QColor(255, 235, 160);
    if (state == 2) {
        fill = QColor(220, 220, 220);
        ink = QColor(130, 130, 130);
    }
    if (state == 3) fill = kMark.lighter(160);
    p.setPen(QPen(ink, 1));
    if (kind == 0) {
        DrawPage(p, QRectF(2.5, 0.5, 9, 11), fill);
    } else if (kind == 2) {
        p.setBrush(fill);
        p.drawRect(QRectF(1.5, 1.5, 11, 9));
        // y takes 4, 6 and 8, giving three text lines at 4.5, 6.5 and 8.5 inside the box.
        for (int y = 4; y <= 8; y += 2) p.drawLine(QPointF(3.5, y + 0.5), QPointF(10.5, y + 0.5));
    } else {
        p.setBrush(fill);
        p.drawEllipse(QRectF(1.5, 1.5, 11, 9));
        // The chain keeps the mark colour unless the item is being dragged, when it turns grey
        // like the rest.
        p.setPen(QPen(state == 2 ? ink : kMark, 1.3));
        p.drawRoundedRect(QRectF(3, 4.5, 5, 3), 1.5, 1.5);
        p.drawRoundedRect(QRectF(6, 4.5, 5, 3), 1.5, 1.5);
    }
    return pixmap;
}

namespace {

// Chooses the drawing by exact name; an unknown name draws nothing and leaves a transparent image.
// The lines helper places each row inside the 16-wide image by alignment. With w 13, right
// alignment gives x 1.5, ending at 14.5, and centring w 9 gives x 3.5. The letters helper changes
// the painter's font, and the change lasts.
void DrawToolbarImage(QPainter& p, const QString& name) {
    const QColor blue = kMark, ink = kInk;
    p.setPen(QPen(ink, 1));
    auto lines = [&](std::initializer_list<std::pair<qreal, qreal>> rows, Qt::Alignment align) {
        for (const auto& [y, w] : rows) {
            const qreal x = align == Qt::AlignRight    ? 14.5 - w
                            : align == Qt::AlignCenter ? 8 - w / 2
                                                       : 1.5;
            p.drawLine(QPointF(x, y), QPointF(x + w, y));
        }
    };
    auto letters = [&](const QString& text, bool bold, int pixels) {
        QFont f = p.font();
        f.setBold(bold);
        f.setPixelSize(pixels);
        p.setFont(f);
        p.drawText(QRectF(0, 0, 16, 15), Qt::AlignCenter, text);
    };
    if (name == "new" || name == "open" || name == "save") {
        if (name == "save") {
            p.setBrush(blue);
            p.drawRect(QRectF(1.5, 1.5, 12, 12));
            p.setBrush(kPaper);
            p.drawRect(QRectF(4.5, 1.5, 6, 5));
            p.drawRect(QRectF(3.5, 9.5, 8, 4));
        } else {
            DrawPage(p, QRectF(3.5, 1.5, 9, 12), kPaper);
            if (name == "open") {
                p.setBrush(QColor(240, 200, 90));
                p.drawRect(QRectF(1.5, 7.5, 13, 6));
            }
        }
    } else if (name == "page" || name == "paragraph" || name == "link") {
        // Indexes 1, 5 and 9 are the normal state of page, link and paragraph in TreeImage. The
        // tree image is made at the canvas's own ratio so it stays sharp, and a green plus is
        // drawn over its lower right.
        const int base = name == "page" ? 1 : name == "link" ? 5 : 9;
        p.drawPixmap(QPointF(0, 1.5), TreeImage(base, p.device()->devicePixelRatioF()));
        p.setPen(QPen(QColor(0, 140, 0), 1.6));
        p.drawLine(QPointF(12, 9), QPointF(12, 15));
        p.drawLine(QPointF(9, 12), QPointF(15, 12));
    } else if (name == "cut") {
        p.drawEllipse(QRectF(2.5, 9.5, 4, 4));
        p.drawEllipse(QRectF(9.5, 9.5, 4, 4));
        p.drawLine(QPointF(5.5, 10), QPointF(11, 1.5));
        p.drawLine(QPointF(10.5, 10), QPointF(5, 1.5));
    } else if (name == "copy") {
        DrawPage(p, QRectF(1.5, 1.5, 8, 10), kPaper);
        DrawPage(p, QRectF(6.5, 4.5, 8, 10), kPaper);
    } else if (name == "paste") {
        p.setBrush(QColor(200, 160, 100));
        p.drawRect(QRectF(2.5, 2.5, 10, 12));
        DrawPage(p, QRectF(6.5, 5.5, 8, 9), kPaper);
    } else if (name == "left") {
        lines({{2.5, 13}, {5.5, 9}, {8.5, 13}, {11.5, 9}}, Qt::AlignLeft);
    } else if (name == "center") {
        lines({{2.5, 13}, {5.5, 9}, {8.5, 13}, {11.5, 9}}, Qt::AlignCenter);
    } else if (name == "right") {
        lines({{2.5, 13}, {5.5, 9}, {8.5, 13}, {11.5, 9}}, Qt::AlignRight);
    } else if (name.startsWith('h') && name.size() == 2) {
        // "h1" to "h4" get pixel sizes 11 to 8. Any other two-letter name starting with h also
        // gets 8 and shows its upper-case text.
        letters(name.toUpper(), true, name == "h1" ? 11 : name == "h2" ? 10 : name == "h3" ? 9 : 8);
    } else if (name == "normal") {
        letters(QStringLiteral("T"), false, 11);
    } else if (name == "hide") {
        letters(QStringLiteral("T"), false, 11);
        p.setPen(QPen(QColor(200, 0, 0), 1.6));
        p.drawLine(QPointF(2, 13), QPointF(14, 2));
    } else if (name == "docprops" || name == "objprops") {
        DrawPage(p, QRectF(2.5, 1.5, 10, 12), name == "docprops" ? kPaper : QColor(255, 235, 160));
        p.setBrush(blue);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(8, 8, 6, 6));
    } else if (name == "about") {
        p.setBrush(blue);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(1.5, 1, 13, 13));
        // letters draws with the current pen, so the "?" comes out white on the blue disc.
        p.setPen(Qt::white);
        letters(QStringLiteral("?"), true, 10);
    } else if (name == "origin") {
        p.setPen(QPen(ink, 1));
        p.drawLine(QPointF(8, 4), QPointF(4, 11));
        p.drawLine(QPointF(8, 4), QPointF(12, 11));
        p.setBrush(QColor(255, 235, 160));
        p.drawRect(QRectF(6.5, 1.5, 3, 3));
        p.setBrush(kPaper);
        p.drawRect(QRectF(2.5, 10.5, 3, 3));
        p.drawRect(QRectF(10.5, 10.5, 3, 3));
    }
}

}  // namespace

QIcon ToolbarIcon(const QString& name) {
    QIcon icon;
    // One pixmap each at ratios 1, 2 and 3; the icon picks the one that matches the screen.
    for (const qreal dpr : {1.0, 2.0, 3.0}) {
        QPixmap pixmap = Canvas(QSize(16, 15), dpr);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        DrawToolbarImage(p, name);
        // Painting ends before the pixmap goes into the icon.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon ProgramIcon() {
    QIcon icon;
    // Uses plain pixel sizes with no device ratio. The scale maps the 32-unit drawing onto each
    // size, e.g. 0.5 for 16 and 4 for 128.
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

// Every position and size is a fraction of `size`, so the picture fits any dialog size.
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
    // Only the two outer pages of the first level get children; the middle one has none.
    p.drawLine(level1[0], level2[0]);
    p.drawLine(level1[0], level2[1]);
    p.drawLine(level1[2], level2[2]);
    p.drawLine(level1[2], level2[3]);
    // A page is 11 % of the width and 1.3 times as tall; w 400 gives 44 x 57.2.
    const qreal pw = w * 0.11, ph = pw * 1.3;
    auto page = [&](QPointF c, const QColor& fill) {
        DrawPage(p, QRectF(c.x() - pw / 2, c.y() - ph / 2, pw, ph), fill);
    };
    // Pages are drawn after the lines so that they cover the line ends at their centres.
    page(home, QColor(255, 240, 200));
    for (const QPointF& c : level1) page(c, kPaper);
    for (const QPointF& c : level2) page(c, kPaper);
    QFont font = p.font();
    font.setBold(true);
    // The font is 7 % of the height, truncated; h 300 gives 21 pixels.
    font.setPixelSize(static_cast<int>(h * 0.07));
    p.setFont(font);
    p.setPen(kInk);
    p.drawText(QRectF(0, h * 0.9, w, h * 0.1), Qt::AlignCenter, QStringLiteral("Folio32"));
    return pixmap;
}

}  // namespace folio
