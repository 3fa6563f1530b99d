#pragma once
// Message boxes, behind a port: the window system implements it, tests record through it.
// The kinds and their results are the same for the system box and the skinned box.

#include <string_view>

namespace vornix {

enum class MessageKind { Information = 1, Warning = 2, Error = 3, Question = 4 };

enum class MessageStyle {
  System,  //!< a plain box without owner window, kept above all others
  Skin,    //!< a modal box of the main window, drawn in the current skin
};

//! What pressing a button of a question box returns.
inline constexpr int kMessageOk = 1;
inline constexpr int kMessageCancel = 2;

class MessagePort {
public:
  virtual ~MessagePort() = default;
  //! Shows one box and waits for it; for questions returns kMessageOk or kMessageCancel.
  virtual int show(MessageStyle style, MessageKind kind, std::string_view text, std::string_view caption) = 0;
};

//! Installs the port that later messages go through (nullptr: messages are dropped). Not owned.
void setMessagePort(MessagePort* port);
MessagePort* messagePort();

//! Information, warning, error: OK only, result 0. Question: OK and Cancel, result kMessageOk or
//! kMessageCancel. A value that is none of the four kinds shows nothing and gives 0.
int ShowSystemMessage(std::string_view text, std::string_view caption, MessageKind kind);
int ShowSkinMessage(std::string_view text, std::string_view caption, MessageKind kind);

}  // namespace vornix
