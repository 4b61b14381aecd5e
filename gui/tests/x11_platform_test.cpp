// X11 under Xvfb: selections read by type from another client (INCR, time-outs, the program's
// own selection served while it is read), and cursors from the user's cursor theme.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <fstream>
#include <optional>
#include <thread>
#include <vector>

#include "gui/platform_sdl/sdl_platform.h"
#include "gui/platform_sdl/sdl_x11.h"
#include "gui/platform_x11/cursor_theme.h"
#include "gui/platform_x11/selection.h"
#include "gui/tests/sdl_xvfb.h"
// Xlib last: its macros (None, Status) clash with common names.
#include <SDL2/SDL_syswm.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/extensions/XInput2.h>

#include "gui/tests/x11_selection_owner.h"

namespace gui {
namespace {

using namespace std::chrono_literals;
using test::SelectionOwner;

std::string png_like(std::size_t n) {
  std::string s = "\x89PNG\r\n\x1a\n";
  for (std::size_t i = s.size(); i < n; ++i) s.push_back(static_cast<char>((i * 7919) % 251));
  return s;
}

class X11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!xvfb.start()) GTEST_SKIP() << "Xvfb could not start here";
    setenv("DISPLAY", xvfb.display().c_str(), 1);
  }
  void drags_arrive(bool made_ahead);
  test::Xvfb xvfb;
};

TEST_F(X11Test, FilesImageAndTextFromAFileManagersCopy) {
  const std::string image = png_like(300 * 1024);  // more than one INCR chunk
  SelectionOwner owner;
  ASSERT_TRUE(owner.start(xvfb.display(),
                          {{"x-special/gnome-copied-files", "", "cut\nfile:///tmp/a%20b.png\nfile:///tmp/c.txt"},
                           {"text/uri-list", "", "file:///tmp/a%20b.png\r\nfile:///tmp/c.txt\r\n"},
                           {"image/jpeg", "", "not chosen"},
                           {"image/png", "", image},
                           {"UTF8_STRING", "", "/tmp/a b.png\n/tmp/c.txt"}},
                          {}));
  auto item = x11::read_selection(xvfb.display(), ClipboardKind::Clipboard);
  ASSERT_TRUE(item);
  ASSERT_EQ(item->entries.size(), 3u);
  ASSERT_TRUE(std::holds_alternative<ClipboardPaths>(item->entries[0])) << "files come first";
  EXPECT_EQ(item->paths()->paths, (std::vector<std::filesystem::path>{"/tmp/a b.png", "/tmp/c.txt"}));
  EXPECT_TRUE(item->paths()->cut);
  ASSERT_TRUE(item->image());
  EXPECT_EQ(item->image()->mime_type, "image/png");
  EXPECT_EQ(std::string(item->image()->bytes.begin(), item->image()->bytes.end()), image);
  EXPECT_GE(owner.incr_transfers(), 1);
  EXPECT_EQ(*item->text(), "/tmp/a b.png\n/tmp/c.txt");
  // The primary selection is another selection: nobody owns it.
  EXPECT_FALSE(x11::read_selection(xvfb.display(), ClipboardKind::Primary));
}

