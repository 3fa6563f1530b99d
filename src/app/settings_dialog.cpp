/*
 * Lets the user edit the four prefix lists and gives them back to the main window. The edits are
 * filled once from the values passed in and are the dialog's only copy. OK stops at the first
 * empty field; otherwise it sends all four texts in one SaveSettings call, while cancelling leaves
 * the window's settings alone.
 */
#include "app/settings_dialog.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "app/dialog_parts.h"
#include "app/main_window.h"
#include "app/qt_text.h"
#include "common/messages.h"

namespace vornix {

Tfmsys::Tfmsys(Tfhmain* owner, const PrefixSettings& shown) : QDialog(owner), owner_(owner) {
  setObjectName(QStringLiteral("fmsys"));
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  setWindowTitle(QStringLiteral("系统设置"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint);
  setFixedSize(447, 260);

  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(14, 12, 14, 12);
  v->setSpacing(4);
  // Each call adds its label and edit at the bottom, so the order of the calls is the order on
  // screen and for the Tab key.
  auto field = [&](const char* labelName, const QString& caption, const char* editName, const std::string& value) {
    auto* label = new QLabel(caption, this);
    label->setObjectName(QString::fromLatin1(labelName));
    auto* edit = new QLineEdit(qtext(value), this);
    edit->setObjectName(QString::fromLatin1(editName));
    edit->setFixedWidth(420);
    edit->setCursorPosition(0);  // a long list shows its beginning
    v->addWidget(label);
    v->addWidget(edit);
    return edit;
  };
  edthm = field("lblpage", QStringLiteral("设置可能是手机号码的前两位（用分号隔开）："), "edthm", shown.hm);
  edtydhm = field("spSkinLabel1", QStringLiteral("设置中国移动手机号码的前三位（用分号隔开）："), "edtydhm", shown.ydhm);
  edtlthm = field("spSkinLabel2", QStringLiteral("设置中国联通手机号码的前三位（用分号隔开）："), "edtlthm", shown.lthm);
  edtdxhm = field("spSkinLabel3", QStringLiteral("设置中国电信手机号码的前三位（用分号隔开）："), "edtdxhm", shown.dxhm);
  v->addStretch(1);

  const DialogButtons buttons = addDialogButtons(this, v, QStringLiteral("确  定"));
  connect(buttons.ok, &QPushButton::clicked, this, &Tfmsys::btnskinClick);
  connect(buttons.cancel, &QPushButton::clicked, this, &Tfmsys::spSkinButton1Click);

  // Relies on the fixed size set above. In an available area of 1920 by 1040 at the origin the
  // centres are (959, 519) and (223, 129), which puts the corner at (736, 390).
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

// The fields are checked from top to bottom. The texts then fill PrefixSettings by position, so
// their order has to follow its members.
void Tfmsys::btnskinClick() {
  const std::pair<QLineEdit*, const char*> checks[] = {
      {edthm, "手机号码的前两位 设置不能为空！"},
      {edtydhm, "移动手机号码的前三位 设置不能为空！"},
      {edtlthm, "联通手机号码的前三位 设置不能为空！"},
      {edtdxhm, "电信手机号码的前三位 设置不能为空！"},
  };
  for (auto [edit, message] : checks) {
    if (edit->text().isEmpty()) {
      ShowSkinMessage(message, "提示", MessageKind::Information);
      edit->setFocus();
      return;
    }
  }
  // A failed save leaves the dialog open with what was typed, so nothing is lost.
  if (owner_->SaveSettings({utf8(edthm->text()), utf8(edtydhm->text()), utf8(edtlthm->text()), utf8(edtdxhm->text())}))
    close();
}

void Tfmsys::spSkinButton1Click() { close(); }

}  // namespace vornix
