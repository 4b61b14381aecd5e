// The message list's rows without drawing: which messages show, where long texts are cut, and
// the texts of tool calls, requests and the meta line.
#include <gtest/gtest.h>

#include "json/json.h"
#include "views/chat/rows.h"

namespace {

TEST(ChatRows, CutsLongTextsAtBlankLinesOutsideFencesAndKeepsEarlierCuts) {
  std::string para(1500, 'x');
  std::string text = para + "\n\n" + para + "\n\n```\n" + para + "\n\n" + para + "\n```\n\n" + para;
  auto cuts = chat::text_cuts(text);
  ASSERT_EQ(cuts.size(), 2u);
  EXPECT_EQ(text.substr(cuts[0] - 2, 2), "\n\n");
  EXPECT_EQ(text.substr(cuts[1] - 5, 5), "```\n\n");  // not inside the fence
  // A list item's indented continuation stays with its item.
  std::string list = "- " + std::string(2500, 'y') + "\n\n  continued\n\nnext para";
  auto list_cuts = chat::text_cuts(list);
  ASSERT_EQ(list_cuts.size(), 1u);
  EXPECT_EQ(list.substr(list_cuts[0]), "next para");
  // Every prefix cuts where the whole does, up to its own end.
  for (std::size_t n = 0; n <= text.size(); n += 97) {
    auto part = chat::text_cuts(std::string_view(text).substr(0, n));
    for (std::size_t i = 0; i < part.size(); ++i) EXPECT_EQ(part[i], cuts[i]) << n;
  }
}

TEST(ChatRows, VisibilityAndSegments) {
  api::ChatMessage m;
  m.id = "m";
  m.role = api::ChatRole::Assistant;
  EXPECT_FALSE(chat::message_visible(m));  // not done, no parts
  m.done = true;
  EXPECT_FALSE(chat::message_visible(m));
  m.cost_usd = 0.004;
  EXPECT_TRUE(chat::message_visible(m));
  EXPECT_EQ(chat::meta_line(m), "<$0.01");
  m.cost_usd = 1.234;
  m.usage.emplace();
  m.usage->output_tokens = 512;
  EXPECT_EQ(chat::meta_line(m), "$1.23 \u00b7 512 tokens out");
  m.usage->output_tokens = 0;
  EXPECT_EQ(chat::meta_line(m), "$1.23");

  m.parts = {api::ChatThinkingPart{"hm"}, api::ChatTextPart{std::string(3000, 'a') + "\n\n" + std::string(100, 'b')},
             api::ChatToolPart{}, api::ChatTextPart{"short"}};
  auto segs = chat::message_segments(m);
  ASSERT_EQ(segs.size(), 4u);
  EXPECT_EQ(segs[0], (chat::Segment{0, 0, 1, false, true, false}));
  EXPECT_TRUE(segs[1].piece && segs[2].piece);
  EXPECT_EQ(segs[2].end, 3102u);
  EXPECT_EQ(segs[3], (chat::Segment{2, 0, 4, false, false, true}));

  api::ChatMessage user;
  user.role = api::ChatRole::User;
  EXPECT_EQ(chat::message_segments(user).size(), 1u);  // an empty bubble
}

TEST(ChatRows, ToolAndRequestTexts) {
  struct Case {
    std::string input;
    std::optional<std::string> shown;
  };
  const Case cases[] = {
      {R"({"command":"ls -la"})", "ls -la"},
      {R"({"command":5})", "{\n  \"command\": 5\n}"},
      {R"({})", "{}"},
      {"null", std::nullopt},
      {R"("text")", "\"text\""},
  };
  for (const auto& c : cases) EXPECT_EQ(chat::input_text(*json::parse(c.input)), c.shown) << c.input;

  std::string four(4000, 'o');
  EXPECT_EQ(chat::shown_output(four), four);
  EXPECT_EQ(chat::shown_output(four + "p"), four + "\u2026");
  std::string wide;
  for (int i = 0; i < 4001; ++i) wide += "\u00e9";
  EXPECT_EQ(chat::shown_output(wide), wide.substr(0, 8000) + "\u2026");

  EXPECT_EQ(chat::request_state_label("expired"), "No longer waiting");
  EXPECT_EQ(chat::request_state_label("allowed"), "Allowed");
  EXPECT_EQ(chat::request_state_label("cancelled"), "cancelled");
}

}  // namespace
