// The hosts settings page on the fixture hub: its cards, renames and icon resets by where each
// host is kept, connection tests with their texts, and failures that change nothing.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "../support/hub_page.h"
#include "../support/test_files.h"
#include "../support/ui_fixture.h"
#include "gui/test_platform.h"
#include "gui/window.h"
#include "json/json.h"
#include "kit/text_editor.h"
#include "remote/connection.h"
#include "hosts/hosts_file.h"
#include "hosts/host_test_connection.h"
#include "hosts/registry.h"
#include "hosts/registry_hub.h"
#include "hosts/secret_store.h"
#include "views/hosts/profile.h"
#include "views/hosts/page.h"
#include "views/settings/rows.h"
#include "theme/palette.h"

namespace {

using views::pages::hosts::HostsSettings;
namespace ts = views::pages::hosts::test_state;

class HostsPage : public test_support::HubPageTest {
 protected:

  void SetUp() override {
    HubPageTest::SetUp();
    setenv("CORVEX_URL", test_support::demo_hub().url().c_str(), 1);
    store_ = std::make_shared<corvex::remote::MemorySecretStore>();
    corvex::remote::set_secret_store(store_);
    control_ = test_support::demo_connection();
    // The local hub lists itself and one host it lends its address to.
    control("POST", "/__fixture/routes", R"({"method": "GET", "path": "/api/hosts", "body": [
      {"id": "fixture-hub", "name": "Studio box", "local": true, "defaultName": "fixture", "urls": []},
      {"id": "h-lab", "name": "Lab", "local": false, "defaultName": "Lab", "urls": ["http://10.0.0.9:4780"],
       "relayUrl": "wss://relay.example"}]})");
    std::filesystem::create_directories(dir / "corvex");
    std::ofstream(hosts_path()) << R"({"hosts": [{"id": "h-desk", "name": "Desk", "urls": [")" + test_support::demo_hub().url() + R"("]}]})";
    corvex::remote::registry::init("hosts-test");
  }
  void TearDown() override {
    w.reset();
    corvex::remote::set_secret_store(nullptr);
    unsetenv("CORVEX_URL");
    HubPageTest::TearDown();
  }

  std::filesystem::path hosts_path() const { return dir / "corvex" / "hosts-test-hosts.json"; }

  void open(float width = 1200) {
    w.emplace(t.open_window([&](gui::Window&, gui::App& cx) {
      page_ = cx.new_entity<HostsSettings>([](gui::Context<HostsSettings>& c) { return HostsSettings(c); });
      return gui::AnyView(page_);
    }, tall(width)));
    settle();
  }
  // Tall enough for every card and the add-host row.
  static gui::WindowOptions tall(float width) {
    gui::WindowOptions o;
    o.bounds = gui::Bounds<gui::Pixels>{{gui::px(0), gui::px(0)}, {gui::px(width), gui::px(2400)}};
    return o;
  }
  HostsSettings& page() { return const_cast<HostsSettings&>(page_.read(t.app())); }
  corvex::remote::Host host(const std::string& key) {
    for (const auto& h : corvex::remote::registry::get().load_hosts())
      if (h.key() == key) return h;
    ADD_FAILURE() << "no host " << key;
    return {};
  }
  void rename(const std::string& key, const std::string& text) {
    page_.update(t.app(), [&](HostsSettings& p, gui::Context<HostsSettings>& c) { p.rename(key, host(key), text, c); });
    settle();
  }
  std::string hosts_test_text() const {
    std::ifstream in(hosts_path());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::optional<std::string> stored_custom_name(const std::string& key) {
    auto file = corvex::remote::HostFile::load(hosts_path());
    for (const auto& h : file.hosts)
      if (h.key() == key) return h.custom_name;
    return std::nullopt;
  }

  // "PATCH /api/hosts/h-lab {"name":"x"}" for each request, without the event stream.
  std::vector<std::string> requests() {
    std::vector<std::string> out;
    auto answer = control_->request("GET", "/__fixture/requests", std::nullopt, std::nullopt);
    auto log = json::parse(answer->body);
    for (const json::Value& e : log->as_array()) {
      std::string line = e.find("method")->as_string() + " " + e.find("target")->as_string();
      if (const json::Value* body = e.find("body"); body && body->is_string() && !body->as_string().empty())
        line += " " + body->as_string();
      out.push_back(line);
    }
    return out;
  }
  bool requested(const std::string& prefix) {
    for (const auto& r : requests())
      if (r.rfind(prefix, 0) == 0) return true;
    return false;
  }
  void control(const std::string& method, const std::string& path, std::optional<std::string> body) {
    auto answer = control_->request(method, path, body ? std::optional<std::string>("application/json") : std::nullopt, body);
    ASSERT_TRUE(answer) << path;
    ASSERT_EQ(answer->status, 200) << path << ": " << answer->body;
  }

  std::shared_ptr<corvex::remote::MemorySecretStore> store_;
  std::shared_ptr<corvex::remote::Connection> control_;
  gui::Entity<HostsSettings> page_;
};

