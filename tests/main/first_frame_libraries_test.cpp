// The libraries the program loads before its window is shown: those that the first frame does not
// need are loaded on first use, so a link line that names them again shows up here.
#include <elf.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "gui/platform_x11/selection.h"
#include "gui/tests/sdl_xvfb.h"
#include "gui/tests/xtest.h"

// Last: Xlib's macros (None, Status) would clash with names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <dlfcn.h>

namespace {

namespace fs = std::filesystem;

fs::path program_path() {
  fs::path self = fs::read_symlink("/proc/self/exe");
  return self.parent_path().parent_path() / "src" / "corvex_desktop";
}

// Runs the program until its first frame is shown, with the loader reporting each library it
// maps; returns the sonames, and the start-up marks seen, from its standard error.
struct Startup {
  std::set<std::string> libraries;
  std::set<std::string> before_main;  // mapped before the program's `main` ran
  std::set<std::string> marks;
};

// SDL's offscreen driver, or with `display` that X server.
std::string environment(const fs::path& dir, const std::string& display = {}) {
  std::ostringstream env;
  env << "env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_CACHE_HOME -u CX_APP_ID -u SDL_VIDEODRIVER "
      << (display.empty() ? std::string("SDL_VIDEODRIVER=offscreen") : "DISPLAY=" + display) << " XDG_RUNTIME_DIR="
      << dir / "runtime" << " XDG_STATE_HOME=" << dir / "state" << " XDG_CONFIG_HOME=" << dir / "config"
      << " HOME=" << dir << " DBUS_SESSION_BUS_ADDRESS=unix:path=" << dir / "no-bus";
  return env.str();
}

// `display`: on that X server (SDL's X11 video, the first frame drawn on the CPU) instead of SDL's
// offscreen driver.
Startup run_to_first_frame(const fs::path& dir, const std::string& display = {}) {
  std::ostringstream cmd;
  cmd << environment(dir, display) << " CX_STARTUP_TRACE=1 CX_STARTUP_EXIT=shown LD_DEBUG=files " << program_path() << " 2>&1 >/dev/null";
  Startup run;
  FILE* out = popen(cmd.str().c_str(), "r");
  if (!out) return run;
  std::array<char, 4096> line{};
  while (fgets(line.data(), int(line.size()), out)) {
    std::string text(line.data());
    if (auto at = text.find("file="); at != std::string::npos && text.find("[0];") != std::string::npos) {
      std::string name = text.substr(at + 5);
      name = name.substr(0, name.find_first_of(" \t["));
      run.libraries.insert(name);
      if (!run.marks.count("main")) run.before_main.insert(name);
    }
    if (text.rfind("startup ", 0) == 0) run.marks.insert(text.substr(8, text.find(' ', 8) - 8));
  }
  pclose(out);
  return run;
}

// The libraries a program or library names in its dynamic section (DT_NEEDED), read from the file.
std::set<std::string> needed_libraries(const fs::path& file) {
  std::set<std::string> names;
  std::ifstream in(file, std::ios::binary);
  auto read_at = [&in](std::uint64_t offset, void* out, std::size_t size) {
    in.seekg(static_cast<std::streamoff>(offset));
    return static_cast<bool>(in.read(static_cast<char*>(out), static_cast<std::streamsize>(size)));
  };
  Elf64_Ehdr header{};
  if (!read_at(0, &header, sizeof header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64)
    return names;
  auto section = [&](unsigned index, Elf64_Shdr& out) {
    return index < header.e_shnum && read_at(header.e_shoff + std::uint64_t(index) * header.e_shentsize, &out, sizeof out);
  };
  for (unsigned i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr dynamic{}, strings{};
    if (!section(i, dynamic) || dynamic.sh_type != SHT_DYNAMIC || !section(dynamic.sh_link, strings)) continue;
    std::string text(strings.sh_size, '\0');
    if (!read_at(strings.sh_offset, text.data(), text.size())) continue;
    for (std::uint64_t at = 0; at + sizeof(Elf64_Dyn) <= dynamic.sh_size; at += sizeof(Elf64_Dyn)) {
      Elf64_Dyn entry{};
      if (!read_at(dynamic.sh_offset + at, &entry, sizeof entry) || entry.d_tag == DT_NULL) break;
      if (entry.d_tag == DT_NEEDED && entry.d_un.d_val < text.size()) names.insert(text.c_str() + entry.d_un.d_val);
    }
  }
  return names;
}

fs::path fresh_home(const char* name) {
  const fs::path dir = fs::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "runtime");
  fs::permissions(dir / "runtime", fs::perms::owner_all);
  fs::create_directories(dir / "state");
  return dir;
}

// Something the program left running may still be writing there for a moment after it ended.
void remove_home(const fs::path& dir) {
  std::error_code ec;
  for (int i = 0; i < 100; ++i) {
    fs::remove_all(dir, ec);
    if (!fs::exists(dir, ec)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// A library the program names is mapped and linked before `main` even when its first call comes
// later: those loaded on first use are not named.
TEST(FirstFrameLibraries, TheProgramNamesNoLibraryItLoadsOnFirstUse) {
  if (!fs::exists(program_path())) GTEST_SKIP() << "no program at " << program_path();
  const std::set<std::string> needed = needed_libraries(program_path());
  ASSERT_TRUE(needed.count("libc.so.6")) << "no dynamic section read from " << program_path();
  for (const char* lazy : {"libSDL2-2.0.so.0", "libGLESv2.so.2", "libEGL.so.1", "libSDL2_image-2.0.so.0",
                           "librsvg-2.so.2", "libcurl.so.4", "libsecret-1.so.0", "libssl.so.3", "libcrypto.so.3",
                           "libsodium.so.23", "libmd4c.so.0", "libmd4c-html.so.0", "libgumbo.so.1"})
    EXPECT_FALSE(needed.count(lazy)) << "the program names " << lazy;
}

TEST(FirstFrameLibraries, WhatTheFirstFrameDoesNotNeedIsNotLoadedBeforeIt) {
  if (!fs::exists(program_path())) GTEST_SKIP() << "no program at " << program_path();
  const fs::path dir = fresh_home("corvex-first-frame-libraries");
  const Startup run = run_to_first_frame(dir);
  remove_home(dir);
  ASSERT_TRUE(run.marks.count("shown")) << "the program did not show its first frame";
  // The loader's report is there: the libraries every frame needs are in it.
  ASSERT_TRUE(run.libraries.count("libSDL2-2.0.so.0"));
  ASSERT_TRUE(run.libraries.count("libfreetype.so.6"));
  // SDL's offscreen driver is started before the first frame, but SDL is loaded by its first
  // call, not before `main`, and nothing the program names brings it along.
  ASSERT_TRUE(run.marks.count("main"));
  for (const char* lazy : {"libSDL2-2.0.so.0", "libpulse.so.0", "libdecor-0.so.0"})
    EXPECT_FALSE(run.before_main.count(lazy)) << lazy << " is loaded before main";
  for (const char* lazy : {"libcurl.so.4", "libsecret-1.so.0", "libSDL2_image-2.0.so.0", "libtiff.so.6", "libwebp.so.7",
                           "libssl.so.3", "libcrypto.so.3", "libsodium.so.23", "libmd4c.so.0", "libgumbo.so.1",
                           "libqrencode.so.4"})
    EXPECT_FALSE(run.libraries.count(lazy)) << lazy << " is loaded before the first frame";
  // A fresh home shows the first-run flow, whose first frame draws no SVG.
  EXPECT_FALSE(run.libraries.count("librsvg-2.so.2")) << "a first start's first frame waited for the SVG library";
}

// On X11 the first frame is the CPU's, shown before GL starts: the GL libraries load after it.
// The video driver starts beside the first window's views, and the window shows its frame.
TEST(FirstFrameLibraries, OnX11TheFirstFrameIsShownBeforeTheGlLibrariesLoad) {
  if (!fs::exists(program_path())) GTEST_SKIP() << "no program at " << program_path();
  gui::test::Xvfb xvfb;
  if (!xvfb.start()) GTEST_SKIP() << "Xvfb could not start here";
  const fs::path dir = fresh_home("corvex-first-frame-x11");
  const Startup run = run_to_first_frame(dir, xvfb.display());
  remove_home(dir);
  ASSERT_TRUE(run.marks.count("shown")) << "the program did not show its first frame";
  EXPECT_TRUE(run.marks.count("cpu-drawn"));
  ASSERT_TRUE(run.libraries.count("libfreetype.so.6"));  // the loader's report is there
  for (const char* gl : {"libGLESv2.so.2", "libEGL.so.1", "libGLdispatch.so.0"})
    EXPECT_FALSE(run.libraries.count(gl)) << gl << " is loaded before the first frame";
}

// A start keeps the icons its first frame drew; the next start draws its first frame from them,
// without the SVG library and the libraries it brings. A returning user's window (past the
// first-run flow), whose sidebar and page draw icons.
TEST(FirstFrameLibraries, TheNextStartDrawsItsIconsFromTheCache) {
  if (!fs::exists(program_path())) GTEST_SKIP() << "no program at " << program_path();
  const fs::path dir = fresh_home("corvex-first-frame-icons");
  const fs::path icons = dir / ".cache" / "corvex" / "icons";
  fs::create_directories(dir / "state" / "corvex");
  { std::ofstream(dir / "state" / "corvex" / "corvex-desktop.onboarded") << ""; }

  const pid_t first = fork();
  ASSERT_GE(first, 0);
  if (first == 0) {
    const std::string cmd = "exec " + environment(dir) + " " + program_path().string() + " >/dev/null 2>&1";
    execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // The cache is written after the first frame; give a loaded machine time.
  for (int i = 0; i < 600 && !fs::exists(icons); ++i) usleep(50'000);
  kill(first, SIGTERM);
  int status = 0;
  waitpid(first, &status, 0);
  ASSERT_TRUE(fs::exists(icons)) << "the first start kept no icons";
  EXPECT_GT(fs::file_size(icons), 8u) << "the first frame drew no icons";
  EXPECT_EQ(fs::status(icons).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);

  const Startup run = run_to_first_frame(dir);
  remove_home(dir);
  ASSERT_TRUE(run.marks.count("shown")) << "the program did not show its first frame";
  ASSERT_TRUE(run.libraries.count("libSDL2-2.0.so.0"));
  EXPECT_FALSE(run.libraries.count("librsvg-2.so.2")) << "the first frame still waited for the SVG library";
}

// The start-up marks a program wrote to `file`, in their order.
std::vector<std::string> marks_in(const fs::path& file) {
  std::vector<std::string> marks;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("startup ", 0) == 0) marks.push_back(line.substr(8, line.find(' ', 8) - 8));
  return marks;
}

std::ptrdiff_t position(const std::vector<std::string>& marks, const std::string& name) {
  auto at = std::find(marks.begin(), marks.end(), name);
  return at == marks.end() ? -1 : at - marks.begin();
}

// What the test asks of the X server beside XTest: the program's window, the screen's pixels, and
// the window manager's close request. libX11 is reached at run time, as XTest does.
struct XClient {
  void* lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
  Display* d = nullptr;
  template <class F>
  F fn(const char* name) {
    return reinterpret_cast<F>(dlsym(lib, name));
  }
  bool open(const std::string& name) {
    if (!lib) return false;
    d = fn<Display* (*)(const char*)>("XOpenDisplay")(name.c_str());
    return d != nullptr;
  }
  ~XClient() {
    if (d) fn<int (*)(Display*)>("XCloseDisplay")(d);
  }
  // The one mapped top-level window (no window manager runs).
  Window mapped_window() {
    Window root_return = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    fn<Status (*)(Display*, Window, Window*, Window*, Window**, unsigned*)>("XQueryTree")(
        d, DefaultRootWindow(d), &root_return, &parent, &children, &n);
    Window found = 0;
    for (unsigned i = 0; i < n; ++i) {
      XWindowAttributes a{};
      if (fn<Status (*)(Display*, Window, XWindowAttributes*)>("XGetWindowAttributes")(d, children[i], &a) &&
          a.map_state == IsViewable)
        found = children[i];
    }
    if (children) fn<int (*)(void*)>("XFree")(children);
    return found;
  }
  std::vector<uint32_t> screen() {
    const int w = DisplayWidth(d, DefaultScreen(d)), h = DisplayHeight(d, DefaultScreen(d));
    XImage* image = fn<XImage* (*)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int)>("XGetImage")(
        d, DefaultRootWindow(d), 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    std::vector<uint32_t> pixels;
    if (!image) return pixels;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        pixels.push_back(*reinterpret_cast<uint32_t*>(image->data + y * image->bytes_per_line + x * 4) & 0xFFFFFF);
    XDestroyImage(image);
    return pixels;
  }
  Atom atom(const char* name) { return fn<Atom (*)(Display*, const char*, Bool)>("XInternAtom")(d, name, False); }
  // Puts `keysym` on a key code that has none, as a user's keyboard layout would.
  bool map_free_key(KeySym keysym) {
    int min = 0, max = 0, per = 0;
    fn<int (*)(Display*, int*, int*)>("XDisplayKeycodes")(d, &min, &max);
    KeySym* map = fn<KeySym* (*)(Display*, KeyCode, int, int*)>("XGetKeyboardMapping")(d, KeyCode(min), max - min + 1, &per);
    if (!map) return false;
    int free_code = 0;
    for (int code = max; code >= min && !free_code; --code) {
      bool empty = true;
      for (int i = 0; i < per; ++i) empty = empty && map[(code - min) * per + i] == NoSymbol;
      if (empty) free_code = code;
    }
    fn<int (*)(void*)>("XFree")(map);
    if (!free_code) return false;
    fn<int (*)(Display*, int, int, KeySym*, int)>("XChangeKeyboardMapping")(d, free_code, 1, &keysym, 1);
    fn<int (*)(Display*, Bool)>("XSync")(d, False);
    return true;
  }
  // What a window manager sends when the user closes the window.
  void close_window(Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = atom("WM_PROTOCOLS");
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(atom("WM_DELETE_WINDOW"));
    e.xclient.data.l[1] = CurrentTime;
    fn<Status (*)(Display*, Window, Bool, long, XEvent*)>("XSendEvent")(d, w, False, NoEventMask, &e);
    fn<int (*)(Display*)>("XFlush")(d);
  }
};

double changed_share(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size() || a.empty()) return 1;
  size_t n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return double(n) / double(a.size());
}

// The program on `display` (no window manager), tracing its start-up into a file, until SDL has
// taken its first window; killed at the end if it is still running.
struct RunningProgram {
  fs::path dir, log;
  pid_t pid = -1;
  std::vector<std::string> marks;
  RunningProgram(const char* name, const std::string& display, bool returning) : dir(fresh_home(name)), log(dir / "stderr") {
    if (returning) {
      fs::create_directories(dir / "state" / "corvex");
      std::ofstream(dir / "state" / "corvex" / "corvex-desktop.onboarded") << "";
    }
    pid = fork();
    if (pid == 0) {
      const std::string cmd = "exec " + environment(dir, display) + " CX_STARTUP_TRACE=1 " + program_path().string() +
                              " >/dev/null 2>" + log.string();
      execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 400 && position(marks = marks_in(log), "sdl-adopted") < 0; ++i) usleep(50'000);
  }
  // The exit status once it ended (within 10 s), or -1.
  int ended() {
    int status = -1;
    for (int i = 0; i < 200; ++i, usleep(50'000))
      if (waitpid(pid, &status, WNOHANG) == pid) return status;
    return -1;
  }
  ~RunningProgram() {
    if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    remove_home(dir);
  }
};

// On X11 the first window is made, drawn and shown on the program's own connection while SDL's
// video starts; SDL takes it afterwards. The window then behaves as one of SDL's own: real keys
// from the server reach it (Return leaves the welcome page), and the window manager's close
// request (sent to the window's maker, our connection) closes it and ends the program.
// The program under its own Xvfb, with XTest to type and a client of our own to look.
class AdoptedWindow : public testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(program_path())) GTEST_SKIP() << "no program at " << program_path();
    if (!xvfb.start()) GTEST_SKIP() << "Xvfb could not start here";
    if (!xtest.open(xvfb.display()) || !x.open(xvfb.display())) GTEST_SKIP() << "no XTest or libX11 here";
  }
  gui::test::Xvfb xvfb;
  gui::test::XTest xtest;
  XClient x;
};

TEST_F(AdoptedWindow, OnX11SdlTakesTheWindowAfterItsFirstFrameAndItTakesInput) {
  RunningProgram program("corvex-adopted-window", xvfb.display(), false);
  ASSERT_GT(program.pid, 0);
  const std::ptrdiff_t shown = position(program.marks, "shown"), adopted = position(program.marks, "sdl-adopted");
  ASSERT_GE(adopted, 0) << "SDL never took the window";
  EXPECT_GE(shown, 0);
  EXPECT_LT(shown, adopted) << "the first frame waited for SDL's video";

  const Window window = x.mapped_window();
  ASSERT_NE(window, 0u) << "no window is mapped";
  // The welcome page is still; Return (through the server, to the window with the focus) leaves it.
  usleep(500'000);
  const std::vector<uint32_t> welcome = x.screen();
  xtest.move_to(400, 300);
  xtest.key(XK_Return);
  std::vector<uint32_t> after;
  for (int i = 0; i < 100 && changed_share(welcome, after = x.screen()) < 0.05; ++i) usleep(50'000);
  EXPECT_GE(changed_share(welcome, after), 0.05) << "the key did not reach the window";

  x.close_window(window);
  const int status = program.ended();
  ASSERT_NE(status, -1) << "the window manager's close request did not close the window";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// Text typed into the adopted window's field goes through SDL's input method context, which
// composes a dead key with the next letter; the field's text, copied, is on the clipboard.
TEST_F(AdoptedWindow, OnX11TheAdoptedWindowTakesTypedAndComposedText) {
  // The server's keyboard has no dead key: one goes on a free key before the program starts.
  ASSERT_TRUE(x.map_free_key(XK_dead_acute));
  // A returning user's home page, whose prompt has the focus.
  RunningProgram program("corvex-adopted-typing", xvfb.display(), true);
  ASSERT_GT(program.pid, 0);
  ASSERT_GE(position(program.marks, "sdl-adopted"), 0) << "SDL never took the window";
  usleep(500'000);
  xtest.move_to(400, 300);
  for (unsigned long key : {XK_h, XK_dead_acute, XK_e, XK_x}) xtest.key(key);
  auto chord = [&](unsigned long modifier, unsigned long key) {
    const unsigned m = xtest.keysym_to_keycode(xtest.display, modifier), k = xtest.keysym_to_keycode(xtest.display, key);
    xtest.fake_key(xtest.display, m, 1, 0);
    xtest.fake_key(xtest.display, k, 1, 0);
    xtest.fake_key(xtest.display, k, 0, 0);
    xtest.fake_key(xtest.display, m, 0, 0);
    xtest.flush(xtest.display);
  };
  chord(XK_Control_L, XK_a);
  chord(XK_Control_L, XK_c);
  std::optional<std::string> copied;
  for (int i = 0; i < 100 && copied != "h\u00e9x"; ++i, usleep(50'000))
    if (auto item = gui::x11::read_selection(xvfb.display(), gui::ClipboardKind::Clipboard); item && item->text())
      copied = *item->text();
  EXPECT_EQ(copied, "h\u00e9x");
}

}  // namespace
