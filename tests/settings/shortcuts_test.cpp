// The shortcuts page: the list as the registry ships, its search, and recording new chords with
// their clashes, as the user presses the keys.
#include <gtest/gtest.h>

#include "../support/scene_text.h"
#include "../support/test_files.h"
#include "assets/assets.h"
#include "gui/test_platform.h"
#include "json/json.h"
#include "kit/kit.h"
#include "kit/root.h"
#include "state/keymap.h"
#include "theme/palette.h"
#include "views/settings/shortcuts_settings.h"

namespace {

using shortcuts_settings::ShortcutsSettings;

// Text read from the scene comes without spaces ("Not set" reads "Notset"), so the needle is
// stripped to match.
bool has(const std::string& hay, const std::string& needle) { return hay.find(no_spaces(needle)) != std::string::npos; }

// Shows the page in a test window, with a keys file in a temporary folder. The keymap outlives a
// single test, so it is reset before and after each one. The helpers use the window and the page,
// so a test has to open them first.
class ShortcutsTest : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order, so the window and the page handle are gone before the
  // app they belong to. Keep the app first.
  gui::TestApp t;
  TempFolder dir{"shortcuts"};
  std::optional<gui::Entity<ShortcutsSettings>> page;
  std::optional<gui::TestWindow> w;

  void SetUp() override {
    kit::init(t.app(), std::make_shared<assets::EmbeddedAssets>());
    theme::set_palette(theme::build_palette(theme::dark_defaults(), theme::PaletteKind::Dark, 0, std::nullopt));
    keymap::reset_for_tests();
  }
  void TearDown() override { keymap::reset_for_tests(); }
  std::filesystem::path keys_file() const { return dir / "corvex-desktop.keys.json"; }

  // The keys file has to be written before init_at, which takes up its overrides. Without an
  // argument nothing is written and a file left by an earlier call stays, so tests that open twice
  // remove it themselves.
  void open(std::optional<std::string> keys_json = std::nullopt) {
    if (keys_json) write_text(keys_file(), *keys_json);
    keymap::init_at(keys_file());
    gui::WindowOptions options;  // tall enough for every row
    options.bounds = gui::Bounds<gui::Pixels>{{gui::px(0), gui::px(0)}, {gui::px(1000), gui::px(3000)}};
    w.emplace(t.open_window(
        [&](gui::Window&, gui::App& cx) {
          // Stored from inside the window's builder, so that state() can read the page once open()
          // returns.
          page = ShortcutsSettings::make(cx);
          return gui::AnyView(kit::Root::make(cx, gui::AnyView(*page)));
        },
        options));
    settle();
  }
  // Repeats, because a draw can queue work whose result needs another draw before it can be seen.
  void settle() {
    for (int i = 0; i < 3; ++i) {
      t.run_until_parked();
      w->draw();
    }
  }
  bool shown(const std::string& id) {
    w->draw();
    return w->bounds_of(id).has_value();
  }
  // The assertion ends this helper, not the calling test: if the id is missing, the failure is
  // recorded and the test goes on without the click.
  void click(const std::string& id) {
    w->draw();
    ASSERT_TRUE(w->bounds_of(id)) << id;
    w->simulate_click(id);
    settle();
  }
  void press(const std::string& keys) {
    w->simulate_keystrokes(keys);
    settle();
  }
  std::string text(const std::string& id = {}) { return scene_text(*w, id); }
  const ShortcutsSettings& state() { return page->read(t.app()); }
  // Reads the file on disk, not the page, so it proves what was stored. An empty result can mean
  // no file, no entry or an entry with an empty list; a test that must tell these apart has to
  // look for the key itself.
  std::vector<std::string> saved(const std::string& id) {
    auto v = json::parse(read_text(keys_file()));
    std::vector<std::string> out;
    if (!v) return out;
    const json::Value* o = v->find("overrides");
    const json::Value* list = o ? o->find(id) : nullptr;
    if (list)
      for (const json::Value& c : list->as_array()) out.push_back(c.as_string());
    return out;
  }
  void search(const std::string& query) {
    click("shortcuts-search");
    // Selects the previous query so that the new one replaces it. An empty query has nothing to
    // type, so backspace deletes the selection instead.
    w->simulate_keystrokes("ctrl-a");
    if (query.empty()) w->simulate_keystrokes("backspace");
    else w->simulate_input(query);
    settle();
  }
};

