// The layout of the main window: top bar, the page control, the source group with its two
// command bars, the move bar, the target group and the bottom panel with the exports; and the
// window's place on its screen.

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include "app/glyphs.h"
#include "app/link_label.h"
#include "app/main_window.h"
#include "app/page_model.h"
#include "app/window_place.h"

namespace vornix {
namespace {

// Builds the window's widget tree and keeps the window fitted to its screen. Small factories make
// the named buttons, views and paging bars; buildUi sets up the scrolling client area and its
// pages, then calls the group builders, which append to the page's layout and connect clicks to
// member handlers. Widgets needed later are left in members, so buildUi has to run before
// setUpListKeys and setUpStopButton, which connect through those pointers. fitToScreen sizes and
// places the window around pnlclient_, and watchScreen repeats that fit when the screen, its
// available area or the window's frame changes.
QString name(const char* objectName) { return QString::fromLatin1(objectName); }

QPushButton* commandButton(QWidget* parent, const char* objectName, const QString& caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name(objectName));
  b->setFixedHeight(26);
  // A mouse click does not move the keyboard focus here, so after pressing a command the list view
  // still receives Ctrl+C or Delete; Tab can still reach the button.
  b->setFocusPolicy(Qt::TabFocus);
  return b;
}

QToolButton* modeButton(QWidget* parent, const char* objectName, const QString& caption, const QIcon& icon) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name(objectName));
  b->setText(caption);
  b->setIcon(icon);
  b->setIconSize(QSize(26, 26));
  b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // The exclusive group in buildTopBar can keep one mode pressed only if its buttons are
  // checkable.
  b->setCheckable(true);
  b->setFixedHeight(40);
  b->setMinimumWidth(128);
  return b;
}

// A list-style view without columns: items flow in rows and wrap, one page at a time.
QListView* numberView(QWidget* parent, const char* objectName, PageModel* model) {
  auto* v = new QListView(parent);
  v->setObjectName(name(objectName));
  // setModel gives the view a new selection model, and setUpListKeys connects to that object.
  // Setting another model later would leave the connection on the old one, and page selections
  // would stop reaching the list's own selection.
  v->setModel(model);
  v->setViewMode(QListView::ListMode);
  // Left to right with wrapping fills a row before starting the next, so model row 0 is the top
  // left cell and the order on screen follows the list. Adjust lays the items out again when the
  // view's width changes.
  v->setFlow(QListView::LeftToRight);
  v->setWrapping(true);
  v->setResizeMode(QListView::Adjust);
  // Items are sized one by one: a page of mixed entries shows each whole (the grid follows the
  // page's widest entry, see showPage).
  v->setUniformItemSizes(false);
  v->setGridSize(QSize(Tfhmain::kNumberCellWidth, Tfhmain::kNumberCellHeight));
  // Ctrl and Shift extend the selection; pageSelectionChanged copies the result, row by row, into
  // the selection kept for the whole list.
  v->setSelectionMode(QAbstractItemView::ExtendedSelection);
  v->setEditTriggers(QAbstractItemView::NoEditTriggers);
  return v;
}

QSpinBox* pageBox(QWidget* parent, const char* objectName) {
  auto* box = new QSpinBox(parent);
  box->setObjectName(name(objectName));
  box->setButtonSymbols(QAbstractSpinBox::NoButtons);
  // 0 stands for "no page": pageStart answers 0 for it, as it does for page 1. The upper end is
  // the largest int, because a spin box left at its default maximum of 99 would turn page 250 into
  // 99.
  box->setRange(0, 2147483647);
  box->setValue(0);
  box->setFixedWidth(56);
  box->setAlignment(Qt::AlignCenter);
  return box;
}

LinkLabel* link(QWidget* parent, const char* objectName, const QString& caption) {
  auto* l = new LinkLabel(caption, parent);
  l->setObjectName(name(objectName));
  return l;
}

