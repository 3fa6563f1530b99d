#include <QAbstractButton>
#include <QRadioButton>

#include <string>

#include "window_fixture.h"

namespace vornix::test {
namespace {

using ToolTips = WindowTest;

// Every command button says what it does, and those that act on entries how many, as they are now.
TEST_F(ToolTips, EveryCommandButtonSaysWhatItDoesAndOnHowManyEntries) {
  start();
  for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
    if (qobject_cast<QRadioButton*>(button) || button->objectName().isEmpty()) continue;
    EXPECT_FALSE(button->toolTip().isEmpty()) << button->objectName().toStdString();
  }
  window->replaceList(ListSide::Source, numbered(5));
  window->replaceList(ListSide::Target, numbered(7));
  click("spSkinButton33");  // copies the target's seven
  const struct {
    const char* button;
    const char* says;
  } cases[] = {
      {"spSkinButton11", "按数值排序原始号码（5个）"},
      {"spSkinButton27", "按数值排序目标号码（7个）"},
      {"spSkinButton15", "把复制的7个号码追加到原始号码"},
      {"spSkinSpeedButton8", "把原始号码全部（5个）移到目标号码"},
      {"btnall", "把目标号码（7个）全部导出到一个文件"},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(child<QAbstractButton>(c.button)->toolTip().startsWith(QString::fromUtf8(c.says)))
        << c.button << ": " << child<QAbstractButton>(c.button)->toolTip().toStdString();
  click("chksrc");  // the source list is now the one exported
  EXPECT_EQ(child<QAbstractButton>("btnall")->toolTip(), QStringLiteral("把原始号码（5个）全部导出到一个文件"));
  click("spSkinButton2");  // cleared
  EXPECT_EQ(child<QAbstractButton>("spSkinButton11")->toolTip(), QStringLiteral("按数值排序原始号码（0个）"));
}

}  // namespace
}  // namespace vornix::test
