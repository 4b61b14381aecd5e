// The first-run flow's logic: the launcher in effect, the first-workspace step, the stepper, the
// machine check's rows, the last stage's texts, the marker, and the geometry of its visuals.
#include "state/onboarding/onboarding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "../support/test_files.h"
#include "assets/assets.h"
#include "state/onboarding/strokes.h"

namespace {

using namespace onboarding;

api::SetupStatus status(std::optional<std::string> launcher) {
  api::SetupStatus s;
  s.server_name = "atlas";
  s.agent_launcher = std::move(launcher);
  s.default_tool = "claude";
  return s;
}

TEST(OnboardingLauncher, AChoiceWinsElseTheHubSaysElseNone) {
  SetupState loading = setup_state::Loading{}, failed = setup_state::Failed{"down"};
  SetupState direct = setup_state::Ready{status("direct")}, absent = setup_state::Ready{status(std::nullopt)},
             other = setup_state::Ready{status("Direct")};
  EXPECT_EQ(launcher_in_effect(Launcher::Unchosen, loading), std::nullopt);
  EXPECT_EQ(launcher_in_effect(Launcher::Unchosen, failed), std::nullopt);
  EXPECT_EQ(launcher_in_effect(Launcher::Unchosen, direct), false);
  EXPECT_EQ(launcher_in_effect(Launcher::Unchosen, absent), true);  // no launcher named: seats
  EXPECT_EQ(launcher_in_effect(Launcher::Unchosen, other), true);   // only the exact text is direct
  EXPECT_EQ(launcher_in_effect(Launcher::Seats, direct), true);
  EXPECT_EQ(launcher_in_effect(Launcher::Direct, loading), false);
}

TEST(OnboardingWorkspace, WhatTheStepSendsAndHowItsButtonReads) {
  const std::optional<WorkspaceRef> ws = WorkspaceRef{"w1", "Personal"};
  const std::optional<FirstProject> added = FirstProject{"/code/app", "s1"};
  struct Case {
    const char* name;
    const char* path;
    std::optional<WorkspaceRef> workspace;
    std::optional<FirstProject> first;
    bool rename;
    std::optional<std::string> project;
    const char* label;
  };
  const Case cases[] = {
      {"Personal", "", ws, std::nullopt, false, std::nullopt, "Skip"},
      {"  Personal ", "   ", ws, std::nullopt, false, std::nullopt, "Skip"},  // blanks count as empty
      {"   ", "", ws, std::nullopt, false, std::nullopt, "Continue"},       // no rename to nothing
      {"Work", "", ws, std::nullopt, true, std::nullopt, "Continue"},
      {"Work", "", std::nullopt, std::nullopt, false, std::nullopt, "Continue"},  // no workspace known
      {"Personal", " /code/app ", ws, added, false, std::nullopt, "Continue"},    // already added
      {"Personal", "/code/api", ws, added, false, "/code/api", "Add project"},
      {"Personal", "/code/app", ws, std::nullopt, false, "/code/app", "Add project"},
  };
  for (const Case& c : cases) {
    WorkspaceStep step = workspace_step(c.name, c.path, c.workspace, c.first);
    EXPECT_EQ(step.rename.has_value(), c.rename) << c.name << "|" << c.path;
    if (step.rename) {
      EXPECT_EQ(*step.rename, (WorkspaceRef{"w1", trim(c.name)}));
    }
    EXPECT_EQ(step.project, c.project) << c.name << "|" << c.path;
    EXPECT_EQ(workspace_primary_label(c.name, c.path, c.workspace, c.first), c.label) << c.name << "|" << c.path;
  }
}

TEST(OnboardingStepper, ClampsToOneAndTheMaximum) {
  EXPECT_EQ(step_limit(5, 1, 6), 6u);
  EXPECT_EQ(step_limit(6, 1, 6), 6u);
  EXPECT_EQ(step_limit(1, -1, 6), 1u);
  EXPECT_EQ(step_limit(9, -1, 6), 6u);  // a value above a new maximum comes down
  EXPECT_EQ(step_limit(1, 1, 0), 1u);   // an empty range does not fail
}

TEST(OnboardingChecks, RowsOfAHubThatDoesNotAnswerAndOfEachLauncher) {
  auto none = readiness_rows(nullptr, ServerInstallHint::Installed, true);
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].label, "corvex server");
  EXPECT_FALSE(none[0].ready);
  EXPECT_EQ(none[0].fix, "systemctl --user enable --now corvex-pty-host.socket corvex.socket");
  EXPECT_EQ(readiness_rows(nullptr, ServerInstallHint::SourceCheckout, false)[0].fix, "deploy/systemd/install.sh");

  api::SetupStatus s = status("direct");
  auto direct = readiness_rows(&s, ServerInstallHint::Installed, false);
  ASSERT_EQ(direct.size(), 2u);
  EXPECT_EQ(direct[0].detail, "Running on atlas");
  EXPECT_EQ(direct[1].detail, "claude is not on the server's PATH. Install it and sign in, then check again.");
  EXPECT_FALSE(direct[1].ready);
  s.agent_cli = "/usr/bin/claude";
  EXPECT_EQ(readiness_rows(&s, ServerInstallHint::Installed, false)[1].detail, "claude found at /usr/bin/claude");

  // Accounts of other tools only: the no-account sentence and its fix.
  s.accounts = {{"codex", "main", std::string("a@x"), {}, {}, {}}};
  auto seats = readiness_rows(&s, ServerInstallHint::Installed, true);
  ASSERT_EQ(seats.size(), 3u);
  EXPECT_FALSE(seats[1].ready);
  EXPECT_NE(seats[1].detail.find("Not on the server's PATH. Install it ("), std::string::npos);
  EXPECT_EQ(seats[2].detail, "No claude account is signed in yet.");
  EXPECT_EQ(seats[2].fix, "seats add claude");
  // One account, named by its email, or by its seat without one.
  s.seats = "/usr/bin/seats";
  s.accounts.push_back({"claude", "work", std::string("dana@x"), {}, {}, {}});
  auto one = readiness_rows(&s, ServerInstallHint::Installed, true);
  EXPECT_EQ(one[1].detail, "Found at /usr/bin/seats");
  EXPECT_EQ(one[2].detail, "1 claude account signed in");
  EXPECT_EQ(one[2].names, std::vector<std::string>{"dana@x"});
  EXPECT_FALSE(one[2].fix);
  s.accounts.push_back({"claude", "home", std::nullopt, {}, {}, {}});
  auto two = readiness_rows(&s, ServerInstallHint::Installed, true);
  EXPECT_EQ(two[2].detail, "2 claude accounts signed in");
  EXPECT_EQ(two[2].names, (std::vector<std::string>{"dana@x", "home"}));

  EXPECT_EQ(expected_checks(false), 2u);
  EXPECT_EQ(expected_checks(true), 3u);
  EXPECT_EQ(expected_checks(std::nullopt), 3u);
}