// A paging bar lying over its fixed label: "第 [n] 页 跳转 上一页 下一页 counter".
struct PagingBar {
  // The struct only carries pointers back to the caller, which copies them into the window's
  // members; the widgets belong to their Qt parents. cell is what goes into the caller's layout,
  // while bar is the part that can be hidden to uncover the fixed label.
  QWidget* cell;
  QWidget* bar;
  QSpinBox* box;
  LinkLabel *jump, *prev, *next;
  QLabel* counter;
};

// Filled by position from a braced list, and all the members have the same type: two names given
// in the wrong order still compile and put the object names on the wrong widgets.
struct PagingNames {
  const char *fixedLabel, *bar, *box, *jump, *prev, *next, *counter;
};

// Puts a plain label and the paging controls into the same grid cell, so hiding or showing the bar
// switches between them without moving anything around them. No clicks are connected here; each
// caller connects the links to the handlers of its own list.
PagingBar pagingBar(QWidget* parent, const QString& fixedText, const PagingNames& n) {
  PagingBar p{};
  p.cell = new QWidget(parent);
  auto* stack = new QGridLayout(p.cell);
  stack->setContentsMargins(0, 0, 0, 0);
  auto* fixed = new QLabel(fixedText, p.cell);
  fixed->setObjectName(name(n.fixedLabel));
  stack->addWidget(fixed, 0, 0);
  // Created after the label under the same parent, so it is stacked above it. The other order
  // would leave the label drawn over the controls.
  p.bar = new QWidget(p.cell);
  p.bar->setObjectName(name(n.bar));
  p.bar->setAutoFillBackground(true);  // it covers the label while shown
  auto* h = new QHBoxLayout(p.bar);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(6);
  h->addWidget(new QLabel(QStringLiteral("第"), p.bar));
  p.box = pageBox(p.bar, n.box);
  h->addWidget(p.box);
  h->addWidget(new QLabel(QStringLiteral("页"), p.bar));
  p.jump = link(p.bar, n.jump, QStringLiteral("跳转"));
  p.prev = link(p.bar, n.prev, QStringLiteral("上一页"));
  p.next = link(p.bar, n.next, QStringLiteral("下一页"));
  p.counter = new QLabel(QStringLiteral("共0页"), p.bar);
  p.counter->setObjectName(name(n.counter));
  // The casts give the braced list one element type; with LinkLabel and QLabel pointers mixed, the
  // loop would not compile.
  for (QWidget* w : {static_cast<QWidget*>(p.jump), static_cast<QWidget*>(p.prev), static_cast<QWidget*>(p.next),
                     static_cast<QWidget*>(p.counter)})
    h->addWidget(w);
  // Takes up the spare width, so the controls stay together at the left edge.
  h->addStretch(1);
  stack->addWidget(p.bar, 0, 0);
  return p;
}

}  // namespace

