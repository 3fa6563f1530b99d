/*
 * Checks how the window cuts each list into pages and what a page shows. The source has 96 entries
 * to a page and the target 132; each list keeps its own page number, label, buttons and jump box.
 * The tests fill a list with replaceList(), page through it with the buttons or the box, and
 * compare the view's model, which holds the current page only, with the expected entries. Empty
 * lists and entries of unusual length or encoding are included.
 */
#include <QLabel>
#include <QListView>
#include <QSpinBox>

#include <string>
#include <vector>

#include "window_fixture.h"

namespace vornix::test {
namespace {

using Paging = WindowTest;

// Object names of the widgets that page one list, so that the same test body can run on the source
// and on the target.
struct PageView {
  const char* view;
  const char* label;
  const char* prev;
  const char* next;
  const char* box;
  const char* jump;
  const char* bar;
};
const PageView kSource{"listview", "lblpage", "btnpre", "btnnext", "btnnum", "spSkinLinkLabel3", "pnlpage"};
const PageView kTarget{"listd", "lbldpage", "btnDpre", "btnDnext", "btnDnum", "spSkinLinkLabel4", "pnlxpage"};

TEST_F(Paging, PageCountsAndLastPages) {
  start();
  struct Case {
    ListSide side;
    const PageView* v;
    int entries;
    int pages;
    int lastPageItems;
  };
  // Each size is tried just full and one entry over. 192 entries would fill two pages of 96
  // exactly, so the 60 left on the target's second page (192 - 132) show that it does not use the
  // source's page size.
  const Case cases[] = {
      {ListSide::Source, &kSource, 96, 1, 96}, {ListSide::Source, &kSource, 97, 2, 1},
      {ListSide::Target, &kTarget, 132, 1, 132}, {ListSide::Target, &kTarget, 133, 2, 1},
      {ListSide::Target, &kTarget, 192, 2, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.v->view << " with " << c.entries);
    window->replaceList(c.side, numbered(c.entries));
    auto* view = child<QListView>(c.v->view);
    const int pageSize = c.side == ListSide::Source ? Tfhmain::PageSize : Tfhmain::TargetPageSize;
    EXPECT_EQ(view->model()->rowCount(), std::min(c.entries, pageSize));
    EXPECT_EQ(child<QLabel>(c.v->label)->text(),
              QStringLiteral("1/%1 (共%2条记录)").arg(c.pages).arg(c.entries));
    EXPECT_FALSE(child(c.v->prev)->isVisible());
    EXPECT_EQ(child(c.v->next)->isVisible(), c.pages > 1);
    EXPECT_TRUE(child(c.v->bar)->isVisible());
    if (c.pages > 1) {
      click(c.v->next);
      // Row 0 is the first entry of the page, not of the list: with 97 source entries the second
      // page has one row, 13800000097.
      EXPECT_EQ(view->model()->rowCount(), c.lastPageItems);
      // The last page starts right after the first: entry pageSize + 1 of the list.
      EXPECT_EQ(view->model()->index(0, 0).data().toString().toStdString(),
                std::to_string(13800000000LL + pageSize + 1));
      EXPECT_TRUE(child(c.v->prev)->isVisible());
      EXPECT_FALSE(child(c.v->next)->isVisible());
      click(c.v->next);  // stays on the last page
      EXPECT_EQ(child<QSpinBox>(c.v->box)->value(), c.pages);
    }
  }
}

// 1100 source entries at 96 a page make 12 pages, 300 target entries at 132 make 3. A jump outside
// the range goes to the nearest page, and the box is then rewritten to the page reached, so 999
// turns into 12 and 0 into 1.
TEST_F(Paging, JumpBoxIsClampedAndPagesAreIndependent) {
  start();
  window->replaceList(ListSide::Source, numbered(1100));  // 12 pages
  window->replaceList(ListSide::Target, numbered(300));   // 3 pages
  auto* box = child<QSpinBox>("btnnum");
  const std::pair<int, int> jumps[] = {{999, 12}, {0, 1}, {5, 5}, {12, 12}};
  for (auto [typed, shown] : jumps) {
    box->setValue(typed);
    click("spSkinLinkLabel3");
    EXPECT_EQ(window->sourcePage(), shown) << typed;
    EXPECT_EQ(box->value(), shown) << typed;
  }
  EXPECT_EQ(child<QLabel>("lblpage")->text(), QStringLiteral("12/12 (共1100条记录)"));
  click("btnpre");
  EXPECT_EQ(window->sourcePage(), 11);
  EXPECT_EQ(window->targetPage(), 1);
  EXPECT_EQ(child<QSpinBox>("btnDnum")->value(), 1) << "the target box shows the target's own page";
  click("btnDnext");
  EXPECT_EQ(child<QSpinBox>("btnDnum")->value(), 2);
  EXPECT_EQ(box->value(), 11);
  // Ten clicks lead from page 11 to page 1; the other five must change nothing.
  for (int i = 0; i < 15; ++i) click("btnpre");
  EXPECT_EQ(window->sourcePage(), 1) << "never below page 1";
}

// An empty list still counts as one page, which keeps the lower bound of 1 valid for the buttons
// and the jump box: even 999 ends on page 1 and not on page 0.
TEST_F(Paging, AnEmptiedListShowsItsOneEmptyPage) {
  start();
  window->replaceList(ListSide::Source, numbered(10));
  window->replaceList(ListSide::Source, NumberList());  // as a filter that removed everything
  EXPECT_TRUE(child("pnlpage")->isVisible()) << "only clearing hides the bar";
  EXPECT_EQ(child<QLabel>("lblpage")->text(), QStringLiteral("1/1 (共0条记录)"));
  EXPECT_FALSE(child("btnpre")->isVisible());
  EXPECT_FALSE(child("btnnext")->isVisible()) << "there is no page after the empty one";
  click("btnnext");
  EXPECT_EQ(window->sourcePage(), 1);
  EXPECT_TRUE(window->sourceOverlay()->isVisible());
  auto* box = child<QSpinBox>("btnnum");
  box->setValue(999);
  click("spSkinLinkLabel3");
  EXPECT_EQ(window->sourcePage(), 1);
}

// What a page shows: every entry whole whatever its neighbours hold (an empty or a short entry
// sets no size for the others), GBK bytes as Chinese, a long entry cut; the lists keep the bytes.
TEST_F(Paging, EveryEntryOfAPageIsShownWhole) {
  start();
  // About a million characters; the view shows the first 40 and an ellipsis, while the stored
  // entry must keep its full length.
  const std::string longEntry(1 << 20, '7');
  struct Case {
    const char* name;
    std::vector<std::string> entries;
    std::vector<QString> shown;
  };
  const Case cases[] = {
      {"an empty last entry", {"13800000001", "13800000002", ""}, {QStringLiteral("13800000001"), QStringLiteral("13800000002"), QString()}},
      {"a short last entry", {"075512345678", "0755123456789012", "a"},
       {QStringLiteral("075512345678"), QStringLiteral("0755123456789012"), QStringLiteral("a")}},
      {"GBK and UTF-8", {"\xD6\xD0\xCE\xC4 13800000001", "中文 13800000002"},
       {QStringLiteral("中文 13800000001"), QStringLiteral("中文 13800000002")}},
      {"a long entry", {"13800000001", longEntry},
       {QStringLiteral("13800000001"), QString(40, QLatin1Char('7')) + QChar(0x2026)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (auto [side, name] : {std::pair{ListSide::Source, "listview"}, std::pair{ListSide::Target, "listd"}}) {
      NumberList list;
      for (const std::string& e : c.entries) list.append(e);
      window->replaceList(side, list);
      auto* view = child<QListView>(name);
      // Lets the view lay out the new page first, as the rectangles read below depend on it.
      QCoreApplication::processEvents();
      ASSERT_EQ(view->model()->rowCount(), static_cast<int>(c.shown.size()));
      for (int row = 0; row < view->model()->rowCount(); ++row) {
        const QModelIndex index = view->model()->index(row, 0);
        EXPECT_EQ(index.data().toString(), c.shown[static_cast<size_t>(row)]) << name << " row " << row;
        const QRect rect = view->visualRect(index);
        EXPECT_TRUE(view->viewport()->rect().contains(rect)) << name << " row " << row << " is on screen";
        EXPECT_GE(rect.width(), view->fontMetrics().horizontalAdvance(index.data().toString()))
            << name << " row " << row << " has room for its whole text";
        // For the empty entry the width check asks for nothing, so the height is what shows that
        // its row exists on screen.
        EXPECT_GT(rect.height(), 0);
      }
      const NumberList& stored = side == ListSide::Source ? window->sourceNumbers() : window->targetNumbers();
      EXPECT_EQ(contents(stored), c.entries) << "the entries keep their bytes";
    }
  }
}

}  // namespace
}  // namespace vornix::test
