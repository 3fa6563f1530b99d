/*
 * Sends both styles of box through one process-wide port and narrows its answer to the documented
 * results.
 */
#include "common/messages.h"

#include <atomic>

namespace vornix {
namespace {

// The atomic covers only the pointer: a port must outlive every call that has loaded it.
std::atomic<MessagePort*> currentPort{nullptr};

int showThroughPort(MessageStyle style, std::string_view text, std::string_view caption, MessageKind kind) {
  if (kind < MessageKind::Information || kind > MessageKind::Question) return 0;
  MessagePort* port = currentPort.load();
  // Without a port a question counts as cancelled, so a caller cannot take a dropped box for
  // consent.
  const int pressed = port ? port->show(style, kind, text, caption) : kMessageCancel;
  if (kind != MessageKind::Question) return 0;
  return pressed == kMessageOk ? kMessageOk : kMessageCancel;
}

}  // namespace

void setMessagePort(MessagePort* port) { currentPort.store(port); }
MessagePort* messagePort() { return currentPort.load(); }

int ShowSystemMessage(std::string_view text, std::string_view caption, MessageKind kind) {
  return showThroughPort(MessageStyle::System, text, caption, kind);
}

int ShowSkinMessage(std::string_view text, std::string_view caption, MessageKind kind) {
  return showThroughPort(MessageStyle::Skin, text, caption, kind);
}

}  // namespace vornix
