// Messages of the libraries as modal message boxes over a window.
#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/Messages.h"

namespace folio {

class MessageBoxSink final : public MessageSink {
  public:
    explicit MessageBoxSink(QWidget* parent) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }

    MsgAnswer Show(std::string_view text, std::string_view caption, MsgIcon icon,
                   MsgButtons buttons) override;
    void Beep() override;

  private:
    QPointer<QWidget> parent_;
};

}  // namespace folio
