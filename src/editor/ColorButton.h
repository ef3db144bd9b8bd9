// A push button of the properties dialogs that picks one colour member in the document's
// picker and shows the colour as a swatch beside its text.
#pragma once

#include <QPushButton>

#include "site/DocProperties.h"

namespace folio {

class ColorButton final : public QPushButton {
    Q_OBJECT
  public:
    // `document` holds the custom colours; `colour` is the member the button edits.
    ColorButton(const QString& text, CDocProperties& document, COLORREF& colour, QWidget* parent);
    void ShowColour();

  private:
    CDocProperties& document_;
    COLORREF& colour_;
};

}  // namespace folio
