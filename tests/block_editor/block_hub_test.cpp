// The editor's mention candidates from the fixture hub: fetched off the main thread, at most once
// in 15 seconds, and a failure keeps what was there.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "../remote/hub_process.h"
#include "../support/scene_text.h"
#include "../support/ui_fixture.h"
#include "assets/assets.h"
#include "theme/palette.h"
#include "api/client.h"
#include "json/json.h"
#include "gui/test_platform.h"
#include "kit/text_editor.h"
#include "remote/connection.h"
#include "state/block_editor/slash_menu.h"
#include "views/block_editor/block_editor.h"
#include "views/app/zoom.h"

namespace {

using gui::px;
using views::BlockEditor;

corvex::test::HubProcess& hub() {
  static corvex::test::HubProcess* process = new corvex::test::HubProcess({"--data", "demo"});
  return *process;
}

int requests_to(std::string_view method, std::string_view target) {
  int n = 0;
  json::Value log = hub().requests();
  if (!log.is_array()) return -1;
  for (const json::Value& e : log.as_array())
    if (e.find("method")->as_string() == method && e.find("target")->as_string() == target) ++n;
  return n;
}
int mention_requests() { return requests_to("GET", "/api/mentionables"); }
int diagram_requests() { return requests_to("POST", "/api/diagrams/svg"); }

// The sources the hub was asked to draw, in order.
std::vector<std::string> drawn_sources() {
  std::vector<std::string> out;
  json::Value log = hub().requests();
  for (const json::Value& e : log.as_array()) {
    if (e.find("target")->as_string() != "/api/diagrams/svg") continue;
    auto body = json::parse(e.find("body")->as_string());
    if (body.ok() && body.value().is_object() && body.value().find("source")) out.push_back(body.value().find("source")->as_string());
  }
  return out;
}

struct Host {
  gui::AnyView child;
  float beside = 0;  // the width of a column before the editor's (a sidebar)
  float column = 600;
  gui::AnyElement render(gui::Window&, gui::Context<Host>&) {
    return gui::div().size_full().flex_row()
        .child(gui::div().flex_none().w(px(beside)))
        .child(gui::div().flex_none().w(px(column)).h(px(600)).flex_col().child(child));
  }
};

struct Fixture {
  gui::TestApp t;
  gui::Entity<BlockEditor> editor;
  std::optional<gui::TestWindow> w;
  std::shared_ptr<const api::ApiClient> client;
  std::vector<views::BlockEditorEvent> events;
  gui::Subscription sub;
  explicit Fixture(std::string markdown = "", std::optional<gui::Size<gui::Pixels>> window = std::nullopt,
                   std::pair<float, float> beside_and_column = {0, 600})
      : editor((kit::init(t.app(), std::make_shared<assets::EmbeddedAssets>()), views::RichField::register_keys(t.app()),
                kit::init_text_input(t.app()), BlockEditor::make(t.app()))) {
    slash_menu::clear_recent();
    corvex::remote::Host h;
    h.id = hub().server_id();
    h.name = "Studio";
    h.urls = {hub().url()};
    h.token = hub().token();
    client = std::make_shared<const api::ApiClient>(corvex::remote::Connection::create(h));
    sub = t.app().subscribe_entity<views::BlockEditorEvent>(editor.id(), [this](gui::App&, const views::BlockEditorEvent& e) { events.push_back(e); });
    auto host = t.app().new_entity<Host>(
        [&](auto&) { return Host{gui::AnyView(editor), beside_and_column.first, beside_and_column.second}; });
    gui::WindowOptions options;
    if (window) options.bounds = gui::Bounds<gui::Pixels>{{}, *window};
    w.emplace(t.open_window([host](gui::Window&, gui::App&) { return gui::AnyView(host); }, options));
    editor.update(t.app(), [&](BlockEditor& e, auto& cx) {
      e.set_mention_source(views::block_editor::mention_source(client));
      e.set_writing_service(views::block_editor::writing_service(client));
      e.set_diagram_service(views::block_editor::diagram_service(client));
      e.set_image_loader(views::block_editor::image_loader(client));
      e.set_workspace_id("w-demo");
      e.set_markdown(markdown, cx);
    });
    settle();
    editor.update(t.app(), [&](BlockEditor& e, auto& cx) { e.focus_row(0, cx); });
    settle();
  }
  void focus_none() {
    editor.update(t.app(), [&](BlockEditor& e, auto& cx) { e.leave_for_page(cx); });
    settle();
  }
  void settle() {
    for (int i = 0; i < 3; ++i) {
      t.run_until_parked();
      w->draw();
    }
  }
  void type(std::string_view s) {
    for (char c : s) {
      w->simulate_input(std::string(1, c));
      settle();
    }
  }
  const BlockEditor& e() { return editor.read(t.app()); }
  std::string key(std::size_t row) { return std::to_string(e().field(row).id()); }
  // Diagram tasks wait 250 ms on the manual clock before they ask the hub.
  void after_wait() {
    t.advance_clock(std::chrono::milliseconds(260));
    settle();
    settle();
  }
  void load_attachments(const std::string& document) {
    auto list = client->get_document_attachments(document);
    ASSERT_TRUE(list.ok());
    editor.update(t.app(), [&](BlockEditor& ed, auto& cx) { ed.set_attachments(list.value(), cx); });
    for (int i = 0; i < 20; ++i) {
      settle();
      bool loading = false;
      for (const auto& [id, image] : e().images()) loading = loading || image.kind == views::ImageState::Kind::Loading;
      if (!loading) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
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
  EXPECT_EQ(f.e().markdown(), "see @[Release checklist](document:d-1) \n");
  // The pick is one undo step of its own: undo brings back the typed query, not an empty row.
  f.w->simulate_keystrokes("ctrl-z");
  f.settle();
  EXPECT_EQ(f.e().markdown(), "see @rel\n");
  f.w->simulate_keystrokes("ctrl-shift-z");
  f.settle();
  EXPECT_EQ(f.e().markdown(), "see @[Release checklist](document:d-1) \n");
  // Another "@" within 15 seconds asks the hub no more.
  f.type("@");
  EXPECT_EQ(mention_requests(), 1);
}

TEST(BlockEditorHub, MentionCommandsOfTheSlashMenuLoadTheCandidates) {
  ASSERT_TRUE(hub().started());
  hub().reset();
  Fixture f;
  f.type("/mention");
  ASSERT_FALSE(f.e().menu_items().empty());
  EXPECT_EQ(f.e().menu_items()[0].label(), "Mention issue");
  EXPECT_EQ(mention_requests(), 0);
  f.w->simulate_keystrokes("enter");
  f.settle();
  ASSERT_TRUE(f.e().menu());
  EXPECT_EQ(f.e().menu()->mode, slash::Mode::MentionIssue);
  EXPECT_EQ(mention_requests(), 1);
  auto items = f.e().menu_items();
  ASSERT_FALSE(items.empty());
  // The row reads the identifier, two blanks and the title.
  EXPECT_EQ(items[0].label(), "DEMO-1  Login redirects back to the sign-in page");
}

// The hub names its documents "document": every entry that is not an issue is one, and the
// document menu lists them all and no issue.
TEST(BlockEditorHub, TheDocumentMentionMenuListsTheHubsDocuments) {
  ASSERT_TRUE(hub().started());
  hub().reset();
  Fixture f;
  f.type("/mention");
  f.w->simulate_keystrokes("down");
  f.w->simulate_keystrokes("enter");
  f.settle();
  ASSERT_TRUE(f.e().menu());
  EXPECT_EQ(f.e().menu()->mode, slash::Mode::MentionDocument);
  std::string shown = scene_text(*f.w, "slash-menu-list");
  EXPECT_NE(shown.find("Releasechecklist"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Styleguide"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("DEMO-1"), std::string::npos) << shown;
  f.type("style");
  f.w->simulate_keystrokes("enter");
  f.settle();
  EXPECT_EQ(f.e().markdown(), "@[Style guide](document:d-9) \n");
}

// A mention menu without entries ends its "Loading…": an empty answer has nothing to match, a
// failed one says why and the next "@" asks again.
TEST(BlockEditorHub, AnEmptyOrFailedAnswerEndsTheMenusLoading) {
  ASSERT_TRUE(hub().started());
  hub().reset();
  hub().add_route(R"({"method":"GET","path":"/api/mentionables","status":200,"body":[],"times":1})");
  Fixture empty;
  empty.type("@");
  EXPECT_EQ(mention_requests(), 1);
  ASSERT_TRUE(empty.e().menu());
  EXPECT_EQ(no_spaces(scene_text(*empty.w, "slash-menu-list")), "Noissueordocumentmatches");

  hub().reset();
  hub().add_route(R"({"method":"GET","path":"/api/mentionables","status":500,"text":"down","times":1})");
  Fixture f;
  f.type("@");
  EXPECT_EQ(mention_requests(), 1);
  EXPECT_TRUE(f.e().mentionables().empty());
  ASSERT_TRUE(f.e().menu());
  std::string said = no_spaces(scene_text(*f.w, "slash-menu-list"));
  std::erase(said, '\n');
  EXPECT_EQ(said, "Couldnotloadissuesanddocuments:theserverdidnotanswer.");
  f.w->simulate_keystrokes("escape");
  f.type(" @");
  EXPECT_EQ(mention_requests(), 2);
  EXPECT_EQ(f.e().mentionables().size(), 6u);
  EXPECT_FALSE(f.e().menu_items().empty());
}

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
  EXPECT_EQ(seen.find("body")->as_string(),
            R"({"action":"draft","prompt":"say when it ships","selection":"","context":"Plan for the week.\n"})");

  f.w->simulate_click("ai-insert");
  f.settle();
  EXPECT_FALSE(f.e().assistant_open());
  EXPECT_EQ(f.e().markdown(), "Plan for the week.\n\nThe release ships on **Friday**, after the last checks pass.\n");
}

// "continue" sends what stands before the caret: the earlier rows and the caret row's text up to
// the caret, marks written as markdown; the rows after it stay home. A click into another row
// then takes the panel away.
TEST(BlockEditorHub, ContinueSendsTheTextBeforeTheCaretAndAClickInARowClosesThePanel) {
  ASSERT_TRUE(hub().started());
  hub().reset();
  Fixture f("# Plan\n\nShip on **Friday** then rest.\n\nLater notes.\n");
  auto field = f.e().field(1);
  field.update(f.t.app(), [&](views::RichField& r, auto& cx) { r.select_range(11, 11, f.w->window(), cx); });
  f.settle();
  f.w->simulate_keystrokes("ctrl-j");
  f.settle();
  ASSERT_TRUE(f.e().assistant_open());
  f.w->simulate_keystrokes("enter");
  for (int i = 0; i < 200 && !(f.e().writing_answer() && f.e().writing_answer()->phase() != api::WritingAnswer::Phase::Streaming); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    f.settle();
  }
  json::Value seen = last_writing_request();
  ASSERT_TRUE(seen.is_object());
  EXPECT_EQ(seen.find("body")->as_string(),
            R"({"action":"continue","prompt":"","selection":"","context":"# Plan\n\nShip on **Fri**\n"})");

  ASSERT_TRUE(f.e().assistant_open());
  // The heading above: the panel hangs under the caret's row, over the rows below it.
  f.w->simulate_click("block-" + f.key(0));
  f.settle();
  EXPECT_FALSE(f.e().assistant_open());
  EXPECT_FALSE(f.w->bounds_of("ai-panel"));
  EXPECT_EQ(f.e().focused_index(), std::optional<std::size_t>(0));
  EXPECT_EQ(f.e().markdown(), "# Plan\n\nShip on **Friday** then rest.\n\nLater notes.\n");
}

// "Write with AI" from the slash menu takes the slash and the query away, not the blank before
// them, and opens the panel on that row.
TEST(BlockEditorHub, TheSlashCommandOpensTheAssistant) {
  ASSERT_TRUE(hub().started());
  hub().reset();
  Fixture f("Intro\n");
  f.w->simulate_keystrokes("end");
  f.type(" /write");
  ASSERT_TRUE(f.e().menu());
  ASSERT_FALSE(f.e().menu_items().empty());
  EXPECT_EQ(f.e().menu_items()[0].label(), "Write with AI");
  f.w->simulate_keystrokes("enter");
  f.settle();
  EXPECT_FALSE(f.e().menu());
  EXPECT_TRUE(f.e().assistant_open());
  EXPECT_TRUE(f.w->bounds_of("ai-panel"));
  EXPECT_EQ(f.e().markdown(), "Intro \n");
}

TEST(BlockEditorHub, ASelectionOfSpacesIsNoSelectionForTheLabelAndTheRange) {
  ASSERT_TRUE(hub().started());
  hub().reset();
  Fixture f("a   b\n");
  auto field = f.e().field(0);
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
  EXPECT_EQ(scene_text(*f.w, "ai-replace"), "Replaceblock");
  f.w->simulate_click("ai-replace");
  f.settle();
  EXPECT_EQ(f.e().markdown(), "The release ships on **Friday**, after the last checks pass.\n");
  // The click stays on the panel: the replaced row keeps the caret, and the answer is one undo step of it.
  EXPECT_TRUE(f.e().field(0).read(f.t.app()).focus_handle().is_focused(f.w->window()));
  f.w->simulate_keystrokes("ctrl-z");
  f.settle();
  EXPECT_EQ(f.e().markdown(), "a   b\n");
}

TEST(BlockEditorHub, AnUnreadableAssistantStatusSaysSoInPlainWords) {
  ASSERT_TRUE(hub().started());
  hub().reset();
  hub().add_route(R"({"method":"GET","path":"/api/writing","body":[1]})");
  Fixture f("x\n");
  f.w->simulate_keystrokes("ctrl-j");
  f.settle();
  const std::string panel = scene_text(*f.w, "ai-panel");
  EXPECT_NE(panel.find("Couldnotreachthewritingassistant:theserver'sanswercouldnotberead."), std::string::npos) << panel;
  EXPECT_EQ(panel.find("line1column"), std::string::npos) << panel;
}

TEST(BlockEditorHub, AnUnreachableAssistantSaysSoAndStillSends) {
  ASSERT_TRUE(hub().started());
  hub().reset();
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

// Waits for the streamed answer to leave its streaming phase.
void wait_for_answer(Fixture& f) {
  for (int i = 0; i < 200 && !(f.e().writing_answer() && f.e().writing_answer()->phase() != api::WritingAnswer::Phase::Streaming); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    f.settle();
  }
}

// A page left while its answer streams takes the request with it: the hub is told to stop
// writing an answer nobody will see, as Cancel would.
struct PageSlot {
  std::optional<gui::AnyView> page;
  gui::AnyElement render(gui::Window&, gui::Context<PageSlot>&) {
    auto root = gui::div().size_full().flex_col();
    if (page) root.child(gui::div().w(px(600)).h(px(600)).flex_col().child(*page));
    return gui::AnyElement(std::move(root));
  }
};

TEST(BlockEditorHub, LeavingThePageWhileAnAnswerStreamsStopsTheRequest) {
  ASSERT_TRUE(hub().started());
  hub().reset();
  hub().add_route(R"({"method":"POST","path":"/api/writing/generate","times":1,"contentType":"text/event-stream","stream":{"chunks":["data: {\"type\":\"text\",\"text\":\"part\"}\n\n"],"hold":true}})");
  gui::TestApp t;
  kit::init(t.app(), std::make_shared<assets::EmbeddedAssets>());
  views::RichField::register_keys(t.app());
  kit::init_text_input(t.app());
  corvex::remote::Host h;
  h.id = hub().server_id();
  h.urls = {hub().url()};
  h.token = hub().token();
  auto client = std::make_shared<const api::ApiClient>(corvex::remote::Connection::create(h));
  auto real = views::block_editor::writing_service(client);
  auto ended = std::make_shared<std::atomic<bool>>(false);
  auto watched = std::make_shared<views::WritingService>(*real);
  watched->generate = [real, ended](const api::WritingRequest& r, const std::function<bool()>& stop,
                                    const std::function<void(api::WritingEvent)>& on_event) {
    auto result = real->generate(r, stop, on_event);
    ended->store(true);
    return result;
  };
  std::optional<gui::Entity<BlockEditor>> editor = BlockEditor::make(t.app());
  auto slot = t.app().new_entity<PageSlot>([&](auto&) { return PageSlot{gui::AnyView(*editor)}; });
  gui::TestWindow w = t.open_window([slot](gui::Window&, gui::App&) { return gui::AnyView(slot); }, {});
  auto settle = [&] {
    for (int i = 0; i < 3; ++i) {
      t.run_until_parked();
      w.draw();
    }
  };
  editor->update(t.app(), [&](BlockEditor& e, auto& cx) {
    e.set_writing_service(watched);
    e.set_markdown("Plan for the week.\n", cx);
  });
  settle();
  editor->update(t.app(), [&](BlockEditor& e, auto& cx) { e.focus_row(0, cx); });
  settle();
  w.simulate_keystrokes("end ctrl-j");
  settle();
  w.simulate_keystrokes("enter");
  for (int i = 0; i < 200 && !(editor->read(t.app()).writing_answer() &&
                               editor->read(t.app()).writing_answer()->text() == "part"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settle();
  }
  ASSERT_EQ(editor->read(t.app()).writing_answer()->text(), "part");

  // Another page takes its place.
  slot.update(t.app(), [](PageSlot& s, auto& cx) {
    s.page.reset();
    cx.notify();
  });
  editor.reset();
  settle();
  for (int i = 0; i < 300 && !ended->load(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settle();
  }
  EXPECT_TRUE(ended->load()) << "the request still streams after its page went";
}

// A second request while the first streams stops the first: the panel shows the second's answer
// alone, and the first's late end changes nothing (no status read of its own).
TEST(BlockEditorHub, ASecondRequestWhileOneStreamsShowsOnlyItsOwnAnswer) {
  ASSERT_TRUE(hub().started());
  hub().reset();
  hub().add_route(R"({"method":"POST","path":"/api/writing/generate","times":1,"contentType":"text/event-stream","stream":{"chunks":["data: {\"type\":\"text\",\"text\":\"stale \"}\n\n"],"hold":true}})");
  Fixture f("Plan for the week.\n");
  f.w->simulate_keystrokes("end ctrl-j");
  f.settle();
  f.w->simulate_input("say when it ships");
  f.w->simulate_keystrokes("enter");
  for (int i = 0; i < 200 && !(f.e().writing_answer() && f.e().writing_answer()->text() == "stale "); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    f.settle();
  }
  ASSERT_EQ(f.e().writing_answer()->text(), "stale ");
  const int status_reads = requests_to("GET", "/api/writing");
  f.w->simulate_keystrokes("enter");
  wait_for_answer(f);
  for (int i = 0; i < 50; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    f.settle();
  }
  ASSERT_TRUE(f.e().writing_answer());
  EXPECT_EQ(f.e().writing_answer()->phase(), api::WritingAnswer::Phase::Finished);
  EXPECT_EQ(f.e().writing_answer()->text(), "The release ships on **Friday**, after the last checks pass.");
  EXPECT_EQ(requests_to("POST", "/api/writing/generate"), 2);
  EXPECT_EQ(requests_to("GET", "/api/writing"), status_reads + 1);  // after the second's end only
}

// Before the answer names its model the badge tells the settings' provider; after, the answer's
// model and where it ran, in that place's colour.
TEST(BlockEditorHub, TheBadgeFollowsTheModelTheAnswerNames) {
  ASSERT_TRUE(hub().started());
  hub().reset();
  hub().add_route(R"({"method":"POST","path":"/api/writing/generate","times":1,"contentType":"text/event-stream","stream":{"chunks":["data: {\"type\":\"start\",\"provider\":\"ollama\",\"model\":\"qwen3.5\",\"local\":true}\n\n"],"hold":true}})");
  Fixture f("Plan for the week.\n");
  f.w->simulate_keystrokes("end ctrl-j");
  f.settle();
  const theme::ThemePalette& p = theme::palette();
  auto badge_color = [&] {
    auto b = f.w->bounds_of("ai-badge");
    return b ? views_test::text_color_of(f.w->scene(), *b) : std::nullopt;
  };
  EXPECT_EQ(no_spaces(scene_text(*f.w, "ai-badge")).rfind("Cloud", 0), 0u);
  ASSERT_TRUE(badge_color());
  EXPECT_TRUE(views_test::same_color(*badge_color(), p.warning));
  f.w->simulate_keystrokes("enter");
  for (int i = 0; i < 200 && !(f.e().writing_answer() && f.e().writing_answer()->model() == "qwen3.5"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    f.settle();
  }
  ASSERT_TRUE(f.e().writing_answer());
  EXPECT_EQ(no_spaces(scene_text(*f.w, "ai-badge")), "Localqwen3.5");
  ASSERT_TRUE(badge_color());
  EXPECT_TRUE(views_test::same_color(*badge_color(), p.done));
  f.w->simulate_keystrokes("escape");
  f.settle();
}

TEST(BlockEditorHub, ThePanelLooksAsDrawn) {
  ASSERT_TRUE(hub().started());
  hub().reset();
  // An answer that streams nothing yet, then one piece of text, and stays open.
  hub().add_route(R"({"method":"POST","path":"/api/writing/generate","times":1,"contentType":"text/event-stream","stream":{"chunks":[],"hold":true}})");
  Fixture f("Plan for the week.\n");
  f.w->simulate_keystrokes("end ctrl-j");
  f.settle();
  const theme::ThemePalette& p = theme::palette();
  // The sparkles icon in the accent colour heads the panel; the prompt has no frame of its own.
  auto sparkles = views_test::svgs(f.w->scene(), "icons/sparkles.svg");
  ASSERT_EQ(sparkles.size(), 1u);
  EXPECT_TRUE(views_test::same_color(sparkles[0].color, p.accent));
  auto prompt = f.w->bounds_of("ai-prompt");
  ASSERT_TRUE(prompt);
  // Scale 1: device and window pixels agree.
  for (const auto& q : f.w->scene().quads()) {
    gui::Point<gui::Pixels> centre{px(q.bounds.origin.x + q.bounds.size.width / 2), px(q.bounds.origin.y + q.bounds.size.height / 2)};
    if (prompt->contains(centre) && q.bounds.size.width >= 0.8f * prompt->size.width.value &&
        q.bounds.size.width <= prompt->size.width.value + 1) {
      EXPECT_TRUE(q.background.is_transparent()) << "the prompt draws a background";
      EXPECT_EQ(q.border_widths.top, 0) << "the prompt draws a border";
    }
  }
  // Chips: 12 px text, and the hover colours under the pointer.
  auto chip = f.w->bounds_of("ai-chip-continue");
  ASSERT_TRUE(chip);
  EXPECT_TRUE(views_test::has_fill_in(f.w->scene(), *chip, p.panel));
  f.w->simulate_hover("ai-chip-continue");
  f.w->draw();
  EXPECT_TRUE(views_test::has_fill_in(f.w->scene(), *chip, p.hover));
  auto color = views_test::text_color_of(f.w->scene(), *chip);
  ASSERT_TRUE(color);
  EXPECT_TRUE(views_test::same_color(*color, p.fg));
  bool twelve = false;
  for (const auto& s : f.w->scene().monochrome_sprites())
    if (const auto* g = std::get_if<gui::RenderGlyphParams>(&s.source);
        g && chip->contains({px(s.bounds.origin.x + s.bounds.size.width / 2), px(s.bounds.origin.y + s.bounds.size.height / 2)}))
      twelve = g->font_size == 12;
  EXPECT_TRUE(twelve);
  // The badge explains where the text goes.
  f.w->simulate_mouse_move({px(1000), px(700)});
  f.w->simulate_hover("ai-badge");
  f.t.advance_clock(std::chrono::seconds(2));
  f.settle();
  EXPECT_NE(views_test::all_text(f.w->scene()).find(no_spaces("Sent to Anthropic's API (claude-sonnet), billed to your key.")),
            std::string::npos);
  f.w->simulate_mouse_move({px(1000), px(700)});
  f.settle();

  // While writing with nothing received yet: "Writing…" and the streaming bar.
  f.w->simulate_keystrokes("enter");
  f.settle();
  ASSERT_TRUE(f.e().writing_answer());
  EXPECT_EQ(scene_text(*f.w, "ai-answer-text"), "Writing");
  EXPECT_TRUE(f.w->bounds_of("ai-answer-bar"));
  auto bar = f.w->bounds_of("ai-answer-bar");
  EXPECT_EQ(bar->size.width, px(6));
  EXPECT_EQ(bar->size.height, px(14));
  // (The buttons' text sits on another baseline than the label's: compare the pieces.)
  std::string footer = no_spaces(scene_text(*f.w, "ai-footer"));
  EXPECT_NE(footer.find("WritingEscstops"), std::string::npos) << footer;
  EXPECT_NE(footer.find("Cancel"), std::string::npos) << footer;
  // Cancelled once the hub holds the request, so the held route is used up.
  for (int i = 0; i < 200 && requests_to("POST", "/api/writing/generate") == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    f.settle();
  }
  f.w->simulate_click("ai-cancel");
  f.settle();
  EXPECT_FALSE(f.e().writing_answer());
  EXPECT_TRUE(f.w->bounds_of("ai-chip-continue"));

  // Finished: the text without the bar, and the cost in the writing settings' words.
  f.w->simulate_keystrokes("enter");
  wait_for_answer(f);
  ASSERT_TRUE(f.e().writing_answer());
  EXPECT_FALSE(f.w->bounds_of("ai-answer-bar"));
  footer = no_spaces(scene_text(*f.w, "ai-footer"));
  EXPECT_NE(footer.find("US$0.0021"), std::string::npos) << footer;
  EXPECT_NE(footer.find("DiscardReplaceblockInsert"), std::string::npos) << footer;
}

// An answer of paragraphs and list items shows them on lines of their own, with the blank line
// between paragraphs, as they will go into the document.
TEST(BlockEditorHub, TheAnswerKeepsItsLines) {
  ASSERT_TRUE(hub().started());
  hub().reset();
  hub().add_route(R"({"method":"POST","path":"/api/writing/generate","times":1,"contentType":"text/event-stream","stream":{"chunks":["data: {\"type\":\"text\",\"text\":\"First para.\\n\\nSecond para.\\n- item one\"}\n\n","data: {\"type\":\"done\"}\n\n"]}})");
  Fixture f("Plan for the week.\n");
  f.w->simulate_keystrokes("end ctrl-j");
  f.settle();
  f.w->simulate_keystrokes("enter");
  wait_for_answer(f);
  ASSERT_TRUE(f.e().writing_answer());
  ASSERT_EQ(f.e().writing_answer()->phase(), api::WritingAnswer::Phase::Finished);
  EXPECT_EQ(scene_text(*f.w, "ai-answer"), "Firstpara.\nSecondpara.\n-itemone");
  // The blank line between the paragraphs takes a line's height.
  float first = -1, second = -1;
  for (const auto& s : f.w->scene().monochrome_sprites()) {
    const auto* g = std::get_if<gui::RenderGlyphParams>(&s.source);
    if (!g) continue;
    float y = s.bounds.origin.y / f.w->window().scale_factor();
    if (g->glyph == 'F' && first < 0) first = y;
    if (g->glyph == 'S' && second < 0) second = y;
  }
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  EXPECT_GE(second - first, 2 * 20 - 0.5f);
}

// The panel belongs under its row: scrolled out of view with the row, back with it; never left
// floating over other rows.
TEST(BlockEditorHub, ThePanelScrollsAwayWithItsRow) {
  ASSERT_TRUE(hub().started());
  hub().reset();
  std::string text;
  for (int i = 0; i < 60; ++i) text += "Line " + std::to_string(i) + "\n\n";
  Fixture f(text);
  f.w->simulate_keystrokes("end ctrl-j");
  f.settle();
  auto before = f.w->bounds_of("ai-panel");
  ASSERT_TRUE(before);
  f.w->simulate_scroll("block-editor", gui::ScrollDelta::of_pixels(px(0), px(-900)));
  f.settle();
  EXPECT_FALSE(f.w->bounds_of("ai-panel")) << "the panel stays on screen without its row";
  f.w->simulate_scroll("block-editor", gui::ScrollDelta::of_pixels(px(0), px(2000)));
  f.settle();
  auto back = f.w->bounds_of("ai-panel");
  ASSERT_TRUE(back);
  EXPECT_NEAR(back->origin.y.value, before->origin.y.value, 0.5f);
}

TEST(BlockEditorHub, ThePanelStaysEightPixelsInsideTheWindow) {
  ASSERT_TRUE(hub().started());
  hub().reset();
  // A window as small as the editor: the last row's caret is near its bottom and right edges.
  std::string text;
  for (int i = 0; i < 40; ++i) text += "Line " + std::to_string(i) + "\n\n";
  text += std::string(70, 'x') + "\n";
  Fixture f(text, gui::Size<gui::Pixels>{px(640), px(600)});
  f.editor.update(f.t.app(), [&](BlockEditor& e, auto& cx) { e.focus_row(e.row_count() - 1, cx); });
  f.settle();
  f.w->simulate_keystrokes("end ctrl-j");
  f.settle();
  auto panel = f.w->bounds_of("ai-panel");
  ASSERT_TRUE(panel);
  gui::Size<gui::Pixels> win = f.w->window().viewport_size();
  EXPECT_LE((panel->origin.y + panel->size.height).value, win.height.value - 8 + 0.01f);
  EXPECT_GE(panel->origin.x.value, 8 - 0.01f);
  EXPECT_LE((panel->origin.x + panel->size.width).value, win.width.value - 8 + 0.01f);
  EXPECT_EQ(panel->size.width, px(560));
}

// Beside the editor's 600 px column (the properties column of a page) the panel keeps to the
// column; in a window narrower still, to the window; a placeholder too long for it ends in "…".
TEST(BlockEditorHub, ThePanelKeepsToTheEditorColumnAndCutsItsPlaceholderVisibly) {
  ASSERT_TRUE(hub().started());
  hub().reset();
  for (float width : {1200.0f, 420.0f}) {
    Fixture f(std::string(60, 'x') + "\n", gui::Size<gui::Pixels>{px(width), px(700)});
    f.w->simulate_keystrokes("end ctrl-j");
    f.settle();
    auto panel = f.w->bounds_of("ai-panel");
    auto column = f.w->bounds_of("block-editor");
    ASSERT_TRUE(panel && column);
    float right = std::min(column->right().value, width - 8);
    EXPECT_LE(panel->right().value, right + 0.01f) << width;
    EXPECT_GE(panel->origin.x.value, column->origin.x.value - 0.01f) << width;
    if (width > 1000) continue;
    auto prompt = f.w->bounds_of("ai-prompt");
    ASSERT_TRUE(prompt);
    bool ellipsis = false;
    for (const auto& sprite : f.w->scene().monochrome_sprites()) {
      const auto* g = std::get_if<gui::RenderGlyphParams>(&sprite.source);
      float cx = sprite.bounds.origin.x / f.w->window().scale_factor();
      // The test text system's glyph of a character is its first byte: 0xE2 for "…".
      if (g && g->glyph == 0xE2 && prompt->contains({px(cx + 1), prompt->origin.y + prompt->size.height / 2})) ellipsis = true;
    }
    EXPECT_TRUE(ellipsis) << scene_text(*f.w, "ai-prompt");
  }
}

// A 560 px window whose sidebar leaves the editor a 300 px column: the panel takes the window's
// width, 8 px inside it, so its prompt has room to be typed in.
TEST(BlockEditorHub, InANarrowWindowThePanelTakesTheWindowsWidthBesideANarrowColumn) {
  ASSERT_TRUE(hub().started());
  hub().reset();
  Fixture f(std::string(60, 'x') + "\n", gui::Size<gui::Pixels>{px(560), px(700)}, {260, 300});
  f.w->simulate_keystrokes("end ctrl-j");
  f.settle();
  auto panel = f.w->bounds_of("ai-panel");
  auto prompt = f.w->bounds_of("ai-prompt");
  ASSERT_TRUE(panel && prompt);
  EXPECT_NEAR(panel->origin.x.value, 8, 0.01f);
  EXPECT_NEAR(panel->size.width.value, 560 - 16, 0.01f);
  EXPECT_GT(prompt->size.width.value, 300);
}

// The prompt's text follows a change of the zoom made while the panel is open.
TEST(BlockEditorHub, ThePromptFollowsTheZoom) {
  ASSERT_TRUE(hub().started());
  hub().reset();
  Fixture f("x\n", gui::Size<gui::Pixels>{px(1200), px(800)});
  f.w->simulate_keystrokes("end ctrl-j");
  f.settle();
  auto glyph_height = [&] {
    auto prompt = f.w->bounds_of("ai-prompt");
    float tallest = 0;
    for (const auto& sprite : f.w->scene().monochrome_sprites()) {
      float x = sprite.bounds.origin.x / f.w->window().scale_factor(), y = sprite.bounds.origin.y / f.w->window().scale_factor();
      if (prompt && std::get_if<gui::RenderGlyphParams>(&sprite.source) && prompt->contains({px(x + 1), px(y + 1)}))
        tallest = std::max(tallest, sprite.bounds.size.height / f.w->window().scale_factor());
    }
    return tallest;
  };
  float before = glyph_height();
  ASSERT_GT(before, 0);
  app::apply_zoom(f.t.app(), 150);
  f.settle();
  float after = glyph_height();
  app::apply_zoom(f.t.app(), 100);
  EXPECT_NEAR(after / before, 1.5f, 0.2f) << before << " " << after;
}

TEST(BlockEditorHub, EscapeStopsTheStreamAndAgainClosesThePanelKeepingTheText) {
  ASSERT_TRUE(hub().started());
  hub().reset();
  hub().add_route(R"({"method":"POST","path":"/api/writing/generate","times":1,"contentType":"text/event-stream","stream":{"chunks":["data: {\"type\":\"text\",\"text\":\"part\"}\n\n"],"hold":true}})");
  Fixture f("Keep me.\n");
  f.w->simulate_keystrokes("ctrl-j");
  f.settle();
  f.w->simulate_keystrokes("enter");
  f.settle();
  ASSERT_TRUE(f.e().writing_answer());
  // The stopped request used up the allowance: the status read after the stop says so.
  hub().add_route(R"({"method":"GET","path":"/api/writing","body":{"settings":{"provider":"anthropic"},)"
                  R"("usage":{"month":"2026-12","spentUsd":20,"requests":38,"recent":[]},"blocked":"Monthly cap reached"}})");
  f.w->simulate_keystrokes("escape");
  f.settle();
  EXPECT_TRUE(f.e().assistant_open());
  EXPECT_FALSE(f.e().writing_answer());
  for (int i = 0; i < 200 && scene_text(*f.w, "ai-panel").find("Monthlycapreached") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    f.settle();
  }
  EXPECT_NE(scene_text(*f.w, "ai-panel").find("Monthlycapreached"), std::string::npos) << scene_text(*f.w, "ai-panel");
  f.w->simulate_keystrokes("escape");
  f.settle();
  EXPECT_FALSE(f.e().assistant_open());
  EXPECT_EQ(f.e().markdown(), "Keep me.\n");
}

