// libSDL2, loaded the first time an SDL function is called instead of when the program starts: it
// and the libraries it brings (sound servers, codecs, Wayland, window decorations...) are the
// largest part of what the loader would otherwise map and link before `main`. Each function here
// has SDL's own name and signature and calls the library's function, found once. The first call,
// from whichever thread, opens the library while other callers wait; nothing holds it back (the
// platform starts SDL at once). Only the program links this file: the tests link SDL itself.
//
// When the library cannot be loaded every call fails the way SDL reports failure (SDL_Init
// returns -1, and SDL_GetError names the library), so the program says why it cannot start.
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

// SDL marks its declarations for export; these definitions stay inside the program, so the
// library's own calls to its functions (and SDL_image's) never come back here.
#define DECLSPEC __attribute__((visibility("hidden")))
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

// The library opened; a build for a test names another.
#ifndef CORVEX_SDL_SONAME
#define CORVEX_SDL_SONAME "libSDL2-2.0.so.0"
#endif

namespace {

struct Library {
  void* handle = nullptr;
  std::string error;  // why it is not loaded
};

// Every function defined here, found in the library when it loads: a lookup at a function's
// first call would wait for the loader's lock, which other threads hold for tens of
// milliseconds while they load the GL driver and the libraries held back until the first frame.
struct Entry {
  const char* name;
  void* function = nullptr;
};
Entry* g_entries[256];
int g_entry_count = 0;

// Static initialisers, before main: each adds its function's entry.
struct Registered {
  Entry entry;
  explicit Registered(const char* name) : entry{name} {
    if (g_entry_count < int(std::size(g_entries))) g_entries[g_entry_count++] = &entry;
  }
};

const Library& sdl() {
  static const Library lib = [] {
    Library l;
    // Bound at once, on the thread that first calls (SDL's start, beside the first frame).
    // While the library loads, a thread started anywhere in the program waits in pthread_create
    // (the loader's TLS lock).
    l.handle = dlopen(CORVEX_SDL_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!l.handle) {
      const char* why = dlerror();
      // Not printed here: SDL_Init fails with it, and the program says so as it stops.
      l.error = std::string(CORVEX_SDL_SONAME " could not be loaded: ") + (why ? why : "unknown error");
      return l;
    }
    for (int i = 0; i < g_entry_count; ++i) g_entries[i]->function = dlsym(l.handle, g_entries[i]->name);
    return l;
  }();
  return lib;
}

// The library's function, or null when the library is not loaded. A loaded SDL without it is
// older than the one the program was built with, which the loader would have refused at start.
template <typename F>
F function(const Registered& registered) {
  if (!sdl().handle) return nullptr;
  F f = reinterpret_cast<F>(registered.entry.function);
  if (!f) {
    std::fprintf(stderr, "%s has no %s\n", CORVEX_SDL_SONAME, registered.entry.name);
    std::abort();
  }
  return f;
}

// What SDL_GetClipboardText returns when there is nothing to give: an empty string, which
// SDL_free (without the library, a no-op) is then given back.
char g_no_text[1] = "";

}  // namespace

