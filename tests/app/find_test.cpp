#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "window_fixture.h"

namespace vornix::test {
namespace {

using FindAcrossPages = WindowTest;

struct FindSide {
  ListSide side;
  const char *view, *bar, *text, *next;
  int pageSize;
  std::vector<const char*> designed;  //!< controls of the row that must not move
};

// Ctrl+F shows the bar without moving a designed control; a find jumps to the page of the first
// match on, with it selected; "下一个" and Enter go on, from the start again after the last one.
TEST_F(FindAcrossPages, JumpsToTheMatchAndGoesOn) {
  start();
  const FindSide sides[] = {
      {ListSide::Source, "listview", "pnlfind", "edtfind", "btnfindnext", Tfhmain::PageSize,
       {"btnnum", "spSkinLinkLabel3", "btnpre", "btnnext", "lblpage"}},
      {ListSide::Target, "listd", "pnldfind", "edtdfind", "btndfindnext", Tfhmain::TargetPageSize,
       {"btnDnum", "spSkinLinkLabel4", "btnDpre", "btnDnext", "lbldpage", "spSkinButton27", "btndclear"}},
  };
  for (const FindSide& s : sides) {
    SCOPED_TRACE(s.view);
    window->replaceList(s.side, numbered(1000));  // entry i + 1 at index i
    auto* view = child<QListView>(s.view);
    std::map<std::string, QRect> before;
    for (const char* name : s.designed) before[name] = child(name)->geometry();
    EXPECT_FALSE(child(s.bar)->isVisible());
    QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(child(s.bar)->isVisible());
    for (const char* name : s.designed) {
      EXPECT_EQ(child(name)->pos(), before[name].topLeft()) << name << " stays put";
      EXPECT_GE(child(name)->width(), std::min(before[name].width(), child(name)->sizeHint().width())) << name << " whole";
    }

    auto* text = child<QLineEdit>(s.text);
    const auto page = [&] { return s.side == ListSide::Source ? window->sourcePage() : window->targetPage(); };
    auto expectFound = [&](int index) {
      EXPECT_EQ(page(), index / s.pageSize + 1) << "index " << index;
      const QModelIndexList selected = view->selectionModel()->selectedIndexes();
      ASSERT_EQ(selected.size(), 1) << "index " << index;
      EXPECT_EQ(selected[0].data().toString(), QString::number(13800000001LL + index));
    };
    const struct {
      const char* text;
      std::vector<int> found;  //!< indices, one a "下一个"
    } finds[] = {
        {"13800000950", {949, 949}},  // the only match, found again
        {"138000009?0", {899, 909, 919}},
        {"1380000100", {999, 999}},
    };
    for (const auto& f : finds) {
      text->setText(QString::fromLatin1(f.text));
      QTest::keyClick(text, Qt::Key_Return);
      waitIdle();
      expectFound(f.found[0]);
      for (std::size_t i = 1; i < f.found.size(); ++i) {
        click(s.next);
        waitIdle();
        expectFound(f.found[i]);
      }
    }
    text->setText(QStringLiteral("138000009?0"));
    for (int i = 0; i < 10; ++i) click(s.next);  // 990 is the last match: then 900 again
    waitIdle();
    expectFound(899);
    EXPECT_TRUE(messages.texts.empty());

    text->setText(QStringLiteral("139"));
    click(s.next);
    waitIdle();
    EXPECT_EQ(messages.texts, std::vector<std::string>{"没有找到以“139”开头的号码。"});
    EXPECT_EQ(page(), 899 / s.pageSize + 1) << "no match: the page stays";
    messages.texts.clear();
    QTest::keyClick(text, Qt::Key_Escape);
    EXPECT_FALSE(child(s.bar)->isVisible());
  }
}

}  // namespace
}  // namespace vornix::test
