/* Times terminals from outside, as a user sees them: keys go in through the X server's XTest
 * extension and the clock stops when the window's pixels on the X server change.
 *
 *   screen_probe echo ROUNDS WINDOW...      per window the median, least and most milliseconds from
 *                                           a key press to its echo on screen; the windows take
 *                                           turns, a key each, so load hits them alike
 *   screen_probe flood WINDOW COMMAND       types COMMAND and Return, then prints the milliseconds
 *                                           from the Return to the last change of the window's
 *                                           bottom rows (when 1.5 s pass without one)
 *
 * Built and run by src/bench/terminal_screen.sh (cc screen_probe.c -lX11 -l:libXtst.so.6). */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

/* libXtst's one call used here, declared so only the runtime library is needed. */
extern int XTestFakeKeyEvent(Display*, unsigned int keycode, int is_press, unsigned long delay);

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static void sleep_ms(double ms) {
  struct timespec t = {(time_t)(ms / 1e3), (long)((ms - (time_t)(ms / 1e3) * 1e3) * 1e6)};
  nanosleep(&t, NULL);
}

typedef struct {
  int x, y, w, h;
} Rect;

/* The rectangle's pixels, as one block of bytes (malloc'd). */
static unsigned char* grab(Display* d, Window win, Rect r, size_t* size) {
  XImage* img = XGetImage(d, win, r.x, r.y, (unsigned)r.w, (unsigned)r.h, AllPlanes, ZPixmap);
  if (!img) return NULL;
  *size = (size_t)img->bytes_per_line * (size_t)img->height;
  unsigned char* copy = malloc(*size);
  memcpy(copy, img->data, *size);
  XDestroyImage(img);
  return copy;
}

static int differs(Display* d, Window win, Rect r, const unsigned char* ref, size_t ref_size) {
  XImage* img = XGetImage(d, win, r.x, r.y, (unsigned)r.w, (unsigned)r.h, AllPlanes, ZPixmap);
  if (!img) return 0;
  size_t size = (size_t)img->bytes_per_line * (size_t)img->height;
  int diff = size != ref_size || memcmp(img->data, ref, size) != 0;
  XDestroyImage(img);
  return diff;
}

static void key(Display* d, KeySym sym) {
  KeyCode code = XKeysymToKeycode(d, sym);
  XTestFakeKeyEvent(d, code, 1, 0);
  XTestFakeKeyEvent(d, code, 0, 0);
  XFlush(d);
}

static KeySym sym_of(char c) {
  switch (c) {
    case ' ': return XK_space;
    case '/': return XK_slash;
    case '.': return XK_period;
    case '-': return XK_minus;
    case '\r': return XK_Return;
    default: {
      char s[2] = {c, 0};
      return XStringToKeysym(s);
    }
  }
}

static void focus(Display* d, Window win) {
  XSetInputFocus(d, win, RevertToParent, CurrentTime);
  XSync(d, False);
}

/* The part of the window that lies on the screen: XGetImage refuses (BadMatch) any rectangle of a
 * window that reaches past the screen's edge, which a terminal taller than the screen does. */
static Rect whole(Display* d, Window win) {
  XWindowAttributes a;
  XGetWindowAttributes(d, win, &a);
  int rx = 0, ry = 0;
  Window child;
  XTranslateCoordinates(d, win, a.root, 0, 0, &rx, &ry, &child);
  XWindowAttributes ra;
  XGetWindowAttributes(d, a.root, &ra);
  int x0 = rx < 0 ? -rx : 0, y0 = ry < 0 ? -ry : 0;
  int x1 = rx + a.width > ra.width ? ra.width - rx : a.width;
  int y1 = ry + a.height > ra.height ? ra.height - ry : a.height;
  Rect r = {x0, y0, x1 > x0 ? x1 - x0 : 0, y1 > y0 ? y1 - y0 : 0};
  if (r.w == 0 || r.h == 0) {
    fprintf(stderr, "window 0x%lx: not on the screen\n", win);
    exit(1);
  }
  return r;
}

/* Waits up to `limit` ms for the rectangle to differ from `ref`: the time it took, or -1. */
static double wait_change(Display* d, Window win, Rect r, const unsigned char* ref, size_t size, double start, double limit) {
  for (;;) {
    if (differs(d, win, r, ref, size)) return now_ms() - start;
    if (now_ms() - start > limit) return -1;
  }
}

/* The bounding box of what one key changes on the window, widened by a margin: where the probe
 * looks for every later echo (a small grab keeps the polling fast). What changes by itself (a
 * spinner) is found first, from grabs with no key between them, and left out, by tiles around it. */