// Runs from the outside in: scroll area, client area, top bar, page stack, then the groups of the
// first page. The groups have fixed heights, so changing one changes the height needed: 53 for the
// top bar and 674 for the page (margins 4 + 2, groups 221 + 60 + 298 + 83, three gaps of 2) make
// 727.
void Tfhmain::buildUi() {
  // The designed client area keeps its size always; where the screen has less room the window
  // is smaller and the area scrolls inside it, so that no control is squeezed onto another.
  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(0, 0, 0, 0);
  pnlscroll_ = new QScrollArea(this);
  pnlscroll_->setObjectName(name("pnlscroll"));
  pnlscroll_->setFrameShape(QFrame::NoFrame);
  pnlscroll_->setWidgetResizable(false);
  // Transparent down to the client area: the skin's window background shows through.
  pnlscroll_->setAutoFillBackground(false);
  pnlscroll_->viewport()->setAutoFillBackground(false);
  pnlscroll_->setCornerWidget(new QWidget(pnlscroll_));  // instead of the style's light corner
  frame->addWidget(pnlscroll_);
  // Made without a parent: setWidget below hands it to the scroll area, which owns it from then
  // on.
  pnlclient_ = new QWidget();
  pnlclient_->setObjectName(name("pnlclient"));

  auto* root = new QVBoxLayout(pnlclient_);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  auto* top = new QFrame(pnlclient_);
  top->setObjectName(name("pnltop"));
  top->setFrameShape(QFrame::StyledPanel);
  top->setFixedHeight(53);
  buildTopBar(top);
  root->addWidget(top);

  pgc = new QStackedWidget(pnlclient_);
  pgc->setObjectName(name("pgc"));
  root->addWidget(pgc, 1);

  auto* page0 = new QWidget(pgc);
  page0->setObjectName(name("spSkinTabSheet1"));
  page0->setWindowTitle(QStringLiteral("Vornix"));
  // Has to exist before the builders are called, since they add their group through
  // page->layout().
  auto* pageLayout = new QVBoxLayout(page0);
  pageLayout->setContentsMargins(6, 4, 6, 2);
  pageLayout->setSpacing(2);
  // The order of these four calls is the order of the groups from top to bottom.
  buildSourceGroup(page0);
  buildMoveBar(page0);
  buildTargetGroup(page0);
  buildBottomPanel(page0);
  pgc->addWidget(page0);

  // Added second, so it has index 1 in the stack and the first page stays the current one. It gets
  // a layout without margins but no content here.
  auto* page1 = new QWidget(pgc);
  page1->setObjectName(name("spSkinTabSheet2"));
  page1->setWindowTitle(QStringLiteral("空号检测"));
  auto* page1Layout = new QVBoxLayout(page1);
  page1Layout->setContentsMargins(0, 0, 0, 0);
  pgc->addWidget(page1);
  // Called once the layout is in place, because the scroll area sizes a widget that has no size of
  // its own yet by its size hint.
  pnlscroll_->setWidget(pnlclient_);
  // Has to follow setWidget, which turns the background fill on for the widget it is given; set
  // earlier, it would be undone and the window's background covered.
  pnlclient_->setAutoFillBackground(false);
}

// With centre true an empty rectangle is passed on instead of the window's present frame, so the
// placement does not start from where the window is now. Without a screen nothing changes, not
// even fittedFrame_.
void Tfhmain::fitToScreen(bool centre) {
  const QScreen* desktop = screen();
  if (!desktop) return;
  // Known once the window is shown under a window manager; before that the frame is the client.
  const QMargins frame = frameMargins(this);
  const QRect placed =
      fittedWindowFrame(pnlclient_->size(), frame, desktop->availableGeometry(),
                        centre ? QRect() : geometry().marginsAdded(frame));
  // Kept so that watchScreen can tell whether the frame has changed since this fit.
  fittedFrame_ = frame;
  // The placed rectangle includes the frame, but setFixedSize takes the client size, hence the
  // subtraction: with margins of 1 left, right and below and 30 above, a frame of 902 x 731 gives
  // a client of 900 x 700. move, in contrast, takes the frame's corner, so the top left is passed
  // on unchanged.
  setFixedSize(placed.size().shrunkBy(frame));
  move(placed.topLeft());
}

// Two things are followed: which screen the window is on, and that screen's available area. The
// lambdas are copied into the connections and callbacks, so they outlive this call; they capture
// this, which is also the context object of the connections.
void Tfhmain::watchScreen() {
  // Fitted once the change has been handled: the platform's own account of the window's
  // geometry would otherwise overwrite the fit.
  auto refit = [this] { QMetaObject::invokeMethod(this, [this] { fitToScreen(false); }, Qt::QueuedConnection); };
  auto follow = [this, refit](QScreen* now) {
    // Drops the previous screen's connection first; otherwise a change on a screen the window has
    // left would still cause a refit. With no new screen it stays unconnected until screenChanged
    // brings one.
    disconnect(screenWatch_);
    if (!now) return;
    screenWatch_ = connect(now, &QScreen::availableGeometryChanged, this, refit);
    refit();
  };
  followNativeWindow(
      this,
      [this, follow](QWindow* handle) {
        connect(handle, &QWindow::screenChanged, this, follow);
        // screenChanged tells only of later moves, so the screen the window starts on is taken up
        // by hand.
        follow(handle->screen());
      },
      // A window manager frames the window only after it was shown: then the frame has to fit too.
      [this, refit] {
        // Equal margins mean the last fit still holds, and no refit is queued. If the first fit
        // saw margins of 0 and the window manager then added a title bar, the values differ and
        // the window is fitted again.
        if (frameMargins(this) != fittedFrame_) refit();
      });
}

