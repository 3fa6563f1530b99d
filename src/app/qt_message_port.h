#pragma once
// Message boxes for the core's message port: system boxes stay above every window, skinned
// boxes belong to the main window and carry its skin.

#include <QPointer>
#include <QWidget>

#include "common/messages.h"

namespace vornix {

class QtMessagePort final : public MessagePort {
public:
  //! Skinned boxes are shown over this window once it is set.
  void setMainWindow(QWidget* window) { mainWindow_ = window; }
  int show(MessageStyle style, MessageKind kind, std::string_view text, std::string_view caption) override;

private:
  QPointer<QWidget> mainWindow_;
};

}  // namespace vornix