static Rect locate_echo(Display* d, Window win) {
  Rect all = whole(d, win);
  enum { kTile = 16, kIdleGrabs = 4 };
  const int tw = (all.w + kTile - 1) / kTile, th = (all.h + kTile - 1) / kTile;
  char* noisy = calloc((size_t)(tw * th), 1);
  size_t size = 0;
  unsigned char* before = grab(d, win, all, &size);
  int bpl = (int)(size / (size_t)all.h), bpp = bpl / all.w;
  for (int i = 0; i < kIdleGrabs; ++i) {
    sleep_ms(130);
    size_t s2 = 0;
    unsigned char* again = grab(d, win, all, &s2);
    for (int y = 0; y < all.h && s2 == size; ++y)
      for (int x = 0; x < all.w; ++x)
        if (memcmp(before + y * bpl + x * bpp, again + y * bpl + x * bpp, (size_t)bpp) != 0)
          for (int ty = y / kTile - 1; ty <= y / kTile + 1; ++ty)
            for (int tx = x / kTile - 1; tx <= x / kTile + 1; ++tx)
              if (tx >= 0 && ty >= 0 && tx < tw && ty < th) noisy[ty * tw + tx] = 1;
    free(before);
    before = again;
  }
  key(d, XK_a);
  sleep_ms(400);
  size_t size2 = 0;
  unsigned char* after = grab(d, win, all, &size2);
  int x0 = all.w, y0 = all.h, x1 = -1, y1 = -1;
  for (int y = 0; y < all.h && size == size2; ++y)
    for (int x = 0; x < all.w; ++x)
      if (!noisy[(y / kTile) * tw + x / kTile] && memcmp(before + y * bpl + x * bpp, after + y * bpl + x * bpp, (size_t)bpp) != 0) {
        if (x < x0) x0 = x;
        if (x > x1) x1 = x;
        if (y < y0) y0 = y;
        if (y > y1) y1 = y;
      }
  free(before);
  free(after);
  free(noisy);
  key(d, XK_BackSpace);
  sleep_ms(400);
  if (x1 < 0) {
    fprintf(stderr, "window 0x%lx: a key changed nothing on screen\n", win);
    exit(1);
  }
  const int m = 24;
  Rect r = {x0 - m < 0 ? 0 : x0 - m, y0 - m < 0 ? 0 : y0 - m, 0, 0};
  r.w = (x1 + m >= all.w ? all.w - 1 : x1 + m) - r.x + 1;
  r.h = (y1 + m >= all.h ? all.h - 1 : y1 + m) - r.y + 1;
  r.x += all.x;  /* from the grab's corner to the window's */
  r.y += all.y;
  return r;
}

static int cmp_double(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  return x < y ? -1 : x > y;
}

static int echo(Display* d, int rounds, int n, Window* wins) {
  Rect* at = calloc((size_t)n, sizeof(Rect));
  double* samples = calloc((size_t)(n * rounds * 2), sizeof(double));
  int* counts = calloc((size_t)n, sizeof(int));
  for (int i = 0; i < n; ++i) {
    focus(d, wins[i]);
    sleep_ms(300);
    at[i] = locate_echo(d, wins[i]);
  }
  srand(7);
  for (int round = 0; round < rounds; ++round)
    for (int i = 0; i < n; ++i) {
      focus(d, wins[i]);
      sleep_ms(150);  // whatever the focus change redraws settles first
      /* A character, then its erasure: both are echoes. The pauses vary so keys land at every
       * point of a window's frame clock. */
      KeySym keys[2] = {XK_a, XK_BackSpace};
      for (int k = 0; k < 2; ++k) {
        size_t size = 0;
        unsigned char* ref = grab(d, wins[i], at[i], &size);
        double start = now_ms();
        key(d, keys[k]);
        double ms = wait_change(d, wins[i], at[i], ref, size, start, 2000);
        free(ref);
        if (ms >= 0) samples[i * rounds * 2 + counts[i]++] = ms;
        sleep_ms(40 + rand() % 20);
      }
    }
  for (int i = 0; i < n; ++i) {
    double* s = samples + i * rounds * 2;
    if (!counts[i]) {
      printf("window 0x%lx: no echo seen\n", wins[i]);
      continue;
    }
    qsort(s, (size_t)counts[i], sizeof(double), cmp_double);
    printf("window 0x%lx echo_ms median=%.2f quartiles=%.2f-%.2f min=%.2f max=%.2f samples=%d\n", wins[i],
           s[counts[i] / 2], s[counts[i] / 4], s[counts[i] * 3 / 4], s[0], s[counts[i] - 1], counts[i]);
  }
  return 0;
}

static int flood(Display* d, Window win, const char* command) {
  focus(d, win);
  sleep_ms(300);
  for (const char* c = command; *c; ++c) {
    key(d, sym_of(*c));
    sleep_ms(5);
  }
  sleep_ms(300);
  Rect all = whole(d, win);
  /* The bottom rows: every frame of a flood changes them, and the prompt after it lands there. */
  Rect strip = {all.x, all.y + all.h * 85 / 100, all.w, all.h - all.h * 85 / 100};
  size_t size = 0;
  unsigned char* ref = grab(d, win, strip, &size);
  double start = now_ms();
  key(d, XK_Return);
  double last = start;
  while (now_ms() - last < 1500) {
    size_t s2 = 0;
    unsigned char* cur = grab(d, win, strip, &s2);
    if (!cur) break;
    if (s2 != size || memcmp(cur, ref, size) != 0) {
      last = now_ms();
      free(ref);
      ref = cur;
      size = s2;
    } else {
      free(cur);
    }
  }
  free(ref);
  printf("window 0x%lx flood_ms=%.1f\n", win, last - start);
  return 0;
}

int main(int argc, char** argv) {
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "no display\n");
    return 2;
  }
  if (argc >= 4 && strcmp(argv[1], "echo") == 0) {
    int n = argc - 3;
    Window* wins = calloc((size_t)n, sizeof(Window));
    for (int i = 0; i < n; ++i) wins[i] = strtoul(argv[3 + i], NULL, 0);
    return echo(d, atoi(argv[2]), n, wins);
  }
  if (argc == 4 && strcmp(argv[1], "flood") == 0) return flood(d, strtoul(argv[2], NULL, 0), argv[3]);
  fprintf(stderr, "usage: screen_probe echo ROUNDS WINDOW... | flood WINDOW COMMAND\n");
  return 2;
}