void Tfhmain::buildTopBar(QWidget* top) {
  auto* bar = new QHBoxLayout(top);
  bar->setContentsMargins(8, 5, 8, 5);
  bar->setSpacing(6);
  btnmob = modeButton(top, "btnmob", QStringLiteral(" 处理手机号码"), glyphs::mobile());
  btntel = modeButton(top, "btntel", QStringLiteral(" 处理固话号码"), glyphs::landline());
  btncheck = modeButton(top, "btncheck", QStringLiteral(" 空号检测"), glyphs::check());
  spSkinSpeedButton9 = modeButton(top, "spSkinSpeedButton9", QStringLiteral(" 短信发送"), glyphs::message());
  modeGroup_ = new QButtonGroup(this);
  modeGroup_->setExclusive(true);
  for (QToolButton* b : {btnmob, btntel, btncheck, spSkinSpeedButton9}) {
    modeGroup_->addButton(b);
    bar->addWidget(b);
  }
  // setChecked emits toggled but not clicked, so this marks the starting mode without running
  // btnmobClick.
  btnmob->setChecked(true);
  // clicked is also emitted when the button already checked is pressed again, so a handler can be
  // called for the mode that is current.
  connect(btnmob, &QToolButton::clicked, this, &Tfhmain::btnmobClick);
  connect(btntel, &QToolButton::clicked, this, &Tfhmain::btntelClick);
  connect(btncheck, &QToolButton::clicked, this, &Tfhmain::btncheckClick);
  connect(spSkinSpeedButton9, &QToolButton::clicked, this, &Tfhmain::spSkinSpeedButton9Click);
  bar->addStretch(1);

  Image5 = new QLabel(top);
  Image5->setObjectName(name("Image5"));
  Image5->setPixmap(glyphs::banner(QSize(300, 42)));
  Image5->setCursor(Qt::PointingHandCursor);
  // A QLabel has no clicked signal; its mouse events reach the window through the event filter.
  Image5->installEventFilter(this);
  bar->addWidget(Image5);
}