TEST_F(HostsPage, OneCardPerHostInListOrderWithTheRowsOfEachKind) {
  open();
  // The profile arrived: this computer is named by its hub.
  ASSERT_TRUE(corvex::remote::host_profile::current());
  EXPECT_EQ(corvex::remote::host_profile::display_label(host("local")), "Studio box");
  // Its name field, made before the profile arrived, follows the label while untouched, so that
  // leaving it renames nothing.
  settle();
  EXPECT_EQ(page().name_fields.at("local").field.read(t.app()).text(), "Studio box");
  auto local = w->bounds_of("host-card-local");
  auto lab = w->bounds_of("host-card-h-lab");
  auto desk = w->bounds_of("host-card-h-desk");
  ASSERT_TRUE(local && lab && desk);
  EXPECT_LT(local->origin.y, lab->origin.y);
  EXPECT_LT(lab->origin.y, desk->origin.y);
  EXPECT_TRUE(w->bounds_of("host-this-computer"));
  EXPECT_FALSE(w->bounds_of("host-local-addresses"));
  EXPECT_FALSE(w->bounds_of("host-test-local"));
  EXPECT_TRUE(w->bounds_of("host-h-desk-relay"));
  EXPECT_TRUE(w->bounds_of("host-test-h-desk"));
  EXPECT_FALSE(w->bounds_of("host-h-desk-reset"));  // no icon of its own
  EXPECT_TRUE(w->bounds_of("add-host"));
}

// A name field made before this computer's hub answered takes its name then: emptied, the field
// shows what an empty name stands for, as the text beside it says.
TEST_F(HostsPage, ThisComputersEmptiedNameFieldShowsTheNameItsHubGivesIt) {
  control("POST", "/__fixture/routes", R"({"method": "GET", "path": "/api/hosts", "status": 500, "body": {"error": "down"}})");
  corvex::remote::host_profile::reset_for_tests();
  open();
  ASSERT_TRUE(page().name_fields.count("local"));
  ASSERT_FALSE(corvex::remote::host_profile::current());
  control("DELETE", "/__fixture/routes", std::nullopt);
  control("POST", "/__fixture/routes", R"({"method": "GET", "path": "/api/hosts", "body": [
    {"id": "fixture-hub", "name": "Studio box", "local": true, "defaultName": "fixture", "urls": []}]})");
  corvex::remote::host_profile::refresh(t.app());
  settle();
  ASSERT_TRUE(corvex::remote::host_profile::current());
  EXPECT_EQ(page().name_fields.at("local").field.read(t.app()).text(), "Studio box");
  page().name_fields.at("local").field.update(t.app(), [](kit::TextEditor& f, gui::Context<kit::TextEditor>& c) { f.set_text("", c); });
  settle();
  EXPECT_EQ(text("host-local-name"), "fixture");
}

