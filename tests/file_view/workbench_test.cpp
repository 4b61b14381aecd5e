// The workbench's file panes: each shows its file view, which follows the agents of the shown files.
#include "../workbench/bench.h"

namespace {

using namespace wb_test;

api::SpaceSummary api_space() {
  api::SpaceSummary s;
  s.id = "s-api";
  s.name = "api";
  s.path = "/home/demo/src/api";
  return s;
}

std::size_t previews(const std::string& pane) {
  std::size_t n = 0;
  for (const auto& s : Bench::requests("GET")) n += s.path == "/api/panes/" + pane + "/file";
  return n;
}

api::ConversationSummary writer(std::vector<std::string> writing, std::optional<std::string> last_action = {}) {
  api::ConversationSummary c;
  c.id = "c-ledger-fix";
  c.space_id = "s-api";
  c.seat = "claude:work";
  c.title = "Fix the ledger";
  c.writing = std::move(writing);
  c.last_action = std::move(last_action);
  return c;
}

TEST_F(WorkbenchTest, FilePanesShowTheirFilesAndRefetchWhenTheirAgentsChange) {
  b.open(Workbench::Options{Bench::client(), api_space(), {}, std::string("t-api-files"), std::string("p-api-code")});
  b.w->draw();
  b.settle();
  b.w->draw();
  EXPECT_TRUE(b.w->bounds_of("file-view-p-api-code"));
  EXPECT_TRUE(b.w->bounds_of("file-view-p-api-image"));
  EXPECT_TRUE(b.w->bounds_of("file-lines"));
  EXPECT_EQ(previews("p-api-code"), 1u);

  // An agent starts writing the code file: both views fetch again, and the code view names it.
  const std::string ledger = "/home/demo/src/api/src/ledger.ts";
  b.act([&](Workbench& me, gui::Window&, gui::Context<Workbench>& cx) { me.apply_space_data(std::nullopt, {writer({ledger})}, {}, {}, cx); });
  b.w->draw();
  b.settle();
  EXPECT_EQ(previews("p-api-code"), 2u);
  EXPECT_EQ(previews("p-api-image"), 2u);
  EXPECT_TRUE(b.w->bounds_of("file-writing-strip"));

  // The same agent again, nothing new: no fetch; another last action: one more.
  b.act([&](Workbench& me, gui::Window&, gui::Context<Workbench>& cx) { me.apply_space_data(std::nullopt, {writer({ledger})}, {}, {}, cx); });
  b.w->draw();
  b.settle();
  EXPECT_EQ(previews("p-api-code"), 2u);
  b.act([&](Workbench& me, gui::Window&, gui::Context<Workbench>& cx) {
    me.apply_space_data(std::nullopt, {writer({ledger}, "Edited ledger.ts")}, {}, {}, cx);
  });
  b.w->draw();
  b.settle();
  EXPECT_EQ(previews("p-api-code"), 3u);

  // It stops writing: the strip goes, with one more fetch for the changed signature.
  b.act([&](Workbench& me, gui::Window&, gui::Context<Workbench>& cx) { me.apply_space_data(std::nullopt, {}, {}, {}, cx); });
  b.w->draw();
  b.settle();
  b.w->draw();
  EXPECT_FALSE(b.w->bounds_of("file-writing-strip"));
}

}  // namespace