void Tfhmain::buildSourceGroup(QWidget* page) {
  auto* group = new QGroupBox(QStringLiteral("原始号码"), page);
  group->setObjectName(name("spSkinGroupBox2"));
  // With the height fixed, the list view, the one row with a stretch, gets what the command bars
  // and the paging row leave; a hidden bar's height goes to it.
  group->setFixedHeight(221);
  QFont bold = group->font();
  bold.setBold(true);
  group->setFont(bold);
  auto* v = new QVBoxLayout(group);
  v->setContentsMargins(6, 4, 6, 4);
  v->setSpacing(3);

  // The two command bars: the same source commands, with the kind-specific ones per mode.
  struct Command {
    const char* objectName;
    const char* caption;
    void (Tfhmain::*handler)();
  };
  // Makes one bar from a table whose row order is the button order from left to right, appends it
  // to the group and returns the panel to be kept in a member.
  auto bar = [&](const char* barName, std::initializer_list<Command> commands) {
    auto* panel = new QWidget(group);
    panel->setObjectName(name(barName));
    panel->setFixedHeight(30);
    auto* h = new QHBoxLayout(panel);
    h->setContentsMargins(0, 2, 0, 2);
    h->setSpacing(4);
    for (const Command& c : commands) {
      QPushButton* b = commandButton(panel, c.objectName, QString::fromUtf8(c.caption));
      // The group's bold font, meant for its title, is inherited by its children, so the buttons
      // are given the window's own font.
      b->setFont(font());
      h->addWidget(b);
      if (c.handler) connect(b, &QPushButton::clicked, this, c.handler);
    }
    v->addWidget(panel);
    return panel;
  };
  // Object names and handler names do not run in parallel: the button spSkinButton10 calls
  // btnfilterClick, while spSkinButton10Click belongs to btnall in the bottom panel. Go by the
  // handler column.
  pnlsj = bar("pnlsj", {{"spSkinButton9", "输入手机号段", &Tfhmain::spSkinButton3Click},
                        {"spSkinButton14", "导入手机号段", &Tfhmain::spSkinButton14Click},
                        {"spSkinButton6", "导入文件", &Tfhmain::spSkinButton1Click},
                        {"spSkinButton15", "粘贴号码", &Tfhmain::spSkinButton8Click},
                        {"spSkinButton11", "号码排序", &Tfhmain::spSkinButton4Click},
                        {"spSkinButton13", "号码乱序", &Tfhmain::spSkinButton5Click},
                        {"spSkinButton10", "滤除号码", &Tfhmain::btnfilterClick},
                        {"spSkinButton16", "消除重号", &Tfhmain::btnresetClick},
                        {"spSkinButton17", "清除非手机号", &Tfhmain::spSkinButton17Click},
                        {"spSkinButton18", "复制", &Tfhmain::spSkinButton25Click},
                        {"spSkinButton2", "清空数据", &Tfhmain::btnclearClick}});
  // Nine of the eleven commands share their handler with the bar above, so a change to one of
  // those acts in both. The range import (spSkinButton7Click, not spSkinButton14Click) and the
  // removal of other kinds of number (spSkinButton24Click, not spSkinButton17Click) differ.
  pnlgh = bar("pnlgh", {{"spSkinButton3", "输入固话号段", &Tfhmain::spSkinButton3Click},
                        {"spSkinButton7", "导入固话号段", &Tfhmain::spSkinButton7Click},
                        {"spSkinButton1", "导入文件", &Tfhmain::spSkinButton1Click},
                        {"spSkinButton8", "粘贴号码", &Tfhmain::spSkinButton8Click},
                        {"spSkinButton4", "号码排序", &Tfhmain::spSkinButton4Click},
                        {"spSkinButton5", "号码乱序", &Tfhmain::spSkinButton5Click},
                        {"btnfilter", "滤除号码", &Tfhmain::btnfilterClick},
                        {"btnreset", "消除重号", &Tfhmain::btnresetClick},
                        {"spSkinButton24", "滤除非固定号", &Tfhmain::spSkinButton24Click},
                        {"spSkinButton25", "复制", &Tfhmain::spSkinButton25Click},
                        {"btnclear", "清空数据", &Tfhmain::btnclearClick}});

  // The source view, under its overlay.
  spSkinPaintPanel7 = new QWidget(group);
  spSkinPaintPanel7->setObjectName(name("spSkinPaintPanel7"));
  auto* cell = new QGridLayout(spSkinPaintPanel7);
  cell->setContentsMargins(0, 0, 0, 0);
  sourceModel_ = new PageModel(this);
  listview = numberView(spSkinPaintPanel7, "listview", sourceModel_);
  listview->setFont(font());
  cell->addWidget(listview, 0, 0);
  v->addWidget(spSkinPaintPanel7, 1);

  // The paging bar over its fixed label.
  PagingBar paging = pagingBar(group, QStringLiteral("原始号码框内有0个号码"),
                               {"lblsrcnone", "pnlpage", "btnnum", "spSkinLinkLabel3", "btnpre", "btnnext", "lblpage"});
  paging.cell->setFixedHeight(26);
  paging.cell->setFont(font());
  pnlpage = paging.bar;
  btnnum = paging.box;
  spSkinLinkLabel3 = paging.jump;
  btnpre = paging.prev;
  btnnext = paging.next;
  lblpage = paging.counter;
  buildHistoryButtons(group, ListSide::Source);
  // The find bar, shown by Ctrl+F, in the free space right of the paging bar.
  auto* pagerRow = new QHBoxLayout();
  pagerRow->setContentsMargins(0, 0, 0, 0);
  pagerRow->addWidget(paging.cell, 1);
  // Starts hidden and takes no room until showFindBar shows it; then the paging cell, which has
  // the stretch, becomes narrower.
  pagerRow->addWidget(buildFindBar(ListSide::Source, group));
  v->addLayout(pagerRow);
  connect(spSkinLinkLabel3, &LinkLabel::clicked, this, &Tfhmain::spSkinLinkLabel3Click);
  connect(btnpre, &LinkLabel::clicked, this, &Tfhmain::btnpreClick);
  connect(btnnext, &LinkLabel::clicked, this, &Tfhmain::btnnextClick);

  page->layout()->addWidget(group);
}

