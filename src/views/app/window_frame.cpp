#include "views/app/window_frame.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "gui/window.h"
#include "kit/icons.h"
#include "state/app/layout_writes.h"
#include "state/relative_time.h"
#include "theme/palette.h"
#include "views/ui/common.h"
#include "views/ui/page_header.h"

namespace app {

namespace {
thread_local std::optional<std::chrono::steady_clock::time_point> t_frame_start;
thread_local std::chrono::nanoseconds t_page_time{0};

double ms(std::chrono::nanoseconds d) { return std::chrono::duration<double, std::milli>(d).count(); }
}  // namespace

bool frames_flag(const char* value) { return value && std::string_view(value) == "1"; }

bool frames_enabled() {
  static const bool enabled = frames_flag(std::getenv("CX_FRAMES"));
  return enabled;
}

void add_page_time(std::chrono::nanoseconds spent) { t_page_time += spent; }

// The frame timing probe: the root's last child, so its paint ends the frame's own work.
gui::AnyElement frame_probe() {
  return gui::canvas({}, [](gui::Bounds<gui::Pixels>, gui::Window&, gui::App&) {
    auto start = std::exchange(t_frame_start, std::nullopt);
    if (!start) return;
    auto spent = std::chrono::steady_clock::now() - *start;
    if (spent.count() < 0) spent = {};
    std::fprintf(stderr, "FRAME %.2f page=%.2f\n", ms(spent), ms(t_page_time));
  });
}

void start_frame() {
  t_frame_start = std::chrono::steady_clock::now();
  t_page_time = {};
}

gui::Div resize_handle(gui::SharedString id, float left) {
  using gui::px;
  auto d = gui::div();
  d.id(std::move(id)).absolute().top(px(0)).bottom(px(0)).left(ui::zpx(left)).w(ui::zpx(8)).cursor(gui::CursorStyle::ResizeColumn);
  return d;
}

bool context_toggle_shown() { return ui::frame::context_toggle_shown(); }
void set_context_toggle_shown(bool shown) { ui::frame::set_context_toggle_shown(shown); }

}  // namespace app

