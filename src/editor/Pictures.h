// The small pictures of the dialogs and the program's icon, drawn at run time so that they are
// sharp at any screen scale.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace folio {

// Beside the position radio buttons: 0 as child, 1 before, 2 after.
QPixmap PositionPicture(int position, qreal devicePixelRatio);
// Beside the kind radio buttons: 0 page, 1 paragraph, 2 link.
QPixmap KindPicture(int kind, qreal devicePixelRatio);
// The twelve images of the site tree, 14 x 12 (the numbers of GetNodeImage): a page, a link
// and a paragraph, each selected, normal, being dragged and as a drop target.
QPixmap TreeImage(int index, qreal devicePixelRatio);

// The toolbar's buttons, 16 x 15, by the name of their command ("new", "open", "save",
// "page", "paragraph", "link", "cut", "copy", "paste", "left", "center", "right", "h1", "h2",
// "h3", "h4", "normal", "hide", "docprops", "objprops", "about", "origin").
QIcon ToolbarIcon(const QString& name);

// The program's icon: an open folio with a tree of pages.
QIcon ProgramIcon();
// The picture of the "Origin of this program" dialog, `size` device-independent pixels.
QPixmap OriginPicture(QSize size, qreal devicePixelRatio);

}  // namespace folio