void Tfhmain::buildMoveBar(QWidget* page) {
  auto* bar = new QFrame(page);
  bar->setObjectName(name("pnlmove"));
  bar->setFixedHeight(60);
  auto* h = new QHBoxLayout(bar);
  h->setContentsMargins(24, 4, 24, 4);
  h->setSpacing(6);
  // Each pair: the left button moves from the target up, the right one from the source down.
  using Handler = void (Tfhmain::*)();
  // Read the columns, not the numbers in the names: in the second pair the left button is
  // spSkinSpeedButton4 and the right one spSkinSpeedButton3, the reverse of the other pairs'
  // order.
  const struct {
    const char* caption;
    const char* left;
    Handler leftClick;
    const char* right;
    Handler rightClick;
  } pairs[] = {
      {"按号码数值", "spSkinSpeedButton1", &Tfhmain::spSkinSpeedButton1Click, "spSkinSpeedButton2",
       &Tfhmain::spSkinSpeedButton2Click},
      {"按组合特征", "spSkinSpeedButton4", &Tfhmain::spSkinSpeedButton4Click, "spSkinSpeedButton3",
       &Tfhmain::spSkinSpeedButton3Click},
      {"按号码特征", "spSkinSpeedButton5", &Tfhmain::spSkinSpeedButton5Click, "spSkinSpeedButton6",
       &Tfhmain::spSkinSpeedButton6Click},
      {"全部号码", "spSkinSpeedButton7", &Tfhmain::spSkinSpeedButton7Click, "spSkinSpeedButton8",
       &Tfhmain::spSkinSpeedButton8Click}};
  // This stretch and the one after each pair make five equal gaps, which spread the four pairs
  // evenly over the bar.
  h->addStretch(1);
  for (const auto& pair : pairs) {
    auto* label = new QLabel(QString::fromUtf8(pair.caption), bar);
    h->addWidget(label);
    // Runs twice for each pair, first for the up button and then for the down button, so both get
    // the same size and style and differ in name, icon and handler.
    for (auto [buttonName, icon, handler] : {std::tuple{pair.left, glyphs::moveUp(), pair.leftClick},
                                             std::tuple{pair.right, glyphs::moveDown(), pair.rightClick}}) {
      auto* b = new QToolButton(bar);
      connect(b, &QToolButton::clicked, this, handler);
      b->setObjectName(name(buttonName));
      b->setIcon(icon);
      b->setIconSize(QSize(24, 24));
      b->setFixedSize(32, 32);
      b->setAutoRaise(true);
      h->addWidget(b);
    }
    h->addStretch(1);
  }
  page->layout()->addWidget(bar);
}