TEST(BlockEditorHub, MermaidRowsAreDrawnOncePerSourceAfterTheWait) {
  ASSERT_TRUE(hub().started());
  hub().reset();
  Fixture f("```mermaid\ngraph LR\n  a --> b\n```\n\ntext\n\n```mermaid\ngraph LR\n  a --> b\n```\n\n```mermaid\n   \n```\n");
  f.focus_none();
  // Before the hub answers: the loading block; a blank source gets no request and says so.
  EXPECT_EQ(diagram_requests(), 0);
  EXPECT_NE(scene_text(*f.w, "diagram-" + f.key(3)).find("Emptydiagram:typeMermaidhere."), std::string::npos);
  f.after_wait();
  EXPECT_EQ(drawn_sources(), (std::vector<std::string>{"graph LR\n  a --> b"}));
  // Both rows show the one drawing, each in a frame of its own.
  for (std::size_t row : {0u, 2u}) {
    auto frame = f.e().diagram_frame(row);
    ASSERT_TRUE(frame) << row;
    EXPECT_TRUE(f.w->bounds_of("diagram-frame-" + f.key(row) + "-inline"));
    EXPECT_EQ(frame->read(f.t.app()).content_width(), 520.0f);
  }
  EXPECT_FALSE(f.e().diagram_frame(3));

  // Typing a new source: only the one still there after the wait is drawn; the old drawing stays
  // on screen meanwhile.
  f.editor.update(f.t.app(), [&](BlockEditor& e, auto& cx) { e.focus_row(0, cx); });
  f.settle();
  hub().add_route(R"({"method":"POST","path":"/api/diagrams/svg","times":1,"body":{"svg":"<svg width=\"300\" height=\"60\"><text>bcd</text></svg>","width":300,"height":60}})");
  const gui::EntityId kept = f.e().diagram_frame(2)->id();
  f.type("cd");
  EXPECT_TRUE(f.w->bounds_of("diagram-frame-" + f.key(0) + "-inline"));
  f.after_wait();
  EXPECT_EQ(drawn_sources(), (std::vector<std::string>{"graph LR\n  a --> b", "graph LR\n  a --> bcd"}));
  // The new drawing replaces the first row's; the other row keeps its frame.
  ASSERT_TRUE(f.e().diagram_frame(0) && f.e().diagram_frame(2));
  EXPECT_EQ(f.e().diagram_frame(0)->read(f.t.app()).content_width(), 300.0f);
  EXPECT_NE(f.e().diagram_frame(0)->read(f.t.app()).svg().find("bcd"), std::string::npos);
  EXPECT_EQ(f.e().diagram_frame(2)->id(), kept);

  // A click on the drawing goes to its source.
  f.w->simulate_click("diagram-frame-" + f.key(2) + "-inline");
  f.settle();
  EXPECT_EQ(f.e().focused_index(), 2u);
}