// A card too narrow for the name field beside its text puts it below, inside the card.
TEST_F(HostsPage, TheNameFieldStaysInsideANarrowCard) {
  open(240);
  for (const char* key : {"local", "h-desk"}) {
    auto card = w->bounds_of(std::string("host-card-") + key);
    auto field = w->bounds_of(std::string("host-") + key + "-name");
    ASSERT_TRUE(card && field) << key;
    EXPECT_GE(field->left(), card->left()) << key;
    EXPECT_LE(field->right(), card->right()) << key;
  }
}

// Frames draw the list last read, and the page reads the file again without being asked when this
// program writes it, or when another one with the same app id does (its hosts and names show here).
TEST_F(HostsPage, TheHostListIsReadAgainWhenTheHostsFileChanges) {
  open();
  ASSERT_TRUE(w->bounds_of("host-card-h-desk"));
  auto written_by_another_program = [&](const std::string& text) {
    const auto next = hosts_path().string() + ".other";
    std::ofstream(next) << text;
    std::filesystem::rename(next, hosts_path());
  };
  written_by_another_program(R"({"hosts": [{"id": "h-desk", "name": "Desk", "urls": ["http://10.0.0.1:4780"]},
    {"id": "h-attic", "name": "Attic", "urls": ["http://10.0.0.2:4780"]}]})");
  w->window().refresh();
  w->draw();
  EXPECT_FALSE(w->bounds_of("host-card-h-attic")) << "a frame does not read the file";
  for (int i = 0; i < 30 && !w->bounds_of("host-card-h-attic"); ++i) {
    wait(100);
    w->draw();
  }
  EXPECT_TRUE(w->bounds_of("host-card-h-attic"));
  // Renamed in place by the other program.
  std::ofstream(hosts_path()) << R"({"hosts": [{"id": "h-desk", "name": "Desk", "urls": ["http://10.0.0.1:4780"],
    "customName": "Upstairs"}]})";
  for (int i = 0; i < 30 && w->bounds_of("host-card-h-attic"); ++i) {
    wait(100);
    w->draw();
  }
  EXPECT_FALSE(w->bounds_of("host-card-h-attic"));
  ASSERT_FALSE(page().hosts.empty());
  EXPECT_EQ(corvex::remote::host_profile::display_label(page().hosts.back()), "Upstairs");
}

// Each card draws its host's look as the sidebar does: the hub's appearance when it gives one, the
// host icon otherwise.
TEST_F(HostsPage, CardsDrawTheHostsLookFromTheHub) {
  control("POST", "/__fixture/routes", R"({"method": "GET", "path": "/api/hosts", "body": [
    {"id": "fixture-hub", "name": "Studio box", "local": true, "defaultName": "fixture", "urls": []},
    {"id": "h-lab", "name": "Lab", "local": false, "defaultName": "Lab", "urls": ["http://10.0.0.9:4780"],
     "appearance": {"custom": null, "source": "detected", "draw": {"type": "letter"}, "color": "#3b82f6"}}]})");
  open();
  auto host_icons_in = [&](const char* id) {
    auto card = w->bounds_of(id);
    EXPECT_TRUE(card) << id;
    int n = 0;
    for (const auto& sprite : w->scene().monochrome_sprites())
      if (auto* k = std::get_if<gui::SvgKey>(&sprite.source); k && k->path.view() == "icons/host.svg" && card &&
                                                                card->contains({gui::px(sprite.bounds.origin.x + sprite.bounds.size.width / 2),
                                                                               gui::px(sprite.bounds.origin.y + sprite.bounds.size.height / 2)}))
        ++n;
    return n;
  };
  EXPECT_EQ(host_icons_in("host-card-h-lab"), 0);  // its letter tile instead, in the header and the icon row
  EXPECT_EQ(host_icons_in("host-card-h-desk"), 2);
}