void Tfhmain::buildTargetGroup(QWidget* page) {
  spSkinGroupBox1 = new QGroupBox(QStringLiteral("目标号码"), page);
  spSkinGroupBox1->setObjectName(name("spSkinGroupBox1"));
  spSkinGroupBox1->setFixedHeight(298);
  QFont bold = spSkinGroupBox1->font();
  bold.setBold(true);
  spSkinGroupBox1->setFont(bold);
  auto* v = new QVBoxLayout(spSkinGroupBox1);
  v->setContentsMargins(6, 4, 6, 4);
  v->setSpacing(3);

  auto* panel = new QWidget(spSkinGroupBox1);
  panel->setObjectName(name("spSkinPaintPanel8"));
  auto* cell = new QGridLayout(panel);
  cell->setContentsMargins(0, 0, 0, 0);
  targetModel_ = new PageModel(this);
  listd = numberView(panel, "listd", targetModel_);
  listd->setFont(font());
  cell->addWidget(listd, 0, 0);
  v->addWidget(panel, 1);

  // The bottom bar: paging over its fixed label on the left, the target commands on the right.
  auto* bottom = new QWidget(spSkinGroupBox1);
  bottom->setObjectName(name("pnltargetbar"));
  bottom->setFixedHeight(30);
  // Set once on the bar: its children inherit this font instead of the group's bold one.
  bottom->setFont(font());
  auto* row = new QHBoxLayout(bottom);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  PagingBar paging = pagingBar(bottom, QStringLiteral("目标号码框内有0个号码"),
                               {"lbldstnone", "pnlxpage", "btnDnum", "spSkinLinkLabel4", "btnDpre", "btnDnext", "lbldpage"});
  pnlxpage = paging.bar;
  btnDnum = paging.box;
  spSkinLinkLabel4 = paging.jump;
  btnDpre = paging.prev;
  btnDnext = paging.next;
  lbldpage = paging.counter;
  buildHistoryButtons(spSkinGroupBox1, ListSide::Target);
  row->addWidget(paging.cell, 1);
  // When shown, it shares with the paging cell the width left by the command buttons, so its field
  // is allowed less width here than in the source group.
  row->addWidget(buildFindBar(ListSide::Target, bottom));
  connect(spSkinLinkLabel4, &LinkLabel::clicked, this, &Tfhmain::spSkinLinkLabel4Click);
  connect(btnDpre, &LinkLabel::clicked, this, &Tfhmain::btnDpreClick);
  connect(btnDnext, &LinkLabel::clicked, this, &Tfhmain::btnDnextClick);

  const struct {
    const char* objectName;
    const char* caption;
    void (Tfhmain::*handler)();
  } commands[] = {{"spSkinButton27", "号码排序", &Tfhmain::spSkinButton27Click},
                  {"spSkinButton28", "号码乱序", &Tfhmain::spSkinButton28Click},
                  {"spSkinButton26", "滤除号码", &Tfhmain::spSkinButton26Click},
                  {"spSkinButton31", "消除重号", &Tfhmain::spSkinButton31Click},
                  {"spSkinButton33", "复制", &Tfhmain::spSkinButton33Click},
                  {"btndclear", "清空列表", &Tfhmain::btndclearClick}};
  for (const auto& c : commands) {
    QPushButton* b = commandButton(bottom, c.objectName, QString::fromUtf8(c.caption));
    // Six buttons of 84 and the five gaps of 4 between them take 524 of the row; a wider or an
    // added button takes its width from the paging cell and the find bar.
    b->setFixedWidth(84);
    row->addWidget(b);
    if (c.handler) connect(b, &QPushButton::clicked, this, c.handler);
  }
  v->addWidget(bottom);
  page->layout()->addWidget(spSkinGroupBox1);
}

