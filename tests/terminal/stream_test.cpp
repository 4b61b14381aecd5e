// Connection, attach header and resume, input while reconnecting, the end of a stream, the pty size.
#include "harness.h"

using namespace term_test;

TEST_F(TerminalViewTest, ConnectsAtItsGridSizeAndShowsTheStream) {
  auto w = open();
  ASSERT_TRUE(wait_for(w, [&] { return shows("fixture terminal panes/"); })) << screen();
  auto opens = wire().opens;
  ASSERT_EQ(opens.size(), 1u);
  std::string expect = "/api/panes/" + pane_ + "/shell?cols=" + std::to_string(view().cols()) + "&rows=" + std::to_string(view().rows()) + "&resume=";
  EXPECT_EQ(opens[0], expect);
  // The hub's pty already has the grid's size: nothing is nudged.
  app_.advance_clock(400ms);
  settle(w);
  EXPECT_TRUE(resizes().empty());
}

TEST_F(TerminalViewTest, ResumesAfterADropAndDiscardsWhatWasTypedMeanwhile) {
  auto w = open();
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ "); }));
  w.simulate_input("ab");
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ ab"); }));
  EXPECT_FALSE(view().reconnecting());
  // The hub drops the socket mid-typing: what is typed until the stream is back goes nowhere, and
  // the pane says it is reconnecting.
  hub_close(1001, "going away");
  ASSERT_TRUE(wait_for(w, [&] { return !view().connected(); }));
  w.simulate_input("cd");
  w.simulate_keystrokes("enter");
  settle(w);
  EXPECT_TRUE(view().reconnecting());
  EXPECT_TRUE(w.bounds_of("terminal-reconnecting"));
  app_.advance_clock(250ms);  // the first reconnect waits 250 ms
  ASSERT_TRUE(wait_for(w, [&] { return wire().opens.size() == 2 && !view().reconnecting(); })) << screen();
  w.draw();
  EXPECT_FALSE(w.bounds_of("terminal-reconnecting"));
  auto opens = wire().opens;
  EXPECT_NE(opens[1].find("&resume=t"), std::string::npos) << opens[1];
  w.simulate_input("gh");
  w.simulate_keystrokes("enter");
  ASSERT_TRUE(wait_for(w, [&] { return shows("you typed: abgh"); })) << screen();
  EXPECT_EQ(inputs(), (std::vector<std::string>{"ab", "gh", "\r"}));
  // The hub continued the stream: the old screen stays, once.
  auto s = screen();
  EXPECT_EQ(s.find("fixture terminal panes/"), s.rfind("fixture terminal panes/"));
}

// The badge keeps clear of the screen's text: the top corner, unless the first row holds text
// under it and the last row does not.
TEST_F(TerminalViewTest, TheReconnectingBadgeMovesOffAFullFirstRow) {
  auto w = open();
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ "); }));
  output("\x1b[H\x1b[2J" + std::string(view().cols(), 'X'));
  ASSERT_TRUE(wait_for(w, [&] { return row_text(0) == std::string(view().cols(), 'X'); })) << screen();
  hub_close(1001, "going away");
  ASSERT_TRUE(wait_for(w, [&] { return w.bounds_of("terminal-reconnecting").has_value(); }));
  auto badge = *w.bounds_of("terminal-reconnecting");
  EXPECT_GT(badge.origin.y.value, 75.f);
  EXPECT_LE((badge.origin.y + badge.size.height).value, 150.f);
}

TEST_F(TerminalViewTest, AFreshStreamAfterADropResetsTheScreen) {
  auto w = open();
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ "); }));
  output("old screen");
  ASSERT_TRUE(wait_for(w, [&] { return shows("old screen"); }));
  hub().reset();  // the sessions (and the request log) go: the next socket starts a new stream
  ASSERT_TRUE(wait_for(w, [&] { return !view().connected(); }));
  app_.advance_clock(250ms);
  ASSERT_TRUE(wait_for(w, [&] { return wire().opens.size() == 1; }));
  EXPECT_TRUE(wait_for(w, [&] { return !shows("old screen") && shows("fixture terminal"); })) << screen();
}

