// The picker against the fixture hub: the save runs the item's icon call off the main thread.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../remote/hub_process.h"
#include "../support/scene_text.h"
#include "api/client.h"
#include "kit/kit.h"
#include "remote/connection.h"
#include "views/pickers/icon_picker.h"

namespace {

using namespace icon_picker;

// One hub process serves these tests. It starts on the first call and is held by a pointer that is
// not deleted, so its destructor does not run at exit. Its request log and added routes outlive a
// single test, which is why the tests call reset() before they open a picker.
corvex::test::HubProcess& hub() {
  static corvex::test::HubProcess* process = new corvex::test::HubProcess({"--data", "demo"});
  return *process;
}

struct Page {
  gui::AnyElement render(gui::Window&, gui::Context<Page>&) { return gui::div().size_full(); }
};

// Holds the app, one window, the root that hosts the dialogs and the picker opened in it. The
// comma expression in the constructor fixes the order: text input and dialogs are initialised
// before the root view is made.
struct Fixture {
  gui::TestApp t;
  gui::Entity<kit::Root> root;
  std::optional<gui::TestWindow> w;
  std::optional<gui::Entity<Picker>> picker;
  int done = 0;
  Fixture()
      : root((kit::init_text_input(t.app()), kit::init_dialogs(t.app()),
              kit::Root::make(t.app(), gui::AnyView(t.app().new_entity<Page>([](auto&) { return Page{}; }))))) {
    auto r = root;
    w.emplace(t.open_window([r](gui::Window&, gui::App&) { return gui::AnyView(r); }));
    w->draw();
  }
  // Builds a client from the running hub's own id, address and token and hands apply_to_item to
  // the picker as its save step, so a Save sends a real request. done counts how often the
  // picker's callback runs.
  void open(Kind kind, std::string id) {
    corvex::remote::Host h;
    h.id = hub().server_id();
    h.name = "Studio";
    h.urls = {hub().url()};
    h.token = hub().token();
    auto client = std::make_shared<const api::ApiClient>(corvex::remote::Connection::create(h));
    Subject s;
    s.kind = kind;
    s.name = "web";
    picker = inputs(s, apply_to_item(client, kind, std::move(id)), [this](gui::Window&, gui::App&) { ++done; },
                    w->window(), t.app());
    settle();
  }
  void settle() {
    t.run_until_parked();
    w->draw();
  }
};

struct Seen {
  std::string method, target, body;
};
// Takes the newest entry of the hub's log. An empty log gives empty strings, so a request that was
// not sent shows up as a failed comparison. A body that is not a string is left empty.
Seen last_request() {
  json::Value log = hub().requests();
  Seen s;
  if (!log.is_array() || log.as_array().empty()) return s;
  const json::Value& e = log.as_array().back();
  s.method = e.find("method")->as_string();
  s.target = e.find("target")->as_string();
  if (const json::Value* b = e.find("body"); b && b->is_string()) s.body = b->as_string();
  return s;
}

TEST(IconPickerHub, SavingAGlyphPatchesTheSpacesIcon) {
  ASSERT_TRUE(hub().started());
  hub().reset();
  Fixture f;
  f.open(Kind::Space, "s1");
  f.w->simulate_click("icon-glyph-rocket");
  f.w->simulate_click("icon-save");
  f.settle();
  Seen s = last_request();
  EXPECT_EQ(s.method, "PATCH");
  EXPECT_EQ(s.target, "/api/spaces/s1/icon");
  EXPECT_EQ(s.body, R"({"shape":{"type":"glyph","glyph":"rocket"},"color":null,"fill":"icon"})");
  EXPECT_EQ(f.done, 1);
  EXPECT_EQ(f.root.read(f.t.app()).dialog_count(), 0u);
}

// A branch is saved under the spaces path, as a space is. The reset and the new fixture per case
// keep one case's request from passing for the next one's.
TEST(IconPickerHub, EachKindSavesToItsOwnIconPath) {
  ASSERT_TRUE(hub().started());
  const std::pair<Kind, const char*> cases[] = {
      {Kind::Folder, "/api/groups/g1/icon"},
      {Kind::Branch, "/api/spaces/g1/icon"},
      {Kind::Workspace, "/api/workspaces/g1/icon"},
      {Kind::Host, "/api/hosts/g1/icon"},
  };
  for (const auto& [kind, target] : cases) {
    SCOPED_TRACE(target);
    hub().reset();
    Fixture f;
    f.open(kind, "g1");
    f.w->simulate_click("icon-glyph-rocket");
    f.w->simulate_click("icon-save");
    f.settle();
    EXPECT_EQ(last_request().method, "PATCH");
    EXPECT_EQ(last_request().target, target);
  }
}

TEST(IconPickerHub, AFailingHubLeavesTheDialogOpenWithItsErrorAndSaveUsable) {
  ASSERT_TRUE(hub().started());
  hub().reset();
  // "times":1 limits the failure to one answer: the first Save gets the 500, the second is handled
  // normally.
  hub().add_route(R"({"method":"POST","path":"/api/workspaces/{id}/icon/url","status":500,"text":"the disk is full","times":1})");
  Fixture f;
  f.open(Kind::Workspace, "w1");
  f.w->simulate_click("icon-tab-2");
  f.settle();
  f.w->window().focus(f.picker->read(f.t.app()).url_input.read(f.t.app()).focus_handle());
  f.w->simulate_input("https://example.com/logo.png");
  f.settle();
  // This click makes the typed address the pending choice, which Save then sends.
  f.w->simulate_click("icon-url");
  f.w->simulate_click("icon-save");
  f.settle();
  EXPECT_EQ(last_request().target, "/api/workspaces/w1/icon/url");
  const Picker& me = f.picker->read(f.t.app());
  ASSERT_TRUE(me.message);
  EXPECT_FALSE(me.busy);
  EXPECT_EQ(f.root.read(f.t.app()).dialog_count(), 1u);
  // scene_text yields text without spaces, so the message is stripped the same way before the
  // comparison.
  EXPECT_THAT(scene_text(*f.w, "icon-message"), ::testing::HasSubstr(no_spaces(*me.message)));
  // The next try reaches the hub again and goes through.
  f.w->simulate_click("icon-save");
  f.settle();
  EXPECT_EQ(f.done, 1);
}

}  // namespace
