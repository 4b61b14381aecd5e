/*
 * Follows keyboard shortcuts from the embedded command list through the user's overrides to the
 * bindings that match keystrokes. Parsing, merging, conflict search and assignment are tested on
 * values passed in. Loading and saving use state shared by the whole process, which init_at ties
 * to a keys file, so those tests run in a fixture that resets it. Saves reach the disk in the
 * background, hence run_until_parked before the file is read. The last tests install bindings in a
 * test app and match keys under stacks of contexts.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "gui/keymap.h"
#include "gui/test_platform.h"
#include "state/keymap.h"
#include "../support/child_process.h"

using namespace keymap;
namespace fs = std::filesystem;

namespace {

// Gives each test its own folder and cleared keymap state. The reset runs on both sides, because
// overrides left in memory would leak into the next test of the same process.
class KeymapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep test processes running side by side out of each
    // other's folders.
    dir_ = fs::temp_directory_path() / ("corvex-keys-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    reset_for_tests();
  }
  void TearDown() override {
    reset_for_tests();
    fs::remove_all(dir_);
  }
  // Same place that init derives from the app id when XDG_STATE_HOME is dir_, which the test of
  // init by app id needs.
  fs::path file() const { return dir_ / "corvex" / "corvex-desktop.keys.json"; }
  void write(std::string_view text) {
    fs::create_directories(file().parent_path());
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the caller goes on.
    std::ofstream(file()) << text;
  }
  // A missing file reads as an empty string.
  std::string read() const {
    std::ifstream in(file());
    return {std::istreambuf_iterator<char>(in), {}};
  }
  fs::path dir_;
};

std::vector<CommandRow> rows() { return command_rows_of(registry_commands()); }

using Chords = std::vector<std::string>;

// Stands in for the terminal view's zoom action.
GUI_ACTION(terminal, ZoomIn);

}  // namespace

TEST(Registry, Embedded) {
  auto cmds = registry_commands();
  ASSERT_EQ(cmds.size(), 21u);
  EXPECT_EQ(cmds.front().id, "app.palette");
  EXPECT_FALSE(cmds.front().palette);
  EXPECT_TRUE(cmds[1].palette);
  EXPECT_EQ(cmds[7].title, "Create issue…");
  EXPECT_EQ(cmds.back().id, "document.new");
}

TEST(Registry, ParseRules) {
  EXPECT_TRUE(parse_registry(R"({"commands": [{"id": "a.b", "title": "T", "group": "G", "icon": "i",
    "context": "global", "extra": 1}]})").commands.size() == 1);
  // A duplicate key or a missing required key empties the whole registry.
  EXPECT_TRUE(parse_registry(R"({"commands": [{"id": "a.b", "id": "c", "title": "T", "group": "G", "icon": "i",
    "context": "global"}]})").commands.empty());
  EXPECT_TRUE(parse_registry(R"({"commands": [{"id": "a.b", "group": "G", "icon": "i", "context": "global"}]})")
                  .commands.empty());
  // Leaves out both optional keys: the command then shows in the palette and has no chords.
  Registry r = parse_registry(R"({"commands": [{"id": "a.b", "title": "T", "group": "G", "icon": "i", "context": "x"}]})");
  EXPECT_TRUE(r.commands[0].palette);
  EXPECT_TRUE(r.commands[0].keys.empty());
}

TEST_F(KeymapTest, DefaultsWithoutAFile) {
  init_at(file());
  EffectiveChords e = load_registry();
  EXPECT_EQ(e.at("app.palette"), (Chords{"ctrl+k", "ctrl+shift+k"}));
  // In "ctrl++" the first plus separates and the second is the key.
  EXPECT_EQ(e.at("view.zoom-in"), (Chords{"ctrl+=", "ctrl++"}));
  EXPECT_EQ(e.at("app-tab.close"), Chords{"ctrl+w"});
  EXPECT_TRUE(e.at("terminal.new").empty());
  EXPECT_TRUE(find_conflicts(rows(), e).empty());
}

TEST_F(KeymapTest, OverridesAreMerged) {
  // Two of the three entries survive. The unknown command is dropped, and "hyper+x" is dropped
  // from a list whose other chord is kept in lower case. The empty list for nav.graph is an
  // override in its own right: it unbinds the command instead of giving back the default.
  write(R"({"overrides": {"nav.graph": [], "no.such.command": ["x"], "app.palette": ["Ctrl+P", "hyper+x"]}})");
  init_at(file());
  Overrides ov = overrides();
  EXPECT_EQ(ov.size(), 2u);
  EXPECT_EQ(ov.at("app.palette"), Chords{"ctrl+p"});
  EXPECT_TRUE(load_registry().at("nav.graph").empty());
  for (const char* text : {R"({"overrides": {}})", "{}", "garbage"}) {
    write(text);
    init_at(file());
    EXPECT_TRUE(overrides().empty()) << text;
  }
}

TEST(EffectiveChords, DuplicatesAfterCanonicalForm) {
  // "mod+k" becomes "ctrl+k" here and so repeats the second entry, of which one copy is kept;
  // "nope+" is no chord and disappears.
  std::vector<CommandRow> r = {{"a.b", {"mod+k", "ctrl+k", "nope+"}, "global"}};
  EXPECT_EQ(command_rows(r, {}, true).at("a.b"), Chords{"ctrl+k"});
}

TEST(Conflicts, OneLetterAgainstSequences) {
  // A lone "g" is also the first key of "g s", "g i", "g h" and "g g", so it clashes with four
  // commands. Each pair names the command that comes earlier in the registry first, which puts
  // settings.open ahead of issue.new.
  Overrides ov = {{"issue.new", {"g"}}};
  auto c = find_conflicts(rows(), command_rows(rows(), ov, true));
  ASSERT_EQ(c.size(), 4u);
  EXPECT_EQ(c[0], (ChordConflict{"g", "settings.open", "issue.new"}));
  EXPECT_EQ(c[1], (ChordConflict{"g", "issue.new", "nav.issues"}));
  EXPECT_EQ(c[2], (ChordConflict{"g", "issue.new", "nav.home"}));
  EXPECT_EQ(c[3], (ChordConflict{"g", "issue.new", "nav.graph"}));
}

TEST(Assign, Policies) {
  // Refuse reports who holds the chord and returns the overrides as they came in.
  auto [refused, c1] = assign_chord(rows(), {}, true, "nav.home", "ctrl+k", AssignPolicy::Refuse);
  EXPECT_EQ(c1, std::vector<std::string>{"app.palette"});
  EXPECT_TRUE(refused.empty());

  // Unbind takes just the contested chord from its holder, so app.palette keeps its second one.
  auto [unbound, c2] = assign_chord(rows(), {}, true, "nav.home", "ctrl+k", AssignPolicy::Unbind);
  EXPECT_EQ(unbound.at("app.palette"), Chords{"ctrl+shift+k"});
  EXPECT_EQ(unbound.at("nav.home"), Chords{"ctrl+k"});

  // Swap hands the old chord of nav.home, "g h", to the command that lost "ctrl+k".
  auto [swapped, c3] = assign_chord(rows(), {}, true, "nav.home", "ctrl+k", AssignPolicy::Swap);
  EXPECT_EQ(swapped.at("app.palette"), (Chords{"ctrl+shift+k", "g h"}));

  // "ctrl+" has no key. The overrides come back unchanged, including the id "x".
  auto [same, c4] = assign_chord(rows(), {{"x", {}}}, true, "nav.home", "ctrl+", AssignPolicy::Swap);
  EXPECT_TRUE(c4.empty());
  EXPECT_EQ(same, (Overrides{{"x", {}}}));

  auto [free, c5] = assign_chord(rows(), {}, true, "terminal.new", "ctrl+alt+t", AssignPolicy::Refuse);
  EXPECT_TRUE(c5.empty());
  EXPECT_EQ(free.at("terminal.new"), Chords{"ctrl+alt+t"});
}

TEST(Assign, Reset) {
  Overrides ov = {{"a", {"x"}}, {"b", {}}};
  // Dropping an entry restores the command's defaults, whereas the empty list of "b" is kept
  // because it means unbound.
  EXPECT_EQ(overrides_without(ov, "a"), (Overrides{{"b", {}}}));
  EXPECT_TRUE(overrides_without(ov, std::nullopt).empty());
}

TEST_F(KeymapTest, Saving) {
  gui::TestApp app;
  save_overrides({{"nav.home", {"g o"}}}, app.app());  // before init: nothing is written
  app.run_until_parked();
  EXPECT_FALSE(fs::exists(file()));

  init_at(file());
  save_overrides({{"nav.graph", {}}, {"app.palette", {"ctrl+p"}}}, app.app());
  EXPECT_EQ(overrides().at("app.palette"), Chords{"ctrl+p"});  // at once, before the write lands
  app.run_until_parked();
  // The ids are written in sorted order, although the call names nav.graph first.
  EXPECT_EQ(read(), "{\n  \"overrides\": {\n    \"app.palette\": [\n      \"ctrl+p\"\n    ],\n    \"nav.graph\": []\n  }\n}");
  save_overrides(overrides_without(overrides(), std::nullopt), app.app());
  app.run_until_parked();
  EXPECT_EQ(read(), "{\n  \"overrides\": {}\n}");
  // Reading the file again shows that the defaults return from disk, not just in memory.
  init_at(file());
  EXPECT_EQ(load_registry().at("app.palette"), (Chords{"ctrl+k", "ctrl+shift+k"}));
}

// A second process of the program on the same keys file: each edit replaces only the ids it
// changed, so neither process erases the other's, and a reset of one id leaves the rest.
TEST_F(KeymapTest, TwoProcessesKeepEachOthersOverrides) {
  write(R"({"overrides": {"nav.home": ["g o"]}})");
  init_at(file());  // this process starts first and holds the file as it was
  pid_t other = start_child([&] {
    // The child starts with a copy of this process's keymap state, so it clears that and loads the
    // file like a newly started program.
    reset_for_tests();
    init_at(file());
    gui::TestApp child;
    save_overrides(assign_chord(rows(), overrides(), true, "nav.graph", "ctrl+alt+g", AssignPolicy::Refuse).first, child.app());
    child.run_until_parked();
    return overrides().count("nav.home") == 1;
  });
  ASSERT_TRUE(child_succeeded(other));

  gui::TestApp app;
  // overrides() still lacks nav.graph here, because this process loaded before the child saved.
  // The write may therefore add app.palette but must not treat the missing id as a removal.
  save_overrides(assign_chord(rows(), overrides(), true, "app.palette", "ctrl+alt+p", AssignPolicy::Refuse).first, app.app());
  app.run_until_parked();
  // Here the missing id is a real removal: nav.home was in this process's overrides and must leave
  // the file, while nav.graph stays.
  save_overrides(overrides_without(overrides(), "nav.home"), app.app());
  app.run_until_parked();

  init_at(file());  // the next start
  EXPECT_EQ(overrides(), (Overrides{{"app.palette", {"ctrl+alt+p"}}, {"nav.graph", {"ctrl+alt+g"}}})) << read();
}

TEST_F(KeymapTest, InitByAppIdUsesTheStateFolder) {
  ::setenv("XDG_STATE_HOME", dir_.c_str(), 1);
  write(R"({"overrides": {"nav.home": ["g o"]}})");
  init("corvex-desktop");
  EXPECT_EQ(overrides().at("nav.home"), Chords{"g o"});
  ::unsetenv("XDG_STATE_HOME");
}

TEST(Bindings, DefaultsAndContexts) {
  auto bindings = registry_bindings(registry_commands(), command_rows(rows(), {}, true));
  std::vector<std::string> global, windowed;
  // Splits the bindings by whether they are tied to a context. Chords with ctrl apply everywhere;
  // plain keys carry a context that keeps them out of text fields.
  for (const auto& b : bindings) {
    (b.context() ? windowed : global).push_back(b.keystrokes_text());
    EXPECT_EQ(b.action().name(), "corvex::RunCommand");
  }
  // Bindings join keys with "-", so "ctrl--" is ctrl with the minus key.
  EXPECT_EQ(global, (std::vector<std::string>{"ctrl-k", "ctrl-shift-k", "ctrl-=", "ctrl-+", "ctrl--", "ctrl-0",
                                               "ctrl-alt-n", "ctrl-t", "ctrl-w", "ctrl-tab", "ctrl-shift-tab",
                                               "ctrl-shift-t", "ctrl-alt-d"}));
  EXPECT_EQ(windowed, (std::vector<std::string>{"g s", "?", "c", "g i", "g h", "g g"}));
}

TEST(Bindings, TerminalKeepsItsOwnKeys) {
  gui::TestApp app;
  install_bindings(app);
  EXPECT_TRUE(app.app().actions().contains("corvex::RunCommand"));
  // The terminal binds ctrl-w in its own context after the registry.
  auto term = gui::KeyBinding::create("ctrl-w", std::make_unique<corvex::RunCommand>("terminal"), "Terminal");
  ASSERT_TRUE(term);
  std::vector<gui::KeyBinding> extra;
  extra.push_back(std::move(*term));
  app.app().bind_keys(std::move(extra));

  auto ks = gui::Keystroke::parse("ctrl-w");
  ASSERT_TRUE(ks);
  std::vector<gui::Keystroke> input = {*ks};
  // The stack runs from the outer window to the focused element. Both ctrl-w bindings could apply
  // here, and the terminal's has to come first.
  std::vector<gui::KeyContext> in_terminal = {gui::KeyContext::parse("CorvexWindow"), gui::KeyContext::parse("Terminal")};
  auto m = app.app().keymap().match(input, in_terminal);
  ASSERT_FALSE(m.bindings.empty());
  // The cast holds because both ctrl-w bindings carry a RunCommand; the id tells which one
  // matched.
  EXPECT_EQ(static_cast<const corvex::RunCommand&>(m.bindings.front()->action()).id, "terminal");

  std::vector<gui::KeyContext> in_window = {gui::KeyContext::parse("CorvexWindow")};
  auto w = app.app().keymap().match(input, in_window);
  ASSERT_FALSE(w.bindings.empty());
  EXPECT_EQ(static_cast<const corvex::RunCommand&>(w.bindings.front()->action()).id, "app-tab.close");

  // Chords with ctrl work inside text inputs; plain keys stay out of them.
  std::vector<gui::KeyContext> in_input = {gui::KeyContext::parse("CorvexWindow"), gui::KeyContext::parse("Input")};
  auto k = gui::Keystroke::parse("ctrl-k");
  std::vector<gui::Keystroke> k_input = {*k};
  auto palette = app.app().keymap().match(k_input, in_input);
  ASSERT_FALSE(palette.bindings.empty());
  EXPECT_EQ(static_cast<const corvex::RunCommand&>(palette.bindings.front()->action()).id, "app.palette");
  auto c = gui::Keystroke::parse("c");
  std::vector<gui::Keystroke> c_input = {*c};
  for (const char* focus : {"Input", "RichField", "Terminal", "Dialog", "PopupMenu"}) {
    std::vector<gui::KeyContext> inside = {gui::KeyContext::parse("CorvexWindow"), gui::KeyContext::parse(focus)};
    EXPECT_TRUE(app.app().keymap().match(c_input, inside).bindings.empty()) << focus;
  }
  // The same key does match in the plain window, so the empty results above come from the focused
  // context, not from a missing binding.
  EXPECT_FALSE(app.app().keymap().match(c_input, in_window).bindings.empty());
}

TEST_F(KeymapTest, ReinstallingAfterASaveReplacesTheRegistryBindings) {
  init_at(file());
  gui::TestApp app;
  install_bindings(app);
  // Bindings of others stay; the terminal's zoom keys go and are bound again by the terminal.
  std::vector<gui::KeyBinding> others;
  others.push_back(gui::KeyBinding::create("escape", std::make_unique<gui::FocusNext>()).value());
  // Shares keystroke and context with the zoom binding below but has another action, so it shows
  // that removal goes by action and not by keys.
  others.push_back(gui::KeyBinding::create("ctrl-=", std::make_unique<gui::NoAction>(), "Terminal").value());
  app.app().bind_keys(std::move(others));
  std::vector<gui::KeyBinding> zoom;
  zoom.push_back(gui::KeyBinding::create("ctrl-=", std::make_unique<ZoomIn>(), "Terminal").value());
  app.app().bind_keys(std::move(zoom));

  save_overrides({{"app.palette", {}}, {"nav.home", {"h", "ctrl+h"}}}, app.app());
  reinstall_bindings(app);
  // A second call reveals bindings that are added without the old ones being removed: the counts
  // below would then be 2.
  reinstall_bindings(app);

  std::map<std::string, int> seen;
  std::map<std::string, bool> in_window;
  int kept = 0;
  for (const auto& b : app.app().keymap().bindings()) {
    if (b.action().name() == "terminal::ZoomIn") ADD_FAILURE() << "stale terminal zoom binding";
    if (b.action().name() != "corvex::RunCommand") {
      ++kept;
      continue;
    }
    ++seen[b.keystrokes_text()];
    in_window[b.keystrokes_text()] = b.context().has_value();
  }
  // The escape and NoAction bindings are the two that do not belong to the registry.
  EXPECT_EQ(kept, 2);
  for (const auto& [keys, n] : seen) EXPECT_EQ(n, 1) << keys;
  EXPECT_FALSE(seen.count("ctrl-k"));
  EXPECT_FALSE(seen.count("ctrl-shift-k"));
  // One command can have both kinds: its plain "h" is tied to a context, its "ctrl-h" is not.
  EXPECT_TRUE(in_window.at("h"));
  EXPECT_FALSE(in_window.at("ctrl-h"));
  EXPECT_FALSE(seen.count("g h"));

  auto ks = gui::Keystroke::parse("ctrl-k");
  std::vector<gui::Keystroke> input = {*ks};
  std::vector<gui::KeyContext> window = {gui::KeyContext::parse("CorvexWindow")};
  // Matching is checked besides the list, since the unbound chord must no longer trigger anything.
  EXPECT_TRUE(app.app().keymap().match(input, window).bindings.empty());
}
