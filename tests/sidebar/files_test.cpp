// The sidebar's local files: what a file on disk reads as, how a change is applied, and that the
// sidebar writes its changes and keeps a damaged file.
#include <gtest/gtest.h>

#include <algorithm>

#include "state_support.h"
#include "json/json.h"
#include "views/sidebar/files.h"

using namespace sidebar;
using namespace sidebar_test;
namespace fs = std::filesystem;

namespace {

TEST(SidebarFiles, HiddenTabsAreReadSanely) {
  TempFolder dir("sidebar-prefs");
  struct Case {
    const char* text;  // nullptr: no file
    std::vector<std::string> hidden;
    bool damaged;
  };
  const Case cases[] = {
      {nullptr, {}, false},
      {R"({"hidden_tabs": ["pulls", "home", "spaces"]})", {"pulls", "spaces"}, false},
      {R"({"hidden_tabs": ["running", "spaces", "pulls"]})", {"running", "spaces"}, false},
      {R"({"hidden_tabs": ["pulls", "running", "spaces", "agents"]})", {"pulls", "running"}, false},
      // Five known entries would hide every tab: at most two stay hidden, whatever the file says.
      {R"({"hidden_tabs": ["pulls", "pulls", "running", "spaces", "agents"]})", {"pulls", "pulls"}, false},
      {R"({"hidden_tabs": ["terminals", "agents"], "later": 1})", {"agents"}, false},
      {"{}", {}, false},
      {"[]", {}, false},
      {R"({"hidden_tabs": "spaces"})", {}, true},
      {"not json", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(no file)");
    fs::path path = dir / "corvex-desktop.sidebar.json";
    fs::remove(path);
    if (c.text) write_text(path, c.text);
    auto loaded = load_prefs(path);
    EXPECT_EQ(loaded.record.hidden_tabs, c.hidden);
    EXPECT_EQ(loaded.damaged, c.damaged);
  }
}

TEST(SidebarFiles, HidingAndShowingTabsKeepsTwoVisible) {
  SidebarPrefs prefs;
  EXPECT_TRUE(toggle_hidden_tab(prefs, "pulls"));
  EXPECT_TRUE(toggle_hidden_tab(prefs, "agents"));
  EXPECT_FALSE(toggle_hidden_tab(prefs, "running"));  // a third is refused
  EXPECT_FALSE(toggle_hidden_tab(prefs, "home"));
  EXPECT_EQ(prefs.hidden_tabs, (std::vector<std::string>{"pulls", "agents"}));
  EXPECT_TRUE(toggle_hidden_tab(prefs, "pulls"));  // showing always works
  EXPECT_EQ(prefs.hidden_tabs, std::vector<std::string>{"agents"});
}

TEST(SidebarFiles, PinsToggleByHostAndReadBack) {
  ConversationPins pins;
  toggle_pin(pins, "local", "c1");
  toggle_pin(pins, "studio", "c1");  // the same conversation on another host
  toggle_pin(pins, "local", "c2");
  EXPECT_EQ(pins_text(pins), "{\n  \"hosts\": {\n    \"local\": [\n      \"c1\",\n      \"c2\"\n    ],\n    \"studio\": [\n      \"c1\"\n    ]\n  }\n}");
  toggle_pin(pins, "studio", "c1");  // its last id: the host's list is empty, and the file leaves it out
  toggle_pin(pins, "local", "c1");
  EXPECT_EQ(pins.hosts, (std::map<std::string, std::vector<std::string>>{{"local", {"c2"}}, {"studio", {}}}));
  EXPECT_EQ(pins_shape(json::parse(pins_text(pins)).value()), pins_text(ConversationPins{{{"local", {"c2"}}}}));

  TempFolder dir("sidebar-pins");
  struct Case {
    const char* text;
    std::map<std::string, std::vector<std::string>> hosts;
    bool damaged;
  };
  const Case cases[] = {
      {R"({"pinned": ["c1"]})", {}, false},  // no "hosts": nothing pinned
      {R"({"hosts": {"a": ["x"], "a": ["y"]}})", {{"a", {"y"}}}, false},
      {R"({"hosts": {"a": ["x", "x"]}})", {{"a", {"x", "x"}}}, false},
      {R"({"hosts": ["x"]})", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    write_text(dir / "pins.json", c.text);
    auto loaded = load_pins(dir / "pins.json");
    EXPECT_EQ(loaded.record.hosts, c.hosts);
    EXPECT_EQ(loaded.damaged, c.damaged);
  }
  ConversationPins twice{{{"a", {"x", "y", "x"}}}};
  toggle_pin(twice, "a", "x");  // one unpin removes every copy
  EXPECT_EQ(twice.hosts.at("a"), std::vector<std::string>{"y"});
}

TEST(SidebarFiles, NewestWriteWinsWhateverOrderTheJobsRunIn) {
  TempFolder dir("sidebar-writer");
  FileWriter writer(dir / "pins.json", pins_shape);
  auto first = writer.next_generation();
  auto second = writer.next_generation();
  writer.write(second, "new");
  writer.write(first, "old");  // the older job ran late: skipped
  EXPECT_EQ(read_text(dir / "pins.json"), "new");
}

// A second process of the program writes the same pins file: each keeps what the other pinned on
// another host, and an unpin of its own still goes.
TEST(SidebarFiles, TwoProcessesPinsOnOtherHostsBothStay) {
  TempFolder dir("sidebar-two-writers");
  const fs::path path = dir / "pins.json";
  write_text(path, pins_text(ConversationPins{{{"h1", {"a"}}, {"h2", {"b"}}}}));
  FileWriter one(path, pins_shape), two(path, pins_shape);
  ConversationPins first{{{"h1", {"a", "c"}}, {"h2", {"b"}}}};
  one.write(one.next_generation(), pins_text(first));
  ConversationPins second{{{"h1", {"a"}}}};  // the other process unpinned h2's only id
  two.write(two.next_generation(), pins_text(second));
  auto loaded = load_pins(path);
  EXPECT_EQ(loaded.record.hosts, (std::map<std::string, std::vector<std::string>>{{"h1", {"a", "c"}}}));
}

class SidebarFilesOnDisk : public SidebarTest {};

TEST_F(SidebarFilesOnDisk, ChangesAreWrittenAndReadBackByTheNextSidebar) {
  start();
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>& cx) {
    s.toggle_pin("c-checkout", false, cx);
    s.toggle_pin("db-velocity", true, cx);
    EXPECT_TRUE(s.toggle_hidden_tab("running", cx));
  });
  t.run_until_parked();
  fs::path folder = state_dir() / "corvex";
  EXPECT_EQ(read_text(folder / "corvex-desktop.sidebar.json"), "{\n  \"hidden_tabs\": [\n    \"running\"\n  ]\n}");
  EXPECT_TRUE(fs::exists(folder / "corvex-desktop.pins.json"));
  EXPECT_FALSE(fs::exists(folder / "corvex-desktop.pins.json.tmp"));

  sidebar.reset();
  start();
  EXPECT_EQ(read().pinned(false), std::vector<std::string>{"c-checkout"});
  EXPECT_EQ(read().pinned(true), std::vector<std::string>{"db-velocity"});
  EXPECT_EQ(read().prefs.hidden_tabs, std::vector<std::string>{"running"});
  EXPECT_EQ(read().studio.pins.hosts.begin()->first, hub().server_id());
}

// A second program with the same app id hides a tab and pins a conversation after this one read
// the files: this one's own changes then keep the other's in the files.
TEST_F(SidebarFilesOnDisk, ASecondProgramsHiddenTabAndPinStayAfterThisOnesChanges) {
  start();
  const fs::path folder = state_dir() / "corvex";
  const fs::path prefs = folder / "corvex-desktop.sidebar.json", pins = folder / "corvex-desktop.pins.json";
  fs::create_directories(folder);
  const std::string host = hub().server_id();
  auto sorted = [](std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  // As the file holds it: a reader of its own would keep at most two.
  auto hidden_in_file = [&] {
    std::vector<std::string> out;
    const json::Value file = json::parse(read_text(prefs)).value();
    for (const json::Value& v : file.find("hidden_tabs")->as_array()) out.push_back(v.as_string());
    return out;
  };
  write_text(prefs, R"({"hidden_tabs": ["agents"]})");
  write_text(pins, R"({"hosts": {")" + host + R"(": ["c-login"]}})");
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>& cx) {
    EXPECT_TRUE(s.toggle_hidden_tab("running", cx));
    s.toggle_pin("c-checkout", false, cx);
  });
  t.run_until_parked();
  EXPECT_EQ(sorted(hidden_in_file()), (std::vector<std::string>{"agents", "running"}));
  EXPECT_EQ(sorted(load_pins(pins).record.hosts.at(host)), (std::vector<std::string>{"c-checkout", "c-login"}));

