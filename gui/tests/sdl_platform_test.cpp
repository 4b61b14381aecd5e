// The SDL platform on the offscreen driver: SDL's own events and synthesised input reach the
// window's callbacks translated, text goes to the input handler, the loop sleeps and wakes.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <thread>

#include "gui/platform_sdl/sdl_events.h"
#include "gui/platform_sdl/sdl_platform.h"
#include "gui/tests/sdl_xvfb.h"
#include "gui/tests/xtest.h"
// Last: it brings Xlib's macros.
#include <SDL2/SDL_syswm.h>

namespace gui {
namespace {

// Stands in for a text field: it reports an empty selection at 0 and no text or bounds, and
// records what the platform commits or marks. The ranges to replace are ignored, so the tests see
// only the text and the composition's cursor.
class RecordingHandler : public PlatformInputHandler {
 public:
  std::optional<Utf16Range> selected_text_range(bool*) override { return Utf16Range{0, 0}; }
  std::optional<Utf16Range> marked_text_range() override { return std::nullopt; }
  std::optional<std::string> text_for_range(Utf16Range) override { return std::nullopt; }
  void replace_text_in_range(std::optional<Utf16Range>, std::string_view text) override {
    // Commits add up over a test, so an expected value holds all the text since the handler was
    // made. A commit also ends the composition, hence the cleared mark.
    committed += std::string(text);
    marked.clear();
  }
  void replace_and_mark_text_in_range(std::optional<Utf16Range>, std::string_view text,
                                      std::optional<Utf16Range> sel) override {
    // Each update carries the whole composition and replaces the one before; without a selection
    // the cursor falls back to 0.
    marked = std::string(text);
    marked_cursor = sel ? sel->start : 0;
  }
  void unmark_text() override { marked.clear(); }
  std::optional<Bounds<Pixels>> bounds_for_range(Utf16Range) override { return std::nullopt; }

  std::string committed, marked;
  std::size_t marked_cursor = 0;
};

// Opens one 200 × 100 offscreen window whose callbacks record into the members below. The
// callbacks capture `this`, so the window must not outlive the fixture.
class SdlPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto p = SdlPlatform::create(sdl_driver_options("offscreen"));
    // A skip here leaves out the test's body, but `TearDown` still runs; resetting the null
    // pointers is harmless.
    if (!p) GTEST_SKIP() << p.error().message;
    platform = std::move(p.value());
    WindowOptions o;
    o.title = "input";
    o.app_id = "corvex-test";
    o.bounds = Bounds<Pixels>{{px(0), px(0)}, {px(200), px(100)}};
    auto w = platform->open_window(o);
    ASSERT_TRUE(w) << w.error().message;
    window = std::move(w.value());
    PlatformWindowCallbacks cb;
    cb.on_input = [this](const PlatformInput& e) {
      inputs.push_back(e);
      // True means the key was handled and yields no text; a false lets the platform pass the
      // typed text on to the input handler.
      if (auto* k = std::get_if<KeyDownEvent>(&e)) return k->keystroke.modifiers.control;  // ctrl keys are bindings
      return false;
    };
    cb.on_request_frame = [this] { ++frames; };
    cb.on_resize = [this](Size<Pixels> s, float) { sizes.push_back(s); };
    cb.on_should_close = [this] { return allow_close; };
    cb.on_close = [this] { closed = true; };
    window->set_callbacks(std::move(cb));
    // Opening the window may bring input and frames of its own; they are drained and dropped so
    // that a test counts from zero. `sizes` is not cleared, so look at its last entry only.
    platform->run_until_idle();
    inputs.clear();
    frames = 0;
  }
  void TearDown() override {
    // The window goes before the platform that made it.
    window.reset();
    platform.reset();
  }

  Uint32 window_id() {
    // The offscreen driver has one window here: the one the test opened.
    SDL_Window* w = SDL_GetKeyboardFocus();
    // SDL numbers its windows from 1, so without a focused window the first one is meant. A test
    // with a second window has to take the ID before opening it, as the focus may move.
    return w ? SDL_GetWindowID(w) : 1;
  }

