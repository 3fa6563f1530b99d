#include "common/messages.h"

#include <atomic>

namespace vornix {
namespace {

std::atomic<MessagePort*> currentPort{nullptr};

int showThroughPort(MessageStyle style, std::string_view text, std::string_view caption, int kind) {
  if (kind < 1 || kind > 4) return 0;
  MessagePort* port = currentPort.load();
  const auto messageKind = static_cast<MessageKind>(kind);
  const int pressed = port ? port->show(style, messageKind, text, caption) : kMessageCancel;
  if (messageKind != MessageKind::Question) return 0;
  return pressed == kMessageOk ? kMessageOk : kMessageCancel;
}

}  // namespace

void setMessagePort(MessagePort* port) { currentPort.store(port); }
MessagePort* messagePort() { return currentPort.load(); }

int ShowSystemMessage(std::string_view text, std::string_view caption, int kind) {
  return showThroughPort(MessageStyle::System, text, caption, kind);
}

int ShowSkinMessage(std::string_view text, std::string_view caption, int kind) {
  return showThroughPort(MessageStyle::Skin, text, caption, kind);
}

}  // namespace vornix
