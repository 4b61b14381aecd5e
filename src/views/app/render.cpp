// The root view's frame: the sidebar column and the main area, and the start-up timing report.
#include <cstdio>

#include "gui/window.h"
#include "theme/palette.h"
#include "views/app/app.h"
#include "views/ui/page_link.h"
#include "views/palette/palette.h"
#include "views/sidebar/drops.h"

namespace app {

namespace {

// "TIMING first_frame_ms=N" for frames before the sidebar's first data, then one
// "TIMING data_frame_ms=N", which ends the reports.
void report_frame(gui::Instant start, gui::WeakEntity<CorvexApp> root, bool data, gui::Window&, gui::App& cx) {
  gui::Instant now = cx.now();
  long long ms = now > start ? std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count() : 0;
  std::string line = std::string("TIMING ") + (data ? "data_frame" : "first_frame") + "_ms=" + std::to_string(ms) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  if (data) root.update(cx, [](CorvexApp& me, gui::Context<CorvexApp>&) { me.started_at.reset(); });
}

}  // namespace

gui::AnyElement CorvexApp::render(gui::Window& window, gui::Context<CorvexApp>& cx) {
  const auto& pal = theme::palette();
  window_active = window.is_active();
  if (started_at) {
    const sidebar::Sidebar& bar = sidebar.read(cx);
    // The first space listing, or the reason there is none, is the first data a user sees.
    bool data = bar.listing.has_value() || !bar.workspace_listings.empty() || bar.list_error.has_value();
    window.after_frame([start = *started_at, root = cx.weak_entity(), data](gui::Window& w, gui::App& app) {
      report_frame(start, root, data, w, app);
    });
  }
  auto frame = gui::div().id("corvex-app").key_context("CorvexWindow").track_focus(focus_handle).size_full().relative_().bg(pal.app);
  bind_actions(frame, cx);
  // Any page-carrying drag shows the strip, even with one tab; a drag that ends anywhere hides it.
  auto mark = [weak = cx.weak_entity()](const gui::DragMoveEvent&, gui::Window&, gui::App& app) {
    weak.update(app, [](CorvexApp& me, gui::Context<CorvexApp>& c) {
      if (me.item_drag_active) return;
      me.item_drag_active = true;
      c.notify();
    });
  };
  frame.on_drag_move<sidebar::DragPayload>([mark](const gui::DragMoveEvent& e, gui::Window& w, gui::App& app) {
    using K = sidebar::DragPayload::Kind;
    auto kind = e.drag<sidebar::DragPayload>().kind;
    if (kind == K::Space || kind == K::Worktree || kind == K::Document) mark(e, w, app);
  });
  frame.on_drag_move<PageLinkDrag>(mark);
  frame.on_drag_move<WorkbenchTabDrag>(mark);
  frame.on_drag_move<IssueDrag>(mark);
  frame.on_drag_move<page_link::PageDrag>(mark);
  frame.capture_mouse_up(gui::MouseButton::Left, [weak = cx.weak_entity()](const gui::MouseUpEvent&, gui::Window&, gui::App& app) {
    app.defer([weak](gui::App& a) {
      weak.update(a, [](CorvexApp& me, gui::Context<CorvexApp>& c) {
        if (!me.item_drag_active && !me.tab_drop_index) return;
        me.item_drag_active = false;
        me.tab_drop_index.reset();
        c.notify();
      });
    });
  });
  // The onboarding covers the whole window: what lies under it is not drawn.
  if (onboarding) {
    frame.child(gui::AnyView(*onboarding));
    if (palette) frame.child(gui::AnyView(*palette));
    return frame;
  }
  // The page with the banner under it, in the frame's card; the strip above the card.
  auto main = gui::div().id("main-area").flex().flex_col().size_full().min_w_0();
  // Each page sits in a box named after its kind ("page.Workbench").
  main.child(gui::div().id("main-page").track_focus(page_focus).tab_stop(false).flex_1().min_h(gui::px(0)).child(
      gui::div().id("page." + std::string(page_kind_name(page.kind()))).size_full().child(page.view())));
  main.child(gui::AnyView(reconnecting));
  std::optional<gui::AnyElement> strip = render_app_tabs(window, cx);
  gui::AnyElement framed = this->frame.update(cx, [&](window_frame::WindowFrame& f, gui::Context<window_frame::WindowFrame>& c) {
    return f.compose(gui::AnyElement(std::move(main)), std::move(strip), window, c);
  });
  frame.child(std::move(framed));
  if (notice_stack) frame.child(gui::AnyView(*notice_stack));
  if (palette) frame.child(gui::AnyView(*palette));
  return frame;
}

}  // namespace app