  // Queues a press the way SDL reports typing: the key first, then its text as a separate event. A
  // null `text` leaves out the second one, as for a key that types nothing. No release follows.
  void push_key(SDL_Keycode sym, Uint16 mod, const char* text) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = window_id();
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
    if (text) {
      SDL_Event t{};
      t.type = SDL_TEXTINPUT;
      t.text.windowID = window_id();
      // The event holds a fixed array: longer text is cut to fit and still terminated.
      SDL_strlcpy(t.text.text, text, sizeof t.text.text);
      SDL_PushEvent(&t);
    }
  }

  // Copies out the recorded events of one type, in the order they came.
  template <class T>
  std::vector<T> of() const {
    std::vector<T> out;
    for (const auto& e : inputs)
      if (auto* v = std::get_if<T>(&e)) out.push_back(*v);
    return out;
  }

  std::unique_ptr<SdlPlatform> platform;
  std::unique_ptr<PlatformWindow> window;
  std::vector<PlatformInput> inputs;
  std::vector<Size<Pixels>> sizes;
  int frames = 0;
  // Closing is refused until a test sets `allow_close`; `closed` turns true only through
  // `on_close`.
  bool allow_close = false, closed = false;
};

TEST_F(SdlPlatformTest, KeysBecomeKeystrokesAndUnhandledOnesBecomeText) {
  RecordingHandler handler;
  window->set_input_handler(&handler);
  push_key(SDLK_a, KMOD_LSHIFT, "A");  // typed: goes on as text
  push_key(SDLK_s, KMOD_LCTRL, nullptr);  // a binding: handled, no text
  push_key(SDLK_RETURN, KMOD_NONE, nullptr);
  push_key(SDLK_EQUALS, KMOD_LSHIFT, "+");
  platform->run_until_idle();
  auto keys = of<KeyDownEvent>();
  // Four presses and two text events were queued; the text events must not show up as keys of
  // their own.
  ASSERT_EQ(keys.size(), 4u);
  // `key` names the key without Shift, `key_char` holds what it typed: "a" and "A" here, "=" and
  // "+" for the last press.
  EXPECT_EQ(keys[0].keystroke.key, "a");
  EXPECT_TRUE(keys[0].keystroke.modifiers.shift);
  EXPECT_EQ(keys[0].keystroke.key_char, "A");
  EXPECT_EQ(keys[1].keystroke.key, "s");
  EXPECT_TRUE(keys[1].keystroke.modifiers.control);
  EXPECT_EQ(keys[2].keystroke.key, "enter");
  EXPECT_EQ(keys[3].keystroke.key, "=");
  EXPECT_EQ(keys[3].keystroke.key_char, "+");
  // Ctrl-S was claimed by `on_input` and Return was pushed without text, which leaves "A" and "+".
  EXPECT_EQ(handler.committed, "A+");
  // Modifier changes are reported on their own.
  EXPECT_FALSE(of<ModifiersChangedEvent>().empty());
  // The handler lives on this test's stack and the window lasts until `TearDown`, so it is
  // detached first.
  window->set_input_handler(nullptr);
}