TEST(BlockEditorHub, ARejectedDiagramShowsTheMessageAndItsSource) {
  ASSERT_TRUE(hub().started());
  hub().reset();
  hub().add_route(R"({"method":"POST","path":"/api/diagrams/svg","status":422,"body":{"error":"Parse error on line 1"},"times":1})");
  Fixture f("```mermaid\ngraph ?\n```\n\nafter\n");
  f.focus_none();
  f.after_wait();
  ASSERT_EQ(f.e().diagrams().count("graph ?"), 1u);
  EXPECT_EQ(f.e().diagrams().at("graph ?").kind, views::DiagramState::Kind::Failed);
  EXPECT_NE(scene_text(*f.w, "diagram-" + f.key(0)).find("Parseerroronline1"), std::string::npos);
  // The source stays in view without focus, and the same text is not asked for again.
  EXPECT_NE(scene_text(*f.w, "block-" + f.key(0)).find("graph?"), std::string::npos);
  f.after_wait();
  EXPECT_EQ(diagram_requests(), 1);
}

// A drawing the editor cannot read is said to be unreadable in words, not in the JSON reader's.
TEST(BlockEditorHub, AnUnreadableDiagramReadsAsSuch) {
  ASSERT_TRUE(hub().started());
  hub().reset();
  hub().add_route(R"({"method":"POST","path":"/api/diagrams/svg","body":{"svg":"<svg/>","width":"640","height":480}})");
  Fixture f("```mermaid\ngraph ?\n```\n\nafter\n");
  f.focus_none();
  f.after_wait();
  const std::string shown = scene_text(*f.w, "diagram-" + f.key(0));
  EXPECT_NE(shown.find("Theserver'sanswercouldnotberead."), std::string::npos) << shown;
  EXPECT_EQ(shown.find("expected"), std::string::npos) << shown;
}