void Tfhmain::buildBottomPanel(QWidget* page) {
  auto* panel = new QWidget(page);
  panel->setObjectName(name("pnlbottom"));
  // Shared out as 52 for the export group, 2 for the gap and 29 for the last row; less that row's
  // bottom margin of 2, 27 remain, just enough for a command button of 26.
  panel->setFixedHeight(83);
  auto* v = new QVBoxLayout(panel);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(2);

  // The export group keeps its buttons at fixed left edges: the mode moves two of them.
  auto* exports = new QGroupBox(QStringLiteral("导出号码"), panel);
  exports->setObjectName(name("spSkinGroupBox3"));
  exports->setFixedHeight(52);
  chksrc = new QRadioButton(QStringLiteral("原始号码"), exports);
  chksrc->setObjectName(name("chksrc"));
  chksrc->setGeometry(12, 22, 84, 22);
  chkdst = new QRadioButton(QStringLiteral("目标号码"), exports);
  chkdst->setObjectName(name("chkdst"));
  chkdst->setGeometry(100, 22, 84, 22);
  // The target list is what exportSide answers until the user chooses otherwise. The two buttons
  // share a parent, so Qt unchecks one when the other is checked.
  chkdst->setChecked(true);
  const struct {
    const char* objectName;
    const char* caption;
    int left;
    void (Tfhmain::*handler)();
  } buttons[] = {{"spSkinButton34", "按号码段导出", 233, &Tfhmain::spSkinButton34Click},
                 {"spSkinButton35", "按重复次数导出", 333, &Tfhmain::spSkinButton35Click},
                 {"spSkinButton36", "按地区分类导出", 433, &Tfhmain::spSkinButton36Click},
                 {"btnyy", "按运营商导出", 533, &Tfhmain::btnyyClick},
                 {"btnfp", "分批导出号码", 633, &Tfhmain::btnfpClick},
                 {"btnall", "导出全部号码", 733, &Tfhmain::spSkinButton10Click},
                 {"spSkinButton12", "系统设置", 833, &Tfhmain::spSkinButton12Click}};
  for (const auto& b : buttons) {
    QPushButton* button = commandButton(exports, b.objectName, QString::fromUtf8(b.caption));
    // The edges are 100 apart, which leaves gaps of 8, and the last button ends at 833 + 92 = 925.
    // No layout manages this group, so a longer caption does not push its neighbours aside.
    button->setGeometry(b.left, 18, 92, 28);  // 92 wide: the landline layout leaves 94 between edges
    // These three are found by object name and kept in members; changing a name in the table
    // without changing it here would leave the member unset.
    if (button->objectName() == name("btnyy")) btnyy = button;
    if (button->objectName() == name("btnfp")) btnfp = button;
    if (button->objectName() == name("btnall")) btnall = button;
    connect(button, &QPushButton::clicked, this, b.handler);
  }
  v->addWidget(exports);

  auto* row = new QHBoxLayout();
  row->setContentsMargins(4, 0, 4, 2);
  row->setSpacing(8);
  lblurl = link(panel, "lblurl", QStringLiteral("短信群发软件平台出售-短信平台出租-短信群发平台搭建"));
  row->addWidget(lblurl);
  connect(lblurl, &LinkLabel::clicked, this, &Tfhmain::lblurlClick);
  row->addStretch(1);
  pro1 = new QProgressBar(panel);
  pro1->setObjectName(name("pro1"));
  // With 0 to 100 the bar's value equals the percentage that %p prints.
  pro1->setRange(0, 100);
  pro1->setFormat(QStringLiteral("处理中，请稍后... %p%"));
  pro1->setTextVisible(true);
  pro1->setAlignment(Qt::AlignCenter);
  pro1->setFixedSize(300, 20);
  pro1->hide();
  row->addWidget(pro1);
  btnstop = commandButton(panel, "btnstop", QStringLiteral("停止"));
  // Replaces the 26 set by commandButton, so the button is as high as the progress bar beside it.
  btnstop->setFixedHeight(20);
  // Its click is connected in setUpStopButton, and offerStop shows it once a stoppable command has
  // run for a while; finishCommand hides it when no such command is left.
  btnstop->hide();
  row->addWidget(btnstop);
  btnskin = commandButton(panel, "btnskin", QStringLiteral("换  肤"));
  btnskin->hide();
  connect(btnskin, &QPushButton::clicked, this, &Tfhmain::btnskinClick);
  row->addWidget(btnskin);
  QPushButton* exit = commandButton(panel, "spSkinButton40", QStringLiteral("退  出"));
  exit->setFixedWidth(84);
  connect(exit, &QPushButton::clicked, this, &Tfhmain::spSkinButton40Click);
  row->addWidget(exit);
  v->addLayout(row);
  page->layout()->addWidget(panel);
}

}  // namespace vornix