TEST_F(SdlPlatformTest, ComposedCharactersAreMarkedAsCharacterInput) {
  // `composed` is true where the text is not the key's own character, plain, shifted or with Caps
  // Lock: Alt-E giving é is composed, Alt-Shift-1 giving "!" is not. SDL's code for a printable
  // key is its Unicode value, so 0x444 matches the UTF-8 bytes d1 84.
  struct Case {
    SDL_Keycode sym;
    Uint16 mod;
    const char* text;
    bool composed;
  } cases[] = {
      {SDLK_e, KMOD_RALT, "\xe2\x82\xac", true},             // AltGr reported as alt: €
      {SDLK_q, KMOD_RALT, "@", true},                        // AltGr-q on a German layout
      {SDLK_e, KMOD_MODE, "\xe2\x82\xac", true},             // AltGr as the third level's shift
      {SDLK_e, KMOD_LALT, "\xc3\xa9", true},                 // after a dead key
      {SDLK_x, KMOD_LALT, "x", false},                       // a meta key
      {SDLK_x, KMOD_LALT | KMOD_LSHIFT, "X", false},
      {SDLK_x, KMOD_LALT | KMOD_CAPS, "X", false},
      {SDLK_1, KMOD_LALT | KMOD_LSHIFT, "!", false},         // the key's shifted character
      {0x444, KMOD_LALT, "\xd1\x84", false},                 // a Cyrillic layout's own key
      {0x444, KMOD_LALT | KMOD_LSHIFT, "\xd0\xa4", false},
      {SDLK_KP_1, KMOD_LALT | KMOD_NUM, "1", false},
  };
  // All cases are queued before the loop runs, so each key has to be paired with its own text and
  // not a neighbour's.
  for (const auto& c : cases) push_key(c.sym, c.mod, c.text);
  push_key(SDLK_e, KMOD_LALT, nullptr);  // no text
  platform->run_until_idle();
  auto keys = of<KeyDownEvent>();
  // Eleven cases and the press without text make twelve keys; the loop below indexes by case and
  // relies on it.
  ASSERT_EQ(keys.size(), std::size(cases) + 1);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(keys[i].keystroke.key_char, cases[i].text) << i;
    EXPECT_EQ(keys[i].character_input, cases[i].composed) << i << ": " << cases[i].text;
  }
  EXPECT_FALSE(keys.back().character_input);
}

TEST_F(SdlPlatformTest, InputMethodCompositionAndCommit) {
  RecordingHandler handler;
  window->set_input_handler(&handler);
  window->update_ime_position({{px(10), px(20)}, {px(2), px(16)}});
  SDL_Event e{};
  e.type = SDL_TEXTEDITING;
  e.edit.windowID = window_id();
  SDL_strlcpy(e.edit.text, "\xE3\x81\xAB\xE3\x81\xBB", sizeof e.edit.text);  // にほ
  // The cursor counts characters, not bytes: the text has two characters in six bytes, so 2 is its
  // end. Each is one UTF-16 unit, so the handler sees 2 as well.
  e.edit.start = 2;
  SDL_PushEvent(&e);
  platform->run_until_idle();
  EXPECT_EQ(handler.marked, "\xE3\x81\xAB\xE3\x81\xBB");
  EXPECT_EQ(handler.marked_cursor, 2u);
  SDL_Event c{};
  c.type = SDL_TEXTINPUT;
  c.text.windowID = window_id();
  SDL_strlcpy(c.text.text, "\xE6\x97\xA5\xE6\x9C\xAC", sizeof c.text.text);  // 日本
  SDL_PushEvent(&c);
  platform->run_until_idle();
  EXPECT_EQ(handler.committed, "\xE6\x97\xA5\xE6\x9C\xAC");
  // The handler clears its mark only on a commit or an unmark, so this shows that the text event
  // arrived as one of them; the composition had to be checked before it.
  EXPECT_TRUE(handler.marked.empty());
  // Synthesised composition and commit take the same road.
  platform->simulate_composition(*window, "ni", 2);
  platform->run_until_idle();
  EXPECT_EQ(handler.marked, "ni");
  platform->simulate_commit(*window, "\xE4\xBD\xA0");
  platform->run_until_idle();
  // The earlier commit is still in front, as the handler appends.
  EXPECT_EQ(handler.committed, "\xE6\x97\xA5\xE6\x9C\xAC\xE4\xBD\xA0");
  window->set_input_handler(nullptr);
}