TEST(BlockEditorHub, AttachmentCardsAndALoadedImage) {
  ASSERT_TRUE(hub().started());
  hub().reset();
  Fixture f("![Release chart](attachment:a-chart)\n\n![Stand-up](attachment:a-standup)\n\n![Plan](attachment:a-plan)\n\n"
            "![](attachment:a-gone)\n");
  f.focus_none();
  // Before the list is loaded: names with an ellipsis.
  EXPECT_EQ(scene_text(*f.w, "attachment-0"), "Releasechart");
  EXPECT_EQ(scene_text(*f.w, "attachment-3"), "Attachment");
  f.load_attachments("d-blocks");
  EXPECT_EQ(requests_to("GET", "/api/documents/d-blocks/attachments/a-chart"), 1);
  EXPECT_EQ(requests_to("GET", "/api/documents/d-blocks/attachments/a-standup"), 0);
  // The image: its picture and a caption, no card.
  ASSERT_EQ(f.e().images().at("a-chart").kind, views::ImageState::Kind::Ready);
  EXPECT_FALSE(f.w->bounds_of("attachment-0"));
  EXPECT_EQ(scene_text(*f.w, "block-" + f.key(0)), no_spaces("release-chart.png · 3.14 KB · 64×40"));
  // The picture is in a frame of its own that pans, zooms and opens full screen under its size.
  const auto& frame = f.e().images().at("a-chart").frame;
  ASSERT_TRUE(frame);
  std::string frame_id = "image-frame-" + std::to_string(frame->id());
  EXPECT_EQ(frame->read(f.t.app()).id(), frame_id);
  ASSERT_TRUE(f.w->bounds_of(frame_id + "-inline"));
  f.w->simulate_click(frame_id + "-full-inline");
  f.settle();
  EXPECT_EQ(scene_text(*f.w, frame_id + "-overlay").rfind(no_spaces("64×40"), 0), 0u);
  f.w->simulate_keystrokes("escape");
  f.settle();
  EXPECT_FALSE(f.w->bounds_of(frame_id + "-overlay"));
  // Audio: play, title, download and the meta line; a file: open and download.
  EXPECT_TRUE(f.w->bounds_of("attachment-play-1"));
  EXPECT_FALSE(f.w->bounds_of("attachment-open-1"));
  EXPECT_NE(scene_text(*f.w, "attachment-1").find("standup.ogg48.2KB"), std::string::npos);
  EXPECT_TRUE(f.w->bounds_of("attachment-open-2"));
  EXPECT_FALSE(f.w->bounds_of("attachment-play-2"));
  EXPECT_EQ(scene_text(*f.w, "attachment-3"), no_spaces("Attachment · not found in this document"));

  f.w->simulate_click("attachment-download-2");
  f.settle();
  ASSERT_FALSE(f.events.empty());
  EXPECT_EQ(f.events.back().kind, views::BlockEditorEvent::Kind::Attachment);
  EXPECT_EQ(f.events.back().target, "a-plan");
  EXPECT_FALSE(f.events.back().open);
  EXPECT_FALSE(f.e().focused_index());  // the button's click stays on the button
  f.w->simulate_click("attachment-play-1");
  f.settle();
  EXPECT_EQ(f.events.back().target, "a-standup");
  EXPECT_TRUE(f.events.back().open);
  // A click on the card itself edits its markdown line.
  f.w->simulate_click("attachment-2");
  f.settle();
  EXPECT_EQ(f.e().focused_index(), 2u);
  EXPECT_FALSE(f.w->bounds_of("attachment-2"));
  EXPECT_EQ(scene_text(*f.w, "block-" + f.key(2)), "![Plan](attachment:a-plan)");
}

