#include "app/settings_dialog.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

#include "app/dialog_parts.h"
#include "app/main_window.h"
#include "app/qt_text.h"
#include "classify/prefix_items.h"
#include "common/messages.h"
#include "settings/skins.h"

namespace vornix {

Tfmsys::Tfmsys(Tfhmain* owner, const PrefixSettings& shown) : QDialog(owner), owner_(owner) {
  setObjectName(QStringLiteral("fmsys"));
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  setWindowTitle(QStringLiteral("系统设置"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint);
  setFixedSize(447, 292);  // the designed 260 and the skin's row

  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(14, 12, 14, 12);
  v->setSpacing(4);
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
  auto* skinRow = new QHBoxLayout();
  auto* skinLabel = new QLabel(QStringLiteral("皮肤："), this);
  skinLabel->setObjectName(QStringLiteral("lblskin"));
  auto* skins = new QComboBox(this);
  skins->setObjectName(QStringLiteral("cmbskin"));
  for (const SkinInfo& skin : kSkins) skins->addItem(qtext(skin.menuCaption));
  skins->setCurrentIndex(owner->currentSkin());
  skins->setToolTip(QStringLiteral("选择后立即换肤"));
  skinRow->addWidget(skinLabel);
  skinRow->addWidget(skins);
  skinRow->addStretch(1);
  v->addSpacing(4);
  v->addLayout(skinRow);
  connect(skins, &QComboBox::activated, this, &Tfmsys::cmbskinChange);
  v->addStretch(1);

  const DialogButtons buttons = addDialogButtons(this, v, QStringLiteral("确  定"));
  connect(buttons.ok, &QPushButton::clicked, this, &Tfmsys::btnskinClick);
  connect(buttons.cancel, &QPushButton::clicked, this, &Tfmsys::spSkinButton1Click);

  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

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
  if (!itemsConfirmed()) return;
  // A failed save leaves the dialog open with what was typed, so nothing is lost.
  if (owner_->SaveSettings({utf8(edthm->text()), utf8(edtydhm->text()), utf8(edtlthm->text()), utf8(edtdxhm->text())}))
    close();
}

void Tfmsys::spSkinButton1Click() { close(); }

void Tfmsys::cmbskinChange(int index) { owner_->ApplySkin(index, true); }

bool Tfmsys::itemsConfirmed() {
  const std::pair<QLineEdit*, std::size_t> fields[] = {{edthm, 2}, {edtydhm, 3}, {edtlthm, 3}, {edtdxhm, 3}};
  for (auto [edit, digits] : fields) {
    for (const std::string& item : readPrefixItems(utf8(edit->text()))) {
      const bool fits = item.size() == digits && std::all_of(item.begin(), item.end(), [](char c) { return c >= '0' && c <= '9'; });
      if (fits) continue;
      const std::string question = "“" + item + "”不是" + (digits == 2 ? "两" : "三") + "位数字，仍要保存吗？";
      if (ShowSkinMessage(question, "提示", MessageKind::Question) == kMessageOk) return true;  // saved as typed
      edit->setFocus();
      return false;
    }
  }
  return true;
}

}  // namespace vornix
