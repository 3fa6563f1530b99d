// The tool tips of the command buttons: what each does and how many entries it acts on now. They
// are written again whenever a count they name may have changed (a page shown, a command ended,
// the list for export chosen).

#include <QAbstractButton>
#include <QRadioButton>

#include <iterator>

#include "app/main_window.h"

namespace vornix {
namespace {

// A constant table pairs a button's object name with a text template and the list whose size the
// text quotes. updateToolTips walks that table, finds each button through a cache kept in the
// window, and fills the template with the sizes the lists have at that moment. Nothing here
// listens for changes, so a tip keeps its old number until the method is called again.
enum class Acts { Source, Target, Clipboard, Export, None };

// A row's position is also its button's slot in tipButtons_, so the order of the rows is free but
// must stay fixed while the program runs.
struct Tip {
  // Must equal the widget's object name exactly; a name that matches no button gives no error, its
  // row is just passed over.
  const char* button;
  // Also settles which markers the text may hold: %1 and %2 for Export, none for None, %1 alone
  // for the others.
  Acts on;
  const char* text;  //!< %1: the entries it acts on; %2: the name of the list for export
};

// Both source bars (mobile, landline) have their own buttons for the same commands.
constexpr Tip kTips[] = {
    {"spSkinButton9", Acts::Source, "输入一个手机号段，生成它的10000个号码，替换原始号码（现有%1个）"},
    {"spSkinButton3", Acts::Source, "输入一个固话号段，生成它的号码，替换原始号码（现有%1个）"},
    {"spSkinButton14", Acts::Source, "按省市和运营商选择手机号段，生成号码，替换原始号码（现有%1个）"},
    {"spSkinButton7", Acts::Source, "选择固话号段，生成号码，替换原始号码（现有%1个）"},
    {"spSkinButton6", Acts::Source, "从文本文件导入号码到原始号码（现有%1个）"},
    {"spSkinButton1", Acts::Source, "从文本文件导入号码到原始号码（现有%1个）"},
    {"spSkinButton15", Acts::Clipboard, "把复制的%1个号码追加到原始号码；系统剪贴板中的文本较新时追加其中的各行（Ctrl+V）"},
    {"spSkinButton8", Acts::Clipboard, "把复制的%1个号码追加到原始号码；系统剪贴板中的文本较新时追加其中的各行（Ctrl+V）"},
    {"spSkinButton11", Acts::Source, "按数值排序原始号码（%1个）"},
    {"spSkinButton4", Acts::Source, "按数值排序原始号码（%1个）"},
    {"spSkinButton13", Acts::Source, "打乱原始号码（%1个）的顺序"},
    {"spSkinButton5", Acts::Source, "打乱原始号码（%1个）的顺序"},
    {"spSkinButton10", Acts::Source, "从原始号码（%1个）中删除一个文件里列出的号码"},
    {"btnfilter", Acts::Source, "从原始号码（%1个）中删除一个文件里列出的号码"},
    {"spSkinButton16", Acts::Source, "删除原始号码（%1个）中重复的号码"},
    {"btnreset", Acts::Source, "删除原始号码（%1个）中重复的号码"},
    {"spSkinButton17", Acts::Source, "删除原始号码（%1个）中不是手机号码的号码"},
    {"spSkinButton24", Acts::Source, "删除原始号码（%1个）中不是固定电话的号码"},
    {"spSkinButton18", Acts::Source, "复制原始号码（%1个），也放入系统剪贴板"},
    {"spSkinButton25", Acts::Source, "复制原始号码（%1个），也放入系统剪贴板"},
    {"spSkinButton2", Acts::Source, "清空原始号码（%1个）"},
    {"btnclear", Acts::Source, "清空原始号码（%1个）"},
    {"spSkinButton27", Acts::Target, "按数值排序目标号码（%1个）"},
    {"spSkinButton28", Acts::Target, "打乱目标号码（%1个）的顺序"},
    {"spSkinButton26", Acts::Target, "从目标号码（%1个）中删除一个文件里列出的号码"},
    {"spSkinButton31", Acts::Target, "删除目标号码（%1个）中重复的号码"},
    {"spSkinButton33", Acts::Target, "复制目标号码（%1个），也放入系统剪贴板"},
    {"btndclear", Acts::Target, "清空目标号码（%1个）"},
    {"spSkinSpeedButton1", Acts::Target, "按号码数值从目标号码（%1个）挑选号码移到原始号码"},
    {"spSkinSpeedButton2", Acts::Source, "按号码数值从原始号码（%1个）挑选号码移到目标号码"},
    {"spSkinSpeedButton4", Acts::Target, "按组合特征从目标号码（%1个）挑选号码移到原始号码"},
    {"spSkinSpeedButton3", Acts::Source, "按组合特征从原始号码（%1个）挑选号码移到目标号码"},
    {"spSkinSpeedButton5", Acts::Target, "按运营商或数值范围从目标号码（%1个）挑选号码移到原始号码"},
    {"spSkinSpeedButton6", Acts::Source, "按运营商或数值范围从原始号码（%1个）挑选号码移到目标号码"},
    {"spSkinSpeedButton7", Acts::Target, "把目标号码全部（%1个）移到原始号码"},
    {"spSkinSpeedButton8", Acts::Source, "把原始号码全部（%1个）移到目标号码"},
    {"spSkinButton34", Acts::Export, "按号码前几位分文件导出%2（%1个）"},
    {"spSkinButton35", Acts::Export, "按重复次数分文件导出%2（%1个）"},
    {"spSkinButton36", Acts::Export, "按省或市分文件导出%2（%1个）"},
    {"btnyy", Acts::Export, "按运营商分文件导出%2（%1个）"},
    {"btnfp", Acts::Export, "按每个文件的号码数分批导出%2（%1个）"},
    {"btnall", Acts::Export, "把%2（%1个）全部导出到一个文件"},
    {"spSkinButton12", Acts::None, "设置手机号码的前缀和皮肤"},
    {"spSkinButton40", Acts::None, "退出程序"},
    {"btnskin", Acts::None, "选择皮肤"},
    {"btnstop", Acts::None, "停止正在进行的操作，号码保持原样"},
    {"btnmob", Acts::None, "处理手机号码"},
    {"btntel", Acts::None, "处理固定电话号码"},
    {"btncheck", Acts::None, "打开空号检测页面"},
    {"spSkinSpeedButton9", Acts::None, "打开短信发送页面"},
};

}  // namespace

// Can be called at any time and repeatedly: each text is built afresh from its template, so an
// earlier count is never left in it.
void Tfhmain::updateToolTips() {
  // Read once before the loop, so the count and the list name in an export tip agree. Without the
  // radio button the target list is taken.
  const bool exportSource = chksrc && chksrc->isChecked();
  // Written on every page shown: the buttons are looked up in the window's tree only once.
  tipButtons_.resize(std::size(kTips));
  for (std::size_t i = 0; i < std::size(kTips); ++i) {
    const Tip& tip = kTips[i];
    QPointer<QAbstractButton>& button = tipButtons_[i];
    // The slot is a QPointer, which turns null when its button is destroyed, so a button created
    // anew under the same name is found by the next call. A name not found is searched for again
    // each time.
    if (!button) button = findChild<QAbstractButton*>(QString::fromLatin1(tip.button));
    if (!button) continue;
    std::size_t count = 0;
    switch (tip.on) {
      case Acts::Source: count = SourceNumbers.size(); break;
      case Acts::Target: count = TargetNumbers.size(); break;
      case Acts::Clipboard: count = ClipboardNumbers.size(); break;
      // Both operands are lvalues of one type, so this picks a list by reference and copies no
      // numbers.
      case Acts::Export: count = (exportSource ? SourceNumbers : TargetNumbers).size(); break;
      case Acts::None: break;
    }
    QString text = QString::fromUtf8(tip.text);
    // Each arg() replaces the lowest-numbered marker left, not the first in the text, so the count
    // must come before the name. For btnall with 1200 source entries, "把%2（%1个）全部导出到一个文件" first
    // gets 1200 at %1, then the name at %2: "把原始号码（1200个）全部导出到一个文件".
    if (tip.on == Acts::Export) text = text.arg(static_cast<qulonglong>(count)).arg(exportSource ? QStringLiteral("原始号码") : QStringLiteral("目标号码"));
    else if (tip.on != Acts::None) text = text.arg(static_cast<qulonglong>(count));
    button->setToolTip(text);
  }
}

}  // namespace vornix
