// The SDL platform on Wayland, under weston inside Xvfb: windows draw and read back, the cursor
// theme's hands are set, the clipboard answers by type through our own data device, and another
// client's selection and drag (driven by real input: XTest on the Xvfb display, which weston's X11
// back end turns into Wayland input) arrive as the X11 path delivers them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "gui/platform_sdl/sdl_platform.h"
#include "gui/platform_wayland/seat.h"
#include "gui/tests/sdl_xvfb.h"
#include "gui/tests/wayland_client.h"
#include "gui/tests/wayland_compositor.h"
#include "gui/tests/weston.h"
#include "gui/tests/xtest.h"

namespace gui {
namespace {

using namespace std::chrono_literals;

// Restores the variables a test points at its own servers.
class SavedEnvironment {
 public:
  SavedEnvironment() {
    for (const char* name : kNames)
      if (const char* v = getenv(name)) saved_.emplace_back(name, v);
  }
  ~SavedEnvironment() {
    for (const char* name : kNames) unsetenv(name);
    for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
  }

 private:
  static constexpr const char* kNames[] = {"DISPLAY", "XDG_RUNTIME_DIR", "WAYLAND_DISPLAY"};
  std::vector<std::pair<std::string, std::string>> saved_;
};

class WestonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!xvfb.start()) GTEST_SKIP() << "Xvfb could not start here";
    if (!weston.start(xvfb.display(), shell())) GTEST_SKIP() << "weston (x11 back end) could not start here";
    unsetenv("DISPLAY");  // nothing may fall back to X11
    setenv("XDG_RUNTIME_DIR", weston.runtime_dir().c_str(), 1);
    setenv("WAYLAND_DISPLAY", weston.socket().c_str(), 1);
    auto made = SdlPlatform::create(sdl_driver_options("wayland"));
    ASSERT_TRUE(made) << made.error().message;
    platform = std::move(made.value());
    ASSERT_EQ(platform->video_driver(), "wayland");
  }
  virtual std::string shell() const { return "kiosk-shell.so"; }
  void TearDown() override {
    window.reset();
    platform.reset();
  }

  // A window that records the outside drags it is given, drawn once so that it maps.
  void open_window() {
    WindowOptions wo;
    wo.bounds = Bounds<Pixels>{{px(0), px(0)}, {px(200), px(100)}};
    auto w = platform->open_window(wo);
    ASSERT_TRUE(w) << w.error().message;
    window = std::move(w.value());
    PlatformWindowCallbacks cb;
    cb.on_input = [this](const PlatformInput& e) {
      if (auto* d = std::get_if<FileDropEvent>(&e)) drops.push_back(*d);
      if (auto* m = std::get_if<MouseMoveEvent>(&e)) pointer = m->position;
      return true;
    };
    window->set_callbacks(std::move(cb));
    window->draw(Scene{});
  }

  template <class F>
  bool pump_until(F done) {
    for (int i = 0; i < 500 && !done(); ++i) {
      platform->run_until_idle();
      std::this_thread::sleep_for(10ms);
    }
    return done();
  }
  std::optional<ClipboardItem> read(ClipboardKind kind) {
    std::optional<std::optional<ClipboardItem>> answer;
    platform->read_clipboard_item(kind, [&](std::optional<ClipboardItem> i) { answer = std::move(i); });
    EXPECT_FALSE(answer) << "answered later, on the loop";
    EXPECT_TRUE(pump_until([&] { return answer.has_value(); })) << "no answer in 5 s";
    return answer ? *answer : std::nullopt;
  }
  // Reads until `want` holds: a selection comes back from the compositor after a round trip.
  // Within 15 s in all, so that a compositor that never answers fails the test well inside the
  // test runner's own timeout (each read alone may wait 5 s).
  template <class F>
  std::optional<ClipboardItem> read_until(ClipboardKind kind, F want) {
    for (auto until = std::chrono::steady_clock::now() + 15s; std::chrono::steady_clock::now() < until;) {
      if (auto item = read(kind); item && want(*item)) return item;
      std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
  }
  long count(FileDropEvent::Phase p) const {
    return std::count_if(drops.begin(), drops.end(), [&](const FileDropEvent& e) { return e.phase == p; });
  }

  SavedEnvironment environment;
  test::Xvfb xvfb;
  test::Weston weston;
  std::unique_ptr<SdlPlatform> platform;
  std::unique_ptr<PlatformWindow> window;
  std::vector<FileDropEvent> drops;
  std::optional<Point<Pixels>> pointer;  // where the last mouse move was, in the window
};

