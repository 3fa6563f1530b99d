#pragma once
// The open and save dialogs behind a port, so that tests can answer them.

#include <QString>

class QWidget;

namespace vornix {

//! The filter of every number file dialog: "文本文件|*.txt".
QString numberFileFilter();

class FileChooser {
public:
  virtual ~FileChooser() = default;
  //! The chosen file, or an empty text when the user cancelled.
  virtual QString openFile(QWidget* parent, const QString& filter) = 0;
  //! `defaultSuffix` is added to a name typed without one.
  virtual QString saveFile(QWidget* parent, const QString& filter, const QString& defaultSuffix) = 0;
};

//! The desktop's own dialogs.
class DialogFileChooser final : public FileChooser {
public:
  QString openFile(QWidget* parent, const QString& filter) override;
  //! No question before an existing name; the last chosen name is offered again.
  QString saveFile(QWidget* parent, const QString& filter, const QString& defaultSuffix) override;

private:
  QString lastSaved_;
};

}  // namespace vornix