TEST_F(SdlPlatformTest, TextInputStaysOnWhileAnyWindowHasAField) {
  // Taken while there is only one window; afterwards `window_id()` could name the second.
  const Uint32 first = window_id();
  WindowOptions o;
  o.title = "second";
  o.bounds = Bounds<Pixels>{{px(0), px(0)}, {px(100), px(100)}};
  auto second = platform->open_window(o);
  ASSERT_TRUE(second) << second.error().message;
  RecordingHandler a, b;
  window->set_input_handler(&a);
  (*second)->set_input_handler(&b);
  (*second)->set_input_handler(&b);  // named again with the next frame: nothing changes
  // SDL has one text input switch for the whole process, not one per window, so the platform may
  // turn it off only when the last field is gone.
  EXPECT_TRUE(SDL_IsTextInputActive());
  (*second)->set_input_handler(nullptr);
  EXPECT_TRUE(SDL_IsTextInputActive());  // the first window's field still takes text
  SDL_Event c{};
  c.type = SDL_TEXTINPUT;
  c.text.windowID = first;
  SDL_strlcpy(c.text.text, "x", sizeof c.text.text);
  SDL_PushEvent(&c);
  platform->run_until_idle();
  // With both windows open, the event goes by its window ID to the first window's handler.
  EXPECT_EQ(a.committed, "x");
  (*second)->set_input_handler(&b);
  // The handler is set again just before, so the window closes while it still has a field. A share
  // left behind would keep text input on and fail the last check.
  second->reset();  // a closed window gives up its share
  EXPECT_TRUE(SDL_IsTextInputActive());
  window->set_input_handler(nullptr);
  EXPECT_FALSE(SDL_IsTextInputActive());
}

TEST_F(SdlPlatformTest, MouseClicksScrollAndDrops) {
  SDL_Event down{};
  down.type = SDL_MOUSEBUTTONDOWN;
  down.button.windowID = window_id();
  down.button.button = SDL_BUTTON_LEFT;
  down.button.clicks = 2;
  down.button.x = 30;
  down.button.y = 40;
  SDL_PushEvent(&down);
  // The release copies the press: same window, button and position.
  SDL_Event up = down;
  up.type = SDL_MOUSEBUTTONUP;
  SDL_PushEvent(&up);
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.windowID = window_id();
  // A motion event holds a mask of held buttons rather than a single one; this bit has to come out
  // as `MouseButton::Back`.
  motion.motion.state = SDL_BUTTON_X1MASK;  // dragging with the back button held
  motion.motion.x = 31;
  motion.motion.y = 41;
  SDL_PushEvent(&motion);
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.windowID = window_id();
  // Only the precise fields are filled in, so the -1.5 lines expected below also show that
  // fractions survive.
  wheel.wheel.preciseY = -1.5f;
  wheel.wheel.preciseX = 2.f;  // SDL's right
  wheel.wheel.mouseX = 5;
  wheel.wheel.mouseY = 6;
  SDL_PushEvent(&wheel);
  SDL_Event drop{};
  drop.type = SDL_DROPBEGIN;
  drop.drop.windowID = window_id();
  SDL_PushEvent(&drop);
  drop.type = SDL_DROPFILE;
  // SDL's contract has the receiver release the name with `SDL_free`, so it must come from SDL's
  // allocator; a literal would break there.
  drop.drop.file = SDL_strdup("/tmp/dropped file.txt");
  SDL_PushEvent(&drop);
  drop.type = SDL_DROPCOMPLETE;
  // The same struct is reused, and the earlier name belongs to whoever took that event. Left in
  // place, the pointer could be freed twice.
  drop.drop.file = nullptr;
  SDL_PushEvent(&drop);
  platform->run_until_idle();

  auto downs = of<MouseDownEvent>();
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].click_count, 2);
  EXPECT_EQ(downs[0].position, (Point<Pixels>{px(30), px(40)}));
  ASSERT_EQ(of<MouseUpEvent>().size(), 1u);
  auto moves = of<MouseMoveEvent>();
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].pressed_button, MouseButton::Back);
  auto scrolls = of<ScrollWheelEvent>();
  ASSERT_EQ(scrolls.size(), 1u);
  EXPECT_EQ(scrolls[0].delta.kind, ScrollDelta::Kind::Lines);
  EXPECT_FLOAT_EQ(scrolls[0].delta.lines.y, -1.5f);
  // A wheel to the right brings in what is on the right, as a wheel down brings in what is below.
  EXPECT_FLOAT_EQ(scrolls[0].delta.lines.x, -2.f);
  EXPECT_EQ(scrolls[0].position, (Point<Pixels>{px(5), px(6)}));
  auto drops = of<FileDropEvent>();
  ASSERT_FALSE(drops.empty());
  // Other phases may come before it; the last event must be the drop itself, with the path from
  // the file event.
  EXPECT_EQ(drops.back().phase, FileDropEvent::Phase::Dropped);
  ASSERT_EQ(drops.back().paths.size(), 1u);
  EXPECT_EQ(drops.back().paths[0], "/tmp/dropped file.txt");
  // This is the place of the motion event. The wheel event after it names (5, 6), which must not
  // move the recorded mouse position.
  EXPECT_EQ(window->mouse_position(), (Point<Pixels>{px(31), px(41)}));
}

