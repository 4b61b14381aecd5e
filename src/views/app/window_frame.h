#pragma once
// The window's frame: the sidebar column, the main card and the context column, the two round
// toggles in the card's top corners and a resize handle on the inner edge of each side column.
// Widths are kept in the layout file, written off the main thread.
//
//   auto frame = window_frame::WindowFrame::make(cx, sidebar_view, layout, layout_path);
//   frame.update(cx, [&](auto& f, auto& c) { f.main = gui::AnyView(page); f.context = ...; });
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "gui/app.h"
#include "gui/element.h"
#include "state/shell_prefs.h"

namespace gui {
class Window;
}

namespace app {
// The 8 px strip whose left edge is `left` px from its container's, both at 100 % zoom and drawn at
// the interface zoom; the caller adds its handlers.
gui::Div resize_handle(gui::SharedString id, float left);
// Whether the last window render drew the context toggle; page headers keep clear of it.
bool context_toggle_shown();
void set_context_toggle_shown(bool shown);
// CX_FRAMES: "1" writes one "FRAME {ms} page={ms}" line per painted frame to standard error.
bool frames_flag(const char* value);
bool frames_enabled();  // read once per process
// Time a page spent building its content this frame (main thread).
void add_page_time(std::chrono::nanoseconds spent);
// Adds the time from its making to its end to the frame's page time, while CX_FRAMES is on.
class PageTimeScope {
 public:
  PageTimeScope() : on_(frames_enabled()) {
    if (on_) start_ = std::chrono::steady_clock::now();
  }
  ~PageTimeScope() {
    if (on_) add_page_time(std::chrono::steady_clock::now() - start_);
  }
  PageTimeScope(const PageTimeScope&) = delete;
  PageTimeScope& operator=(const PageTimeScope&) = delete;

 private:
  bool on_;
  std::chrono::steady_clock::time_point start_{};
};
void start_frame();
gui::AnyElement frame_probe();
}  // namespace app

namespace window_frame {

// Drag payloads of the two handles.
struct SidebarResize {};
struct ContextResize {};

// The sizes the frame shows, in px at 100 % zoom.
struct FrameSizes {
  float sidebar_width = state::ClientLayout::kDefaultWidth;
  float context_width = state::ClientLayout::kDefaultWidth;
  bool sidebar_collapsed = false;
  bool context_open = false;
  bool operator==(const FrameSizes&) const = default;

  // A stored width that is finite is clamped to 264..560; absent or not finite gives 264.
  static FrameSizes from_layout(const state::ClientLayout& layout);
};

inline constexpr float kCollapseBelow = 200;
// How often the frame looks whether an age on screen reads differently now.
inline constexpr gui::Duration kAgeTick = std::chrono::seconds(1);

// A sidebar drag at window x: below 200 collapses (keeping the width), else shows it at the
// clamped width. True when anything changed.
bool drag_sidebar(FrameSizes& sizes, float pointer_x, float zoom_percent);
// A context drag: the width is measured from the window's right edge.
bool drag_context(FrameSizes& sizes, float root_width, float pointer_x, float zoom_percent);
// Copies the sidebar (or context) part into the layout record; a width of 264 is stored absent.
// True when the record changed and must be written.
bool store_sidebar(state::ClientLayout& layout, const FrameSizes& sizes);
bool store_context(state::ClientLayout& layout, const FrameSizes& sizes);

// Writes the layout file on the background executor; the newest write always wins.
class LayoutWriter {
 public:
  LayoutWriter(std::filesystem::path path, const state::ClientLayout& loaded);
  const std::filesystem::path& path() const { return path_; }
  void write(gui::App& cx, const state::ClientLayout& layout);

 private:
  struct Shared;
  std::filesystem::path path_;
  std::uint64_t issued_ = 0;
  std::shared_ptr<Shared> shared_;
};

class WindowFrame {
 public:
  static gui::Entity<WindowFrame> make(gui::App& cx, gui::AnyView sidebar, state::ClientLayout layout,
                                       std::filesystem::path layout_path);

  // What the root hands the frame.
  gui::AnyView sidebar;
  std::optional<gui::AnyView> main;
  std::optional<gui::AnyView> app_tabs;  // the app tab strip, while it is shown
  std::optional<gui::AnyView> context;   // the context panel
  std::function<bool(gui::App&)> context_has_content;  // unset: never
  bool page_wants_context = false;  // a workbench or issue page shows the toggle with context closed
  std::function<void(bool open, gui::App&)> on_context_open;  // tells the context panel

  FrameSizes sizes;
  // Shown by the user in a window too narrow to hold it beside a page (this run only).
  bool sidebar_kept_narrow = false;
  state::ClientLayout layout;
  LayoutWriter writer;
  // Draws the window again when an age it shows ("5m") would read differently.
  gui::Task<void> age_ticker;

  WindowFrame(gui::AnyView sidebar, state::ClientLayout layout, std::filesystem::path layout_path);

  // Whether the sidebar column is drawn in this window: not collapsed, and either the window holds
  // it beside a page of usable width or the user showed it there.
  bool sidebar_drawn(const gui::Window& window) const;
  // Hides a drawn sidebar, shows one that is not (also where it gave way to the page).
  void toggle_sidebar(gui::Window& window, gui::Context<WindowFrame>& cx);
  void set_context_open(bool open, gui::Context<WindowFrame>& cx);
  void save_sidebar(gui::Context<WindowFrame>& cx);
  void save_context(gui::Context<WindowFrame>& cx);

  gui::AnyElement render(gui::Window& window, gui::Context<WindowFrame>& cx);
  // The same frame around elements the caller built (the root view draws its page and strip in
  // its own render, with its own handlers).
  gui::AnyElement compose(std::optional<gui::AnyElement> main_element, std::optional<gui::AnyElement> tabs_element,
                          gui::Window& window, gui::Context<WindowFrame>& cx);
};

}  // namespace window_frame
