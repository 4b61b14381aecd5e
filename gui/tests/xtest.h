#pragma once
// Real input on a test's X server through the XTest extension: it travels through the server to
// its clients (SDL's X11 driver, or weston's X11 back end, which turns it into Wayland input).
// libX11 and libXtst are loaded at run time, so the tests link neither.
#include <dlfcn.h>

#include <initializer_list>
#include <iterator>
#include <string>

namespace gui::test {

struct XTest {
  void* x11 = nullptr;
  void* xtst = nullptr;
  void* display = nullptr;
  void* (*open_display)(const char*) = nullptr;
  int (*close_display)(void*) = nullptr;
  unsigned char (*keysym_to_keycode)(void*, unsigned long) = nullptr;
  int (*flush)(void*) = nullptr;
  int (*fake_key)(void*, unsigned, int, unsigned long) = nullptr;
  int (*fake_button)(void*, unsigned, int, unsigned long) = nullptr;
  int (*fake_motion)(void*, int, int, int, unsigned long) = nullptr;

  bool open(const std::string& name) {
    x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    xtst = dlopen("libXtst.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (!x11 || !xtst) return false;
    open_display = reinterpret_cast<decltype(open_display)>(dlsym(x11, "XOpenDisplay"));
    close_display = reinterpret_cast<decltype(close_display)>(dlsym(x11, "XCloseDisplay"));
    keysym_to_keycode = reinterpret_cast<decltype(keysym_to_keycode)>(dlsym(x11, "XKeysymToKeycode"));
    flush = reinterpret_cast<decltype(flush)>(dlsym(x11, "XFlush"));
    fake_key = reinterpret_cast<decltype(fake_key)>(dlsym(xtst, "XTestFakeKeyEvent"));
    fake_button = reinterpret_cast<decltype(fake_button)>(dlsym(xtst, "XTestFakeButtonEvent"));
    fake_motion = reinterpret_cast<decltype(fake_motion)>(dlsym(xtst, "XTestFakeMotionEvent"));
    if (!open_display || !close_display || !keysym_to_keycode || !flush || !fake_key || !fake_button || !fake_motion)
      return false;
    display = open_display(name.c_str());
    return display != nullptr;
  }
  void key(unsigned long keysym) {
    unsigned code = keysym_to_keycode(display, keysym);
    fake_key(display, code, 1, 0);
    fake_key(display, code, 0, 0);
    flush(display);
  }
  // Keys held down in order, then let go in reverse (a chord such as Shift+slash).
  void chord(std::initializer_list<unsigned long> keysyms) {
    for (unsigned long k : keysyms) fake_key(display, keysym_to_keycode(display, k), 1, 0);
    for (auto it = std::rbegin(keysyms); it != std::rend(keysyms); ++it) fake_key(display, keysym_to_keycode(display, *it), 0, 0);
    flush(display);
  }
  void move_to(int x, int y) {
    fake_motion(display, 0, x, y, 0);
    flush(display);
  }
  // The left button.
  void press(bool down) {
    fake_button(display, 1, down ? 1 : 0, 0);
    flush(display);
  }
  void click_at(int x, int y) {
    fake_motion(display, 0, x, y, 0);
    fake_button(display, 1, 1, 0);
    fake_button(display, 1, 0, 0);
    flush(display);
  }
  ~XTest() {
    if (display) close_display(display);
    if (xtst) dlclose(xtst);
    if (x11) dlclose(x11);
  }
  XTest() = default;
  XTest(const XTest&) = delete;
  XTest& operator=(const XTest&) = delete;
};

}  // namespace gui::test
