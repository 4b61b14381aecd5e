/*
 * Sends simulated keys and focus changes through a test window and checks which handlers hear
 * them. Several of the binding tests share a fixture whose view writes one string per handler call
 * into a log, so a test checks the order of the calls as well as which ones ran. A key is matched
 * against the bindings for the focused element's context first, and reaches the plain key
 * listeners when no action handles it. After a focus change pending work must be run before the
 * next key is sent or the log is read. Other tests cover parsing, the action registry and focus
 * events.
 */
#include <gtest/gtest.h>

#include "gui/test_platform.h"

using namespace std::chrono_literals;

namespace test_actions {
GUI_ACTION(test, Palette);
GUI_ACTION(test, Settings);
GUI_ACTION(test, NewIssue);
GUI_ACTION(test, ZoomIn);
GUI_ACTION(test, ZoomOut);
GUI_ACTION(test, Escape);
GUI_ACTION(test, MoveUp);
GUI_ACTION(test, Backspace);
// Carries an id that the handler logs, so a test can see that the data stored with a binding
// arrives with the action. kName is the string the registry test builds it by.
struct Run : gui::ActionOf<Run> {
  static constexpr std::string_view kName = "test::Run";
  std::string id;
  bool operator==(const Run&) const = default;
};
}  // namespace test_actions

