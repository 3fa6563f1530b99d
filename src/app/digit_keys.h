#pragma once
// The key filter of the segment edits: a typed character is kept when it is a digit or a
// control character (copy, paste, cut, backspace); any other typed character is dropped.
// Keys that type nothing (arrows, Delete) pass, and pasted text is not filtered.

#include <QObject>

namespace vornix {

class DigitKeys final : public QObject {
public:
  using QObject::QObject;
  //! Filters the keys typed into `edit`.
  static void install(QObject* edit);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace vornix