// Under weston's desktop shell: windows stay shown side by side (the kiosk shell shows only the
// active one, so nothing could be dragged from one to another).
class WestonDesktopTest : public WestonTest {
 protected:
  std::string shell() const override { return "desktop-shell.so"; }
};

std::string png_like(std::size_t n) {
  std::string s = "\x89PNG\r\n\x1a\n";
  for (std::size_t i = s.size(); i < n; ++i) s.push_back(static_cast<char>((i * 7919) % 251));
  return s;
}

TEST_F(WestonTest, WindowsDrawCursorsAndTextClipboard) {
  WindowOptions wo;
  wo.bounds = Bounds<Pixels>{{px(0), px(0)}, {px(200), px(100)}};
  auto w = platform->open_window(wo);
  ASSERT_TRUE(w) << w.error().message;

  Scene scene;
  Path bar;
  bar.contours = {{{10, 10}, {190, 10}, {190, 30}, {10, 30}}};
  bar.content_mask = {{{0, 0}, {200, 100}}};
  bar.color = {1, 1, 1, 1};
  scene.insert(bar);
  scene.finish();
  (*w)->draw(scene);
  auto frame = (*w)->read_frame();
  ASSERT_TRUE(frame);
  const int width = static_cast<int>(frame->size.width);
  auto at = [&](int x, int y) { return frame->rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; };
  EXPECT_EQ(at(100, 20), 255);
  EXPECT_EQ(at(100, 60), 0);

  for (CursorStyle s : {CursorStyle::OpenHand, CursorStyle::ClosedHand, CursorStyle::DragCopy, CursorStyle::Arrow})
    platform->set_cursor_style(s);

  // Written by SDL; read back even before the window has the keyboard (then from SDL's own text).
  platform->write_to_clipboard("wayland text");
  auto text = read(ClipboardKind::Clipboard);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, ClipboardItem::of_text("wayland text"));
}

// Images and files go out through a data source of our own: another client reads them through
// the compositor, and this program reads its own without it.
TEST_F(WestonTest, ImagesAndFilesAreOfferedToOtherClients) {
  open_window();
  ASSERT_TRUE(pump_until([&] { return window->is_active(); })) << "the window never got the keyboard";
  const std::string image = png_like(300 * 1024);  // more than a pipe holds at once
  ClipboardItem item = ClipboardItem::of_paths({"/tmp/a b.png", "/tmp/c.txt"}, true);
  item.entries.emplace_back(ClipboardImage{"image/png", std::vector<uint8_t>(image.begin(), image.end())});
  platform->write_clipboard_item(ClipboardKind::Clipboard, item);
  auto own = read(ClipboardKind::Clipboard);
  ASSERT_TRUE(own);
  EXPECT_EQ(own->entries, item.entries);

  // The other client maps on top and takes the keyboard, and with it the selection.
  test::WaylandClient other;
  ASSERT_TRUE(other.start({}));
  std::optional<std::string> png;
  ASSERT_TRUE(pump_until([&] { return (png = other.read_selection("image/png")).has_value(); }));
  EXPECT_TRUE(*png == image);
  EXPECT_EQ(other.read_selection("x-special/gnome-copied-files"), "cut\nfile:///tmp/a%20b.png\nfile:///tmp/c.txt");
  EXPECT_EQ(other.read_selection("text/uri-list"), "file:///tmp/a%20b.png\r\nfile:///tmp/c.txt\r\n");
  EXPECT_EQ(other.read_selection("text/plain;charset=utf-8"), "/tmp/a b.png\n/tmp/c.txt");
  EXPECT_FALSE(other.read_selection("image/jpeg"));

  // Text written afterwards through SDL replaces it.
  platform->write_to_clipboard("plain");
  auto text = read(ClipboardKind::Clipboard);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, ClipboardItem::of_text("plain"));
}