namespace window_frame {

using gui::px;
using gui::rems;

namespace {

constexpr float kDefault = state::ClientLayout::kDefaultWidth;
constexpr float kMax = state::ClientLayout::kMaxWidth;
// The least a page keeps beside the side columns, and the least the context panel narrows to: its
// content is laid out for the panel's least stored width, and is cut below it.
constexpr float kPageLeast = 296;
constexpr float kContextLeast = kDefault;

float stored(std::optional<float> w) {
  if (!w || !std::isfinite(*w)) return kDefault;
  return std::clamp(*w, kDefault, kMax);
}

std::optional<float> to_stored(float w) {
  if (w == kDefault) return std::nullopt;
  return w;
}

float zoom_factor() { return static_cast<float>(theme::zoom_percent()) / 100.0f; }

// An empty drag preview: the columns themselves show the drag.
struct NoGhost {
  gui::AnyElement render(gui::Window&, gui::Context<NoGhost>&) { return gui::div(); }
};

gui::AnyView no_ghost(gui::App& cx) {
  return gui::AnyView(cx.new_entity<NoGhost>([](gui::Context<NoGhost>&) { return NoGhost{}; }));
}

gui::Div round_toggle(gui::App& cx, gui::SharedString id, std::string_view icon_name, bool active, bool enabled,
                      gui::SharedString tooltip) {
  const auto& c = theme::palette();
  float z = zoom_factor();
  auto d = gui::div();
  d.id(std::move(id)).flex().items_center().justify_center().size(px(28 * z)).rounded(px(9999)).tooltip_text(std::move(tooltip));
  if (active) d.bg(c.control_active);
  if (enabled) d.cursor_pointer().hover([bg = c.hover](gui::StyleRefinement& s) { s.bg(bg); });
  else d.opacity(0.4f);
  if (auto path = kit::icon_path(cx, gui::SharedString(std::string(icon_name))))
    d.child(gui::svg(*path).size(px(16 * z)).text_color(active ? c.fg : c.fg_subtle));
  return d;
}

}  // namespace

FrameSizes FrameSizes::from_layout(const state::ClientLayout& layout) {
  FrameSizes s;
  s.sidebar_width = stored(layout.sidebar_width);
  s.context_width = stored(layout.context_width);
  s.sidebar_collapsed = layout.sidebar_collapsed;
  s.context_open = layout.context_open;
  return s;
}

bool drag_sidebar(FrameSizes& s, float pointer_x, float zoom_percent) {
  FrameSizes before = s;
  float candidate = pointer_x / (zoom_percent / 100.0f);
  if (candidate < kCollapseBelow) {
    s.sidebar_collapsed = true;
  } else {
    s.sidebar_collapsed = false;
    s.sidebar_width = std::clamp(candidate, kDefault, kMax);
  }
  return s != before;
}

bool drag_context(FrameSizes& s, float root_width, float pointer_x, float zoom_percent) {
  FrameSizes before = s;
  float candidate = (root_width - pointer_x) / (zoom_percent / 100.0f);
  if (candidate < kCollapseBelow) {
    s.context_open = false;
  } else {
    s.context_open = true;
    s.context_width = std::clamp(candidate, kDefault, kMax);
  }
  return s != before;
}

bool store_sidebar(state::ClientLayout& layout, const FrameSizes& s) {
  auto width = to_stored(s.sidebar_width);
  if (layout.sidebar_width == width && layout.sidebar_collapsed == s.sidebar_collapsed) return false;
  layout.sidebar_width = width;
  layout.sidebar_collapsed = s.sidebar_collapsed;
  return true;
}

bool store_context(state::ClientLayout& layout, const FrameSizes& s) {
  auto width = to_stored(s.context_width);
  if (layout.context_width == width && layout.context_open == s.context_open) return false;
  layout.context_width = width;
  layout.context_open = s.context_open;
  return true;
}

struct LayoutWriter::Shared {
  explicit Shared(const state::ClientLayout& loaded) : writes(loaded) {}
  std::mutex mutex;
  std::uint64_t written = 0;
  state::LayoutWrites writes;  // only this window's keys replace the file's
};

LayoutWriter::LayoutWriter(std::filesystem::path path, const state::ClientLayout& loaded)
    : path_(std::move(path)), shared_(std::make_shared<Shared>(loaded)) {}

void LayoutWriter::write(gui::App& cx, const state::ClientLayout& layout) {
  std::uint64_t generation = ++issued_;
  cx.background_spawn([shared = shared_, path = path_, layout, generation] {
    std::lock_guard lock(shared->mutex);
    if (generation <= shared->written) return;  // a newer layout is already on disk
    shared->writes.write(path, layout);
    shared->written = generation;
  }).detach();
}

gui::Entity<WindowFrame> WindowFrame::make(gui::App& cx, gui::AnyView sidebar, state::ClientLayout layout,
                                           std::filesystem::path layout_path) {
  return cx.new_entity<WindowFrame>([&](gui::Context<WindowFrame>& c) {
    WindowFrame frame(std::move(sidebar), std::move(layout), std::move(layout_path));
    // Ages are drawn from the wall clock; nothing else would draw them again while the window is
    // still. One look a second, and a frame only when a shown age changes.
    frame.age_ticker = c.spawn([](gui::WeakEntity<WindowFrame> self, gui::AsyncApp acx) -> gui::Task<void> {
      for (;;) {
        co_await acx.timer(kAgeTick);
        gui::App* app = acx.app();
        if (!app || !self.upgrade()) co_return;
        const auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::system_clock::now().time_since_epoch());
        if (!relative_time::take_due(wall.count())) continue;
        for (gui::WindowId id : app->windows())
          if (gui::Window* w = app->window(id)) w->refresh();
      }
    });
    return frame;
  });
}

WindowFrame::WindowFrame(gui::AnyView sidebar_view, state::ClientLayout layout_record, std::filesystem::path layout_path)
    : sidebar(std::move(sidebar_view)),
      sizes(FrameSizes::from_layout(layout_record)),
      layout(std::move(layout_record)),
      writer(std::move(layout_path), layout) {}

void WindowFrame::save_sidebar(gui::Context<WindowFrame>& cx) {
  if (store_sidebar(layout, sizes)) writer.write(cx.app(), layout);
}

void WindowFrame::save_context(gui::Context<WindowFrame>& cx) {
  // The panel's tab and library scope change the record without a size change: it is written
  // whether or not the sizes moved.
  store_context(layout, sizes);
  writer.write(cx.app(), layout);
}

bool WindowFrame::sidebar_drawn(const gui::Window& w) const {
  if (sizes.sidebar_collapsed) return false;
  return sidebar_kept_narrow || w.viewport_size().width.value / zoom_factor() >= kDefault + kPageLeast;
}

void WindowFrame::toggle_sidebar(gui::Window& w, gui::Context<WindowFrame>& cx) {
  const bool drawn = sidebar_drawn(w);
  sizes.sidebar_collapsed = drawn;
  sidebar_kept_narrow = !drawn;
  save_sidebar(cx);
  cx.notify();
}

