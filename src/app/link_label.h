#pragma once
// A label that acts as a link: hand cursor, clicked() on a left click. The skins draw it by its
// object name or by the property link="true".

#include <QLabel>

namespace vornix {

class LinkLabel : public QLabel {
  Q_OBJECT
public:
  explicit LinkLabel(const QString& text, QWidget* parent = nullptr);
  //! What a left click does, for callers that act for the user.
  void click();

Q_SIGNALS:
  void clicked();

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace vornix
