// The editor's mention candidates from the fixture hub: fetched off the main thread, at most once
// in 15 seconds, and a failure keeps what was there.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "../remote/hub_process.h"
#include "../support/scene_text.h"
#include "api/client.h"
#include "gui/test_platform.h"
#include "kit/text_editor.h"
#include "remote/connection.h"
#include "state/slash_menu.h"
#include "views/block_editor/block_editor.h"

namespace {

using gui::px;
using views::BlockEditor;

// One hub process serves all the tests: it starts on the first call and is never deleted, so its
// destructor does not run at exit. Its request log and added routes are shared, which is why the
// tests call reset before they build a Fixture.
corvex::test::HubProcess& hub() {
  static corvex::test::HubProcess* process = new corvex::test::HubProcess({"--data", "demo"});
  return *process;
}

// Counts requests whose target equals the path exactly, so one with a query string would not
// count. A log that is no array gives -1, which cannot pass for a count of zero.
int mention_requests() {
  int n = 0;
  json::Value log = hub().requests();
  if (!log.is_array()) return -1;
  for (const json::Value& e : log.as_array())
    if (e.find("method")->as_string() == "GET" && e.find("target")->as_string() == "/api/mentionables") ++n;
  return n;
}

struct Host {
  gui::AnyView child;
  gui::AnyElement render(gui::Window&, gui::Context<Host>&) {
    return gui::div().size_full().child(gui::div().w(px(600)).h(px(600)).flex_col().child(child));
  }
};

// Member order matters: the editor and the window are made from the test app, so t is declared
// first and destroyed last.
struct Fixture {
  gui::TestApp t;
  gui::Entity<BlockEditor> editor;
  std::optional<gui::TestWindow> w;
  explicit Fixture(std::string markdown = "")
      : editor((views::RichField::register_keys(t.app()), kit::init_text_input(t.app()), BlockEditor::make(t.app()))) {
    // Recent menu picks live outside the fixture, so one test's choice could otherwise reach the
    // next.
    slash_menu::clear_recent();
    corvex::remote::Host h;
    h.id = hub().server_id();
    h.name = "Studio";
    h.urls = {hub().url()};
    h.token = hub().token();
    auto client = std::make_shared<const api::ApiClient>(corvex::remote::Connection::create(h));
    auto host = t.app().new_entity<Host>([&](auto&) { return Host{gui::AnyView(editor)}; });
    w.emplace(t.open_window([host](gui::Window&, gui::App&) { return gui::AnyView(host); }));
    editor.update(t.app(), [&](BlockEditor& e, auto& cx) {
      e.set_mention_source(views::block_editor::mention_source(client));
      e.set_writing_service(views::block_editor::writing_service(client));
      e.set_workspace_id("w-demo");
      e.set_markdown(markdown, cx);
    });
    settle();
    editor.update(t.app(), [&](BlockEditor& e, auto& cx) { e.focus_row(0, cx); });
    settle();
  }
  // Runs queued work and draws, three times over, because a draw can queue work whose result needs
  // another draw. It does not wait for real time, so the tests that read a stream add their own
  // sleeps.
  void settle() {
    for (int i = 0; i < 3; ++i) {
      t.run_until_parked();
      w->draw();
    }
  }
  // Sends one byte at a time and settles after it, so the menu can react between keys as in real
  // typing. The text must be ASCII, as a longer UTF-8 character would be split.
  void type(std::string_view s) {
    for (char c : s) {
      w->simulate_input(std::string(1, c));
      settle();
    }
  }
  const BlockEditor& e() { return editor.read(t.app()); }
};

TEST(BlockEditorHub, MentionCandidatesLoadOnceAndFillTheMenu) {
  ASSERT_TRUE(hub().started());
  hub().reset();
  Fixture f;
  f.type("see @");
  ASSERT_TRUE(f.e().menu());
  EXPECT_EQ(f.e().menu()->mode, slash::Mode::Mention);
  EXPECT_EQ(f.e().mentionables().size(), 6u);
  EXPECT_EQ(mention_requests(), 1);
  f.type("rel");
  auto items = f.e().menu_items();
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items[0].label(), "Release checklist");
  f.w->simulate_keystrokes("enter");
  f.settle();
  // Enter replaces the whole query, @rel, with the mention link and a space after it.
  EXPECT_EQ(f.e().markdown(), "see @[Release checklist](document:d-1) \n");
  // Another "@" within 15 seconds asks the hub no more.
  f.type("@");
  EXPECT_EQ(mention_requests(), 1);
}

