// Settings and skins: "pas.dt", the skin menu and the settings dialog.

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QMenu>
#include <QWebEngineView>

#include "app/file_chooser.h"
#include "app/main_window.h"
#include "app/qt_text.h"
#include "app/settings_dialog.h"
#include "app/skin_sheet.h"
#include "common/failure_text.h"
#include "settings/skins.h"

namespace vornix {

void Tfhmain::loadSettings() {
  popskin = new QMenu(this);
  popskin->setObjectName(QStringLiteral("popskin"));
  for (int i = 0; i < static_cast<int>(kSkins.size()); ++i) {
    QAction* entry = popskin->addAction(qtext(kSkins[i].menuCaption));
    entry->setObjectName(QString::fromLatin1(kSkins[i].menuName));
    entry->setCheckable(true);
    entry->setData(i);  // the entry's tag: its skin's index
    connect(entry, &QAction::triggered, this, &Tfhmain::Optima1Click);
  }
  ApplySkin(0, false);  // the skin data starts on the first skin of the list

  SettingsFile_ = std::make_unique<SettingsFile>(options_.appDir + kSettingsFileName);
  ApplySkin(skinIndexFromStored(SettingsFile_->readInteger(kSettingsSection, kSkinKey, kDefaultSkin)), true);
  prefixes_ = readPrefixSettings(*SettingsFile_);
  // Older files lack the key: the default budget.
  const long long budgetMiB = SettingsFile_->readInteger(kSettingsSection, kUndoMemoryKey, kDefaultUndoMemoryMiB);
  history_.setBudget(budgetMiB > 0 ? static_cast<std::size_t>(std::min(budgetMiB, 1LL << 40)) << 20 : 0);
}

void Tfhmain::ApplySkin(int index, bool store) {
  if (isKnownSkin(index)) {
    // The sheets are built in and a test composes each of them, so a failure is not expected here;
    // it would leave the skin in use, as an unknown index does.
    if (Result<SkinSheet> skin = loadSkinSheet(index)) {
      if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) app->setStyleSheet(skin.value().sheet);
      currentSkin_ = index;
      listBackground_ = skin.value().listBackground;
      paintOverlays();
    }
  }
  if (store && SettingsFile_) (void)SettingsFile_->writeInteger(kSettingsSection, kSkinKey, index);
  for (QAction* entry : popskin->actions()) entry->setChecked(entry->data().toInt() == index);
}

void Tfhmain::paintOverlays() {
  // An overlay without its page would glare white over a dark skin: it takes the colour of
  // the list under it.
  for (QWebEngineView* overlay : {SourceOverlay, TargetOverlay})
    if (overlay) overlay->page()->setBackgroundColor(listBackground_);
}

void Tfhmain::Optima1Click() {
  if (auto* entry = qobject_cast<QAction*>(sender())) ApplySkin(entry->data().toInt(), true);
}

void Tfhmain::btnskinClick() {
  if (popskin) popskin->popup(QCursor::pos());  // absent when start-up ended before the settings
}

void Tfhmain::spSkinButton12Click() {
  auto* dialog = new Tfmsys(this, prefixes_);
  dialog->show();
}

QString Tfhmain::chooseOpenFile(const QString& filter) {
  const QString folder = SettingsFile_ ? qtext(SettingsFile_->readText(kSettingsSection, kOpenFolderKey, "")) : QString();
  const QString chosen = chooser_->openFile(this, filter, folder);
  rememberFolder(kOpenFolderKey, chosen);
  return chosen;
}

QString Tfhmain::chooseSaveFile(QWidget* parent, SaveKind kind, const QString& filter, const QString& defaultSuffix,
                                bool confirmOverwrite) {
  // The statistics table has a folder of its own; every list written out shares the export folder.
  const char* key = kind == SaveKind::Statistics ? kStatsFolderKey : kExportFolderKey;
  const QString folder = SettingsFile_ ? qtext(SettingsFile_->readText(kSettingsSection, key, "")) : QString();
  const QString chosen = chooser_->saveFile(parent, kind, filter, defaultSuffix, confirmOverwrite, folder);
  rememberFolder(key, chosen);
  return chosen;
}

void Tfhmain::rememberFolder(const char* key, const QString& chosen) {
  if (chosen.isEmpty() || !SettingsFile_) return;
  const std::string folder = utf8(QFileInfo(chosen).absolutePath());
  // A folder whose name breaks a line would break the settings file's lines: it is not kept.
  if (folder.find_first_of("\r\n") != std::string::npos) return;
  // Only a convenience: a settings file that cannot be written is told by the saves that matter.
  (void)SettingsFile_->writeText(kSettingsSection, key, folder);
}

bool Tfhmain::SaveSettings(const PrefixSettings& prefixes) {
  // Only what reached the file counts as saved: memory follows the file, never runs ahead of it.
  const Result<void> saved = SettingsFile_ ? writePrefixSettings(*SettingsFile_, prefixes)
                                           : Result<void>(makeError(options_.appDir + kSettingsFileName));
  if (!saved) {
    showInformation(qtext(failureText("参数保存失败", "设置文件无法写入", saved.error())));
    return false;
  }
  prefixes_ = prefixes;
  showInformation(QStringLiteral("参数保存成功！"));
  return true;
}

}  // namespace vornix
