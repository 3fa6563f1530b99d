#include "app/file_chooser.h"

#include <QFileDialog>

namespace vornix {

QString numberFileFilter() { return QStringLiteral("文本文件 (*.txt)"); }

QString DialogFileChooser::openFile(QWidget* parent, const QString& filter) {
  return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
}

QString DialogFileChooser::saveFile(QWidget* parent, const QString& filter, const QString& defaultSuffix,
                                    bool confirmOverwrite) {
  QFileDialog dialog(parent, QString(), lastSaved_, filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(defaultSuffix);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !confirmOverwrite);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  lastSaved_ = dialog.selectedFiles().constFirst();  // the next save starts from it
  return lastSaved_;
}

}  // namespace vornix