TEST_F(SdlPlatformTest, SynthesisedInputIsHandledLikeRealInput) {
  RecordingHandler handler;
  window->set_input_handler(&handler);
  Keystroke k;
  k.key = "h";
  k.modifiers.shift = true;
  k.key_char = "H";
  platform->simulate_input(*window, KeyDownEvent{k, false});
  platform->simulate_input(*window, MouseMoveEvent{{px(7), px(8)}, MouseButton::Left, {}});
  ScrollWheelEvent s;
  s.position = {px(7), px(8)};
  // A delta in pixels, as from a touchpad, where the wheel test above gets lines; it must arrive
  // as -30, neither scaled nor turned round.
  s.delta = ScrollDelta::of_pixels(px(0), px(-30));
  s.touch_phase = TouchPhase::Moved;
  platform->simulate_input(*window, s);
  platform->run_until_idle();
  ASSERT_EQ(of<KeyDownEvent>().size(), 1u);
  EXPECT_EQ(handler.committed, "H");  // unhandled: became text, as a real key would
  ASSERT_EQ(of<MouseMoveEvent>().size(), 1u);
  // Synthesised moves update the window's mouse position too, not just the callbacks.
  EXPECT_EQ(window->mouse_position(), (Point<Pixels>{px(7), px(8)}));
  ASSERT_EQ(of<ScrollWheelEvent>().size(), 1u);
  EXPECT_EQ(of<ScrollWheelEvent>()[0].delta.pixels.y, px(-30));
  window->set_input_handler(nullptr);
}

TEST_F(SdlPlatformTest, FramesResizeCloseAndTheLoop) {
  // `SetUp` has set `frames` back to 0, so one request must give exactly one frame.
  window->request_frame();
  platform->run_until_idle();
  EXPECT_EQ(frames, 1);
  platform->run_until_idle();
  EXPECT_EQ(frames, 1);  // idle: no frame asked, none drawn

  // The new size is read from the callback, which may come only once the loop has run.
  window->resize({px(300), px(150)});
  platform->run_until_idle();
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.back(), (Size<Pixels>{px(300), px(150)}));
  window->set_min_size({px(100), px(50)});
  window->set_title("renamed");

  // A close request the framework refuses keeps the window; an accepted one closes it, and the
  // loop goes on (quitting after the last window is the app's choice).
  SDL_Event close{};
  // Built once and pushed twice: SDL copies the event into its queue, so the struct can be used
  // again.
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  close.window.windowID = window_id();
  SDL_PushEvent(&close);
  platform->run_until_idle();
  EXPECT_FALSE(closed);
  allow_close = true;
  SDL_PushEvent(&close);
  platform->run_until_idle();
  EXPECT_TRUE(closed);

  // Work posted from another thread wakes the sleeping loop; quit ends `run`.
  auto d = platform->dispatcher();
  // A plain bool is enough: the posted work sets it on the thread inside `run`, and the same
  // thread reads it after `run` has returned.
  bool ran = false;
  std::thread t([&] {
    // The pause gives the loop time to fall asleep, so that the post has to wake it rather than be
    // found at the start.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    d->dispatch_on_main([&] {
      ran = true;
      platform->quit();
    });
  });
  // Blocks until the posted work calls `quit`; a lost wake-up would show as a hang here.
  platform->run([] {});
  // A thread still joinable when destroyed ends the process, so it is joined before the check.
  t.join();
  EXPECT_TRUE(ran);
}

