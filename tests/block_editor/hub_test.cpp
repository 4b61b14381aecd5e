// The editor's mention candidates from the fixture hub: fetched off the main thread, at most once
// in 15 seconds, and a failure keeps what was there.
#include <gtest/gtest.h>

#include "../remote/hub_process.h"
#include "api/client.h"
#include "gui/test_platform.h"
#include "remote/connection.h"
#include "state/slash_menu.h"
#include "views/block_editor/block_editor.h"

namespace {

using gui::px;
using views::BlockEditor;

corvex::test::HubProcess& hub() {
  static corvex::test::HubProcess* process = new corvex::test::HubProcess({"--data", "demo"});
  return *process;
}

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

struct Fixture {
  gui::TestApp t;
  gui::Entity<BlockEditor> editor;
  std::optional<gui::TestWindow> w;
  Fixture() : editor((views::RichField::register_keys(t.app()), BlockEditor::make(t.app()))) {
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
      e.set_workspace_id("w-demo");
      e.set_markdown("", cx);
    });
    settle();
    editor.update(t.app(), [&](BlockEditor& e, auto& cx) { e.focus_row(0, cx); });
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
  // Another "@" within 15 seconds asks the hub no more.
  f.type("@");
  EXPECT_EQ(mention_requests(), 1);
}

TEST(BlockEditorHub, AFailedFetchKeepsTheMenuLoading) {
  ASSERT_TRUE(hub().started());
  hub().reset();
  hub().add_route(R"({"method":"GET","path":"/api/mentionables","status":500,"text":"down","times":1})");
  Fixture f;
  f.type("@");
  EXPECT_EQ(mention_requests(), 1);
  EXPECT_TRUE(f.e().mentionables().empty());
  ASSERT_TRUE(f.e().menu());
  EXPECT_TRUE(f.w->bounds_of("slash-menu-list"));
  EXPECT_TRUE(f.e().menu_items().empty());
}

}  // namespace