TEST_F(TerminalViewTest, AFinalCloseShowsTheReasonAndNeverReconnects) {
  auto w = open();
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ "); }));
  hub_close(1000, "the shell ended");
  ASSERT_TRUE(wait_for(w, [&] { return shows("[the shell ended \xc2\xb7 reopen the tab to start again]"); })) << screen();
  EXPECT_TRUE(view().ended());
  app_.advance_clock(10s);
  settle(w);
  EXPECT_EQ(wire().opens.size(), 1u);
}

// A refusal that retrying cannot mend ends the pane with its reason, by either route, and no
// socket (or relay session) is opened again; one that may pass is retried.
TEST_F(TerminalViewTest, ARefusedTerminalShowsTheRefusalAndStopsRetrying) {
  const std::string refused = "[the host refused the terminal (403) \xc2\xb7 reopen the tab to start again]";
  for (bool relay : {false, true}) {
    SCOPED_TRACE(relay ? "through the relay" : "direct");
    if (relay) {
      corvex::remote::Host h;
      h.id = hub().server_id();
      h.name = "Studio";
      h.token = hub().token();
      h.public_key = hub().public_key();
      h.relay_url = hub().relay_url();
      api_ = std::make_unique<api::ApiClient>(corvex::remote::Connection::create(h));
    }
    pane_ = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    hub().reset();
    hub().add_route(R"({"path": "/api/panes/)" + pane_ + R"(/shell", "status": 403})");
    auto w = open({gui::px(900), gui::px(150)});
    ASSERT_TRUE(wait_for(w, [&] { return shows(refused); })) << screen();
    EXPECT_TRUE(view().ended());
    EXPECT_FALSE(view().reconnecting());
    EXPECT_FALSE(w.bounds_of("terminal-reconnecting"));
    for (int i = 0; i < 4; ++i) {
      app_.advance_clock(6s);
      settle(w, 50ms);
    }
    EXPECT_EQ(wire().opens.size(), 1u);
    EXPECT_EQ(screen().find(refused), screen().rfind(refused));
  }
}

TEST_F(TerminalViewTest, ARefusalThatMayPassIsRetried) {
  hub().add_route(R"({"path": "/api/panes/ARefusalThatMayPassIsRetried/shell", "status": 503, "times": 1})");
  auto w = open();
  ASSERT_TRUE(wait_for(w, [&] { return wire().opens.size() == 1 && view().reconnecting(); }));
  app_.advance_clock(250ms);
  ASSERT_TRUE(wait_for(w, [&] { return shows("fixture terminal panes/"); })) << screen();
  EXPECT_FALSE(view().ended());
  EXPECT_EQ(wire().opens.size(), 2u);
}

// Each failed attempt waits longer than the one before, up to the next output.
TEST_F(TerminalViewTest, RefusalsInARowWaitLongerEachTime) {
  hub().add_route(R"({"path": "/api/panes/RefusalsInARowWaitLongerEachTime/shell", "status": 503, "times": 2})");
  auto w = open();
  ASSERT_TRUE(wait_for(w, [&] { return wire().opens.size() == 1 && view().reconnecting(); }));
  app_.advance_clock(250ms);
  // The hub logs the second socket before its refusal reaches the view, which still says it is
  // reconnecting meanwhile: the second wait starts once the view has let that socket go.
  ASSERT_TRUE(wait_for(w, [&] { return wire().opens.size() == 2 && !view().connected() && view().reconnecting(); }));
  app_.advance_clock(250ms);  // half the second wait
  settle(w);
  EXPECT_EQ(wire().opens.size(), 2u);
  app_.advance_clock(250ms);
  ASSERT_TRUE(wait_for(w, [&] { return shows("fixture terminal panes/"); })) << screen();
  EXPECT_EQ(wire().opens.size(), 3u);
}

