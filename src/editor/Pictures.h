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
// The program's icon: an open folio with a tree of pages.
QIcon ProgramIcon();
// The picture of the "Origin of this program" dialog, `size` device-independent pixels.
QPixmap OriginPicture(QSize size, qreal devicePixelRatio);

}  // namespace folio
