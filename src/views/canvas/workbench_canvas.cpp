/*
 * Connects a workbench to the canvas of its space through callbacks stored in the hooks. The open
 * hook makes a canvas or retargets the live one, sync feeds it tabs, conversations and agents,
 * element hands over its view for drawing, and close drops it. Events come back through a
 * subscription to on_event, which acts on the workbench set by attach; events that arrive before
 * attach are dropped.
 */
#include "views/canvas/workbench_canvas.h"

namespace canvas {

std::shared_ptr<WorkbenchCanvas> WorkbenchCanvas::install(views::workbench::CanvasHooks& hooks, api::ApiClient api,
                                                          api::SpaceSummary space, gui::App& app,
                                                          std::optional<gui::Sender<state::ClosedEntry>> closed_entries) {
  // The constructor is private, so std::make_shared could not call it.
  std::shared_ptr<WorkbenchCanvas> me(new WorkbenchCanvas(std::move(api)));
  me->closed_entries_ = std::move(closed_entries);
  me->app_ = &app;
  me->space_ = std::move(space);
  // These three hooks hold a weak pointer and do nothing once the object is gone; the element hook
  // alone keeps it alive.
  std::weak_ptr<WorkbenchCanvas> weak = me;
  hooks.open = [weak](const std::string& key, const std::string& title) {
    if (auto m = weak.lock()) m->open(key, title);
  };
  hooks.close = [weak] {
    if (auto m = weak.lock()) m->close();
  };
  hooks.sync = [weak](const std::vector<api::TabSummary>& tabs, const std::vector<api::ConversationSummary>& conversations,
                      const std::vector<api::ShellAgent>& agents) {
    if (auto m = weak.lock()) m->sync(tabs, conversations, agents);
  };
  // The workbench's services hold the canvas, so the canvas lives as long as its workbench.
  hooks.element = [me](gui::Window&, gui::App&) -> std::optional<gui::AnyElement> {
    if (!me->canvas_) return std::nullopt;
    return gui::AnyElement(gui::AnyView(*me->canvas_));
  };
  return me;
}

// Held weakly: a strong handle would close a cycle with the hooks that own this object.
void WorkbenchCanvas::attach(gui::Entity<views::workbench::Workbench> workbench) { workbench_ = workbench.downgrade(); }

void WorkbenchCanvas::open(const std::string& key, const std::string& title) {
  if (canvas_) {
    canvas_->update(*app_, [&](AgentCanvas& c, gui::Context<AgentCanvas>& cx) { c.retarget(key, title, cx); });
    return;
  }
  AgentCanvas::Options options;
  options.api = api_;
  options.key = key;
  options.title = title;
  options.closed_entries = closed_entries_;
  canvas_ = AgentCanvas::make(*app_, std::move(options));
  // The callback captures a bare this, which holds because the subscription is a member and ends
  // with the object.
  events_ = app_->subscribe_entity<CanvasEvent>(canvas_->id(), [this](gui::App& a, const CanvasEvent& e) { on_event(e, a); });
}

void WorkbenchCanvas::close() {
  // The subscription ends before its canvas is released. Afterwards sync returns early and the
  // element hook yields nothing.
  events_.reset();
  canvas_.reset();
}

void WorkbenchCanvas::sync(const std::vector<api::TabSummary>& tabs, const std::vector<api::ConversationSummary>& conversations,
                           const std::vector<api::ShellAgent>& agents) {
  if (!canvas_) return;
  CanvasSource source = source_of(space_);
  source.tab_creators = created_by_index(tabs);
  std::vector<api::ShellAgent> mine;
  for (const auto& a : agents)
    if (a.space_id == space_.id) mine.push_back(a);
  // The lambda borrows locals by reference and moves from mine, so it relies on update running it
  // once, before returning.
  canvas_->update(*app_, [&](AgentCanvas& c, gui::Context<AgentCanvas>& cx) { c.sync_tabs(source, tabs, conversations, std::move(mine), cx); });
}

void WorkbenchCanvas::on_event(const CanvasEvent& e, gui::App& app) {
  if (!workbench_) return;
  namespace wb = views::workbench;
  if (std::holds_alternative<event::Changed>(e)) {
    workbench_->update(app, [](wb::Workbench& w, gui::Context<wb::Workbench>&) { w.wake_tabs(); });
    return;
  }
  // std::get throws for any alternative but Open, so a new event kind needs its own branch above
  // this line.
  const event::Open& open = std::get<event::Open>(e);
  workbench_->update(app, [&](wb::Workbench& w, gui::Context<wb::Workbench>& cx) {
    // The space card: this workbench's own space is opened by showing its tabs; another goes to
    // its own page.
    if (!open.tab) {
      if (open.space == space_.id) w.set_canvas(false, cx);
      else w.on_canvas_event(wb::CanvasEvent{wb::canvas_event::OpenSpace{open.space}}, cx);
      return;
    }
    // A pane counts only together with a tab, since an event without a tab has already returned.
    if (open.pane) w.on_canvas_event(wb::CanvasEvent{wb::canvas_event::ShowPane{*open.tab, *open.pane}}, cx);
    else w.on_canvas_event(wb::CanvasEvent{wb::canvas_event::ShowTab{*open.tab}}, cx);
  });
}

}  // namespace canvas