TEST(TerminalReconnect, BackOff) {
  std::vector<long> got;
  for (std::uint32_t a = 0; a < 8; ++a) got.push_back(views::reconnect_delay(a).count());
  EXPECT_EQ(got, (std::vector<long>{250, 500, 1000, 2000, 4000, 5000, 5000, 5000}));
}

TEST_F(TerminalViewTest, ResizesAreDebouncedAndResyncNudgesTheProgram) {
  auto w = open();
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ "); }));
  app_.advance_clock(400ms);
  settle(w);
  for (int i = 1; i <= 5; ++i) {
    app_.platform().windows.back()->resize({gui::px(400 + 30 * i), gui::px(150)});
    w.draw();
    app_.advance_clock(20ms);
  }
  settle(w);
  EXPECT_TRUE(resizes().empty()) << "still within 120 ms of the last change";
  app_.advance_clock(120ms);
  ASSERT_TRUE(wait_for(w, [&] { return resizes().size() == 1; }));
  EXPECT_EQ(resizes()[0], (std::pair<int, int>{view().cols(), view().rows()}));

  update([](views::TerminalView& v, auto& cx) { v.force_resync(cx); });
  ASSERT_TRUE(wait_for(w, [&] { return resizes().size() == 2; }));
  EXPECT_EQ(resizes()[1], (std::pair<int, int>{view().cols(), view().rows() - 1}));
  app_.advance_clock(60ms);
  ASSERT_TRUE(wait_for(w, [&] { return resizes().size() == 3; }));
  EXPECT_EQ(resizes()[2], (std::pair<int, int>{view().cols(), view().rows()}));
  EXPECT_TRUE(shows("fixture terminal")) << "a free terminal keeps its screen for the repaint";

  // A workbench pane clears its screen so that the program's repaint starts on an empty one.
  update([](views::TerminalView& v, auto& cx) {
    v.clear_before_repaint = true;
    v.force_resync(cx);
  });
  ASSERT_TRUE(wait_for(w, [&] { return resizes().size() == 4; }));
  EXPECT_EQ(screen().find_first_not_of(" \n"), std::string::npos) << screen();
}

TEST_F(TerminalViewTest, HiddenViewsSendNoSizeUntilShownAgain) {
  auto w = open();
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ "); }));
  app_.advance_clock(400ms);
  settle(w);
  update([](views::TerminalView& v, auto& cx) { v.set_visible(false, cx); });
  update([](views::TerminalView& v, auto& cx) { v.refresh_pty_size(cx); });
  app_.advance_clock(200ms);
  settle(w);
  EXPECT_TRUE(resizes().empty());
  update([](views::TerminalView& v, auto& cx) { v.set_visible(true, cx); });
  app_.advance_clock(120ms);
  ASSERT_TRUE(wait_for(w, [&] { return resizes().size() == 1; })) << "shown again, the size is sent even unchanged";
}

// What the user types into a terminal that has just opened, before its first output arrives, is
// the shell's: nothing else saw it.
TEST_F(TerminalViewTest, KeysTypedBeforeTheFirstOutputReachTheShell) {
  auto w = open();
  ASSERT_TRUE(view().connected());
  w.simulate_input("ab");  // the app has not run since the socket opened: no output is in yet
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ "); }));
  w.simulate_keystrokes("enter");
  ASSERT_TRUE(wait_for(w, [&] { return shows("you typed: ab"); })) << screen();
  EXPECT_EQ(inputs(), (std::vector<std::string>{"ab", "\r"}));
}

