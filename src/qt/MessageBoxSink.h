// Messages of the libraries as modal message boxes over a window.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include "platform/Messages.h"

namespace folio {

class MessageBoxSink final : public MessageSink {
  public:
    // A message without a caption of its own shows `caption`, the program's name.
    explicit MessageBoxSink(QWidget* parent, QString caption = QStringLiteral("Folio32"))
        : parent_(parent), caption_(std::move(caption)) {}
    void SetParent(QWidget* parent) { parent_ = parent; }

    MsgAnswer Show(std::string_view text, std::string_view caption, MsgIcon icon,
                   MsgButtons buttons) override;
    void Beep() override;

  private:
    QPointer<QWidget> parent_;
    QString caption_;
};

}  // namespace folio