TEST(SdlEvents, KeyNamesModifiersAndButtons) {
  struct Case {
    SDL_Keycode key;
    const char* name;
  } cases[] = {{SDLK_a, "a"},         {SDLK_z, "z"},         {SDLK_5, "5"},          {SDLK_MINUS, "-"},
               {SDLK_SPACE, "space"}, {SDLK_RETURN, "enter"}, {SDLK_KP_ENTER, "enter"}, {SDLK_ESCAPE, "escape"},
               {SDLK_F5, "f5"},       {SDLK_F13, "f13"},     {SDLK_PAGEDOWN, "pagedown"}, {SDLK_LEFT, "left"},
               {SDLK_BACKSPACE, "backspace"}, {SDLK_KP_PLUS, "+"}, {0xE9, "\xC3\xA9"}};
  // Return and the keypad's Enter share one name, so a binding to "enter" takes both. A printable
  // key beyond ASCII is named by its UTF-8 text: 0xE9 becomes the bytes c3 a9.
  for (const auto& c : cases) EXPECT_EQ(sdl::key_name(c.key), c.name) << c.name;
  EXPECT_FALSE(sdl::key_name(SDLK_LSHIFT));
  // Left and right keys fold into one flag each: right Ctrl, left Alt and the left GUI key set
  // three flags, and Shift stays off.
  Modifiers m = sdl::modifiers_from(KMOD_RCTRL | KMOD_LALT | KMOD_LGUI);
  EXPECT_TRUE(m.control && m.alt && m.platform && !m.shift);
  for (auto b : {MouseButton::Left, MouseButton::Right, MouseButton::Middle, MouseButton::Back, MouseButton::Forward})
    EXPECT_EQ(sdl::mouse_button(sdl::sdl_button(b)), b);
  // Slashes stay, a space becomes %20, and ü is escaped byte by byte from its UTF-8 form, c3 bc.
  EXPECT_EQ(sdl::file_url("/home/a b/ü.txt"), "file:///home/a%20b/%C3%BC.txt");
  SDL_Keysym space{};
  space.sym = SDLK_SPACE;
  // Space must type " " even when no text event came with it.
  EXPECT_EQ(sdl::keystroke_from(space, std::nullopt)->key_char, " ");
}

}  // namespace
}  // namespace gui