TEST(OnboardingChecks, ASourceCheckoutIsAGitFolderAtOrAboveTheProgram) {
  TempFolder dir("onboarding-git");
  std::filesystem::create_directories(dir.path() / "repo" / ".git");
  std::filesystem::create_directories(dir.path() / "repo" / "build" / "src");
  std::filesystem::create_directories(dir.path() / "plain" / "bin");
  EXPECT_TRUE(in_git_checkout_from(dir.path() / "repo" / "build" / "src" / "corvex_desktop"));
  EXPECT_FALSE(in_git_checkout_from(dir.path() / "plain" / "bin" / "corvex_desktop"));
  EXPECT_FALSE(in_git_checkout_from(std::nullopt));
}

TEST(OnboardingDone, SummaryTexts) {
  EXPECT_EQ(project_text(std::nullopt), "None yet");
  EXPECT_EQ(project_text(FirstProject{"/home/u/code/app/", "s"}), "app");
  EXPECT_EQ(project_text(FirstProject{"C:\\work\\site", "s"}), "site");
  EXPECT_EQ(project_text(FirstProject{"///", "s"}), "///");
  using K = theme::ThemeMode::Kind;
  EXPECT_EQ(theme_text({K::System, 0}), "System");
  EXPECT_EQ(theme_text({K::Dark, 0}), "Dark");
  EXPECT_EQ(theme_text({K::Custom, 0}), "Custom");
  EXPECT_EQ(theme_text({K::Named, 100000}), "System");  // past the gallery's end
  EXPECT_EQ(memory_text(17179869184ull), "16.0 GB");
  EXPECT_EQ(memory_text(16642998272ull), "15.5 GB");
  EXPECT_EQ(memory_text(1073741824ull), "1.0 GB");
}

