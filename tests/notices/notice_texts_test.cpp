// What a notice card shows and how the pile moves, without a window: the command line, the
// place of an agent's space, the eased tweens and the swipe's arithmetic.
#include <gtest/gtest.h>

#include <chrono>

#include "views/notices/texts.h"

namespace {

using namespace std::chrono_literals;
using notices::CommandText;

// Feeds the helpers behind a notice fixed inputs and compares what comes back, so no test depends
// on another. The command, place and swipe-out checks walk tables whose failures print the inputs.
// Time is handed in as an instant, so a tween can be sampled at chosen moments without a clock.
TEST(NoticeTexts, CommandLine) {
  struct Case {
    bool show;
    std::optional<std::string> command, last_action, last_command;
    std::optional<CommandText> want;
  };
  // A blank command counts as none. The last command then stands in only beside a Bash action:
  // "Edit: src/a.cpp" with "make" gives "src/a.cpp", and "make" with no action gives nothing. The
  // first text joins runs of white space, the second only trims the ends.
  const Case cases[] = {
      {true, "  npm install\n\n   --save lodash  \n", std::nullopt, std::nullopt,
       CommandText{"npm install --save lodash", "npm install\n\n   --save lodash"}},
      {false, "npm test", std::nullopt, std::nullopt, std::nullopt},
      {true, "   ", "Bash: ls", "ls -la", CommandText{"ls -la", "ls -la"}},
      {true, std::nullopt, "Bash: ls", "", CommandText{"ls", "ls"}},
      {true, std::nullopt, "Edit: src/a.cpp", "make", CommandText{"src/a.cpp", "src/a.cpp"}},
      {true, std::nullopt, std::nullopt, "make", std::nullopt},
      {true, " \n ", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(notices::command_text(c.show, c.command, c.last_action, c.last_command), c.want)
        << (c.command ? *c.command : "-") << " / " << (c.last_action ? *c.last_action : "-");
  }
}

api::SpaceSummary space(std::string id, std::string name, api::SpaceKind kind, std::optional<std::string> branch = {}) {
  api::SpaceSummary s;
  s.id = std::move(id);
  s.name = std::move(name);
  s.kind = kind;
  // Without a branch, git stays unset rather than holding an empty one.
  if (branch) {
    s.git.emplace();
    s.git->branch = branch;
  }
  return s;
}

TEST(NoticeTexts, SpaceLocation) {
  api::SpaceListing listing;
  auto repo = space("s-repo", "shop", api::SpaceKind::Folder, "main");
  repo.children.push_back(space("s-wt", "fix", api::SpaceKind::Worktree, "fix-totals"));
  // This copies repo, so the worktree has to be added to it first.
  listing.ungrouped.push_back(repo);
  listing.ungrouped.push_back(space("s-brain", "Notes", api::SpaceKind::Brain));
  std::vector<notices::WorkspaceSpaces> ws{{"w1", "Acme", notices::flatten_spaces(listing)}};

  struct Case {
    std::string space;
    bool all_hosts;
    std::optional<std::string> current;
    std::string label;
  };
  // A worktree shows under its root by branch, not by its name "fix". The workspace name leads
  // when all hosts are shown or the current workspace is another one.
  const Case cases[] = {
      {"s-wt", false, "w1", "shop \u203a fix-totals"},
      {"s-brain", false, "w1", "Documents"},
      {"s-repo", false, "w2", "Acme \u203a shop \u203a main"},
      {"s-repo", true, "w1", "Acme \u203a shop \u203a main"},
  };
  for (const auto& c : cases) {
    auto loc = notices::space_location(ws, c.space, c.all_hosts, c.current);
    ASSERT_TRUE(loc) << c.space;
    EXPECT_EQ(loc->label, c.label) << c.space;
  }
  EXPECT_EQ(notices::space_location(ws, "s-wt", false, "w1")->root->id, "s-repo");
  EXPECT_FALSE(notices::space_location(ws, "s-gone", false, "w1"));
}

TEST(NoticeTexts, TweensEaseAndKeepRunningTowardsTheSameTarget) {
  gui::Instant t0{};
  notices::Tween t{t0, 400ms, notices::kEase, 0, 100};
  EXPECT_FLOAT_EQ(t.value_at(t0), 0);
  EXPECT_FLOAT_EQ(t.value_at(t0 - 10ms), 0);
  EXPECT_FLOAT_EQ(t.value_at(t0 + 400ms), 100);
  float mid = t.value_at(t0 + 200ms);
  EXPECT_GT(mid, 70);  // "ease" is well past half way at half time
  EXPECT_LT(mid, 90);
  float prev = 0;
  for (int ms = 0; ms <= 400; ms += 20) {
    float v = t.value_at(t0 + std::chrono::milliseconds(ms));
    // The small slack allows for float rounding between samples.
    EXPECT_GE(v + 1e-3f, prev);
    prev = v;
  }
  auto again = t;
  again.retarget(100.005f, 400ms, notices::kEase, t0 + 100ms);
  EXPECT_EQ(again.start, t0);  // nearly the same target: unchanged
  // Turning round half way starts from the value on show, so nothing jumps.
  again.retarget(0, 400ms, notices::kEase, t0 + 200ms);
  EXPECT_FLOAT_EQ(again.from, mid);
  EXPECT_FLOAT_EQ(again.value_at(t0 + 200ms), mid);
  notices::Tween jump{t0, 0ms, notices::kEase, 5, 9};
  EXPECT_FLOAT_EQ(jump.value_at(t0), 9);
}

TEST(NoticeTexts, SwipeGesture) {
  using notices::DragAxis;
  auto small = notices::drag_step(DragAxis::Undecided, 3, -2);
  EXPECT_EQ(small.axis, DragAxis::Undecided);
  auto left = notices::drag_step(DragAxis::Undecided, -100, 0);
  EXPECT_EQ(left.axis, DragAxis::Horizontal);
  EXPECT_NEAR(left.x, -15.38f, 0.01f);
  auto tie = notices::drag_step(DragAxis::Undecided, 10, 10);
  EXPECT_EQ(tie.axis, DragAxis::Vertical);
  // Once locked to vertical, the larger sideways move of 80 is ignored.
  auto locked = notices::drag_step(DragAxis::Vertical, 80, 30);
  EXPECT_EQ(locked.x, 0);
  EXPECT_EQ(locked.y, 30);

  struct Case {
    float d, ms;
    bool out;
  };
  // Distance or speed is enough: 45 px passes even when slow, and 30 px passes at 0.3 px/ms but
  // not at 0.06. A fast move to the negative side never counts.
  const Case cases[] = {{45, 2000, true}, {30, 100, true}, {30, 500, false}, {0, 1, false}, {-60, 10, false}, {10, 200, false}};
  for (const auto& c : cases) EXPECT_EQ(notices::swipes_out(c.d, c.ms), c.out) << c.d << " px in " << c.ms << " ms";
}

}  // namespace