// Another client drags files over the window, and copies an image with its files. The drag is
// made of real pointer input: a press in the other client's corner (which gives it the serial it
// starts the drag with), moves over our window, out and back, and the release.
TEST_F(WestonDesktopTest, AnotherClientsDragAndSelection) {
  test::XTest xtest;
  if (!xtest.open(xvfb.display())) GTEST_SKIP() << "no XTest (libXtst) here";
  open_window();
  window->zoom();  // maximized: under the shell's panel, where the other client's window goes too
  ASSERT_TRUE(pump_until([&] { return window->is_active() && window->content_size().width == px(800); }));
  window->draw(Scene{});  // a frame at the new size puts it there
  for (int i = 0; i < 20; ++i) {
    platform->run_until_idle();
    std::this_thread::sleep_for(10ms);
  }
  // Where the window is on the screen: Wayland does not say, the pointer does.
  // Weston's X11 back end moves its pointer by the X pointer's steps, from where the X pointer was
  // (the screen's centre): a move to the corner, where both stop, makes them agree.
  xtest.move_to(0, 0);
  std::this_thread::sleep_for(100ms);
  xtest.move_to(390, 290);
  std::this_thread::sleep_for(50ms);
  xtest.move_to(400, 300);
  ASSERT_TRUE(pump_until([&] { return pointer.has_value(); }));
  const int left = 400 - int(pointer->x.value), top = 300 - int(pointer->y.value);
  auto move = [&](int x, int y) { xtest.move_to(left + x, top + y); };
  auto glide = [&](int x0, int y0, int x1, int y1) {
    for (int i = 1; i <= 8; ++i) {
      move(x0 + (x1 - x0) * i / 8, y0 + (y1 - y0) * i / 8);
      std::this_thread::sleep_for(5ms);
    }
  };

  const std::string image = png_like(100 * 1024);
  test::WaylandClient::Options o;
  o.maximized = true;
  o.selection = {{"x-special/gnome-copied-files", "cut\nfile:///tmp/a%20b.png"},
                 {"text/uri-list", "file:///tmp/a%20b.png\r\n"},
                 {"image/png", image},
                 {"text/plain;charset=utf-8", "/tmp/a b.png"}};
  o.drag = {{"text/uri-list", "file:///tmp/x.txt\r\nfile:///tmp/y%20z.md\r\n"}, {"text/plain;charset=utf-8", "x"}};
  test::WaylandClient other;
  ASSERT_TRUE(other.start(o));
  ASSERT_TRUE(pump_until([&] { return other.selection_set(); })) << "the other client never got the keyboard";

  move(40, 40);
  std::this_thread::sleep_for(50ms);
  xtest.press(true);
  ASSERT_TRUE(pump_until([&] { return other.drag_started(); }));
  glide(40, 40, 300, 200);
  ASSERT_TRUE(pump_until([&] {
    return !drops.empty() && drops.back().phase == FileDropEvent::Phase::Moved &&
           drops.back().position == Point<Pixels>{px(300), px(200)};
  }));
  ASSERT_EQ(drops.front().phase, FileDropEvent::Phase::Entered);
  EXPECT_EQ(drops.front().mime_types, (std::vector<std::string>{"text/uri-list", "text/plain;charset=utf-8"}));
  EXPECT_TRUE(drops.front().paths.empty()) << "paths come with the drop";

  // Back over the other client: the drag leaves the window; then it returns.
  glide(300, 200, 40, 40);
  ASSERT_TRUE(pump_until([&] { return count(FileDropEvent::Phase::Exited) == 1; }));
  glide(40, 40, 350, 250);
  ASSERT_TRUE(pump_until([&] { return count(FileDropEvent::Phase::Entered) == 2; }));

  xtest.press(false);
  ASSERT_TRUE(pump_until([&] { return count(FileDropEvent::Phase::Dropped) == 1; }));
  const FileDropEvent& dropped = drops.back();
  EXPECT_EQ(dropped.paths, (std::vector<std::filesystem::path>{"/tmp/x.txt", "/tmp/y z.md"}));
  EXPECT_EQ(dropped.position, (Point<Pixels>{px(350), px(250)}));
  for (int i = 0; i < 10; ++i) {
    platform->run_until_idle();
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(count(FileDropEvent::Phase::Dropped), 1) << "one drop: SDL's data device sees none of it";
  EXPECT_EQ(count(FileDropEvent::Phase::Exited), 1) << "the drop ends the drag; no leave after it";
  EXPECT_TRUE(other.drop_performed());

  // A source that would move the files: taken by copy only, so there is no drop (and no source
  // deletes files it thinks were moved).
  other.set_drag_actions(WL_DATA_DEVICE_MANAGER_DND_ACTION_MOVE);
  glide(350, 250, 40, 40);
  xtest.press(true);
  ASSERT_TRUE(pump_until([&] { return other.drag_started(); }));
  glide(40, 40, 200, 150);
  ASSERT_TRUE(pump_until([&] { return count(FileDropEvent::Phase::Entered) == 3 && drops.back().phase == FileDropEvent::Phase::Moved; }));
  xtest.press(false);
  ASSERT_TRUE(pump_until([&] { return count(FileDropEvent::Phase::Exited) == 2; }));
  EXPECT_EQ(count(FileDropEvent::Phase::Dropped), 1);

  // A click on the window gives it the keyboard, and with it the other client's selection. Weston
  // serves only the newest offer of a source, which is the one it gave SDL's data device (the
  // older one): here the platform falls back to SDL's text. Other compositors serve every offer,
  // and then the files and the image come by type (tested against the tests' own compositor).
  move(400, 300);
  xtest.press(true);
  xtest.press(false);
  ASSERT_TRUE(pump_until([&] { return window->is_active(); }));
  // SDL gives up reading another client's text after a few milliseconds and answers an empty
  // one: on a busy machine the other client may not have written it yet, so it is read again.
  auto got = read_until(ClipboardKind::Clipboard, [](const ClipboardItem& i) { return i.text() && !i.text()->empty(); });
  ASSERT_TRUE(got);
  EXPECT_EQ(*got->text(), "/tmp/a b.png");
}

// Pinches and the primary selection, which weston's X11 back end lacks, and another client's
// selection by type (which weston gives SDL's data device alone), against the tests' own
// compositor: our seat on a display of its own, as it is on SDL's.
TEST(WaylandSeat, PinchesAndSelectionsWhereTheCompositorHasThem) {
  SavedEnvironment environment;
  char dir[] = "/tmp/wayland-seat-XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  setenv("XDG_RUNTIME_DIR", dir, 1);
  {
    test::MiniCompositor compositor;
    ASSERT_TRUE(compositor.start());
    wl_display* display = wl_display_connect(compositor.socket().c_str());
    ASSERT_NE(display, nullptr);
    wl_compositor* wl_comp = nullptr;
    wl_registry* registry = wl_display_get_registry(display);
    static constexpr wl_registry_listener kRegistry = {
        [](void* data, wl_registry* r, uint32_t name, const char* iface, uint32_t) {
          if (std::string_view(iface) == "wl_compositor")
            *static_cast<wl_compositor**>(data) = static_cast<wl_compositor*>(wl_registry_bind(r, name, &wl_compositor_interface, 4));
        },
        [](void*, wl_registry*, uint32_t) {}};
    wl_registry_add_listener(registry, &kRegistry, &wl_comp);
    wl_display_roundtrip(display);
    ASSERT_NE(wl_comp, nullptr);
    wl_surface* surface = wl_compositor_create_surface(wl_comp);
    wl_display_roundtrip(display);

    std::mutex mutex;
    std::vector<wayland::PinchStep> pinches;
    wayland::SeatCallbacks cb;
    cb.on_pinch = [&](wayland::PinchStep p) {
      std::lock_guard lock(mutex);
      pinches.push_back(p);
    };
    auto seat = wayland::Seat::start(display, std::move(cb));
    ASSERT_TRUE(seat);
    EXPECT_TRUE(seat->has_pinch());
    EXPECT_TRUE(seat->has_primary_selection());
    // `done` runs until it first holds and not once more: a step that acts (a pinch sent) acts once.
    auto wait = [&](auto done) {
      for (int i = 0; i < 300; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(10ms);
      }
      return false;
    };

    // Once the compositor has our pointer and its pinch gesture.
    ASSERT_TRUE(wait([&] { return compositor.pinch(120, 80.5, {1.5, 1.2}, false); }));
    ASSERT_TRUE(wait([&] {
      std::lock_guard lock(mutex);
      return pinches.size() == 4;
    }));
    using Phase = wayland::PinchStep::Phase;
    const std::pair<Phase, double> steps[] = {{Phase::Begin, 1}, {Phase::Update, 1.5}, {Phase::Update, 1.2}, {Phase::End, 1}};
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(pinches[i].phase, steps[i].first) << i;
      EXPECT_NEAR(pinches[i].scale, steps[i].second, 1e-2) << i;
      EXPECT_EQ(pinches[i].surface, static_cast<void*>(surface)) << i;
      EXPECT_EQ(pinches[i].x, 120) << "at the pointer";
      EXPECT_EQ(pinches[i].y, 80.5);
    }
    EXPECT_FALSE(pinches[3].cancelled);

    // The primary selection by type.
    ASSERT_TRUE(compositor.set_primary({{"text/plain;charset=utf-8", "selected"}, {"image/png", "\x89PNG-bytes"}}));
    std::optional<ClipboardItem> item;
    ASSERT_TRUE(wait([&] {
      std::promise<std::optional<ClipboardItem>> answer;
      seat->read(ClipboardKind::Primary, [&](std::optional<ClipboardItem> i) { answer.set_value(std::move(i)); });
      item = answer.get_future().get();
      return item.has_value();
    }));
    ASSERT_TRUE(item->image());
    EXPECT_EQ(item->image()->mime_type, "image/png");
    EXPECT_EQ(std::string(item->image()->bytes.begin(), item->image()->bytes.end()), "\x89PNG-bytes");
    EXPECT_EQ(*item->text(), "selected");
    std::promise<std::optional<ClipboardItem>> none;
    seat->read(ClipboardKind::Clipboard, [&](std::optional<ClipboardItem> i) { none.set_value(std::move(i)); });
    EXPECT_FALSE(none.get_future().get()) << "nothing in the clipboard yet";

    // Another client's copied files with an image, by type.
    ASSERT_TRUE(compositor.set_selection({{"x-special/gnome-copied-files", "copy\nfile:///tmp/a%20b.png"},
                                          {"text/uri-list", "file:///tmp/a%20b.png\r\n"},
                                          {"image/jpeg", "jpeg"},
                                          {"UTF8_STRING", "/tmp/a b.png"}}));
    ASSERT_TRUE(wait([&] {
      std::promise<std::optional<ClipboardItem>> answer;
      seat->read(ClipboardKind::Clipboard, [&](std::optional<ClipboardItem> i) { answer.set_value(std::move(i)); });
      item = answer.get_future().get();
      return item.has_value();
    }));
    EXPECT_EQ(item->entries, (std::vector<ClipboardEntry>{ClipboardPaths{{"/tmp/a b.png"}, false},
                                                          ClipboardImage{"image/jpeg", {'j', 'p', 'e', 'g'}},
                                                          std::string("/tmp/a b.png")}));
    // A caller that waits (the platform's plain-text read) asks for the text alone.
    std::promise<std::optional<ClipboardItem>> text;
    wayland::ReadOptions text_only;
    text_only.text_only = true;
    seat->read(ClipboardKind::Clipboard, [&](std::optional<ClipboardItem> i) { text.set_value(std::move(i)); }, text_only);
    EXPECT_EQ(text.get_future().get(), ClipboardItem::of_text("/tmp/a b.png"));

    // And offered as the primary selection.
    ASSERT_TRUE(seat->offer(ClipboardKind::Primary, ClipboardItem::of_image({"image/png", {1, 2, 3}})));
    ASSERT_TRUE(wait([&] { return !compositor.primary_source_types().empty(); }));
    EXPECT_EQ(compositor.primary_source_types(), (std::vector<std::string>{"image/png"}));
    EXPECT_EQ(compositor.read_primary_source("image/png"), std::string("\x01\x02\x03"));

    seat.reset();
    wl_surface_destroy(surface);
    wl_compositor_destroy(wl_comp);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
  }
  std::filesystem::remove_all(dir);
}

