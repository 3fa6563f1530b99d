// The one boundary of the window's commands on its lists: every command is seen there before
// its work changes anything and once it has ended.

#include <QApplication>

#include <functional>
#include <string>
#include <vector>

#include "app/list_command.h"
#include "window_fixture.h"

namespace vornix::test {
namespace {

using Texts = std::vector<std::string>;

// A snapshot taken inside one observer call. The lists are copied as text, so what the command
// does afterwards cannot alter what was recorded at its start.
struct Seen {
  std::string event;  //!< "start" or "end"
  std::string name;
  std::vector<ListSide> changes, reads;
  bool held = false;  //!< every list of the command held at that moment
  Texts source, target, clipboard;
  std::string error;
};

// Appends one record a call, in the order the calls come, which is what lets the test read
// `seen[0]` as the start and `seen[1]` as the end. It refers to the window without owning it, so
// the window has to outlive it.
class RecordingObserver final : public ListCommandObserver {
public:
  explicit RecordingObserver(const Tfhmain& window) : window_(window) {}
  std::vector<Seen> seen;
  void commandStarting(const ListCommand& command) override { seen.push_back(record("start", command, nullptr)); }
  void commandEnded(const ListCommand& command, const Error* error) override {
    seen.push_back(record("end", command, error));
  }

private:
  Seen record(const char* event, const ListCommand& command, const Error* error) const {
    // True only if all of the command's lists are held; one free list makes it false. A null
    // `error` is recorded as an empty string, which is how a command that succeeded compares equal
    // to a row without an error.
    bool held = true;
    for (ListSide side : command.held()) held = held && window_.isHeld(side);
    return {event,
            command.name,
            command.changes,
            command.reads,
            held,
            contents(window_.sourceNumbers()),
            contents(window_.targetNumbers()),
            contents(window_.clipboardNumbers()),
            error ? error->message : std::string()};
  }
  const Tfhmain& window_;
};

using ListCommands = WindowTest;

TEST_F(ListCommands, EveryCommandIsSeenBeforeItChangesAListAndOnceItHasEnded) {
  dir.write("pas.dt", "[config]\r\nskin=3\r\nhm=13\r\nydhm=138\r\n");
  dir.write("des.dll", "region codes\r\n010 BJ-BJ\r\n");
  const std::string numbers = dir.write("numbers.txt", "13800000005\r\n13800000006\r\n");
  const std::string filter = dir.write("filter.txt", "13800000001\r\n");
  constexpr ListSide S = ListSide::Source, T = ListSide::Target, C = ListSide::Clipboard;
  struct Case {
    const char* what;
    std::function<void()> act;
    std::string name;
    std::vector<ListSide> changes, reads;
    std::string error = {};
    bool stillHeld = false;  //!< by the drop the command is a step of
  };
  // The button is captured by value because the inner lambda is run long after this call has
  // returned.
  auto clicking = [this](const char* button) { return [this, button] { click(button); }; };
  // The chooser's answer is set when the case runs, not when the table is built; otherwise the
  // rows would overwrite each other's answer before the first one ran.
  auto choosing = [this](const std::string& file, const char* button) {
    return [this, file, button] {
      chooser.answers = {QString::fromStdString(file)};
      click(button);
    };
  };
  // The expected lists are compared as vectors, so their order counts: paste has to report {S, C},
  // not {C, S}. The rows touch `window` only when they are run, which is why the table can stand
  // before start().
  const Case cases[] = {
      {"import", choosing(numbers, "spSkinButton6"), "导入文件", {S}, {}},
      {"a drop", [&] { window->dropFiles({QString::fromStdString(numbers)}); }, "导入文件", {S}, {}, "", true},
      {"paste", clicking("spSkinButton15"), "粘贴号码", {S, C}, {}},
      {"copy the source", clicking("spSkinButton18"), "复制", {C}, {S}},
      {"copy the target", clicking("spSkinButton33"), "复制", {C}, {T}},
      {"sort the source", clicking("spSkinButton11"), "号码排序", {S}, {}},
      {"sort the target", clicking("spSkinButton27"), "号码排序", {T}, {}},
      {"shuffle the source", clicking("spSkinButton13"), "号码乱序", {S}, {}},
      {"shuffle the target", clicking("spSkinButton28"), "号码乱序", {T}, {}},
      {"de-duplicate the source", clicking("spSkinButton16"), "消除重号", {S}, {}},
      {"de-duplicate the target", clicking("spSkinButton31"), "消除重号", {T}, {}},
      {"filter the source", choosing(filter, "spSkinButton10"), "滤除号码", {S}, {}},
      {"filter the target", choosing(filter, "spSkinButton26"), "滤除号码", {T}, {}},
      {"a filter that fails", choosing(dir.file("missing.txt"), "spSkinButton26"), "滤除号码", {T}, {},
       dir.file("missing.txt") + ": No such file or directory"},
      {"remove non-mobile entries", clicking("spSkinButton17"), "清除非手机号", {S}, {}},
      {"remove non-landline entries", [&] { click("btntel"); click("spSkinButton24"); click("btnmob"); },
       "滤除非固定号", {S}, {}},
      {"clear the source", clicking("spSkinButton2"), "清空数据", {S}, {}},
      {"clear the target", clicking("btndclear"), "清空列表", {T}, {}},
      {"move all down", clicking("spSkinSpeedButton8"), "移动号码", {S, T}, {}},
      {"a selection", [&] {
         click("spSkinSpeedButton2");  // sets the direction; the dialog's OK starts what this does
         PatternCriteria runs;
         runs.checked[1] = true;
         window->StartPatternSelection(runs);
       }, "挑选号码", {S, T}, {}},
      {"numbers of a segment", [&] { window->insertSegments({"1380013"}); }, "生成号码", {S}, {}},
      {"statistics", [&] { window->showStats(ListSide::Source); }, "号码统计", {}, {S}},
      {"export all", choosing(dir.file("out.txt"), "btnall"), "导出", {T}, {}},
  };
  start();
  RecordingObserver observer(*window);
  window->setCommandObserver(&observer);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case begins with the same two lists, whatever the one before did to them. The source is
    // out of order and has a duplicate and an entry that is no number, so sorting, de-duplicating
    // and removing non-mobile entries each find something to do.
    window->replaceList(S, listOf({"13800000002", "13800000001", "13800000001", "abc"}));
    window->replaceList(T, listOf({"13900000009", "13800000001", "0101234567"}));
    // Gives paste something to insert. This copy is itself a command seen by the observer; its
    // records are dropped by the clear() below, once waitIdle() has let it end.
    if (window->clipboardNumbers().empty()) click("spSkinButton18");
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w != window.get() && w->isVisible()) w->close();  // a dialog of the last case
    waitIdle();
    // Taken while nothing runs, as the state the start record must match. Taken after act() it
    // could already hold the command's own changes.
    const Texts source = contents(window->sourceNumbers()), target = contents(window->targetNumbers());
    const Texts clipboard = contents(window->clipboardNumbers());
    observer.seen.clear();
    c.act();
    waitIdle();
    // Exactly one start and one end. The extra clicks some rows make, such as btntel and btnmob
    // around the landline filter, must therefore not be reported as commands. The assertion is
    // fatal because both records are indexed next.
    ASSERT_EQ(observer.seen.size(), 2u);
    const Seen& start = observer.seen[0];
    const Seen& end = observer.seen[1];
    EXPECT_EQ(start.event, "start");
    EXPECT_EQ(end.event, "end");
    for (const Seen* s : {&start, &end}) {
      EXPECT_EQ(s->name, c.name);
      EXPECT_EQ(s->changes, c.changes);
      EXPECT_EQ(s->reads, c.reads);
    }
    EXPECT_TRUE(start.held) << "its lists are held before its work starts";
    EXPECT_EQ(end.held, c.stillHeld) << "and free again once it has ended";
    EXPECT_EQ(start.source, source) << "seen before anything changed";
    EXPECT_EQ(start.target, target);
    EXPECT_EQ(start.clipboard, clipboard);
    // The lists are read here after waitIdle(), so equality also shows that nothing changed them
    // between the end call and the window becoming idle.
    EXPECT_EQ(end.source, contents(window->sourceNumbers())) << "seen as it left the lists";
    EXPECT_EQ(end.target, contents(window->targetNumbers()));
    EXPECT_EQ(end.clipboard, contents(window->clipboardNumbers()));
    EXPECT_EQ(end.error, c.error);
    // The target alone is compared because the one row with an error, the filter with a missing
    // file, works on the target list.
    if (!c.error.empty()) {
      EXPECT_EQ(end.target, target) << "a failed command leaves its list as it was";
    }
  }
  // The observer is a local and the window belongs to the fixture, so the window lets go of it
  // before it goes out of scope.
  window->setCommandObserver(nullptr);
}

}  // namespace
}  // namespace vornix::test