// Real X11 input under Xvfb: key presses and clicks made with the XTest extension travel through
// the X server, SDL's X11 driver and the platform's translation.
namespace gui {
namespace {

using test::XTest;

TEST(SdlX11, RealKeyboardAndMouseInput) {
  test::Xvfb xvfb;
  if (!xvfb.start()) GTEST_SKIP() << "Xvfb could not start here";
  // Set before the platform is created, since SDL's X11 driver looks here for the server to
  // connect to.
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  XTest xtest;
  if (!xtest.open(xvfb.display())) GTEST_SKIP() << "no XTest (libXtst) here";
  auto made = SdlPlatform::create(sdl_driver_options("x11"));
  if (!made) GTEST_SKIP() << made.error().message;
  auto& platform = *made.value();
  WindowOptions o;
  o.bounds = Bounds<Pixels>{{px(0), px(0)}, {px(300), px(200)}};
  o.title = "x11-input";
  auto window = platform.open_window(o);
  ASSERT_TRUE(window) << window.error().message;
  std::vector<PlatformInput> inputs;
  PlatformWindowCallbacks cb;
  cb.on_input = [&](const PlatformInput& e) {
    inputs.push_back(e);
    // Nothing is claimed, so the typed "b" goes on to the input handler as text.
    return false;
  };
  (*window)->set_callbacks(std::move(cb));
  RecordingHandler handler;
  (*window)->set_input_handler(&handler);
  // Input crosses the X server and arrives some time later, so one pass of the loop may be too
  // early. This tries up to 200 times, 10 ms apart, about two seconds, then gives up silently: the
  // checks after each call have to notice.
  auto pump_until = [&](auto done) {
    for (int i = 0; i < 200 && !done(); ++i) {
      platform.run_until_idle();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  // Created hidden, the window maps with its first frame.
  SDL_Window* sdl_window = nullptr;
  // The platform's window does not hand out its SDL window here, so it is found by its unique
  // title among the first 63 IDs.
  for (Uint32 id = 1; id < 64 && !sdl_window; ++id)
    if (SDL_Window* w = SDL_GetWindowFromID(id); w && std::string(SDL_GetWindowTitle(w)) == "x11-input") sdl_window = w;
  ASSERT_NE(sdl_window, nullptr);
  // The loop runs once before the check, so a window that maps without a frame would be caught.
  platform.run_until_idle();
  EXPECT_TRUE(SDL_GetWindowFlags(sdl_window) & SDL_WINDOW_HIDDEN) << "not mapped before its first frame";
  (*window)->draw(Scene{});
  EXPECT_TRUE(SDL_GetWindowFlags(sdl_window) & SDL_WINDOW_SHOWN);
  pump_until([&] { return (*window)->content_size().width > px(0); });
  // With no window manager the keyboard follows the pointer: put it over the window.
  xtest.click_at(40, 30);
  xtest.key(0x62);  // XK_b
  xtest.key(0xff0d);  // XK_Return
  // Waits for both results, since the text and the later Enter key may arrive in different passes.
  pump_until([&] { return handler.committed == "b" && std::any_of(inputs.begin(), inputs.end(), [](const auto& e) {
                            auto* k = std::get_if<KeyDownEvent>(&e);
                            return k && k->keystroke.key == "enter";
                          }); });
  EXPECT_EQ(handler.committed, "b");
  bool clicked = false, typed_b = false;
  for (const auto& e : inputs) {
    // The window opens at (0, 0), so the click at (40, 30) is expected with the same coordinates
    // inside it. `clicked` reflects the last press seen, while `typed_b` stays true once set.
    if (auto* d = std::get_if<MouseDownEvent>(&e))
      clicked = d->button == MouseButton::Left && d->position == Point<Pixels>{px(40), px(30)};
    if (auto* k = std::get_if<KeyDownEvent>(&e)) typed_b |= k->keystroke.key == "b" && k->keystroke.key_char == "b";
  }
  EXPECT_TRUE(clicked);
  EXPECT_TRUE(typed_b);
  (*window)->set_input_handler(nullptr);
}


// A binding to a shifted character ("?", "ctrl-+") is pressed from a real keyboard too, where
// SDL gives no text: no field has the focus, or Ctrl is held.
TEST(SdlX11, ShiftedCharactersNameTheirKeysWithoutTextInput) {
  test::Xvfb xvfb;
  if (!xvfb.start()) GTEST_SKIP() << "Xvfb could not start here";
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  XTest xtest;
  if (!xtest.open(xvfb.display())) GTEST_SKIP() << "no XTest (libXtst) here";
  auto made = SdlPlatform::create(sdl_driver_options("x11"));
  if (!made) GTEST_SKIP() << made.error().message;
  auto& platform = *made.value();
  WindowOptions o;
  o.bounds = Bounds<Pixels>{{px(0), px(0)}, {px(300), px(200)}};
  auto window = platform.open_window(o);
  ASSERT_TRUE(window) << window.error().message;
  std::vector<Keystroke> keys;
  PlatformWindowCallbacks cb;
  cb.on_input = [&](const PlatformInput& e) {
    if (auto* k = std::get_if<KeyDownEvent>(&e)) keys.push_back(k->keystroke);
    return false;
  };
  (*window)->set_callbacks(std::move(cb));
  (*window)->draw(Scene{});
  auto pump_until = [&](auto done) {
    for (int i = 0; i < 200 && !done(); ++i) {
      platform.run_until_idle();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  pump_until([&] { return (*window)->content_size().width > px(0); });
  xtest.click_at(40, 30);
  xtest.chord({0xffe1, 0x2f});          // Shift_L, slash
  xtest.chord({0xffe3, 0xffe1, 0x3d});  // Control_L, Shift_L, equal
  xtest.chord({0xffe1, 0x31});          // Shift_L, 1
  pump_until([&] { return keys.size() >= 3; });
  // The three chords press seven keys, four of them modifiers; only the other three may arrive as
  // key presses.
  ASSERT_EQ(keys.size(), 3u);
  const auto help = Keystroke::parse("?"), zoom = Keystroke::parse("ctrl-+"), bang = Keystroke::parse("!");
  ASSERT_TRUE(help && zoom && bang);
  EXPECT_EQ(keys[0].key, "/");
  // The event names "/" with Shift held, yet a binding written as "?" has to match it.
  EXPECT_TRUE(help->matches(keys[0])) << keys[0].text();
  EXPECT_EQ(keys[1].key, "=");
  EXPECT_TRUE(zoom->matches(keys[1])) << keys[1].text();
  EXPECT_TRUE(bang->matches(keys[2])) << keys[2].text();
  // Shift alone is not enough for a match: Shift-1 is "!", not "?".
  EXPECT_FALSE(help->matches(keys[2]));
}

// A window the desktop minimized (it unmaps it) comes back when the application activates it:
// raising alone leaves a hidden window hidden.
TEST(SdlX11, ActivatingAMinimizedWindowShowsItAgain) {
  test::Xvfb xvfb;
  if (!xvfb.start()) GTEST_SKIP() << "Xvfb could not start here";
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
  if (!x11) GTEST_SKIP() << "no libX11 here";
  // Xlib's functions are looked up at run time, with types that must agree with its own prototypes
  // because the cast checks nothing.
  auto unmap = reinterpret_cast<int (*)(Display*, Window)>(dlsym(x11, "XUnmapWindow"));
  auto flush = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XFlush"));
  auto attributes = reinterpret_cast<int (*)(Display*, Window, XWindowAttributes*)>(dlsym(x11, "XGetWindowAttributes"));
  ASSERT_TRUE(unmap && flush && attributes);
  auto made = SdlPlatform::create(sdl_driver_options("x11"));
  if (!made) GTEST_SKIP() << made.error().message;
  auto& platform = *made.value();
  WindowOptions o;
  o.bounds = Bounds<Pixels>{{px(0), px(0)}, {px(300), px(200)}};
  o.title = "x11-minimized";
  auto window = platform.open_window(o);
  ASSERT_TRUE(window) << window.error().message;
  SDL_Window* sdl_window = nullptr;
  for (Uint32 id = 1; id < 64 && !sdl_window; ++id)
    if (SDL_Window* w = SDL_GetWindowFromID(id); w && std::string(SDL_GetWindowTitle(w)) == "x11-minimized") sdl_window = w;
  ASSERT_NE(sdl_window, nullptr);
  SDL_SysWMinfo info;
  // SDL refuses to fill in the struct unless it first holds the version the caller was built with.
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(sdl_window, &info));
  ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
  // This is SDL's own connection, borrowed for the test and not to be closed here.
  Display* display = info.info.x11.display;
  const Window xwindow = info.info.x11.window;
  // Whether the X server shows the window, once the platform has handled what came meanwhile.
  auto mapped_when = [&](bool wanted) {
    for (int i = 0; i < 200; ++i) {
      platform.run_until_idle();
      XWindowAttributes a{};
      // A failed query counts as neither state, so the wait goes on; after 200 tries the answer is
      // false.
      if (attributes(display, xwindow, &a) && (a.map_state == IsViewable) == wanted) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  };
  (*window)->draw(Scene{});
  ASSERT_TRUE(mapped_when(true));

  unmap(display, xwindow);
  // Xlib buffers requests; the flush sends the unmap now instead of with some later call.
  flush(display);
  ASSERT_TRUE(mapped_when(false));
  // SDL has taken the window for minimized by now.
  for (int i = 0; i < 100 && !(SDL_GetWindowFlags(sdl_window) & SDL_WINDOW_MINIMIZED); ++i) {
    // The server's state can change before SDL has read the event about it. Activating earlier
    // could meet a window SDL still takes for shown, which is not the case under test.
    platform.run_until_idle();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  (*window)->activate();
  // Asks the X server rather than SDL's flags, so the window has to be really visible again.
  EXPECT_TRUE(mapped_when(true)) << "the minimized window stayed hidden";
}

}  // namespace
}  // namespace gui