  // Its unpin and its shown-again tab go as well; the file still hides no more than two tabs,
  // this one's newest among them.
  write_text(prefs, R"({"hidden_tabs": ["agents", "pulls"]})");
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>& cx) {
    EXPECT_TRUE(s.toggle_hidden_tab("running", cx));
    EXPECT_TRUE(s.toggle_hidden_tab("spaces", cx));
    s.toggle_pin("c-checkout", false, cx);
  });
  t.run_until_parked();
  const std::vector<std::string> hidden = hidden_in_file();
  EXPECT_EQ(hidden.size(), 2u);
  EXPECT_NE(std::find(hidden.begin(), hidden.end(), "spaces"), hidden.end());
  EXPECT_EQ(std::find(hidden.begin(), hidden.end(), "running"), hidden.end());
  EXPECT_EQ(load_pins(pins).record.hosts.at(host), std::vector<std::string>{"c-login"});
}

TEST_F(SidebarFilesOnDisk, DamagedFileIsKeptOnceBesideTheOneTheNextChangeWrites) {
  fs::path folder = state_dir() / "corvex";
  fs::create_directories(folder);
  const std::string cut = "{\"hosts\": {\"fixture-hub\": [\"c1\"]";
  const std::string wrong = "{\"hidden_tabs\": \"spaces\"}";
  write_text(folder / "corvex-desktop.pins.json", cut);
  write_text(folder / "corvex-desktop.sidebar.json", wrong);
  start();
  EXPECT_TRUE(read().pinned(false).empty());
  EXPECT_TRUE(read().prefs.hidden_tabs.empty());
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>& cx) {
    s.toggle_pin("c2", false, cx);
    EXPECT_TRUE(s.toggle_hidden_tab("running", cx));
  });
  t.run_until_parked();
  EXPECT_EQ(load_pins(folder / "corvex-desktop.pins.json").record.hosts.at(hub().server_id()), std::vector<std::string>{"c2"});
  EXPECT_EQ(load_prefs(folder / "corvex-desktop.sidebar.json").record.hidden_tabs, std::vector<std::string>{"running"});
  // Each refused file is kept once, as it was; nothing of it went into the new one.
  EXPECT_EQ(read_text(folder / "corvex-desktop.pins.json.damaged"), cut);
  EXPECT_EQ(read_text(folder / "corvex-desktop.sidebar.json.damaged"), wrong);
  for (const auto& entry : fs::directory_iterator(folder))
    EXPECT_EQ(entry.path().string().find(".unreadable"), std::string::npos) << entry.path();
}

}  // namespace