namespace {
using namespace test_actions;

// The two children carry different key contexts, so moving the focus between them changes which
// bindings apply. With neither focused, CorvexWindow alone is matched.
struct Root {
  gui::FocusHandle input, terminal;
  std::vector<std::string>* log;
  // When false, the Escape handler propagates instead of logging, and the key goes on to the key
  // listener.
  bool leave_handles = true;
  gui::AnyElement render(gui::Window&, gui::Context<Root>&) {
    // The const auto& parameter lets one recorder serve every action type it is registered for.
    // The string is copied into the handler because s ends with this call.
    auto rec = [this](std::string s) { return [this, s](const auto&, gui::Window&, gui::App&) { log->push_back(s); }; };
    return gui::div()
        .key_context("CorvexWindow")
        .size_full()
        .on_action<Palette>(rec("palette"))
        .on_action<Settings>(rec("settings"))
        .on_action<NewIssue>(rec("new-issue"))
        .on_action<Run>([this](const Run& r, gui::Window&, gui::App&) { log->push_back("run " + r.id); })
        .on_action<Escape>([this](const Escape&, gui::Window&, gui::App& cx) {
          if (leave_handles) log->push_back("leave");
          else cx.propagate();
        })
        .on_key_down([this](const gui::KeyDownEvent& e, gui::Window&, gui::App&) { log->push_back("key " + e.keystroke.text()); })
        .child(gui::div().id("input").key_context("Input").track_focus(input).h(gui::px(20)))
        .child(gui::div().id("terminal").key_context("Terminal").track_focus(terminal).h(gui::px(20))
                   .on_action<ZoomIn>(rec("terminal zoom in")));
  }
};

// The view writes to log through a raw pointer, so a Fixture must stay where it was built. Nothing
// is focused until a test calls focus().
struct Fixture {
  gui::TestApp t;
  std::vector<std::string> log;
  gui::Entity<Root> root;
  std::optional<gui::TestWindow> w;
  Fixture() {
    gui::App& app = t.app();
    root = app.new_entity<Root>([&](gui::Context<Root>& cx) { return Root{cx.focus_handle(), cx.focus_handle(), &log}; });
    w.emplace(t.open_window([this](gui::Window&, gui::App&) { return gui::AnyView(root); }));
    // ASSERT_TRUE returns from this lambda alone: a binding that does not parse is reported and
    // left out, and the constructor goes on with the others.
    auto bind = [&](std::string_view keys, std::unique_ptr<gui::Action> a, std::string_view ctx = {}) {
      auto b = gui::KeyBinding::create(keys, std::move(a), ctx);
      ASSERT_TRUE(b.ok()) << b.error().message;
      std::vector<gui::KeyBinding> v;
      v.push_back(std::move(b.value()));
      app.bind_keys(std::move(v));
    };
    // The negated names switch these bindings off while the focus is inside such an element, so
    // that a bare "c" can be typed in a text field. Bindings made without this context, such as
    // ctrl-k, work everywhere.
    const char* window_ctx = "CorvexWindow && !Input && !RichField && !Terminal && !Dialog && !PopupMenu";
    bind("ctrl-k", std::make_unique<Palette>());
    bind("g s", std::make_unique<Settings>(), window_ctx);
    bind("c", std::make_unique<NewIssue>(), window_ctx);
    bind("ctrl-+", std::make_unique<ZoomIn>());
    bind("ctrl--", std::make_unique<ZoomOut>());
    bind("escape", std::make_unique<Escape>(), window_ctx);
    auto run = std::make_unique<Run>();
    run->id = "nav.home";
    bind("?", std::move(run), window_ctx);
  }
  // Takes the handle as a pointer to member because the handles live in the entity. Pending work
  // is run before returning, so that the next key already meets the new focus.
  void focus(gui::FocusHandle Root::*h) {
    w->window().focus(root.read(t.app()).*h);
    t.run_until_parked();
  }
};

// A dash both separates the parts and can be the key itself: "ctrl--" is control with "-", and "-"
// alone is a key with no modifier. "ctrl--x" fails, since something follows the dash that would be
// the key.
TEST(Keystrokes, ParseTheBindingNotation) {
  struct Case {
    const char* text;
    bool ctrl, alt, shift, super;
    const char* key;
  } cases[] = {
      {"ctrl-shift-k", true, false, true, false, "k"}, {"ctrl--", true, false, false, false, "-"},
      {"ctrl-+", true, false, false, false, "+"},      {"ctrl-alt-shift-super-left", true, true, true, true, "left"},
      {"escape", false, false, false, false, "escape"}, {"-", false, false, false, false, "-"},
  };
  for (auto& c : cases) {
    auto k = gui::Keystroke::parse(c.text);
    ASSERT_TRUE(k) << c.text;
    EXPECT_EQ(k->modifiers.control, c.ctrl) << c.text;
    EXPECT_EQ(k->modifiers.alt, c.alt) << c.text;
    EXPECT_EQ(k->modifiers.shift, c.shift) << c.text;
    EXPECT_EQ(k->modifiers.platform, c.super) << c.text;
    EXPECT_EQ(k->key, c.key) << c.text;
    // Writing a keystroke out and parsing it again must give the same text, whatever order the
    // modifiers were written in.
    EXPECT_EQ(gui::Keystroke::parse(k->text())->text(), k->text());
  }
  for (const char* bad : {"", "hyper-k", "ctrl--x"}) EXPECT_FALSE(gui::Keystroke::parse(bad)) << bad;
  EXPECT_FALSE(gui::KeyContextPredicate::parse("A && (B").ok());
  EXPECT_FALSE(gui::KeyContextPredicate::parse("A &&").ok());
}

// The first "c" meets no focused field and runs NewIssue. With the input focused the same key
// fails the !Input test and falls through to the key listener, while ctrl-k has no context to fail
// and still runs Palette.
TEST(KeyBindings, PlainKeysBindOnlyOutsideTextFields) {
  Fixture f;
  f.w->simulate_keystrokes("c");
  f.focus(&Root::input);
  f.w->simulate_keystrokes("c");
  f.w->simulate_keystrokes("ctrl-k");
  EXPECT_EQ(f.log, (std::vector<std::string>{"new-issue", "key c", "palette"}));
}

TEST(KeyBindings, SequencesWaitForTheSecondKeyAndTimeOut) {
  Fixture f;
  f.w->simulate_keystrokes("g s");
  EXPECT_EQ(f.log, std::vector<std::string>{"settings"});
  f.log.clear();
  f.w->simulate_keystrokes("g");
  // "g" begins the binding "g s", so it is held back and neither an action nor a listener has
  // heard it yet.
  EXPECT_TRUE(f.w->window().has_pending_keystrokes());
  EXPECT_TRUE(f.log.empty());
  f.t.advance_clock(1100ms);
  EXPECT_FALSE(f.w->window().has_pending_keystrokes());
  EXPECT_EQ(f.log, std::vector<std::string>{"key g"});
  f.log.clear();
  // A broken sequence replays its keys.
  f.w->simulate_keystrokes("g c");
  // The "g" is given to the listener, but the "c" that broke the sequence is matched afresh and
  // runs its own binding, so the log has "new-issue" and not "key c".
  EXPECT_EQ(f.log, (std::vector<std::string>{"key g", "new-issue"}));
}

// A search panel whose list keys must win over the bindings of the text field it holds focus in.
TEST(KeyBindings, CaptureListenersHearKeysOnceBeforeTheFocusedFieldsBindings) {
  gui::TestApp t;
  gui::App& app = t.app();
  std::vector<std::string> log;
  struct Panel {
    gui::FocusHandle field;
    std::vector<std::string>* log;
    gui::AnyElement render(gui::Window&, gui::Context<Panel>&) {
      return gui::div()
          .key_context("Panel")
          .capture_key_down([this](const gui::KeyDownEvent& e, gui::Window& w, gui::App&) {
            log->push_back("capture " + e.keystroke.text());
            // Stopping here keeps "up" from its MoveUp binding, which is why "field up" is absent
            // from the log below. Other keys are logged and go on.
            if (e.keystroke.key == "up" || e.keystroke.key == "enter") w.stop_propagation();
          })
          .on_key_down([this](const gui::KeyDownEvent& e, gui::Window&, gui::App&) { log->push_back("key " + e.keystroke.text()); })
          .child(gui::div().id("field").key_context("Input").track_focus(field).h(gui::px(20))
                     .on_action<MoveUp>([this](const MoveUp&, gui::Window&, gui::App&) { log->push_back("field up"); })
                     .on_action<Backspace>([this](const Backspace&, gui::Window&, gui::App&) { log->push_back("field backspace"); }));
    }
  };
  auto v = app.new_entity<Panel>([&](gui::Context<Panel>& cx) { return Panel{cx.focus_handle(), &log}; });
  auto w = t.open_window([&](gui::Window&, gui::App&) { return gui::AnyView(v); });
  std::vector<gui::KeyBinding> b;
  b.push_back(gui::KeyBinding::create("up", std::make_unique<MoveUp>(), "Input").value());
  b.push_back(gui::KeyBinding::create("backspace", std::make_unique<Backspace>(), "Input").value());
  // Bound on the panel, not the field, so that "g" starts a sequence while the focus is in the
  // field. No element handles Settings here; the binding is there to make "g" wait.
  b.push_back(gui::KeyBinding::create("g s", std::make_unique<Settings>(), "Panel").value());
  app.bind_keys(std::move(b));
  app.update([&](gui::App&) { w.window().focus(v.read(app).field); });
  t.run_until_parked();

  w.simulate_keystrokes("up backspace");
  EXPECT_EQ(log, (std::vector<std::string>{"capture up", "capture backspace", "field backspace"}));
  // Keys replayed from a broken or timed-out sequence are not offered to capture listeners again.
  log.clear();
  w.simulate_keystrokes("g x");
  // Both keys are captured as they arrive, before the sequence is known to be broken; the listener
  // hears them after that. A second "capture g" would mean that replayed keys pass through the
  // capture phase again.
  EXPECT_EQ(log, (std::vector<std::string>{"capture g", "capture x", "key g", "key x"}));
  log.clear();
  w.simulate_keystrokes("g");
  t.advance_clock(1100ms);
  EXPECT_EQ(log, (std::vector<std::string>{"capture g", "key g"}));
}

TEST(KeyBindings, CharacterKeysAndDataActions) {
  Fixture f;
  // The key pressed is shift with "/", while the binding is written "?", so the match has to come
  // from the character set on the next line. It is sent before the terminal is focused because
  // window_ctx excludes Terminal.
  gui::KeyDownEvent question{*gui::Keystroke::parse("shift-/"), false};
  question.keystroke.key_char = "?";
  f.w->window().dispatch_input(question);
  // In the same way ctrl-shift-= matches "ctrl-+" through its character, although the binding
  // names no shift.
  gui::KeyDownEvent plus{*gui::Keystroke::parse("ctrl-shift-="), false};
  plus.keystroke.key_char = "+";
  f.focus(&Root::terminal);
  f.w->window().dispatch_input(plus);
  EXPECT_EQ(f.log, (std::vector<std::string>{"run nav.home", "terminal zoom in"}));
}

// Depth is compared before order: the last ctrl-k matches bindings with no context, with
// CorvexWindow and with Terminal, and the Terminal one wins. Order decides for "c", where both
// bindings match at CorvexWindow.
TEST(KeyBindings, DeeperContextWinsThenTheLastAdded) {
  Fixture f;
  gui::App& app = f.t.app();
  std::vector<gui::KeyBinding> v;
  v.push_back(gui::KeyBinding::create("ctrl-k", std::make_unique<Settings>(), "CorvexWindow").value());
  v.push_back(gui::KeyBinding::create("ctrl-k", std::make_unique<NewIssue>(), "Terminal").value());
  v.push_back(gui::KeyBinding::create("c", std::make_unique<Palette>(), "CorvexWindow && !Input && !Terminal").value());
  app.bind_keys(std::move(v));
  f.w->simulate_keystrokes("ctrl-k");  // CorvexWindow beats no context
  f.w->simulate_keystrokes("c");       // last added among equals
  f.focus(&Root::terminal);
  f.w->simulate_keystrokes("ctrl-k");  // Terminal is deeper
  EXPECT_EQ(f.log, (std::vector<std::string>{"settings", "palette", "new-issue"}));
}

TEST(KeyBindings, NotHandledPropagatesAndNoActionSwitchesOff) {
  Fixture f;
  gui::App& app = f.t.app();
  // With the handler propagating, Escape is matched and dispatched but left unhandled, so the key
  // listener gets the key.
  f.root.update(app, [](Root& r, auto&) { r.leave_handles = false; });
  f.w->simulate_keystrokes("escape");
  EXPECT_EQ(f.log, std::vector<std::string>{"key escape"});
  f.log.clear();
  std::vector<gui::KeyBinding> v;
  // Added last at the same depth, this hides the fixture's "c" binding. The key then counts as
  // unbound and reaches the listener.
  v.push_back(gui::KeyBinding::create("c", std::make_unique<gui::NoAction>(), "CorvexWindow").value());
  app.bind_keys(std::move(v));
  f.w->simulate_keystrokes("c");
  EXPECT_EQ(f.log, std::vector<std::string>{"key c"});
}

TEST(KeyBindings, ListRemoveAndClear) {
  Fixture f;
  gui::App& app = f.t.app();
  EXPECT_EQ(app.keymap().bindings_for_action(Palette{}).size(), 1u);
  app.keymap().remove_action("test::Palette");
  EXPECT_TRUE(app.keymap().bindings_for_action(Palette{}).empty());
  f.w->simulate_keystrokes("ctrl-k");
  EXPECT_EQ(f.log, std::vector<std::string>{"key ctrl-k"});  // unbound: the key listeners get it
  app.clear_key_bindings();
  EXPECT_TRUE(app.keymap().bindings().empty());
}

TEST(Actions, AppHandlersWorkWithoutAWindowAndBuildersFail) {
  gui::TestApp t;
  gui::App& app = t.app();
  app.actions().add<Palette>();
  // Registers Run with a builder that fails, so building it gives an error naming the action,
  // unlike the unknown name below, which is not found at all.
  app.actions().add<test_actions::Run>(std::string("runs a command"), gui::ActionRegistry::not_buildable<test_actions::Run>());
  auto built = app.actions().build("test::Run", "{\"id\":\"x\"}");
  ASSERT_FALSE(built.ok());
  EXPECT_EQ(built.error().message, "test::Run cannot be built from JSON");
  EXPECT_TRUE(app.actions().build("test::Palette", "null").ok());
  EXPECT_EQ(app.actions().build("test::Nope").error().message, "no action named `test::Nope`");
  int quits = 0;
  app.on_action<Palette>([&](const Palette&, gui::App&) { ++quits; });
  // No window is open, so the handler registered on the app is the one that answers, and true
  // reports that it did.
  EXPECT_TRUE(app.dispatch_action(Palette{}));
  EXPECT_EQ(quits, 1);
}

// The handle b is inside a, so focus on b counts as focus within a. The in and out events fire
// when the focus enters or leaves that whole subtree, while focus and blur concern the one
// element.
TEST(Focus, PathEventsAndAlreadyFocused) {
  gui::TestApp t;
  gui::App& app = t.app();
  std::vector<std::string> log;
  struct V {
    gui::FocusHandle a, b;
    std::vector<std::string>* log;
    gui::AnyElement render(gui::Window&, gui::Context<V>&) {
      auto rec = [this](std::string s) { return [this, s](gui::Window&, gui::App&) { log->push_back(s); }; };
      return gui::div()
          .track_focus(a).on_focus(rec("a focus")).on_blur(rec("a blur")).on_focus_in(rec("a in")).on_focus_out(rec("a out"))
          .child(gui::div().track_focus(b).on_focus(rec("b focus")).on_blur(rec("b blur")));
    }
  };
  auto v = app.new_entity<V>([&](gui::Context<V>& cx) { return V{cx.focus_handle(), cx.focus_handle(), &log}; });
  auto w = t.open_window([&](gui::Window&, gui::App&) { return gui::AnyView(v); });
  auto& win = w.window();
  app.update([&](gui::App&) { win.focus(v.read(app).b); });
  t.run_until_parked();
  EXPECT_EQ(log, (std::vector<std::string>{"a in", "b focus"}));
  EXPECT_TRUE(v.read(app).a.contains_focused(win));
  log.clear();
  app.update([&](gui::App&) { win.focus(v.read(app).b); });
  t.run_until_parked();
  // Focusing what already has the focus must raise no events, or a view that asks again would see
  // a false change.
  EXPECT_TRUE(log.empty());
  app.update([&](gui::App&) { win.focus(v.read(app).a); });
  t.run_until_parked();
  // Moving from b to its parent stays inside a, so neither "a in" nor "a out" is logged.
  EXPECT_EQ(log, (std::vector<std::string>{"b blur", "a focus"}));
  log.clear();
  app.update([&](gui::App&) { win.blur(); });
  t.run_until_parked();
  EXPECT_EQ(log, (std::vector<std::string>{"a blur", "a out"}));
}

}  // namespace