// A setting picked in the settings search: every row of that title is tinted for a moment.
TEST_F(HostsPage, ASettingRevealedBySearchIsTintedThenPlain) {
  open();
  auto tinted = [&] {
    w->window().refresh();
    w->draw();
    gui::Hsla tint = theme::palette().accent;
    tint.a *= settings::kHighlightStrength;
    gui::Rgba want = tint.to_rgba();
    int n = 0;
    for (const auto& q : w->scene().quads())
      if (!q.background.is_transparent() && std::abs(q.background.solid.a - want.a) < 0.005f &&
          std::abs(q.background.solid.r - want.r) < 0.01f)
        ++n;
    return n;
  };
  settings::highlight_row(std::string("Relay"), t.app().now());
  EXPECT_EQ(tinted(), 2);  // the two other computers' cards
  t.advance_clock(std::chrono::milliseconds(2400));
  EXPECT_EQ(tinted(), 0);
  settings::highlight_row(std::nullopt, t.app().now());
}

TEST_F(HostsPage, AddHostOnlyAsksTheApplication) {
  open();
  int asked = 0;
  struct Listener {
    gui::Subscription sub;
    gui::AnyElement render(gui::Window&, gui::Context<Listener>&) { return gui::div(); }
  };
  auto listener = t.app().new_entity<Listener>([&](gui::Context<Listener>& c) {
    return Listener{c.subscribe(page_, [&asked](Listener&, gui::Entity<HostsSettings>&, const views::pages::hosts::AddHost&,
                                                gui::Context<Listener>&) { ++asked; })};
  });
  w->simulate_click("add-host");
  settle();
  EXPECT_EQ(asked, 1);
}

TEST_F(HostsPage, RenamingAStoredHostCleansTheNameAndAnEmptyOneClearsIt) {
  open();
  rename("h-desk", "  Two   words ");
  EXPECT_EQ(stored_custom_name("h-desk"), std::optional<std::string>("Two words"));
  EXPECT_FALSE(requested("PATCH"));
  // The label with spaces around it changes nothing.
  rename("h-desk", " Two words ");
  EXPECT_EQ(stored_custom_name("h-desk"), std::optional<std::string>("Two words"));
  rename("h-desk", "");
  EXPECT_FALSE(stored_custom_name("h-desk"));
}

TEST_F(HostsPage, NameLengthLimit) {
  open();
  rename("h-desk", std::string(65, 'x'));
  EXPECT_EQ(page().errors["h-desk"], "A host name has at most 64 characters.");
  EXPECT_FALSE(stored_custom_name("h-desk"));
  rename("h-desk", std::string(64, 'x'));
  EXPECT_FALSE(page().errors.count("h-desk"));
  EXPECT_EQ(stored_custom_name("h-desk"), std::optional<std::string>(std::string(64, 'x')));
}

TEST_F(HostsPage, TypingInTheFieldAndPressingEnterRenames) {
  open();
  page().name_fields.at("h-desk").field.read(t.app()).focus(w->window());
  w->draw();
  w->simulate_keystrokes("ctrl-a");
  w->simulate_input("Desk two");
  w->simulate_keystrokes("enter");
  settle();
  EXPECT_EQ(stored_custom_name("h-desk"), std::optional<std::string>("Desk two"));
}

// The field compares with the host as it is now: a rename back to the first name is a rename.
TEST_F(HostsPage, RenamingBackToTheFirstNameThroughTheField) {
  open();
  auto type_name = [&](const std::string& name) {
    page().name_fields.at("h-desk").field.read(t.app()).focus(w->window());
    w->draw();
    w->simulate_keystrokes("ctrl-a");
    w->simulate_input(name);
    w->simulate_keystrokes("enter");
    settle();
    wait(300);  // the page reads the hosts file again
  };
  type_name("Desk two");
  EXPECT_EQ(stored_custom_name("h-desk"), std::optional<std::string>("Desk two"));
  type_name("Desk");
  EXPECT_NE(stored_custom_name("h-desk"), std::optional<std::string>("Desk two"));
  EXPECT_EQ(corvex::remote::host_profile::display_label(host("h-desk")), "Desk");
}

