#include "app/file_chooser.h"

#include <QFileDialog>

namespace vornix {

QString numberFileFilter() { return QStringLiteral("文本文件 (*.txt)"); }

QString DialogFileChooser::openFile(QWidget* parent, const QString& filter) {
  return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
}

QString DialogFileChooser::saveFile(QWidget* parent, const QString& filter, const QString& defaultSuffix) {
  QFileDialog dialog(parent, QString(), lastSaved_, filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(defaultSuffix);
  // The export names its own files beside the chosen one and never writes the chosen name
  // itself: asking before "overwriting" it would ask about a file that is not touched.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  lastSaved_ = dialog.selectedFiles().constFirst();  // the next save starts from it
  return lastSaved_;
}

}  // namespace vornix