TEST_F(X11Test, OwnersThatAnswerLittleOrNothing) {
  {
    // An old client: no TARGETS, Latin-1 text only, in PRIMARY.
    SelectionOwner owner;
    SelectionOwner::Options o;
    o.selection = "PRIMARY";
    ASSERT_TRUE(owner.start(xvfb.display(), {{"STRING", "STRING", "caf\xE9"}}, o));
    auto item = x11::read_selection(xvfb.display(), ClipboardKind::Primary, {std::chrono::milliseconds(300)});
    ASSERT_TRUE(item);
    EXPECT_EQ(item->entries, std::vector<ClipboardEntry>{std::string("caf\xC3\xA9")});
  }
  {
    // An owner that never answers gives nothing once the time-out passes, not a hang.
    SelectionOwner owner;
    SelectionOwner::Options o;
    o.answer = false;
    ASSERT_TRUE(owner.start(xvfb.display(), {{"UTF8_STRING", "", "x"}}, o));
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(x11::read_selection(xvfb.display(), ClipboardKind::Clipboard, {std::chrono::milliseconds(200)}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  }
  {
    // Larger than the reader accepts: dropped, not half read.
    SelectionOwner owner;
    ASSERT_TRUE(owner.start(xvfb.display(), {{"image/png", "", png_like(200 * 1024)}}, {}));
    x11::SelectionReadOptions small;
    small.max_bytes = 100 * 1024;
    EXPECT_FALSE(x11::read_selection(xvfb.display(), ClipboardKind::Clipboard, small));
  }
}

TEST_F(X11Test, PlatformReadsTypedContentsWhileItsLoopRuns) {
  auto made = SdlPlatform::create(sdl_driver_options("x11"));
  if (!made) GTEST_SKIP() << made.error().message;
  auto& platform = *made.value();
  WindowOptions wo;
  wo.bounds = Bounds<Pixels>{{px(0), px(0)}, {px(100), px(100)}};
  auto window = platform.open_window(wo);
  ASSERT_TRUE(window) << window.error().message;
  auto read = [&](ClipboardKind kind) {
    std::optional<std::optional<ClipboardItem>> answer;
    platform.read_clipboard_item(kind, [&](std::optional<ClipboardItem> item) { answer = std::move(item); });
    EXPECT_FALSE(answer) << "answered later, on the loop";
    for (int i = 0; i < 300 && !answer; ++i) {
      platform.run_until_idle();
      std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(answer) << "no answer in 3 s";
    return answer ? *answer : std::nullopt;
  };
  // The program's own text: SDL's connection owns it and the loop serves it while it is read.
  platform.write_to_clipboard("own text");
  auto own = read(ClipboardKind::Clipboard);
  ASSERT_TRUE(own);
  EXPECT_EQ(own->text() ? *own->text() : "", "own text");

  SelectionOwner owner;
  ASSERT_TRUE(owner.start(xvfb.display(), {{"image/png", "", png_like(100 * 1024)}, {"UTF8_STRING", "", "shot.png"}}, {}));
  auto other = read(ClipboardKind::Clipboard);
  ASSERT_TRUE(other && other->image());
  EXPECT_EQ(other->image()->bytes.size(), 100u * 1024);
  EXPECT_EQ(*other->text(), "shot.png");
}

TEST_F(X11Test, ImagesAndFilesAreOfferedToOtherPrograms) {
  auto made = SdlPlatform::create(sdl_driver_options("x11"));
  if (!made) GTEST_SKIP() << made.error().message;
  auto& platform = *made.value();
  auto window = platform.open_window({});
  ASSERT_TRUE(window);
  const std::string image = png_like(200 * 1024);  // INCR
  ClipboardItem item = ClipboardItem::of_paths({"/tmp/a b.png"}, true);
  item.entries.emplace_back(ClipboardImage{"image/png", std::vector<uint8_t>(image.begin(), image.end())});
  platform.write_clipboard_item(ClipboardKind::Clipboard, item);
  // Another program reads it, on a connection of its own: the loop need not run.
  auto got = x11::read_selection(xvfb.display(), ClipboardKind::Clipboard);
  ASSERT_TRUE(got);
  ASSERT_TRUE(got->paths());
  EXPECT_EQ(*got->paths(), (ClipboardPaths{{"/tmp/a b.png"}, true}));
  ASSERT_TRUE(got->image());
  EXPECT_EQ(got->image()->bytes.size(), image.size());
  EXPECT_TRUE(got->image()->bytes == std::vector<uint8_t>(image.begin(), image.end()));
  EXPECT_EQ(*got->text(), "/tmp/a b.png") << "the paths as text for programs that take text";
  EXPECT_EQ(platform.read_from_clipboard(), "/tmp/a b.png") << "SDL reads it from us too";
  // Text written afterwards replaces it.
  platform.write_to_clipboard("plain");
  std::optional<std::optional<ClipboardItem>> answer;
  platform.read_clipboard_item(ClipboardKind::Clipboard, [&](std::optional<ClipboardItem> i) { answer = std::move(i); });
  for (int i = 0; i < 300 && !answer; ++i) {
    platform.run_until_idle();
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(answer && *answer);
  EXPECT_EQ(**answer, ClipboardItem::of_text("plain"));
}

// Another program drags files into the window: enter (with the offered types), positions, then
// a leave, or a drop whose paths SDL fetches from the source's XdndSelection. Also for a first
// window of known size, made on the platform's own connection (which the source's messages reach,
// as its maker) while SDL's video starts, and handed to SDL after its first frame.
TEST_F(X11Test, DragsFromAnotherProgramArriveBeforeTheDrop) {
  for (const bool made_ahead : {false, true}) {
    SCOPED_TRACE(made_ahead ? "the window made before SDL's video" : "SDL's window");
    drags_arrive(made_ahead);
  }
}

void X11Test::drags_arrive(bool made_ahead) {
  SdlPlatformOptions options = sdl_driver_options("x11");
  if (made_ahead) options.first_window_pixels = Size<int>{300, 200};
  auto made = SdlPlatform::create(options);
  if (!made) GTEST_SKIP() << made.error().message;
  auto& platform = *made.value();
  WindowOptions wo;
  wo.title = "xdnd-target";
  wo.bounds = Bounds<Pixels>{{px(0), px(0)}, {px(300), px(200)}};
  auto window = platform.open_window(wo);
  ASSERT_TRUE(window) << window.error().message;
  std::vector<FileDropEvent> drops;
  PlatformWindowCallbacks cb;
  cb.on_input = [&](const PlatformInput& e) {
    if (auto* d = std::get_if<FileDropEvent>(&e)) drops.push_back(*d);
    return true;
  };
  (*window)->set_callbacks(std::move(cb));
  (*window)->draw(Scene{});  // maps it
  platform.run_until_idle();  // SDL has the window
  SDL_Window* sdl_window = nullptr;
  for (Uint32 id = 1; id < 64 && !sdl_window; ++id)
    if (SDL_Window* w = SDL_GetWindowFromID(id); w && std::string(SDL_GetWindowTitle(w)) == "xdnd-target") sdl_window = w;
  ASSERT_NE(sdl_window, nullptr);
  const Window target = sdl::x11_window_of(sdl_window);
  ASSERT_NE(target, 0u);
  auto pump_until = [&](auto done) {
    for (int i = 0; i < 300 && !done(); ++i) {
      platform.run_until_idle();
      std::this_thread::sleep_for(10ms);
    }
    return done();
  };
  pump_until([&] { return (*window)->content_size().width > px(0); });

  SelectionOwner source;
  SelectionOwner::Options so;
  so.selection = "XdndSelection";
  ASSERT_TRUE(source.start(xvfb.display(), {{"text/uri-list", "", "file:///tmp/a%20b.png\r\nfile:///tmp/c.txt\r\n"}}, so));
  Display* d = XOpenDisplay(xvfb.display().c_str());
  ASSERT_NE(d, nullptr);
  auto send = [&](const char* message, long l1, long l2, long l3, long l4) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.display = d;
    ev.xclient.window = target;
    ev.xclient.message_type = XInternAtom(d, message, False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(source.window());
    ev.xclient.data.l[1] = l1;
    ev.xclient.data.l[2] = l2;
    ev.xclient.data.l[3] = l3;
    ev.xclient.data.l[4] = l4;
    XSendEvent(d, target, False, NoEventMask, &ev);
    XFlush(d);
  };
  const long uri_list = static_cast<long>(XInternAtom(d, "text/uri-list", False));
  const long text_plain = static_cast<long>(XInternAtom(d, "text/plain", False));
  const long copy = static_cast<long>(XInternAtom(d, "XdndActionCopy", False));
  int wx = 0, wy = 0;
  SDL_GetWindowPosition(sdl_window, &wx, &wy);
  auto position = [&](int x, int y) { send("XdndPosition", 0, ((wx + x) << 16) | (wy + y), 0, copy); };
  auto count = [&](FileDropEvent::Phase p) {
    return std::count_if(drops.begin(), drops.end(), [&](const FileDropEvent& e) { return e.phase == p; });
  };

  // A drag that passes over and leaves.
  send("XdndEnter", 5L << 24, uri_list, text_plain, 0);
  position(40, 30);
  ASSERT_TRUE(pump_until([&] { return count(FileDropEvent::Phase::Moved) == 1; }));
  ASSERT_EQ(drops[0].phase, FileDropEvent::Phase::Entered);
  EXPECT_EQ(drops[0].mime_types, (std::vector<std::string>{"text/uri-list", "text/plain"}));
  EXPECT_EQ(drops[1].position, (Point<Pixels>{px(40), px(30)}));
  send("XdndLeave", 0, 0, 0, 0);
  ASSERT_TRUE(pump_until([&] { return count(FileDropEvent::Phase::Exited) == 1; }));
  EXPECT_EQ(count(FileDropEvent::Phase::Dropped), 0);

  // A drag that ends in a drop: the paths come with it, where the pointer was last.
  drops.clear();
  send("XdndEnter", 5L << 24, uri_list, 0, 0);
  position(50, 50);
  position(120, 80);
  ASSERT_TRUE(pump_until([&] { return count(FileDropEvent::Phase::Moved) == 2; }));
  send("XdndDrop", 0, 0, 0, 0);
  ASSERT_TRUE(pump_until([&] { return count(FileDropEvent::Phase::Dropped) == 1; }));
  const FileDropEvent& dropped = drops.back();
  EXPECT_EQ(dropped.phase, FileDropEvent::Phase::Dropped);
  EXPECT_EQ(dropped.paths, (std::vector<std::filesystem::path>{"/tmp/a b.png", "/tmp/c.txt"}));
  EXPECT_EQ(dropped.position, (Point<Pixels>{px(120), px(80)}));
  EXPECT_EQ(count(FileDropEvent::Phase::Entered), 1) << "one enter: SDL's drop is not reported twice";

  // More than three types: the source lists them in a property of its window.
  drops.clear();
  std::vector<Atom> types;
  for (const char* t : {"text/uri-list", "text/plain", "x-special/gnome-icon-list", "application/x-kde-cutselection"})
    types.push_back(XInternAtom(d, t, False));
  XChangeProperty(d, source.window(), XInternAtom(d, "XdndTypeList", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(types.data()), static_cast<int>(types.size()));
  XSync(d, False);
  send("XdndEnter", (5L << 24) | 1, uri_list, text_plain, 0);
  ASSERT_TRUE(pump_until([&] { return count(FileDropEvent::Phase::Entered) == 1; }));
  EXPECT_EQ(drops[0].mime_types, (std::vector<std::string>{"text/uri-list", "text/plain", "x-special/gnome-icon-list",
                                                         "application/x-kde-cutselection"}));
  send("XdndLeave", 0, 0, 0, 0);
  ASSERT_TRUE(pump_until([&] { return count(FileDropEvent::Phase::Exited) == 1; }));
  XCloseDisplay(d);
}

TEST_F(X11Test, PinchesAreSelectedBesideWhatSdlSelected) {
  auto made = SdlPlatform::create(sdl_driver_options("x11"));
  if (!made) GTEST_SKIP() << made.error().message;
  WindowOptions wo;
  wo.title = "pinch";
  auto window = (*made)->open_window(wo);
  ASSERT_TRUE(window);
  SDL_Window* sdl_window = nullptr;
  for (Uint32 id = 1; id < 64 && !sdl_window; ++id)
    if (SDL_Window* w = SDL_GetWindowFromID(id); w && std::string(SDL_GetWindowTitle(w)) == "pinch") sdl_window = w;
  ASSERT_NE(sdl_window, nullptr);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(sdl_window, &info));
  int major = 2, minor = 4;
  XIQueryVersion(info.info.x11.display, &major, &minor);
  if (major * 100 + minor < 204) GTEST_SKIP() << "this X server has no XInput 2.4";
  int n = 0;
  XIEventMask* masks = XIGetSelectedEvents(info.info.x11.display, info.info.x11.window, &n);
  bool pinch = false, touch = false;
  for (int i = 0; i < n; ++i)
    if (masks[i].deviceid == XIAllMasterDevices) {
      pinch = XIMaskIsSet(masks[i].mask, XI_GesturePinchBegin) && XIMaskIsSet(masks[i].mask, XI_GesturePinchEnd);
      touch = masks[i].mask_len * 8 > XI_TouchBegin && XIMaskIsSet(masks[i].mask, XI_TouchBegin);
    }
  if (masks) XFree(masks);
  EXPECT_TRUE(pinch);
  EXPECT_TRUE(touch) << "SDL's touch selection is kept";
}

TEST(X11Pinch, DeltasAreChangesSinceTheLastStep) {
  // XInput gives the scale since the gesture began; views get the change since the last step,
  // so that multiplying (1 + delta) step by step gives XInput's scale.
  double last = 1;
  const std::pair<double, float> steps[] = {{1.1, 0.1f}, {1.21, 0.1f}, {0.605, -0.5f}, {0, 0.0f}, {0.605, 0.0f}};
  for (auto [scale, delta] : steps) EXPECT_NEAR(sdl::pinch_delta(scale, last), delta, 1e-5) << scale;
  EXPECT_DOUBLE_EQ(last, 0.605) << "a scale of zero is ignored";
}

TEST(CursorTheme, HandsAndDragFormsFromTheThemeByTheirNames) {
  // A theme of our own with an open hand under its first name and a closed hand only under its
  // second; no link cursor.
  // libXcursor reads XCURSOR_PATH once, at the first cursor any test of this program looked up; its
  // default path starts at ~/.icons. So the theme is in a home of the test's own, found either way,
  // beside a "default" theme (where a name missing from a theme is looked up) that adds nothing.
  auto home = std::filesystem::temp_directory_path() / ("cursor-home-" + std::to_string(getpid()));
  auto dir = home / ".icons";
  std::filesystem::create_directories(dir / "t" / "cursors");
  std::filesystem::create_directories(dir / "default");
  std::ofstream(dir / "default" / "index.theme") << "[Icon Theme]\nInherits=t\n";
  // Put back after: a compositor a later test starts would look for its cursors in this theme.
  struct Saved {
    std::vector<std::pair<const char*, std::optional<std::string>>> was;
    ~Saved() {
      for (auto& [name, value] : was) value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    }
  } restore;
  for (const char* name : {"HOME", "XCURSOR_PATH", "XCURSOR_THEME", "DISPLAY"})
    restore.was.emplace_back(name, getenv(name) ? std::optional<std::string>(getenv(name)) : std::nullopt);
  setenv("HOME", home.c_str(), 1);
  auto save = [&](const char* name, int size, int hot) {
    XcursorImages* images = XcursorImagesCreate(1);
    XcursorImage* img = XcursorImageCreate(size, size);
    img->size = static_cast<XcursorDim>(size);
    img->xhot = static_cast<XcursorDim>(hot);
    img->yhot = static_cast<XcursorDim>(hot);
    for (int i = 0; i < size * size; ++i) img->pixels[i] = 0xff000000u | static_cast<unsigned>(i);
    images->images[0] = img;
    images->nimage = 1;
    ASSERT_TRUE(XcursorFilenameSaveImages((dir / "t" / "cursors" / name).c_str(), images));
    XcursorImagesDestroy(images);
  };
  save("grab", 24, 5);
  save("closedhand", 24, 7);
  save("copy", 32, 1);
  setenv("XCURSOR_PATH", dir.c_str(), 1);
  auto open = x11::load_theme_cursor(CursorStyle::OpenHand, "t", 24);
  ASSERT_TRUE(open);
  EXPECT_EQ(open->width, 24);
  EXPECT_EQ(open->xhot, 5);
  EXPECT_EQ(open->argb[3], 0xff000003u);
  auto closed = x11::load_theme_cursor(CursorStyle::ClosedHand, "t", 24);
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->xhot, 7);
  EXPECT_TRUE(x11::load_theme_cursor(CursorStyle::DragCopy, "t", 24));
  EXPECT_FALSE(x11::load_theme_cursor(CursorStyle::DragLink, "t", 24)) << "falls back to a system cursor";
  EXPECT_TRUE(x11::theme_cursor_names(CursorStyle::IBeam).empty()) << "SDL's own cursors serve the rest";

  // The platform sets them on a real display, the missing one falling back.
  test::Xvfb xvfb;
  if (xvfb.start()) {
    setenv("DISPLAY", xvfb.display().c_str(), 1);
    setenv("XCURSOR_THEME", "t", 1);
    if (auto made = SdlPlatform::create(sdl_driver_options("x11"))) {
      auto w = (*made)->open_window({});
      ASSERT_TRUE(w);
      std::vector<SDL_Cursor*> set;
      for (CursorStyle s : {CursorStyle::OpenHand, CursorStyle::ClosedHand, CursorStyle::DragLink,
                            CursorStyle::PointingHand, CursorStyle::OpenHand}) {
        (*made)->set_cursor_style(s);
        set.push_back(SDL_GetCursor());
      }
      EXPECT_NE(set[0], set[1]) << "open and closed hands differ";
      EXPECT_NE(set[0], set[3]);
      EXPECT_EQ(set[2], set[3]) << "no link cursor in the theme: the system's nearest, the hand";
      EXPECT_EQ(set[0], set[4]) << "made once";
    }
  }
  std::filesystem::remove_all(home);
}

}  // namespace
}  // namespace gui
