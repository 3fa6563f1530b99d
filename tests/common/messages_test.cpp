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
  int show(MessageStyle style, MessageKind kind, std::string_view text, std::string_view caption) override {
    shown.push_back({style, kind, std::string(text), std::string(caption)});
    return answer;
  }
};

class Messages : public ::testing::Test {
protected:
  void SetUp() override { setMessagePort(&port); }
  void TearDown() override { setMessagePort(nullptr); }
  RecordingPort port;
};

TEST_F(Messages, KindsDecideButtonsAndResult) {
  using Show = int (*)(std::string_view, std::string_view, int);
  const std::pair<Show, MessageStyle> helpers[] = {{&ShowSystemMessage, MessageStyle::System},
                                                   {&ShowSkinMessage, MessageStyle::Skin}};
  for (auto [show, style] : helpers) {
    port.shown.clear();
    port.answer = kMessageOk;
    EXPECT_EQ(show("a", "提示", 1), 0);
    EXPECT_EQ(show("b", "提示", 2), 0);
    EXPECT_EQ(show("c", "提示", 3), 0);
    EXPECT_EQ(show("d", "提示", 4), kMessageOk);
    port.answer = kMessageCancel;
    EXPECT_EQ(show("e", "提示", 4), kMessageCancel);
    EXPECT_EQ(show("f", "提示", 0), 0);
    EXPECT_EQ(show("g", "提示", 5), 0);
    ASSERT_EQ(port.shown.size(), 5u) << "kinds 0 and 5 show nothing";
    EXPECT_EQ(port.shown[0].kind, MessageKind::Information);
    EXPECT_EQ(port.shown[2].kind, MessageKind::Error);
    EXPECT_EQ(port.shown[3].kind, MessageKind::Question);
    EXPECT_EQ(port.shown[0].caption, "提示");
    for (const Shown& s : port.shown) EXPECT_EQ(s.style, style);
  }
}

TEST_F(Messages, WithoutAPortNothingIsShownAndQuestionsAreCancelled) {
  setMessagePort(nullptr);
  EXPECT_EQ(ShowSkinMessage("x", "提示", 1), 0);
  EXPECT_EQ(ShowSkinMessage("x", "提示", 4), kMessageCancel);
  EXPECT_TRUE(port.shown.empty());
}

}  // namespace
}  // namespace vornix