TEST(BlockEditorHub, AFailedFetchKeepsTheMenuLoading) {
  ASSERT_TRUE(hub().started());
  hub().reset();
  // The 500 is given once. A second try would raise the count to 2, so the checks below also show
  // that the failure is not retried at once.
  hub().add_route(R"({"method":"GET","path":"/api/mentionables","status":500,"text":"down","times":1})");
  Fixture f;
  f.type("@");
  EXPECT_EQ(mention_requests(), 1);
  EXPECT_TRUE(f.e().mentionables().empty());
  ASSERT_TRUE(f.e().menu());
  EXPECT_TRUE(f.w->bounds_of("slash-menu-list"));
  EXPECT_TRUE(f.e().menu_items().empty());
}

// Later matches overwrite earlier ones, so this is the newest request. Without a match the value
// stays default, and callers test is_object.
json::Value last_writing_request() {
  json::Value log = hub().requests();
  json::Value found;
  for (const json::Value& e : log.as_array())
    if (e.find("target")->as_string() == "/api/writing/generate") found = e;
  return found;
}

TEST(BlockEditorHub, TheAssistantStreamsAnAnswerAndInsertsIt) {
  ASSERT_TRUE(hub().started());
  hub().reset();
  Fixture f("Plan for the week.\n");
  f.w->simulate_keystrokes("end ctrl-j");
  f.settle();
  ASSERT_TRUE(f.e().assistant_open());
  EXPECT_TRUE(f.w->bounds_of("ai-panel"));
  EXPECT_TRUE(f.w->bounds_of("ai-chip-continue"));
  EXPECT_EQ(scene_text(*f.w, "ai-badge").rfind("Cloud", 0), 0u);
  EXPECT_NE(scene_text(*f.w, "ai-badge").find("claude-sonnet"), std::string::npos);
  f.w->simulate_input("say when it ships");
  f.w->simulate_keystrokes("enter");
  f.settle();
  // Streamed: the answer grows while the stream runs, then finishes.
  for (int i = 0; i < 200 && !(f.e().writing_answer() && f.e().writing_answer()->phase() != api::WritingAnswer::Phase::Streaming); ++i) {
    // The answer arrives in real time, so settling alone is not enough. The loop ends once the
    // answer leaves the streaming phase, or after 200 rounds, which is at least two seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    f.settle();
  }
  const api::WritingAnswer* a = f.e().writing_answer();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->phase(), api::WritingAnswer::Phase::Finished);
  EXPECT_EQ(a->text(), "The release ships on **Friday**, after the last checks pass.");
  EXPECT_TRUE(f.w->bounds_of("ai-answer"));
  json::Value seen = last_writing_request();
  ASSERT_TRUE(seen.is_object());
  EXPECT_EQ(seen.find("method")->as_string(), "POST");
  // The body is compared as text, so key order counts too. A typed prompt goes out as a draft, and
  // the context is the markdown up to the caret, which the End key put after the sentence.
  EXPECT_EQ(seen.find("body")->as_string(),
            R"({"action":"draft","prompt":"say when it ships","selection":"","context":"Plan for the week.\n"})");

  f.w->simulate_click("ai-insert");
  f.settle();
  EXPECT_FALSE(f.e().assistant_open());
  EXPECT_EQ(f.e().markdown(), "Plan for the week.\n\nThe release ships on **Friday**, after the last checks pass.\n");
}