TEST(OnboardingMarker, WritesOneAndALineFeedMakingItsFolders) {
  TempFolder dir("onboarding-marker");
  auto path = dir.path() / "a" / "b" / "corvex.onboarded";
  write_marker(path);
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "1\n");
  write_marker(dir.path() / "a" / "b" / "corvex.onboarded" / "inside");  // a file in the way: ignored
}

TEST(OnboardingCurves, TheLateEaseWaitsFortyPerCentAndThePulseGoesThereAndBack) {
  EXPECT_FLOAT_EQ(ease_out_late(0.4f), 0);
  EXPECT_FLOAT_EQ(ease_out_late(0.2f), 0);
  EXPECT_FLOAT_EQ(ease_out_late(1), 1);
  for (auto [x, y] : {std::pair{0.0f, 0.0f}, {0.125f, 0.125f}, {0.25f, 0.5f}, {0.375f, 0.875f}, {0.5f, 1.0f}, {0.75f, 0.5f}, {1.0f, 0.0f}})
    EXPECT_FLOAT_EQ(ease_there_and_back(x), y) << x;
  EXPECT_FLOAT_EQ(fade_half(0), 1);
  EXPECT_FLOAT_EQ(fade_half(1), 0.5f);
}

TEST(OnboardingFlight, StartsAndEndsOnItsBoxesAndSwingsTheWordmark) {
  Box mark_a{100, 100, 180, 180}, word_a{88, 300, 203, 46}, mark_b{10, 10, 22, 22}, word_b{40, 13, 71, 16};
  EXPECT_FALSE(flight_at({0, 0, 0, 0}, word_a, mark_b, word_b, 0.5f));  // not measured yet
  EXPECT_FALSE(flight_at(mark_a, word_a, mark_b, {0, 0, 0, 0}, 0.5f));
  auto start = flight_at(mark_a, word_a, mark_b, word_b, 0);
  auto end = flight_at(mark_a, word_a, mark_b, word_b, 1);
  ASSERT_TRUE(start && end);
  EXPECT_EQ(start->mark, mark_a);
  EXPECT_NEAR(start->wordmark.x, word_a.x, 1e-3);
  EXPECT_NEAR(start->wordmark.y, word_a.y, 1e-3);
  EXPECT_EQ(end->mark, mark_b);
  EXPECT_NEAR(end->wordmark.x, word_b.x, 1e-3);
  EXPECT_NEAR(end->wordmark.y, word_b.y, 1e-3);
  // The angle is not wrapped: from just under +180° to just over -180° it turns almost fully,
  // passing through 0° (to the right of the mark) at the middle.
  Box m{0, 0, 10, 10};
  Box left_up{-105, -0.5f, 10, 10}, left_down{-105, 0.5f, 10, 10};
  auto mid = flight_at(m, left_up, m, left_down, 0.5f);
  ASSERT_TRUE(mid);
  EXPECT_GT(mid->wordmark.x, 90);
}

TEST(OnboardingIntro, FrameValuesAtTheEdges) {
  IntroFrame at0 = intro_frame(0), end = intro_frame(1);
  EXPECT_FLOAT_EQ(at0.assembly, 0);
  EXPECT_FLOAT_EQ(at0.overlay_opacity, 0);
  EXPECT_FLOAT_EQ(end.dissolve, 1);
  EXPECT_FLOAT_EQ(end.overlay_opacity, 1);
  EXPECT_FLOAT_EQ(end.mark_scale, 1);
  EXPECT_NEAR(intro_frame(0.55f / 1.2f).mark_scale, 0.86f, 1e-3);  // 0.55 s: 154.8 px
}

TEST(OnboardingIntro, DotsWaitForTheirStaggerAndEndAtTheBurst) {
  MarkPoint p{62.5f, 72.0f, false};
  EXPECT_FALSE(burst_dot(1, p, 1, 0, 1));    // odd indexes are never drawn
  EXPECT_FALSE(burst_dot(0, p, 0, 0, 1));    // nothing assembled yet
  EXPECT_FALSE(burst_dot(0, p, 1, 1, 1));    // the burst is over
  EXPECT_FALSE(burst_dot(10, p, 0.27f, 0, 1));  // index 10 waits until A passes 0.2727
  auto d = burst_dot(10, p, 0.5f, 0, 2);
  ASSERT_TRUE(d);
  EXPECT_NEAR(d->alpha, 0.3125f, 1e-4);
  // Near the burst's centre a dot moves by its own distance, not the full burst.
  auto still = burst_dot(0, p, 1, 0.5f, 1);
  ASSERT_TRUE(still);
  EXPECT_NEAR(still->cx, 62.5f, 1e-3);
  EXPECT_NEAR(still->radius, 1.3f * 0.75f, 1e-4);
  // Just before the end the dots are nearly transparent and about half their size.
  auto late = burst_dot(0, MarkPoint{10, 10, true}, 1, 0.99f, 1);
  ASSERT_TRUE(late);
  EXPECT_LT(late->alpha, 0.02f);
  EXPECT_NEAR(late->radius, 0.65f, 0.01f);
  EXPECT_TRUE(late->white);
}