// A slow refusal that arrives after a later rename succeeded is the past: no error shows.
TEST_F(HostsPage, AnEarlierRenamesLateFailureShowsNothing) {
  open();
  control("POST", "/__fixture/routes",
          R"({"method": "PATCH", "path": "/api/hosts/h-lab", "status": 400, "delayMs": 300, "times": 1,
              "body": {"error": "name taken"}})");
  page_.update(t.app(), [&](HostsSettings& p, gui::Context<HostsSettings>& c) { p.rename("h-lab", host("h-lab"), "Taken", c); });
  // The second goes once the hub holds the first, so that the held answer is the first one's.
  for (int i = 0; i < 200 && !requested(R"(PATCH /api/hosts/h-lab {"name":"Taken"})"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  page_.update(t.app(), [&](HostsSettings& p, gui::Context<HostsSettings>& c) { p.rename("h-lab", host("h-lab"), "Free", c); });
  settle();
  EXPECT_TRUE(requested(R"(PATCH /api/hosts/h-lab {"name":"Free"})"));
  EXPECT_FALSE(page().errors.count("h-lab")) << page().errors["h-lab"];
}

TEST_F(HostsPage, HubHostsAndThisComputerChangeOnTheHub) {
  open();
  control("DELETE", "/__fixture/requests", std::nullopt);
  rename("h-lab", "Lab two");
  EXPECT_FALSE(page().errors.count("h-lab")) << page().errors["h-lab"];
  EXPECT_TRUE(requested(R"(PATCH /api/hosts/h-lab {"name":"Lab two"})"));
  for (int i = 0; i < 50 && !requested("GET /api/hosts"); ++i) settle();
  EXPECT_TRUE(requested("GET /api/hosts"));  // the profiles refreshed
  rename("local", "Mine");
  EXPECT_TRUE(requested(R"(PATCH /api/hosts/fixture-hub {"name":"Mine"})")) << ::testing::PrintToString(requests());
  page_.update(t.app(), [&](HostsSettings& p, gui::Context<HostsSettings>& c) { p.reset_icon(host("h-lab"), c); });
  settle();
  EXPECT_TRUE(requested("DELETE /api/hosts/h-lab/icon"));
}

// Before this computer's hub has answered, its icon has nowhere to go: the picker is told so
// rather than told that the choice was saved.
TEST_F(HostsPage, ThisComputersIconIsRefusedWhileItsHubHasNotAnswered) {
  control("POST", "/__fixture/routes", R"({"method": "GET", "path": "/api/hosts", "status": 500, "body": {"error": "down"}})");
  corvex::remote::host_profile::reset_for_tests();
  open();
  ASSERT_FALSE(corvex::remote::host_profile::current());
  std::optional<views::pages::hosts::IconPickRequest> asked;
  page().open_icon_picker = [&](views::pages::hosts::IconPickRequest r, gui::Window&, gui::App&) { asked = std::move(r); };
  w->simulate_click("host-local-pick");
  ASSERT_TRUE(asked);
  control("DELETE", "/__fixture/requests", std::nullopt);
  const std::string before = hosts_test_text();
  auto applied = asked->apply(corvex::remote::icon_change::Set{*json::parse(R"({"shape": {"type": "glyph", "glyph": "star"}})")});
  ASSERT_FALSE(applied);
  EXPECT_NE(applied.error().message.find("hub"), std::string::npos) << applied.error().message;
  EXPECT_EQ(hosts_test_text(), before);
  EXPECT_FALSE(requested("PATCH"));
}

// The picker opens on the host's look as it is, so a custom icon shows as the current choice.
TEST_F(HostsPage, TheIconPickerIsGivenTheHostsLook) {
  control("POST", "/__fixture/routes", R"({"method": "GET", "path": "/api/hosts", "body": [
    {"id": "fixture-hub", "name": "Studio box", "local": true, "defaultName": "fixture", "urls": []},
    {"id": "h-lab", "name": "Lab", "local": false, "defaultName": "Lab", "urls": ["http://10.0.0.9:4780"],
     "appearance": {"custom": {"shape": {"type": "glyph", "glyph": "globe"}}, "source": "custom",
                    "draw": {"type": "glyph", "glyph": "globe"}}}]})");
  open();
  std::optional<views::pages::hosts::IconPickRequest> asked;
  page().open_icon_picker = [&](views::pages::hosts::IconPickRequest r, gui::Window&, gui::App&) { asked = std::move(r); };
  w->simulate_click("host-h-lab-pick");
  ASSERT_TRUE(asked);
  ASSERT_TRUE(asked->appearance);
  EXPECT_EQ(asked->appearance->source, ::api::IconSource::Custom);
  ASSERT_TRUE(asked->appearance->custom);
}

