// The About box and the "Origin of this program" dialog.
#pragma once

#include <QDialog>

namespace folio {

inline constexpr const char* kCopyrightLine = "Copyright \xC2\xA9 2026 the Folio32 developers";
inline constexpr const char* kWebAddress = "https://www.folio32.org/";

class AboutDialog final : public QDialog {
    Q_OBJECT
  public:
    explicit AboutDialog(QWidget* parent = nullptr);
};

class OriginDialog final : public QDialog {
    Q_OBJECT
  public:
    explicit OriginDialog(QWidget* parent = nullptr);
};

}  // namespace folio