TEST(OnboardingIntro, SamplesKeepOpaqueEnoughPointsAndTellWhiteOnes) {
  const int size = 500;
  std::vector<std::uint8_t> rgba(size * size * 4, 0);
  auto set = [&](int col, int row, std::uint8_t g, std::uint8_t a) {
    std::uint8_t* px = &rgba[(row * size + col) * 4];
    px[0] = 255, px[1] = g, px[2] = 255, px[3] = a;
  };
  set(6, 6, 255, 255);   // (1.7, 1.7): white
  set(20, 6, 40, 161);   // (5.1, 1.7): the body, just opaque enough
  set(34, 6, 255, 160);  // (8.5, 1.7): too faint
  auto points = sample_mark_points(rgba, size);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_TRUE(points[0].white);
  EXPECT_FALSE(points[1].white);
  EXPECT_FLOAT_EQ(points[1].x, 5.1f);
}

TEST(OnboardingQr, DarkModulesBecomeOverlappingSquares) {
  PairingQr qr{{1, 0, 0, 1}, 2};
  auto squares = qr_squares(qr, 168);
  ASSERT_EQ(squares.size(), 2u);
  EXPECT_FLOAT_EQ(squares[1].x, 84);
  EXPECT_FLOAT_EQ(squares[1].y, 84);
  EXPECT_FLOAT_EQ(squares[1].side, 84.3f);
  EXPECT_TRUE(qr_squares(PairingQr{{1}, 2}, 168).empty());  // a short list draws nothing
}

}  // namespace

namespace {

// The wordmark's drawing read as strokes: its view box and stroke width, one line per subpath with
// its arcs flattened, every end and corner kept for a round cap.
TEST(OnboardingWordmark, TheDrawingReadsAsStrokes) {
  auto s = onboarding::read_strokes(R"(<svg viewBox="10 20 100 50"><g stroke-width="4">)"
                                    R"(<path d="M10 30h20v10"/><path d="M50 30a10 10 0 1 0 0 20m10-20l5 5 5-5z"/></g></svg>)");
  ASSERT_TRUE(s);
  EXPECT_EQ((std::vector<float>{s->x, s->y, s->width, s->height, s->stroke_width}), (std::vector<float>{10, 20, 100, 50, 4}));
  ASSERT_EQ(s->lines.size(), 3u);
  EXPECT_EQ(s->lines[0], (std::vector<onboarding::StrokePoint>{{10, 30}, {30, 30}, {30, 40}}));
  // A half circle from the top to the bottom, round the left: it passes (40, 40).
  const auto& arc = s->lines[1];
  ASSERT_GT(arc.size(), 10u);
  EXPECT_EQ(arc.back(), (onboarding::StrokePoint{50, 50}));
  float leftmost = 100;
  for (auto p : arc) leftmost = std::min(leftmost, p.x);
  EXPECT_NEAR(leftmost, 40, 0.1f);
  // "z" closes back to the subpath's start.
  EXPECT_EQ(s->lines[2].back(), (onboarding::StrokePoint{60, 30}));
  EXPECT_FALSE(onboarding::read_strokes(R"(<svg><path d="M0 0h1"/></svg>)"));        // no view box
  EXPECT_FALSE(onboarding::read_strokes(R"(<svg viewBox="0 0 1 1"><path d="M0 0c1 1 2 2 3 3"/></svg>)"));  // a curve
  // The program's own wordmark reads, in its 4.417 : 1 box.
  auto bytes = assets::find("brand/wordmark.svg");
  ASSERT_TRUE(bytes);
  auto mark = onboarding::read_strokes(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  ASSERT_TRUE(mark);
  EXPECT_NEAR(mark->width / mark->height, 4.417219f, 1e-4f);
  EXPECT_EQ(mark->lines.size(), 8u);
}

}  // namespace