void WindowFrame::set_context_open(bool open, gui::Context<WindowFrame>& cx) {
  sizes.context_open = open;
  if (on_context_open) on_context_open(open, cx.app());
  save_context(cx);
  cx.notify();
}

gui::AnyElement WindowFrame::render(gui::Window& w, gui::Context<WindowFrame>& cx) {
  std::optional<gui::AnyElement> main_element, tabs_element;
  if (main) main_element.emplace(*main);
  if (app_tabs) tabs_element.emplace(*app_tabs);
  return compose(std::move(main_element), std::move(tabs_element), w, cx);
}

gui::AnyElement WindowFrame::compose(std::optional<gui::AnyElement> main_element,
                                     std::optional<gui::AnyElement> tabs_element, gui::Window& w,
                                     gui::Context<WindowFrame>& cx) {
  const auto& c = theme::palette();
  float z = zoom_factor();
  auto weak = cx.weak_entity();

  bool has_content = context_has_content && (page_wants_context || sizes.context_open) && context_has_content(cx.app());
  // The toggle is drawn with the panel's content, and also, disabled, while the panel is open on
  // a page without content; the page headers keep clear of it whenever it is drawn.
  bool toggle_shown = (has_content && (page_wants_context || sizes.context_open)) ||
                      (sizes.context_open && !has_content && context_has_content);
  ui::frame::set_context_toggle_shown(toggle_shown);  // the shared page header reads it
  // A narrow window keeps the page usable: the sidebar narrows down to its least and, with no
  // room for a page beside that, gives way until the user shows it; the context panel narrows
  // down to its own least and then gives way altogether. What is stored stays as it is.
  bool sidebar_shown = sidebar_drawn(w);
  bool context_shown = sizes.context_open && has_content && context.has_value();
  const float viewport = w.viewport_size().width.value / z;
  float sidebar_width = sizes.sidebar_width, context_width = sizes.context_width;
  if (sidebar_shown) sidebar_width = std::max(kDefault, std::min(sidebar_width, viewport - kPageLeast));
  if (context_shown) {
    context_width = std::min(context_width, viewport - (sidebar_shown ? sidebar_width : 0.0f) - kPageLeast);
    if (context_width < kContextLeast) context_shown = false;
  }
  // Open with content but no room for it: the toggle says so rather than offering to hide a
  // panel that is not drawn, and the panel comes back when the window widens.
  const bool no_room = sizes.context_open && has_content && context.has_value() && !context_shown;

  if (app::frames_enabled()) app::start_frame();
  auto root = gui::div();
  root.id("window-frame").relative_().size_full().flex().flex_row().bg(c.app).text_size(ui::zpx(13)).text_color(c.fg).font_family("Inter");
  root.on_drag_move<SidebarResize>([weak](const gui::DragMoveEvent& e, gui::Window&, gui::App& app) {
    weak.update(app, [&](WindowFrame& me, gui::Context<WindowFrame>& c2) {
      if (drag_sidebar(me.sizes, e.position.x.value, static_cast<float>(theme::zoom_percent()))) c2.notify();
    });
  });
  root.on_drag_move<ContextResize>([weak](const gui::DragMoveEvent& e, gui::Window&, gui::App& app) {
    weak.update(app, [&](WindowFrame& me, gui::Context<WindowFrame>& c2) {
      bool was_open = me.sizes.context_open;
      if (drag_context(me.sizes, e.bounds.size.width.value, e.position.x.value, static_cast<float>(theme::zoom_percent()))) {
        if (me.sizes.context_open != was_open && me.on_context_open) me.on_context_open(me.sizes.context_open, app);
        c2.notify();
      }
    });
  });
  root.on_drop<SidebarResize>([weak](const SidebarResize&, gui::Window&, gui::App& app) {
    weak.update(app, [](WindowFrame& me, gui::Context<WindowFrame>& c2) { me.save_sidebar(c2); });
  });
  root.on_drop<ContextResize>([weak](const ContextResize&, gui::Window&, gui::App& app) {
    weak.update(app, [](WindowFrame& me, gui::Context<WindowFrame>& c2) { me.save_context(c2); });
  });
  // A handle let go past the window's edge is a drop too: the width it was dragged to is kept.
  root.on_mouse_up_out(gui::MouseButton::Left, [weak](const gui::MouseUpEvent&, gui::Window& w, gui::App& app) {
    if (w.active_drag<SidebarResize>())
      weak.update(app, [](WindowFrame& me, gui::Context<WindowFrame>& c2) { me.save_sidebar(c2); });
    else if (w.active_drag<ContextResize>())
      weak.update(app, [](WindowFrame& me, gui::Context<WindowFrame>& c2) { me.save_context(c2); });
  });

  std::optional<gui::Div> sidebar_handle;
  if (sidebar_shown) {
    // 2 px over the sidebar's edge and 6 px over the main area's.
    auto handle = app::resize_handle("sidebar-resize", sidebar_width - 2);
    handle.on_drag<SidebarResize>(SidebarResize{}, [](const SidebarResize&, gui::Point<gui::Pixels>, gui::Window&, gui::App& app) { return no_ghost(app); })
        .on_click([weak](const gui::ClickEvent& e, gui::Window&, gui::App& app) {
          if (e.keyboard || e.click_count() != 2) return;
          weak.update(app, [](WindowFrame& me, gui::Context<WindowFrame>& c2) {
            me.sizes.sidebar_width = kDefault;
            me.save_sidebar(c2);
            c2.notify();
          });
        });
    // The handle reaches over the main area's edge: drawn after it, so that its press comes
    // first and all of it resizes, over a pane as over any page. It blocks nothing below: a
    // drop on the first app tab still lands there.
    sidebar_handle = std::move(handle);
    root.child(gui::div().id("sidebar-column").relative_().h_full().w(px(sidebar_width * z)).flex_none().child(sidebar));
  }

  auto card = gui::div();
  card.id("main-card").relative_().flex_grow(1).flex_shrink(1).flex_basis(px(0)).min_w(px(0)).min_h(px(0)).flex().flex_col()
      .overflow_hidden().rounded(px(12 * z)).border_1().border_color(c.panel_line).bg(c.panel)
      .mt(tabs_element ? gui::Length(px(0)) : gui::Length(rems(0.5f))).ml(sidebar_shown ? gui::Length(px(0)) : gui::Length(rems(0.5f)))
      .mr(context_shown ? gui::Length(px(0)) : gui::Length(rems(0.5f))).mb(rems(0.5f));
  if (main_element) card.child(std::move(*main_element));
  auto sidebar_toggle = round_toggle(cx.app(), "sidebar-toggle", "sidebar", sidebar_shown, true,
                                     gui::SharedString(std::string(sidebar_shown ? "Hide sidebar" : "Show sidebar")));
  sidebar_toggle.absolute().top(px(8 * z)).left(px(8 * z))
      .on_click([weak](const gui::ClickEvent&, gui::Window& win, gui::App& app) {
        weak.update(app, [&](WindowFrame& me, gui::Context<WindowFrame>& c2) { me.toggle_sidebar(win, c2); });
      });
  card.child(std::move(sidebar_toggle));
  if (toggle_shown) {
    bool enabled = has_content && !no_room;
    gui::SharedString tip(std::string(!has_content ? "No context here"
                                      : no_room    ? "No room for context here"
                                      : sizes.context_open ? "Hide context"
                                                           : "Show context"));
    auto toggle = round_toggle(cx.app(), "context-toggle", "sidebar-right", sizes.context_open && enabled, enabled, tip);
    toggle.absolute().top(px(8 * z)).right(px(8 * z));
    if (enabled)
      toggle.on_click([weak](const gui::ClickEvent&, gui::Window&, gui::App& app) {
        weak.update(app, [](WindowFrame& me, gui::Context<WindowFrame>& c2) { me.set_context_open(!me.sizes.context_open, c2); });
      });
    card.child(std::move(toggle));
  }

  auto column = gui::div();
  column.id("main-column").flex_grow(1).flex_shrink(1).flex_basis(px(0)).min_w(px(0)).min_h(px(0)).flex().flex_col();
  if (tabs_element) column.child(std::move(*tabs_element));
  column.child(std::move(card));
  root.child(std::move(column));

  if (context_shown) {
    auto handle = app::resize_handle("context-resize", -6);
    handle.on_drag<ContextResize>(ContextResize{}, [](const ContextResize&, gui::Point<gui::Pixels>, gui::Window&, gui::App& app) { return no_ghost(app); })
        .on_click([weak](const gui::ClickEvent& e, gui::Window&, gui::App& app) {
          if (e.keyboard || e.click_count() != 2) return;
          weak.update(app, [](WindowFrame& me, gui::Context<WindowFrame>& c2) {
            me.sizes.context_width = kDefault;
            me.save_context(c2);
            c2.notify();
          });
        });
    root.child(gui::div().id("context-column").relative_().h_full().w(px(context_width * z)).flex_none()
                   .child(*context).child(std::move(handle)));
  }
  if (sidebar_handle) root.child(std::move(*sidebar_handle));
  if (app::frames_enabled()) root.child(app::frame_probe());
  return root;
}

}  // namespace window_frame
