/*
 * Checks the message helpers against a port that records instead of showing windows. A helper
 * passes its style, kind, text and caption to the port that was registered, and the kind decides
 * whether the port's answer or 0 comes back. The registered port is shared by the whole process,
 * so the fixture sets it before a test and takes it away afterwards.
 */
#include "common/messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vornix {
namespace {

struct Shown {
  MessageStyle style;
  MessageKind kind;
  std::string text, caption;
};

class RecordingPort : public MessagePort {
public:
  int answer = kMessageOk;
  std::vector<Shown> shown;
  // Text and caption arrive as views, so they are copied to be still valid when the test looks at
  // them.
  int show(MessageStyle style, MessageKind kind, std::string_view text, std::string_view caption) override {
    shown.push_back({style, kind, std::string(text), std::string(caption)});
    return answer;
  }
};

class Messages : public ::testing::Test {
protected:
  void SetUp() override { setMessagePort(&port); }
  // The port is a member of the fixture and dies with it; without this the registered pointer
  // would outlive it.
  void TearDown() override { setMessagePort(nullptr); }
  RecordingPort port;
};

TEST_F(Messages, KindsDecideButtonsAndResult) {
  using Show = int (*)(std::string_view, std::string_view, MessageKind);
  const std::pair<Show, MessageStyle> helpers[] = {{&ShowSystemMessage, MessageStyle::System},
                                                   {&ShowSkinMessage, MessageStyle::Skin}};
  for (auto [show, style] : helpers) {
    port.shown.clear();
    // The port answers kMessageOk to all, yet the three notices return 0: only a question hands
    // the answer on.
    port.answer = kMessageOk;
    EXPECT_EQ(show("a", "提示", MessageKind::Information), 0);
    EXPECT_EQ(show("b", "提示", MessageKind::Warning), 0);
    EXPECT_EQ(show("c", "提示", MessageKind::Error), 0);
    EXPECT_EQ(show("d", "提示", MessageKind::Question), kMessageOk);
    port.answer = kMessageCancel;
    EXPECT_EQ(show("e", "提示", MessageKind::Question), kMessageCancel);
    EXPECT_EQ(show("f", "提示", static_cast<MessageKind>(0)), 0);
    EXPECT_EQ(show("g", "提示", static_cast<MessageKind>(5)), 0);
    // Seven calls, of which the two with values outside the kinds must return 0 without reaching
    // the port.
    ASSERT_EQ(port.shown.size(), 5u) << "values 0 and 5, no kind, show nothing";
    EXPECT_EQ(port.shown[0].kind, MessageKind::Information);
    EXPECT_EQ(port.shown[2].kind, MessageKind::Error);
    EXPECT_EQ(port.shown[3].kind, MessageKind::Question);
    EXPECT_EQ(port.shown[0].caption, "提示");
    for (const Shown& s : port.shown) EXPECT_EQ(s.style, style);
  }
}

TEST_F(Messages, WithoutAPortNothingIsShownAndQuestionsAreCancelled) {
  // Undoes SetUp's registration. With nobody to ask, a question counts as cancelled, so the action
  // it guards is not taken.
  setMessagePort(nullptr);
  EXPECT_EQ(ShowSkinMessage("x", "提示", MessageKind::Information), 0);
  EXPECT_EQ(ShowSkinMessage("x", "提示", MessageKind::Question), kMessageCancel);
  EXPECT_TRUE(port.shown.empty());
}

}  // namespace
}  // namespace vornix
