/*
 * Runs AppendEntries with a step of 2 through its possible endings: all entries appended, stopped,
 * a sink that throws, and memory running out. Each case compares the recorded sink calls, the
 * result and the target list, which must hold either all new entries or none. A final append then
 * checks that the list can still be used.
 */
#include "lists/list_append.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "failing_allocation.h"

namespace vornix {
namespace {

using Texts = std::vector<std::string>;

NumberList listOf(const Texts& texts) {
  NumberList list;
  for (const std::string& t : texts) list.append(t);
  return list;
}

Texts contents(const NumberList& list) {
  Texts out;
  for (std::size_t i = 0; i < list.size(); ++i) out.emplace_back(list[i]);
  return out;
}

// Records each call as text and, at the second position call, can set the stop flag or throw. The
// event is recorded before that, so the position that triggers the ending is still in the list.
class Sink : public ProgressSink {
public:
  Texts events;
  enum class AtSecond { Nothing, Stop, Throw } atSecond = AtSecond::Nothing;
  StopFlag* stop = nullptr;
  void start(std::int64_t total) override { events.push_back("start " + std::to_string(total)); }
  void position(std::int64_t reached) override {
    events.push_back("position " + std::to_string(reached));
    if (++positions_ != 2) return;
    if (atSecond == AtSecond::Stop) stop->store(true);
    if (atSecond == AtSecond::Throw) throw std::runtime_error("window gone");
  }
  void done() override { events.push_back("done"); }

private:
  int positions_ = 0;
};

TEST(AppendEntries, AppendsInBatchesOrLeavesTheListAsItWas) {
  // Long entries on both sides, so that what a cut-short append leaves in the arena shows too.
  const Texts held = {"1", "an entry longer than twelve bytes"};
  const Texts added = {"2", "3", "another entry of many bytes", "4", "5"};
  struct Case {
    const char* name;
    Sink::AtSecond atSecond;
    bool noRoom;
    Texts events;
    std::optional<Error> error;  //!< none: every entry appended
  };
  // Five entries at step 2 are reported at 1, 3 and 5. An ending at the second report therefore
  // shows position 3 last, with no "done" after it.
  const Case cases[] = {
      {"whole", Sink::AtSecond::Nothing, false, {"start 5", "position 1", "position 3", "position 5", "done"}, {}},
      {"stopped at the second batch", Sink::AtSecond::Stop, false, {"start 5", "position 1", "position 3"},
       stoppedError()},
      {"a sink that gives up", Sink::AtSecond::Throw, false, {"start 5", "position 1", "position 3"},
       makeError("window gone")},
      {"no room", Sink::AtSecond::Nothing, true, {}, outOfMemoryError()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const NumberList from = listOf(added);
    NumberList to = listOf(held);
    StopFlag stop{false};
    Sink sink;
    sink.atSecond = c.atSecond;
    sink.stop = &stop;
    // Armed only after both lists are built, since their own allocations would otherwise use up
    // the failure.
    if (c.noRoom) test::failNextAllocation();
    const Result<void> r = AppendEntries(from, to, {&sink, &stop, 2});
    EXPECT_EQ(sink.events, c.events);
    EXPECT_EQ(r.ok(), !c.error);
    if (c.error) {
      EXPECT_EQ(r.failure(), *c.error);
    }
    Texts expected = held;
    if (!c.error) expected.insert(expected.end(), added.begin(), added.end());
    EXPECT_EQ(contents(to), expected);
    // Both lists hold texts of more than twelve bytes, so leftovers of an undone append would show
    // up here as wrong contents.
    to.append("one more entry of many bytes");  // the arena goes on from where it was
    expected.push_back("one more entry of many bytes");
    EXPECT_EQ(contents(to), expected);
  }
}

}  // namespace
}  // namespace vornix