TEST_F(HostsPage, FailuresShowUnderTheNameAndLoseNothing) {
  open();
  // The hub refuses.
  control("POST", "/__fixture/routes",
          R"({"method": "PATCH", "path": "/api/hosts/h-lab", "status": 400, "body": {"error": "name taken"}})");
  rename("h-lab", "Taken");
  ASSERT_TRUE(page().errors.count("h-lab"));
  EXPECT_NE(page().errors["h-lab"].find("name taken"), std::string::npos) << page().errors["h-lab"];
  // The hosts file cannot be written: the error shows and the file keeps the old name.
  rename("h-desk", "Kept");
  std::filesystem::remove(dir / "corvex" / "hosts-test-hosts.json.lock");  // it cannot be locked
  std::filesystem::create_directories(dir / "corvex" / "hosts-test-hosts.json.lock" / "blocker");
  rename("h-desk", "Lost");
  ASSERT_TRUE(page().errors.count("h-desk"));
  EXPECT_FALSE(page().errors["h-desk"].empty());
  EXPECT_EQ(stored_custom_name("h-desk"), std::optional<std::string>("Kept"));
  // The field keeps what the user typed.
  w->draw();
  EXPECT_TRUE(w->bounds_of("host-h-desk-name"));
  // A later success clears it.
  std::filesystem::remove_all(dir / "corvex" / "hosts-test-hosts.json.lock");
  rename("h-desk", "Back");
  EXPECT_FALSE(page().errors.count("h-desk"));
}

// Leaving or confirming the field as it shows the name, spaces around it or not, is no rename: the
// hub is not asked and the error of an earlier refusal stays under the field.
TEST_F(HostsPage, ConfirmingTheShownNameSendsNothingAndKeepsTheError) {
  open();
  control("POST", "/__fixture/routes",
          R"({"method": "PATCH", "path": "/api/hosts/h-lab", "status": 400, "body": {"error": "name taken"}})");
  rename("h-lab", "Taken");
  ASSERT_TRUE(page().errors.count("h-lab"));
  control("DELETE", "/__fixture/requests", std::nullopt);
  rename("h-lab", "  Lab\t ");
  EXPECT_FALSE(requested("PATCH")) << ::testing::PrintToString(requests());
  EXPECT_TRUE(page().errors.count("h-lab"));
}

