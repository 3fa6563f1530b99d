/*
 * Runs Qt's file dialogs and returns the chosen path, empty on cancel. Opening remembers nothing,
 * while saving keeps the last name of each kind and starts the next dialog there.
 */
#include "app/file_chooser.h"

#include <QFileDialog>

namespace vornix {

QString numberFileFilter() { return QStringLiteral("文本文件 (*.txt)"); }
QString tableFileFilter() { return QStringLiteral("表格文件 (*.csv *.xlsx)"); }

QString DialogFileChooser::openFile(QWidget* parent, const QString& filter, const QString& folder) {
  return QFileDialog::getOpenFileName(parent, QString(), folder, filter);
}

QString DialogFileChooser::saveFile(QWidget* parent, SaveKind kind, const QString& filter,
                                    const QString& defaultSuffix, bool confirmOverwrite, const QString& folder) {
  // A kind not seen yet gets an empty entry here, so its first dialog opens in `folder`.
  QString& last = lastSaved_[kind];
  QFileDialog dialog(parent, QString(), last.isEmpty() ? folder : last, filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(defaultSuffix);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !confirmOverwrite);
  // Leaves before the name is stored, so a cancelled save keeps the earlier one.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  last = dialog.selectedFiles().constFirst();  // the next save of this kind starts from it
  return last;
}

}  // namespace vornix