TEST(BlockEditorHub, AnImageThatIsNoPictureKeepsItsCard) {
  ASSERT_TRUE(hub().started());
  hub().reset();
  hub().add_route(R"({"method":"GET","path":"/api/documents/d-blocks/attachments/a-chart","text":"not a picture"})");
  Fixture f("![Release chart](attachment:a-chart)\n");
  f.focus_none();
  f.load_attachments("d-blocks");
  EXPECT_EQ(f.e().images().at("a-chart").kind, views::ImageState::Kind::Failed);
  // The card, with why the picture is missing under its name.
  EXPECT_EQ(scene_text(*f.w, "attachment-0"), "release-chart.png\n" + no_spaces("The picture could not be shown: not an image"));
  f.settle();
  EXPECT_EQ(requests_to("GET", "/api/documents/d-blocks/attachments/a-chart"), 1);
}

TEST(BlockEditorHub, AnImageOverTheLimitStopsLoadingAndSaysWhy) {
  ASSERT_TRUE(hub().started());
  hub().reset();
  // Streamed in pieces: the download stops once the limit is passed.
  hub().add_route(R"({"method":"GET","path":"/api/documents/d-blocks/attachments/a-chart","text":")" + std::string(4096, 'x') +
                  R"(","stream":{"chunkSize":512}})");
  Fixture f("![Release chart](attachment:a-chart)\n");
  f.editor.update(f.t.app(), [&](BlockEditor& e, auto&) { e.set_image_loader(views::block_editor::image_loader(f.client, 1000)); });
  f.focus_none();
  f.load_attachments("d-blocks");
  const views::ImageState& image = f.e().images().at("a-chart");
  EXPECT_EQ(image.kind, views::ImageState::Kind::Failed);
  EXPECT_EQ(image.message, "larger than 1000 bytes");
  EXPECT_EQ(scene_text(*f.w, "attachment-error-0"), no_spaces("The picture could not be shown: larger than 1000 bytes"));
  // The program's limit, in its own words.
  hub().add_route(R"({"method":"GET","path":"/big","text":")" + std::string((15 << 20) + 1, 'x') + R"(","stream":{"chunkSize":65536}})");
  auto big = (*views::block_editor::image_loader(f.client))("/big");
  ASSERT_FALSE(big.ok());
  EXPECT_EQ(big.error().message, "larger than 15 MiB");
}