TEST_F(ShortcutsTest, TheRegistryAsItShips) {
  open();
  std::vector<std::string> groups;
  std::string all = text();
  for (const char* g : {"App", "View", "Agents", "Issues", "Navigation", "Tabs", "Spaces", "Documents"})
    EXPECT_TRUE(shown(std::string("shortcut-group-") + g)) << g;
  // Y grows downwards, so a smaller origin means higher on the page.
  EXPECT_LT(w->bounds_of("shortcut-group-App")->origin.y, w->bounds_of("shortcut-group-View")->origin.y);
  EXPECT_LT(w->bounds_of("shortcut-group-Spaces")->origin.y, w->bounds_of("shortcut-group-Documents")->origin.y);
  EXPECT_LT(w->bounds_of("shortcut-conversation.new")->origin.y, w->bounds_of("shortcut-terminal.new")->origin.y);
  EXPECT_EQ(text("record-app.palette"), no_spaces("Ctrl+K   Ctrl+Shift+K"));
  EXPECT_EQ(text("record-view.zoom-in"), no_spaces("Ctrl+=   Ctrl++"));
  EXPECT_EQ(text("record-settings.open"), no_spaces("G then S"));
  EXPECT_EQ(text("record-help.shortcuts"), "?");
  // These commands ship without a chord, so there is nothing to unbind and the button is absent.
  for (const char* id : {"terminal.new", "space.new", "space.from-folder", "group.new"}) {
    EXPECT_EQ(text(std::string("record-") + id), "Notset");
    EXPECT_FALSE(shown(std::string("unbind-") + id));
  }
  EXPECT_FALSE(shown("shortcuts-conflict"));
  EXPECT_FALSE(shown("reset-all"));
  // The terminal note: Ctrl with a key a terminal program uses.
  for (const char* id : {"app.palette", "app-tab.new", "app-tab.close"})
    EXPECT_TRUE(has(text(std::string("shortcut-") + id), "A terminal program uses this key")) << id;
  EXPECT_FALSE(has(text("shortcut-issue.new"), "A terminal program uses this key"));
}

