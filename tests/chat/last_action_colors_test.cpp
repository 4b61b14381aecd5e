// The colouring of last-action commands: one request per scheme and text, the runs drawn before
// and after the hub's answer, and the product word in the accent colour.
#include <gtest/gtest.h>

#include "remote/connection.h"
#include "state/chat/last_action_colors.h"
#include "theme/palette.h"

namespace {

using namespace last_action;

api::ApiClient nowhere() {
  corvex::remote::Host h;
  h.id = "x";
  h.urls = {"http://127.0.0.1:9"};
  return api::ApiClient(corvex::remote::Connection::create(h));
}

TEST(LastActionColors, OneRequestPerSchemeAndText) {
  reset_highlights();
  EXPECT_FALSE(take_request({true, "ls"})) << "no source yet: nothing is marked";
  set_source(nowhere());
  EXPECT_TRUE(take_request({true, "ls"}));
  EXPECT_FALSE(take_request({true, "ls"}));  // pending
  EXPECT_TRUE(take_request({false, "ls"}));  // the other scheme asks again
  EXPECT_FALSE(cached_highlight({true, "ls"}));
  store_highlight({true, "ls"}, api::HighlightedCode{"#ffffff", {}});
  EXPECT_TRUE(cached_highlight({true, "ls"}));
  EXPECT_FALSE(take_request({true, "ls"}));
  reset_highlights();
}

TEST(LastActionColors, RunsBeforeAndAfterTheAnswerWithTheProductWord) {
  reset_highlights();
  gui::Hsla fg = theme::to_hsla(0x101010), accent = theme::to_hsla(0x5b6cff);
  std::string cmd = "corvex issue list\tx";
  auto plain = code_runs(cmd, ToolKind::Shell, "command.sh", true, fg);
  EXPECT_EQ(plain.text, cmd);
  EXPECT_TRUE(plain.runs.empty());
  ASSERT_FALSE(plain.product.empty());
  EXPECT_EQ(plain.product[0].first, 0u);
  auto marked = mark_product_runs(plain.runs, plain.product, accent);
  ASSERT_EQ(marked.size(), plain.product.size());
  EXPECT_EQ(marked[0].color, accent);

  api::HighlightedCode answer;
  answer.foreground = "bad";
  answer.lines = {{api::DiffToken{"corvex", "#ff0000"}, api::DiffToken{" issue list\tx", ""}}};
  store_highlight({true, cmd}, answer);
  auto coloured = code_runs(cmd, ToolKind::Shell, "command.sh", true, fg);
  EXPECT_EQ(coloured.text, "corvex issue list    x");
  ASSERT_EQ(coloured.runs.size(), 2u);
  EXPECT_EQ(coloured.runs[1].color, theme::to_hsla(0x888888));  // no colour of its own, no valid foreground
  auto final_runs = mark_product_runs(coloured.runs, coloured.product, accent);
  EXPECT_EQ(final_runs[0], (ColorRun{0, 6, accent}));
  EXPECT_EQ(final_runs.back().color, theme::to_hsla(0x888888));

  // An answer for another text leaves the command as it is.
  store_highlight({true, "npm test"}, api::HighlightedCode{"#ffffff", {{api::DiffToken{"fn main() {}", "#ff0000"}}}});
  EXPECT_EQ(code_runs("npm test", ToolKind::Shell, "command.sh", true, fg).text, "npm test");

  auto path = code_runs("src/a.cpp", ToolKind::File, std::nullopt, true, fg);
  ASSERT_EQ(path.runs.size(), 1u);
  EXPECT_EQ(path.runs[0], (ColorRun{0, 9, fg}));
  EXPECT_TRUE(path.product.empty());
  reset_highlights();
}

}  // namespace