TEST(BlockEditorHub, ASelectionOfSpacesIsNoSelectionForTheLabelAndTheRange) {
  ASSERT_TRUE(hub().started());
  hub().reset();
  Fixture f("a   b\n");
  auto field = f.e().field(0);
  // The range 1 to 4 covers just the three spaces between a and b.
  field.update(f.t.app(), [&](views::RichField& r, auto& cx) { r.select_range(1, 4, f.w->window(), cx); });
  f.settle();
  f.w->simulate_keystrokes("ctrl-j");
  f.settle();
  EXPECT_TRUE(f.w->bounds_of("ai-chip-continue"));  // the selection actions need a real selection
  f.w->simulate_keystrokes("enter");
  for (int i = 0; i < 200 && !(f.e().writing_answer() && f.e().writing_answer()->phase() != api::WritingAnswer::Phase::Streaming); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    f.settle();
  }
  ASSERT_TRUE(f.e().writing_answer());
  // scene_text gives the words without the spaces between them, hence the joined label.
  EXPECT_EQ(scene_text(*f.w, "ai-replace"), "Replaceblock");
  f.w->simulate_click("ai-replace");
  f.settle();
  // Both letters are gone: the answer took the place of the whole row, not only of the spaces.
  EXPECT_EQ(f.e().markdown(), "The release ships on **Friday**, after the last checks pass.\n");
}

TEST(BlockEditorHub, AnUnreachableAssistantSaysSoAndStillSends) {
  ASSERT_TRUE(hub().started());
  hub().reset();
  // Only the status request is refused. The POST that generates text is not covered by this route,
  // so sending can still be checked below.
  hub().add_route(R"({"method":"GET","path":"/api/writing","status":403,"body":{"error":"Writing is off for this workspace"}})");
  Fixture f("x\n");
  f.w->simulate_keystrokes("ctrl-j");
  f.settle();
  EXPECT_FALSE(f.w->bounds_of("ai-badge"));
  EXPECT_FALSE(f.w->bounds_of("ai-chip-continue"));
  EXPECT_NE(scene_text(*f.w, "ai-panel").find("Couldnotreachthewritingassistant:Writingisoffforthisworkspace"), std::string::npos);
  f.w->simulate_keystrokes("enter");
  for (int i = 0; i < 200 && !(f.e().writing_answer() && f.e().writing_answer()->phase() != api::WritingAnswer::Phase::Streaming); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    f.settle();
  }
  EXPECT_TRUE(last_writing_request().is_object());
}

TEST(BlockEditorHub, EscapeStopsTheStreamAndAgainClosesThePanelKeepingTheText) {
  ASSERT_TRUE(hub().started());
  hub().reset();
  // The hub sends one piece and then holds the stream open, so Escape meets an answer that is
  // still running. The blank line at the end of the chunk is what completes an event in this
  // stream format.
  hub().add_route(R"({"method":"POST","path":"/api/writing/generate","times":1,"contentType":"text/event-stream","stream":{"chunks":["data: {\"type\":\"text\",\"text\":\"part\"}\n\n"],"hold":true}})");
  Fixture f("Keep me.\n");
  f.w->simulate_keystrokes("ctrl-j");
  f.settle();
  f.w->simulate_keystrokes("enter");
  f.settle();
  ASSERT_TRUE(f.e().writing_answer());
  f.w->simulate_keystrokes("escape");
  f.settle();
  EXPECT_TRUE(f.e().assistant_open());
  // The first Escape drops the answer but leaves the panel open; it takes the second one to close
  // it.
  EXPECT_FALSE(f.e().writing_answer());
  f.w->simulate_keystrokes("escape");
  f.settle();
  EXPECT_FALSE(f.e().assistant_open());
  EXPECT_EQ(f.e().markdown(), "Keep me.\n");
}

}  // namespace