TEST_F(ShortcutsTest, TheSearchKeepsMatchingCommands) {
  open();
  struct Case {
    std::string query;
    std::vector<std::string> kept;
  };
  // Case and outer blanks are ignored. The search reads the chords as displayed, so "then" finds
  // two-key sequences such as "G then S". "tabs" keeps tab.reopen-closed, although neither its id
  // nor its name, Reopen closed tab, contains that word.
  const std::vector<Case> cases = {
      {" CTRL+K ", {"app.palette"}},
      {"then", {"settings.open", "nav.issues", "nav.home", "nav.graph"}},
      {"zoom", {"view.zoom-in", "view.zoom-out", "view.zoom-reset"}},
      {"tabs", {"app-tab.new", "app-tab.close", "app-tab.next", "app-tab.previous", "tab.reopen-closed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    search(c.query);
    std::size_t rows = 0;
    // Counts the visible rows over all commands; together with the check of each expected id this
    // proves that no other row is left.
    for (const auto& command : state().commands) rows += shown("shortcut-" + command.id);
    EXPECT_EQ(rows, c.kept.size());
    for (const std::string& id : c.kept) EXPECT_TRUE(shown("shortcut-" + id)) << id;
  }
  search("xyz");
  EXPECT_TRUE(has(text("shortcuts-none"), "No shortcut matches."));
  EXPECT_FALSE(shown("shortcut-group-App"));
}

TEST_F(ShortcutsTest, ARecordedChordIsSavedAtOnce) {
  open();
  click("record-terminal.new");
  EXPECT_TRUE(has(text("record-terminal.new"), "Press the keys"));
  press("shift");  // a modifier alone records nothing
  EXPECT_TRUE(has(text("record-terminal.new"), "Press the keys"));
  press("ctrl-alt-t");
  EXPECT_EQ(text("record-terminal.new"), no_spaces("Ctrl+Alt+T"));
  // One chord has three spellings: ctrl-alt-t in key presses and live bindings, Ctrl+Alt+T on the
  // page and ctrl+alt+t in the file.
  EXPECT_EQ(saved("terminal.new"), (std::vector<std::string>{"ctrl+alt+t"}));
  EXPECT_TRUE(shown("reset-terminal.new"));
  EXPECT_TRUE(shown("reset-all"));
  // The live bindings took it: the chord is bound to the registry command.
  bool bound = false;
  for (const auto& b : t.app().keymap().bindings()) bound |= b.keystrokes_text() == "ctrl-alt-t";
  EXPECT_TRUE(bound);

  click("reset-all");
  EXPECT_FALSE(shown("reset-all"));
  // Resetting brings back the shipped state, which for this command is no chord at all.
  EXPECT_TRUE(saved("terminal.new").empty());
  EXPECT_EQ(text("record-terminal.new"), "Notset");
}

// From the keyboard: Tab reaches a shortcut's button and Enter starts recording it; the keys
// pressed next are the new chord, Tab included.
TEST_F(ShortcutsTest, TheKeyboardReachesAndRecordsAShortcut) {
  open();
  click("shortcuts-search");
  ASSERT_TRUE(w->window().focus_next());  // Tab, as the window's binding moves the focus
  press("enter");
  // The Enter that started the recording must not be taken as the chord itself.
  ASSERT_TRUE(state().recording == std::optional<std::string>("app.palette"));
  EXPECT_EQ(saved("app.palette"), std::vector<std::string>{}) << "nothing unbound on the way";
  // A chord with a modifier is stored without waiting for a second key, so the recording is over
  // at once.
  press("ctrl-alt-p");
  EXPECT_EQ(saved("app.palette"), std::vector<std::string>{"ctrl+alt+p"});
  EXPECT_FALSE(state().recording);
}

// Unbinding from the keyboard hides the Unbind button that had the focus: Tab goes on from
// where it stood, Shift+Tab back to the shortcut's own button, not to the top of the page.
TEST_F(ShortcutsTest, TabGoesOnFromAnUnbindButtonThatHidItself) {
  for (bool forward : {true, false}) {
    SCOPED_TRACE(forward ? "Tab" : "Shift+Tab");
    // Both rounds run in one fixture, so the unbinding stored by the first has to be cleared
    // before the second opens.
    keymap::reset_for_tests();
    std::filesystem::remove(keys_file());
    open();
    // Names the focused element by comparing its bounds with those of the known ids, as the window
    // reports only where the focus is.
    auto focused = [&]() -> std::string {
      w->draw();
      auto at = w->window().focused_bounds();
      if (!at) return "none";
      std::vector<std::string> ids{"shortcuts-search", "reset-all"};
      for (const auto& c : state().commands)
        for (const char* kind : {"record-", "unbind-", "reset-"}) ids.push_back(kind + c.id);
      for (const auto& id : ids)
        if (w->bounds_of(id) == at) return id;
      return "other";
    };
    click("shortcuts-search");
    // The cap ends the loop if the button is never reached; the assertion below then reports where
    // the focus stopped.
    for (int i = 0; i < 500 && focused() != "unbind-issue.new"; ++i) ASSERT_TRUE(w->window().focus_next());
    ASSERT_EQ(focused(), "unbind-issue.new");
    ASSERT_TRUE(w->window().focus_next());
    // Notes the stop after the Unbind button while that button still exists. The walk then goes
    // back past it to the record button, to prove the order, and forward once more, so that Enter
    // presses Unbind.
    const std::string after = focused();
    ASSERT_TRUE(w->window().focus_previous());
    ASSERT_TRUE(w->window().focus_previous());
    EXPECT_EQ(focused(), "record-issue.new");
    ASSERT_TRUE(w->window().focus_next());
    press("enter");
    ASSERT_FALSE(shown("unbind-issue.new"));
    EXPECT_EQ(text("record-issue.new"), "Notset");
    ASSERT_TRUE(forward ? w->window().focus_next() : w->window().focus_previous());
    // The hidden button keeps its place in the order: going forward gives the stop noted earlier,
    // going back gives the record button.
    EXPECT_EQ(focused(), forward ? after : "record-issue.new");
    // Closes this round's window before the keymap is reset for the next one.
    w.reset();
  }
}

TEST_F(ShortcutsTest, TwoKeysInARowOrOneAfterTheWait) {
  open();
  click("record-document.new");
  // A key without modifiers may be the first of two, so it is held and shown as pending, not
  // stored.
  press("g");
  EXPECT_EQ(text("record-document.new"), no_spaces("G then …"));
  press("d");
  EXPECT_EQ(saved("document.new"), (std::vector<std::string>{"g d"}));

  click("record-document.new");
  // While recording, Enter is a key like any other and does not press the button. The old chord
  // stays in the file until the wait runs out.
  press("enter");
  EXPECT_TRUE(saved("document.new") == (std::vector<std::string>{"g d"})) << "the bare key waits";
  t.advance_clock(shortcuts_settings::kSecondStroke);
  settle();
  EXPECT_EQ(saved("document.new"), (std::vector<std::string>{"enter"}));

  // A second stroke may carry modifiers.
  click("record-document.new");
  press("g");
  // On its own this chord would be stored at once; with G pending it becomes the second stroke.
  press("ctrl-k");
  EXPECT_EQ(saved("document.new"), (std::vector<std::string>{"g ctrl+k"}));

  // Another row's button drops the pending stroke, and the wait then does nothing.
  click("record-document.new");
  press("x");
  click("record-space.new");
  t.advance_clock(shortcuts_settings::kSecondStroke);
  settle();
  EXPECT_EQ(saved("document.new"), (std::vector<std::string>{"g ctrl+k"}));
  EXPECT_TRUE(state().recording == std::optional<std::string>("space.new"));
  // Ends the recording without storing anything.
  press("ctrl-escape");
  EXPECT_FALSE(state().recording);
  EXPECT_TRUE(saved("space.new").empty());

  // The wait of a dropped stroke does not cut short the wait of the next one.
  click("record-document.new");
  press("x");
  t.advance_clock(shortcuts_settings::kSecondStroke / 2);
  click("record-space.new");
  press("y");
  // With a wait of W, the clock is now W + 50 ms past the X but just W/2 + 50 ms past the Y. A
  // timer left over from X would have fired by now and stored the Y alone.
  t.advance_clock(shortcuts_settings::kSecondStroke / 2 + std::chrono::milliseconds(50));
  settle();
  EXPECT_EQ(text("record-space.new"), no_spaces("Y then …"));
  EXPECT_TRUE(saved("space.new").empty());
  press("z");
  EXPECT_EQ(saved("space.new"), (std::vector<std::string>{"y z"}));
}

// The application's bindings of these chords do not get the keys first while one is recorded.
TEST_F(ShortcutsTest, TheRecorderHearsChordsTheAppBinds) {
  open();
  // Puts the keymap's chords into the app, so that they really compete with the recorder for the
  // keys.
  keymap::install_bindings(t.app());
  std::vector<std::string> ran;
  t.app().on_action<corvex::RunCommand>([&](const corvex::RunCommand& c, gui::App&) { ran.push_back(c.id); });
  click("record-terminal.new");
  press("ctrl-shift-t");  // bound to Reopen closed tab
  EXPECT_TRUE(ran.empty());
  EXPECT_TRUE(has(text("shortcut-terminal.new"), "Ctrl+Shift+T is also Reopen closed tab."));
  // Away from the recorder the chord runs its command as before.
  click("cancel-terminal.new");
  press("ctrl-shift-t");
  EXPECT_EQ(ran, std::vector<std::string>{"tab.reopen-closed"});
}

TEST_F(ShortcutsTest, AClashIsRefusedWithItsChoices) {
  struct Case {
    std::string choice;
    std::vector<std::string> settings_open, palette;
  };
  // Each case gives the button to press, then what the file must hold for settings.open and
  // app.palette. The palette ships with Ctrl+K and Ctrl+Shift+K. "unbind-other" takes away the
  // first; "swap" also hands it the G S that settings.open gives up. After "cancel" both lists are
  // empty because no override was written.
  for (const Case& c : {Case{"unbind-other", {"ctrl+k"}, {"ctrl+shift+k"}},
                        Case{"swap", {"ctrl+k"}, {"ctrl+shift+k", "g s"}}, Case{"cancel", {}, {}}}) {
    SCOPED_TRACE(c.choice);
    keymap::reset_for_tests();
    std::filesystem::remove(keys_file());
    open();
    click("record-settings.open");
    press("ctrl-k");
    EXPECT_TRUE(has(text("shortcut-settings.open"), "Ctrl+K is also Open the command menu."));
    EXPECT_TRUE(shown("swap-settings.open"));
    EXPECT_TRUE(shown("unbind-other-settings.open"));
    // The choices take the place of the row's usual Unbind button while the clash is open.
    EXPECT_FALSE(shown("unbind-settings.open"));
    EXPECT_TRUE(saved("settings.open").empty()) << "nothing is stored yet";
    click(c.choice + "-settings.open");
    EXPECT_EQ(saved("settings.open"), c.settings_open);
    EXPECT_EQ(saved("app.palette"), c.palette);
    EXPECT_FALSE(shown("swap-settings.open"));
  }
}

TEST_F(ShortcutsTest, ClashesAreNamedAndCounted) {
  // Three commands share chords the search may hide; the notice names the first pair.
  open(R"({"overrides": {"view.zoom-out": ["ctrl+k"], "nav.home": ["g i"], "document.new": ["c"]}})");
  // Hides the rows of the clashing pair, to show that the notice covers all commands and not just
  // the visible ones.
  search("documents");
  EXPECT_EQ(text("shortcuts-conflict"), no_spaces("Open the command menu and Zoom out share Ctrl+K (and 2 more clashes)."));
  click("record-document.new");
  press("g");
  // Lets the wait end so that G stands alone. It then clashes with each sequence that starts with
  // G, not just with an equal chord.
  t.advance_clock(shortcuts_settings::kSecondStroke);
  settle();
  EXPECT_TRUE(has(text("shortcut-document.new"), "G is also Open settings, Go to Issues, Go to Home, Open graph."));
}

TEST_F(ShortcutsTest, UnbindAndReset) {
  // An empty list means unbound, unlike a missing entry, which means the shipped chord. The
  // unknown id shows that a foreign entry does not stop the file from being read.
  open(R"({"overrides": {"issue.new": [], "nobody.knows": ["ctrl+1"]}})");
  EXPECT_EQ(text("record-issue.new"), "Notset");
  EXPECT_FALSE(shown("unbind-issue.new"));
  EXPECT_TRUE(shown("reset-all"));
  click("reset-issue.new");
  EXPECT_EQ(text("record-issue.new"), "C");
  click("unbind-issue.new");
  EXPECT_EQ(text("record-issue.new"), "Notset");
  // Looks for the key itself, as saved() returns an empty list both for an unbound command and for
  // one without an entry.
  EXPECT_TRUE(json::parse(read_text(keys_file()))->find("overrides")->find("issue.new"));
}

// Another process of the program edits the keys file while the page is open: a chord recorded
// here replaces only its own command's entry, so the other's edit is still there.
TEST_F(ShortcutsTest, ARecordedChordKeepsAnotherProcesssEdits) {
  open(R"({"overrides": {"nav.home": ["g o"]}})");
  // Written after open(), so the keymap in memory does not know the nav.graph entry. Saving from
  // memory alone would lose it.
  write_text(keys_file(), R"({"overrides": {"nav.home": ["g o"], "nav.graph": ["ctrl+alt+g"]}})");
  click("record-issue.new");
  press("ctrl-alt-i");
  EXPECT_EQ(text("record-issue.new"), no_spaces("Ctrl+Alt+I"));
  EXPECT_EQ(saved("issue.new"), std::vector<std::string>{"ctrl+alt+i"});
  EXPECT_EQ(saved("nav.graph"), std::vector<std::string>{"ctrl+alt+g"});
  // A reset also rewrites the file, and it too may remove no entry but its own.
  click("reset-nav.home");
  EXPECT_TRUE(saved("nav.home").empty());
  EXPECT_EQ(saved("nav.graph"), std::vector<std::string>{"ctrl+alt+g"});
  EXPECT_EQ(saved("issue.new"), std::vector<std::string>{"ctrl+alt+i"});
}

}  // namespace

// The settings search beside the page, or the page's own search: a click there ends the
// recording, and the keys typed go into that search, not into a chord.
struct BesideSearch {
  // Refers to the same editor that the test holds, so the test can read what was typed into it.
  gui::Entity<kit::TextEditor> search;
  gui::AnyView page;
  gui::AnyElement render(gui::Window&, gui::Context<BesideSearch>&) {
    return gui::div().flex().flex_col().child(gui::div().id("settings-search").w(gui::px(200)).child(gui::AnyView(search))).child(page);
  }
};

TEST_F(ShortcutsTest, AClickInASearchFieldEndsTheRecording) {
  // Repeats the setup of open(), which shows the page alone and has no place for a second search
  // field.
  keymap::init_at(keys_file());
  gui::WindowOptions options;
  options.bounds = gui::Bounds<gui::Pixels>{{gui::px(0), gui::px(0)}, {gui::px(1000), gui::px(3000)}};
  std::optional<gui::Entity<kit::TextEditor>> outside;
  w.emplace(t.open_window(
      [&](gui::Window&, gui::App& cx) {
        page = ShortcutsSettings::make(cx);
        outside = kit::TextEditor::make(cx, kit::EditorOptions::input("Search settings"));
        auto host = cx.new_entity<BesideSearch>([&](gui::Context<BesideSearch>&) { return BesideSearch{*outside, gui::AnyView(*page)}; });
        return gui::AnyView(kit::Root::make(cx, gui::AnyView(host)));
      },
      options));
  settle();
  for (const char* field : {"settings-search", "shortcuts-search"}) {
    SCOPED_TRACE(field);
    click("record-settings.open");
    ASSERT_TRUE(has(text("record-settings.open"), "Press the keys"));
    click(field);
    EXPECT_FALSE(state().recording);
    EXPECT_EQ(text("record-settings.open"), no_spaces("G then S"));
    // Were the recording still running, these two presses would be stored as the chord "z o".
    w->simulate_keystrokes("z o");  // pressed, as typing does
    settle();
    const auto& typed_into = std::string(field) == "settings-search" ? *outside : state().search;
    EXPECT_EQ(typed_into.read(t.app()).text(), "zo");
    EXPECT_TRUE(saved("settings.open").empty());
    // Empties the field again, so that no typed text is carried into the next round.
    w->simulate_keystrokes("ctrl-a backspace");
    settle();
  }
}