TEST(WaylandOffers, WhatIsReadFromWhatASourceOffers) {
  using Types = std::vector<std::string>;
  const std::pair<Types, Types> cases[] = {
      // A file manager's copy: both file lists (one tells a cut), then text.
      {{"x-special/gnome-copied-files", "text/uri-list", "UTF8_STRING", "text/plain;charset=utf-8"},
       {"x-special/gnome-copied-files", "text/uri-list", "text/plain;charset=utf-8"}},
      // A browser's image: PNG over the others, whatever their order.
      {{"text/html", "image/jpeg", "image/png", "text/plain"}, {"image/png", "text/plain"}},
      {{"image/webp", "image/jpeg"}, {"image/webp"}},
      {{"application/x-something"}, {}},
  };
  for (const auto& [offered, read] : cases) EXPECT_EQ(wayland::types_to_read(offered), read) << offered.front();

  using Reads = std::vector<std::pair<std::string, std::optional<std::string>>>;
  auto item = wayland::item_of_reads(Reads{{"x-special/gnome-copied-files", "cut\nfile:///a"},
                                           {"text/uri-list", "file:///a\r\nfile:///b%20c\r\n"},
                                           {"image/png", std::nullopt},  // timed out
                                           {"text/plain;charset=utf-8", "/a\n/b c"}});
  ASSERT_TRUE(item);
  EXPECT_EQ(item->entries, (std::vector<ClipboardEntry>{ClipboardPaths{{"/a", "/b c"}, true}, std::string("/a\n/b c")}))
      << "the uri-list's files, the copied-files list's cut";
  EXPECT_FALSE(wayland::item_of_reads(Reads{{"image/png", ""}, {"text/uri-list", std::nullopt}}))
      << "an empty image and a failed read make nothing";

  // What we offer reads back as what was written, the files also as text.
  ClipboardItem written = ClipboardItem::of_paths({"/tmp/a b"}, false);
  written.entries.emplace_back(ClipboardImage{"image/png", {1, 2, 3}});
  Reads back;
  Types offered;
  auto offers = wayland::offers_of(written);
  for (const auto& [type, bytes] : offers) offered.push_back(type);
  for (const auto& type : wayland::types_to_read(offered))
    for (const auto& [t, bytes] : offers)
      if (t == type) back.emplace_back(t, bytes);
  auto round = wayland::item_of_reads(back);
  ASSERT_TRUE(round);
  written.entries.emplace_back(std::string("/tmp/a b"));
  EXPECT_EQ(*round, written);
}

}  // namespace
}  // namespace gui