TEST_F(HostsPage, ConnectionTestsDirectAndThroughTheHub) {
  open();
  w->simulate_click("host-test-h-desk");
  ASSERT_TRUE(page().tests.count("h-desk"));
  for (int i = 0; i < 100 && std::holds_alternative<ts::Testing>(page().tests["h-desk"]); ++i) settle();
  const auto* done = std::get_if<ts::Done>(&page().tests["h-desk"]);
  ASSERT_TRUE(done);
  ASSERT_FALSE(done->report.paths.empty());
  // Its hub answers with another server id than the one it was paired with.
  EXPECT_EQ(done->report.paths[0].status, "failed") << views::pages::hosts::path_line(done->report.paths[0]);
  EXPECT_TRUE(w->bounds_of("host-h-desk-test-0"));

  control("POST", "/__fixture/routes", R"({"method": "POST", "path": "/api/hosts/h-lab/test", "body": {"paths": [
      {"kind": "public", "target": "203.0.113.5:4780", "status": "ok"},
      {"kind": "relay", "status": "failed", "failure": {"summary": "The relay is unreachable", "action": "Check the relay."}}]}})");
  w->simulate_click("host-test-h-lab");
  for (int i = 0; i < 100 && std::holds_alternative<ts::Testing>(page().tests["h-lab"]); ++i) settle();
  done = std::get_if<ts::Done>(&page().tests["h-lab"]);
  ASSERT_TRUE(done);
  ASSERT_EQ(done->report.paths.size(), 2u);
  EXPECT_TRUE(w->bounds_of("host-h-lab-test-2"));  // the failure's own line

  control("POST", "/__fixture/routes",
          R"({"method": "POST", "path": "/api/hosts/h-lab/test", "status": 503, "body": {"error": "busy"}})");
  w->simulate_click("host-test-h-lab");
  for (int i = 0; i < 100 && std::holds_alternative<ts::Testing>(page().tests["h-lab"]); ++i) settle();
  EXPECT_TRUE(std::holds_alternative<ts::Failed>(page().tests["h-lab"]));
  // The background job lets go of its answer's channel just after handing it over.
  settle();
}

// While a test runs its button says so; a way that failed is drawn in the danger colour, its advice
// and the other ways muted.
TEST_F(HostsPage, ARunningTestSaysSoAndItsFailedWaysShowInTheDangerColour) {
  open();
  control("POST", "/__fixture/routes", R"({"method": "POST", "path": "/api/hosts/h-lab/test", "delayMs": 200, "body": {"paths": [
      {"kind": "lan", "target": "10.0.0.9:4780", "status": "failed", "failure": {"summary": "It did not answer.", "action": "Check it."}},
      {"kind": "relay", "status": "not-set-up"}]}})");
  auto label = [&] { return views_test::without_spaces(views_test::text_in(w->scene(), *w->bounds_of("host-test-h-lab"))); };
  // Drawn before the answer is taken in; a click on it meanwhile starts no second test.
  page_.update(t.app(), [&](HostsSettings& p, gui::Context<HostsSettings>& c) { p.test_connection(host("h-lab"), c); });
  w->draw();
  EXPECT_EQ(label().rfind("Testing", 0), 0u) << label();
  {
    // Pressed and released at once, before the running test is let finish.
    const auto at = w->center_of("host-test-h-lab");
    w->window().dispatch_input(gui::MouseDownEvent{gui::MouseButton::Left, at, {}, 1, false});
    w->window().dispatch_input(gui::MouseUpEvent{gui::MouseButton::Left, at, {}, 1});
  }
  for (int i = 0; i < 100 && std::holds_alternative<ts::Testing>(page().tests["h-lab"]); ++i) settle();
  ASSERT_TRUE(std::holds_alternative<ts::Done>(page().tests["h-lab"]));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a second test's request would be in by now
  settle();
  const auto log = requests();
  EXPECT_EQ(std::count(log.begin(), log.end(), std::string("POST /api/hosts/h-lab/test")), 1) << ::testing::PrintToString(log);
  w->draw();
  EXPECT_EQ(label(), "Testconnection");
  const auto& pal = theme::palette();
  auto colour = [&](const char* id) {
    auto area = w->bounds_of(id);
    EXPECT_TRUE(area) << id;
    return area ? views_test::text_color_of(w->scene(), *area) : std::nullopt;
  };
  auto failed = colour("host-h-lab-test-0");
  auto advice = colour("host-h-lab-test-1");
  auto relay = colour("host-h-lab-test-2");
  ASSERT_TRUE(failed && advice && relay);
  EXPECT_TRUE(views_test::same_color(*failed, pal.danger));
  EXPECT_TRUE(views_test::same_color(*advice, pal.fg_subtle));
  EXPECT_TRUE(views_test::same_color(*relay, pal.fg_muted));
  settle();
}