// The offset asked to resume from counts the output in UTF-16 units, so the hub continues exactly
// where the screen stands: nothing it sent is replayed. A reconnect that brings output back makes
// the next drop's wait the first one again.
TEST_F(TerminalViewTest, AResumeStartsWhereTheOutputStoodAndTheBackOffStartsOver) {
  auto w = open();
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ "); }));
  output("caf\xc3\xa9 \xf0\x9f\x98\x80 mark\r\n");  // é: one unit in two bytes; the face: two in four
  ASSERT_TRUE(wait_for(w, [&] { return shows("mark"); }));
  auto session = json::parse(hub().control("GET", "/__fixture/terminals"));
  ASSERT_TRUE(session && session->is_array());
  std::string at;
  for (const auto& s : session->as_array())
    if (s.find("key")->as_string() == key_)
      at = s.find("stream")->as_string() + ":" + std::to_string(*s.find("offset")->get_u64());
  ASSERT_FALSE(at.empty());

  for (std::size_t drop = 1; drop <= 2; ++drop) {
    SCOPED_TRACE(drop);
    hub_close(1001, "going away");
    ASSERT_TRUE(wait_for(w, [&] { return !view().connected(); }));
    app_.advance_clock(250ms);
    ASSERT_TRUE(wait_for(w, [&] { return wire().opens.size() == drop + 1 && !view().reconnecting(); })) << screen();
    EXPECT_NE(wire().opens[drop].find("&resume=" + at), std::string::npos) << wire().opens[drop];
    auto s = screen();
    EXPECT_EQ(s.find("mark"), s.rfind("mark")) << s;
  }
}

// A view hidden before its stream's first output makes the program repaint at its size once it is
// shown: the synchronisation it skipped runs then.
TEST_F(TerminalViewTest, AViewHiddenBeforeItsFirstOutputSyncsItsSizeWhenShown) {
  auto w = open();
  update([](views::TerminalView& v, auto& cx) { v.set_visible(false, cx); });
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ "); }));
  app_.platform().windows.back()->resize({gui::px(520), gui::px(150)});
  w.draw();
  app_.advance_clock(400ms);
  settle(w);
  EXPECT_TRUE(resizes().empty());
  update([](views::TerminalView& v, auto& cx) { v.set_visible(true, cx); });
  ASSERT_TRUE(wait_for(w, [&] { return resizes().size() == 1; }));
  EXPECT_EQ(resizes()[0], (std::pair<int, int>{view().cols(), view().rows() - 1}));
  app_.advance_clock(60ms);
  ASSERT_TRUE(wait_for(w, [&] { return resizes().size() == 2; }));
  EXPECT_EQ(resizes()[1], (std::pair<int, int>{view().cols(), view().rows()}));
}

TEST_F(TerminalViewTest, AOneRowTerminalIsNudgedToTwoRowsNeverToNone) {
  auto w = open({gui::px(400), gui::px(20)});
  ASSERT_TRUE(wait_for(w, [&] { return view().rows() == 1 && view().cols() > 0; }));
  app_.advance_clock(400ms);
  settle(w);
  const auto before = resizes().size();
  update([](views::TerminalView& v, auto& cx) { v.force_resync(cx); });
  app_.advance_clock(60ms);
  ASSERT_TRUE(wait_for(w, [&] { return resizes().size() == before + 2; }));
  EXPECT_EQ(resizes()[before], (std::pair<int, int>{view().cols(), 2}));
  EXPECT_EQ(resizes()[before + 1], (std::pair<int, int>{view().cols(), 1}));
}

TEST_F(TerminalViewTest, APaneThatEndsAtTheSizeAlreadySentSendsNoResize) {
  auto w = open();
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ "); }));
  app_.advance_clock(400ms);
  settle(w);
  ASSERT_TRUE(resizes().empty()) << "the hub's pty already had the grid's size";
  app_.platform().windows.back()->resize({gui::px(520), gui::px(150)});
  w.draw();
  app_.advance_clock(30ms);
  app_.platform().windows.back()->resize({gui::px(400), gui::px(150)});
  w.draw();
  app_.advance_clock(200ms);
  settle(w);
  EXPECT_TRUE(resizes().empty()) << "back at the size the pty has: nothing to tell the hub";
}
