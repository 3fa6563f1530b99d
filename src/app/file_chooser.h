#pragma once
// The open and save dialogs behind a port, so that tests can answer them.

#include <QHash>
#include <QString>

class QWidget;

namespace vornix {

//! The filter of every number file dialog: "文本文件|*.txt".
QString numberFileFilter();
//! "表格文件|*.csv;*.xlsx": the tables that "导入文件" also takes and "导出为表格" writes.
QString tableFileFilter();

//! What a file is saved for: each kind remembers its own last name and folder, so that the
//! statistics' CSV name is never offered for an export, nor an export's name for a CSV.
enum class SaveKind { Export, Statistics, Table, Unreadable };

class FileChooser {
public:
  virtual ~FileChooser() = default;
  //! The chosen file, or an empty text when the user cancelled; the dialog opens in `folder`
  //! (empty: wherever the desktop likes).
  virtual QString openFile(QWidget* parent, const QString& filter, const QString& folder) = 0;
  //! `defaultSuffix` is added to a name typed without one. With `confirmOverwrite` the user is
  //! asked before an existing file is chosen; without it (the exports, which write files of
  //! their own beside the chosen name and never the name itself) nothing is asked.
  virtual QString saveFile(QWidget* parent, SaveKind kind, const QString& filter, const QString& defaultSuffix,
                           bool confirmOverwrite, const QString& folder) = 0;
};

//! The desktop's own dialogs.
class DialogFileChooser final : public FileChooser {
public:
  QString openFile(QWidget* parent, const QString& filter, const QString& folder) override;
  //! The last name chosen for the same kind is offered again; before the first, the folder.
  QString saveFile(QWidget* parent, SaveKind kind, const QString& filter, const QString& defaultSuffix,
                   bool confirmOverwrite, const QString& folder) override;

private:
  QHash<SaveKind, QString> lastSaved_;
};

}  // namespace vornix