TEST(HostsPageTexts, PathLinesAndNameDescriptions) {
  struct Case {
    std::string kind, status;
    std::optional<std::string> target;
    std::optional<std::uint64_t> ms;
    std::string line;
  };
  for (const Case& c : {
           Case{"lan", "ok", "192.168.1.4:4780", 12, "LAN 192.168.1.4:4780: 12 ms"},
           Case{"tailscale", "not-set-up", std::nullopt, std::nullopt, "Tailscale : Not set up"},
           Case{"relay", "failed", "wss://r", std::nullopt, "Relay wss://r: Failed"},
           Case{"public", "ok", "203.0.113.5", std::nullopt, "Address 203.0.113.5: 0 ms"},
           Case{"lan", "weird", "x", 3, "LAN x: Failed"},
       }) {
    api::HostPathReport p;
    p.kind = c.kind;
    p.status = c.status;
    p.target = c.target;
    p.ms = c.ms;
    EXPECT_EQ(views::pages::hosts::path_line(p), c.line);
  }
  corvex::remote::Host local;
  local.id = "local";
  EXPECT_EQ(views::pages::hosts::name_description(local, "box"),
            "Shown in the sidebar, the host menu and this computer's pairing offers. Empty: box");
  corvex::remote::Host lent;
  lent.id = "h";
  lent.via = "http://127.0.0.1:4780";
  EXPECT_EQ(views::pages::hosts::name_description(lent, "Lab"),
            "Shown in the sidebar and the host menu, here and in the web panel. Empty: Lab, the name it gives itself");
}

TEST(HostIcons, StoredTextsDecodeOnceAndBrokenOnesGiveNothing) {
  // A 1x1 PNG.
  const std::string png =
      "png:iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";
  auto first = corvex::remote::host_profile::icon_image(png);
  ASSERT_TRUE(first);
  EXPECT_EQ(corvex::remote::host_profile::icon_image(png).get(), first.get());
  EXPECT_FALSE(corvex::remote::host_profile::icon_image("png:not base64!"));
  corvex::remote::Host h;
  h.id = "h";
  h.name = "H";
  h.icon = png;
  auto look = corvex::remote::registry::host_icon(h);
  EXPECT_EQ(look.picture.get(), first.get());
  EXPECT_EQ(look.label, "H");
}

// A picture that starts like a PNG but does not decode is tried once, not on every draw.
TEST(HostIcons, APictureThatDoesNotDecodeIsTriedOnce) {
  namespace host_profile = corvex::remote::host_profile;
  corvex::remote::Host h;
  h.id = "broken";
  h.name = "B";
  h.icon = "png:iVBORw0KGgoAAA==";  // the signature and two bytes
  corvex::remote::HostProfile profile;
  profile.name = "Desk";
  profile.image = corvex::remote::ProfileImage{"png", std::string("\x89PNG\r\n\x1a\nDesk", 12)};
  host_profile::store(profile);
  corvex::remote::Host local = corvex::remote::Host::local("http://127.0.0.1:4780");

  const std::size_t before = host_profile::decodes_for_tests();
  for (int draw = 0; draw < 3; ++draw) {
    EXPECT_FALSE(corvex::remote::registry::host_icon(h).picture);
    EXPECT_FALSE(corvex::remote::registry::host_icon(local).picture);
  }
  EXPECT_EQ(host_profile::decodes_for_tests() - before, 2u);
  host_profile::reset_for_tests();
}

}  // namespace