TEST(BlockEditorHub, TheDemoDocumentShowsEveryKindOfBlock) {
  ASSERT_TRUE(hub().started());
  hub().reset();
  Fixture f;
  auto doc = f.client->get_document("d-blocks");
  ASSERT_TRUE(doc.ok());
  f.editor.update(f.t.app(), [&](BlockEditor& e, auto& cx) { e.set_markdown(doc.value().content, cx); });
  f.load_attachments("d-blocks");
  std::set<blocks::Kind> kinds;
  bool mermaid = false;
  for (const auto& row : f.e().doc().rows()) {
    kinds.insert(row.kind.tag);
    mermaid = mermaid || block_editor::is_mermaid(row.kind);
  }
  EXPECT_EQ(kinds.size(), 10u);
  EXPECT_TRUE(mermaid);
  EXPECT_EQ(f.e().images().at("a-chart").kind, views::ImageState::Kind::Ready);
  // Saved again, it reads back the same.
  blocks::Doc again;
  again.set_markdown(f.e().markdown());
  EXPECT_EQ(again.markdown(), f.e().markdown());
}

// A press on the panel beside its prompt and chips, with any button, leaves the prompt the keys:
// typing goes on there and Escape still closes the panel.
TEST(BlockEditorHub, APressOnThePanelLeavesThePromptItsKeys) {
  ASSERT_TRUE(hub().started());
  hub().reset();
  for (gui::MouseButton b : {gui::MouseButton::Left, gui::MouseButton::Right, gui::MouseButton::Middle}) {
    Fixture f("Plan for the week.\n");
    f.w->simulate_keystrokes("end ctrl-j");
    f.settle();
    ASSERT_TRUE(f.e().assistant_open());
    auto panel = f.w->bounds_of("ai-panel");
    auto chips = f.w->bounds_of("ai-chips");
    ASSERT_TRUE(panel && chips);
    // The panel's own padding, right of the last chip row.
    f.w->simulate_click_at({panel->right() - px(4), chips->origin.y + chips->size.height * 0.5f}, b);
    f.settle();
    f.w->simulate_input("tomorrow");
    f.settle();
    EXPECT_NE(scene_text(*f.w, "ai-prompt").find("tomorrow"), std::string::npos) << int(b);
    f.w->simulate_keystrokes("escape");
    f.settle();
    EXPECT_FALSE(f.e().assistant_open()) << int(b);
    EXPECT_EQ(f.e().markdown(), "Plan for the week.\n") << int(b);
  }
}

}  // namespace
