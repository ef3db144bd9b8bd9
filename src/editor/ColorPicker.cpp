#include "editor/ColorPicker.h"

#include <QColorDialog>

#include "qt/QtText.h"

namespace folio {

bool PickColor(CDocProperties& document, COLORREF& colour, QWidget* parent) {
    const int count =
        std::min<int>(QColorDialog::customCount(), static_cast<int>(document.m_crCustom.size()));
    for (int i = 0; i < count; ++i) {
        QColorDialog::setCustomColor(i, ToQColor(document.m_crCustom[static_cast<std::size_t>(i)]));
    }
    QColorDialog picker(ToQColor(colour), parent);
    picker.setOption(QColorDialog::DontUseNativeDialog);
    picker.setAccessibleName(QStringLiteral("Color"));
    const bool ok = picker.exec() == QDialog::Accepted;
    if (ok) colour = FromQColor(picker.selectedColor());
    for (int i = 0; i < count; ++i) {
        COLORREF& custom = document.m_crCustom[static_cast<std::size_t>(i)];
        // An entry the user left as it was keeps its stored value (the unused entries are
        // 0xFFFFFFFF, which no picked colour is).
        const COLORREF picked = FromQColor(QColorDialog::customColor(i));
        if (picked != (custom & 0x00FFFFFF)) custom = picked;
    }
    return ok;
}

}  // namespace folio