// The function `name`, with the parameters and arguments given; `failed` is what it returns
// without the library.
#define CX_SDL(ret, name, params, args, failed)                  \
  static const Registered registered_##name(#name);              \
  ret SDLCALL name params {                                      \
    static const auto f = function<decltype(&name)>(registered_##name); \
    if (!f) return failed;                                       \
    return f args;                                               \
  }
#define CX_SDL_VOID(name, params, args)                          \
  static const Registered registered_##name(#name);              \
  void SDLCALL name params {                                     \
    static const auto f = function<decltype(&name)>(registered_##name); \
    if (f) f args;                                               \
  }

extern "C" {

// Start, end, errors and hints.
CX_SDL(int, SDL_Init, (Uint32 flags), (flags), -1)
CX_SDL(int, SDL_InitSubSystem, (Uint32 flags), (flags), -1)
CX_SDL(Uint32, SDL_WasInit, (Uint32 flags), (flags), 0)
CX_SDL_VOID(SDL_QuitSubSystem, (Uint32 flags), (flags))
CX_SDL_VOID(SDL_Quit, (void), ())
CX_SDL(int, SDL_VideoInit, (const char* driver_name), (driver_name), -1)
CX_SDL_VOID(SDL_VideoQuit, (void), ())
CX_SDL(const char*, SDL_GetCurrentVideoDriver, (void), (), nullptr)
CX_SDL_VOID(SDL_GetVersion, (SDL_version * ver), (ver))
CX_SDL_VOID(SDL_ClearError, (void), ())
CX_SDL(SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value), SDL_FALSE)
CX_SDL(SDL_bool, SDL_SetHintWithPriority, (const char* name, const char* value, SDL_HintPriority priority),
       (name, value, priority), SDL_FALSE)
CX_SDL(const char*, SDL_GetHint, (const char* name), (name), nullptr)
CX_SDL(SDL_bool, SDL_GetHintBoolean, (const char* name, SDL_bool default_value), (name, default_value), default_value)

static const Registered registered_SDL_GetError("SDL_GetError");
const char* SDLCALL SDL_GetError(void) {
  static const auto f = function<decltype(&SDL_GetError)>(registered_SDL_GetError);
  if (!f) return sdl().error.c_str();
  return f();
}

// Formatted here, and given to SDL whole.
static const Registered registered_SDL_SetError("SDL_SetError");
int SDLCALL SDL_SetError(const char* fmt, ...) {
  static const auto f = function<decltype(&SDL_SetError)>(registered_SDL_SetError);
  if (!f) return -1;
  std::va_list args;
  va_start(args, fmt);
  std::va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, fmt, args);
  va_end(args);
  std::string message(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(message.data(), message.size() + 1, fmt, again);
  va_end(again);
  return f("%s", message.c_str());
}

// Memory, time.
CX_SDL_VOID(SDL_free, (void* mem), (mem))
CX_SDL(void*, SDL_malloc, (size_t size), (size), nullptr)
CX_SDL(Uint32, SDL_GetTicks, (void), (), 0)
CX_SDL(Uint64, SDL_GetTicks64, (void), (), 0)
CX_SDL_VOID(SDL_Delay, (Uint32 ms), (ms))

// Events.
CX_SDL(int, SDL_PollEvent, (SDL_Event * event), (event), 0)
CX_SDL(int, SDL_WaitEvent, (SDL_Event * event), (event), 0)
CX_SDL(int, SDL_WaitEventTimeout, (SDL_Event * event, int timeout), (event, timeout), 0)
CX_SDL(int, SDL_PushEvent, (SDL_Event * event), (event), -1)
CX_SDL(int, SDL_PeepEvents,
       (SDL_Event * events, int numevents, SDL_eventaction action, Uint32 minType, Uint32 maxType),
       (events, numevents, action, minType, maxType), -1)
CX_SDL_VOID(SDL_FlushEvent, (Uint32 type), (type))
CX_SDL_VOID(SDL_FlushEvents, (Uint32 minType, Uint32 maxType), (minType, maxType))
CX_SDL_VOID(SDL_PumpEvents, (void), ())
CX_SDL(SDL_bool, SDL_HasEvent, (Uint32 type), (type), SDL_FALSE)
CX_SDL_VOID(SDL_SetEventFilter, (SDL_EventFilter filter, void* userdata), (filter, userdata))
CX_SDL(Uint32, SDL_RegisterEvents, (int numevents), (numevents), static_cast<Uint32>(-1))
CX_SDL(Uint8, SDL_EventState, (Uint32 type, int state), (type, state), SDL_DISABLE)
CX_SDL_VOID(SDL_AddEventWatch, (SDL_EventFilter filter, void* userdata), (filter, userdata))
CX_SDL_VOID(SDL_DelEventWatch, (SDL_EventFilter filter, void* userdata), (filter, userdata))

// Windows and displays.
CX_SDL(SDL_Window*, SDL_CreateWindow, (const char* title, int x, int y, int w, int h, Uint32 flags),
       (title, x, y, w, h, flags), nullptr)
CX_SDL(SDL_Window*, SDL_CreateWindowFrom, (const void* data), (data), nullptr)
CX_SDL_VOID(SDL_DestroyWindow, (SDL_Window * window), (window))
CX_SDL(SDL_Window*, SDL_GetWindowFromID, (Uint32 id), (id), nullptr)
CX_SDL(Uint32, SDL_GetWindowID, (SDL_Window * window), (window), 0)
CX_SDL(Uint32, SDL_GetWindowFlags, (SDL_Window * window), (window), 0)
CX_SDL(SDL_bool, SDL_GetWindowWMInfo, (SDL_Window * window, SDL_SysWMinfo* info), (window, info), SDL_FALSE)
CX_SDL(void*, SDL_SetWindowData, (SDL_Window * window, const char* name, void* userdata), (window, name, userdata),
       nullptr)
CX_SDL(void*, SDL_GetWindowData, (SDL_Window * window, const char* name), (window, name), nullptr)
CX_SDL_VOID(SDL_SetWindowTitle, (SDL_Window * window, const char* title), (window, title))
CX_SDL(const char*, SDL_GetWindowTitle, (SDL_Window * window), (window), "")
CX_SDL_VOID(SDL_SetWindowIcon, (SDL_Window * window, SDL_Surface* icon), (window, icon))
CX_SDL_VOID(SDL_GetWindowPosition, (SDL_Window * window, int* x, int* y), (window, x, y))
CX_SDL_VOID(SDL_SetWindowPosition, (SDL_Window * window, int x, int y), (window, x, y))
CX_SDL_VOID(SDL_GetWindowSize, (SDL_Window * window, int* w, int* h), (window, w, h))
CX_SDL_VOID(SDL_SetWindowSize, (SDL_Window * window, int w, int h), (window, w, h))
CX_SDL_VOID(SDL_SetWindowMinimumSize, (SDL_Window * window, int min_w, int min_h), (window, min_w, min_h))
CX_SDL_VOID(SDL_GetWindowMinimumSize, (SDL_Window * window, int* w, int* h), (window, w, h))
CX_SDL_VOID(SDL_SetWindowMaximumSize, (SDL_Window * window, int max_w, int max_h), (window, max_w, max_h))
CX_SDL(int, SDL_GetWindowBordersSize, (SDL_Window * window, int* top, int* left, int* bottom, int* right),
       (window, top, left, bottom, right), -1)
CX_SDL_VOID(SDL_SetWindowBordered, (SDL_Window * window, SDL_bool bordered), (window, bordered))
CX_SDL_VOID(SDL_SetWindowAlwaysOnTop, (SDL_Window * window, SDL_bool on_top), (window, on_top))
CX_SDL(int, SDL_SetWindowInputFocus, (SDL_Window * window), (window), -1)
CX_SDL(int, SDL_FlashWindow, (SDL_Window * window, SDL_FlashOperation operation), (window, operation), -1)
CX_SDL(Uint32, SDL_GetWindowPixelFormat, (SDL_Window * window), (window), SDL_PIXELFORMAT_UNKNOWN)
CX_SDL_VOID(SDL_SetWindowResizable, (SDL_Window * window, SDL_bool resizable), (window, resizable))
CX_SDL(int, SDL_SetWindowFullscreen, (SDL_Window * window, Uint32 flags), (window, flags), -1)
CX_SDL(int, SDL_SetWindowOpacity, (SDL_Window * window, float opacity), (window, opacity), -1)
CX_SDL_VOID(SDL_ShowWindow, (SDL_Window * window), (window))
CX_SDL_VOID(SDL_HideWindow, (SDL_Window * window), (window))
CX_SDL_VOID(SDL_RaiseWindow, (SDL_Window * window), (window))
CX_SDL_VOID(SDL_MaximizeWindow, (SDL_Window * window), (window))
CX_SDL_VOID(SDL_MinimizeWindow, (SDL_Window * window), (window))
CX_SDL_VOID(SDL_RestoreWindow, (SDL_Window * window), (window))
CX_SDL(SDL_Surface*, SDL_GetWindowSurface, (SDL_Window * window), (window), nullptr)
CX_SDL(int, SDL_UpdateWindowSurface, (SDL_Window * window), (window), -1)
CX_SDL(int, SDL_GetWindowDisplayIndex, (SDL_Window * window), (window), -1)
CX_SDL(int, SDL_GetNumVideoDisplays, (void), (), -1)
CX_SDL(int, SDL_GetDisplayBounds, (int displayIndex, SDL_Rect* rect), (displayIndex, rect), -1)
CX_SDL(int, SDL_GetDisplayUsableBounds, (int displayIndex, SDL_Rect* rect), (displayIndex, rect), -1)
CX_SDL(int, SDL_GetDisplayDPI, (int displayIndex, float* ddpi, float* hdpi, float* vdpi),
       (displayIndex, ddpi, hdpi, vdpi), -1)
CX_SDL(int, SDL_GetDesktopDisplayMode, (int displayIndex, SDL_DisplayMode* mode), (displayIndex, mode), -1)
CX_SDL(int, SDL_ShowSimpleMessageBox, (Uint32 flags, const char* title, const char* message, SDL_Window* window),
       (flags, title, message, window), -1)

// OpenGL.
CX_SDL(int, SDL_GL_SetAttribute, (SDL_GLattr attr, int value), (attr, value), -1)
CX_SDL(int, SDL_GL_GetAttribute, (SDL_GLattr attr, int* value), (attr, value), -1)
CX_SDL_VOID(SDL_GL_ResetAttributes, (void), ())
CX_SDL(int, SDL_GL_LoadLibrary, (const char* path), (path), -1)
CX_SDL_VOID(SDL_GL_UnloadLibrary, (void), ())
CX_SDL(SDL_GLContext, SDL_GL_CreateContext, (SDL_Window * window), (window), nullptr)
CX_SDL_VOID(SDL_GL_DeleteContext, (SDL_GLContext context), (context))
CX_SDL(int, SDL_GL_MakeCurrent, (SDL_Window * window, SDL_GLContext context), (window, context), -1)
CX_SDL(SDL_GLContext, SDL_GL_GetCurrentContext, (void), (), nullptr)
CX_SDL(void*, SDL_GL_GetProcAddress, (const char* proc), (proc), nullptr)
CX_SDL(int, SDL_GL_SetSwapInterval, (int interval), (interval), -1)
CX_SDL_VOID(SDL_GL_SwapWindow, (SDL_Window * window), (window))
CX_SDL_VOID(SDL_GL_GetDrawableSize, (SDL_Window * window, int* w, int* h), (window, w, h))

// Keyboard, text input, mouse and cursors.
CX_SDL(SDL_Keymod, SDL_GetModState, (void), (), KMOD_NONE)
CX_SDL(SDL_Window*, SDL_GetKeyboardFocus, (void), (), nullptr)
CX_SDL(const char*, SDL_GetKeyName, (SDL_Keycode key), (key), "")
CX_SDL(SDL_Keycode, SDL_GetKeyFromScancode, (SDL_Scancode scancode), (scancode), SDLK_UNKNOWN)
CX_SDL(SDL_Scancode, SDL_GetScancodeFromKey, (SDL_Keycode key), (key), SDL_SCANCODE_UNKNOWN)
CX_SDL_VOID(SDL_StartTextInput, (void), ())
CX_SDL_VOID(SDL_StopTextInput, (void), ())
CX_SDL(SDL_bool, SDL_IsTextInputActive, (void), (), SDL_FALSE)
CX_SDL_VOID(SDL_SetTextInputRect, (const SDL_Rect* rect), (rect))
CX_SDL(Uint32, SDL_GetMouseState, (int* x, int* y), (x, y), 0)
CX_SDL(Uint32, SDL_GetGlobalMouseState, (int* x, int* y), (x, y), 0)
CX_SDL(SDL_Window*, SDL_GetMouseFocus, (void), (), nullptr)
CX_SDL(int, SDL_CaptureMouse, (SDL_bool enabled), (enabled), -1)
CX_SDL_VOID(SDL_WarpMouseInWindow, (SDL_Window * window, int x, int y), (window, x, y))
CX_SDL(SDL_Cursor*, SDL_CreateSystemCursor, (SDL_SystemCursor id), (id), nullptr)
CX_SDL(SDL_Cursor*, SDL_CreateColorCursor, (SDL_Surface * surface, int hot_x, int hot_y), (surface, hot_x, hot_y),
       nullptr)
CX_SDL_VOID(SDL_SetCursor, (SDL_Cursor * cursor), (cursor))
CX_SDL(SDL_Cursor*, SDL_GetCursor, (void), (), nullptr)
CX_SDL_VOID(SDL_FreeCursor, (SDL_Cursor * cursor), (cursor))
CX_SDL(int, SDL_ShowCursor, (int toggle), (toggle), -1)

// Clipboard and the primary selection.
CX_SDL(int, SDL_SetClipboardText, (const char* text), (text), -1)
CX_SDL(char*, SDL_GetClipboardText, (void), (), g_no_text)
CX_SDL(SDL_bool, SDL_HasClipboardText, (void), (), SDL_FALSE)
CX_SDL(int, SDL_SetPrimarySelectionText, (const char* text), (text), -1)
CX_SDL(char*, SDL_GetPrimarySelectionText, (void), (), g_no_text)
CX_SDL(SDL_bool, SDL_HasPrimarySelectionText, (void), (), SDL_FALSE)
CX_SDL(int, SDL_OpenURL, (const char* url), (url), -1)

// Surfaces and reading from memory.
CX_SDL(SDL_Surface*, SDL_CreateRGBSurfaceWithFormat, (Uint32 flags, int width, int height, int depth, Uint32 format),
       (flags, width, height, depth, format), nullptr)
CX_SDL(SDL_Surface*, SDL_CreateRGBSurfaceWithFormatFrom,
       (void* pixels, int width, int height, int depth, int pitch, Uint32 format),
       (pixels, width, height, depth, pitch, format), nullptr)
CX_SDL(SDL_Surface*, SDL_ConvertSurfaceFormat, (SDL_Surface * src, Uint32 pixel_format, Uint32 flags),
       (src, pixel_format, flags), nullptr)
CX_SDL_VOID(SDL_FreeSurface, (SDL_Surface * surface), (surface))
CX_SDL(int, SDL_LockSurface, (SDL_Surface * surface), (surface), -1)
CX_SDL_VOID(SDL_UnlockSurface, (SDL_Surface * surface), (surface))
CX_SDL(SDL_RWops*, SDL_RWFromConstMem, (const void* mem, int size), (mem, size), nullptr)
CX_SDL(SDL_RWops*, SDL_RWFromMem, (void* mem, int size), (mem, size), nullptr)
CX_SDL(SDL_RWops*, SDL_AllocRW, (void), (), nullptr)
CX_SDL_VOID(SDL_FreeRW, (SDL_RWops * area), (area))
CX_SDL(int, SDL_RWclose, (SDL_RWops * context), (context), -1)

}  // extern "C"
