/*
 * Keeps the graph page's state: a loader loop fetches the graph, a background layout turns it into
 * an immutable picture, and pointer input changes the pan, zoom and hover that the next paint
 * reads. A changed graph passes through apply_graph, relayout and take_picture, and the old
 * picture stays on show until the new one lands. Hit tests and zooming read the view and fit that
 * painting stores in `camera_`, so they do nothing before the first paint. Node indexes such as
 * `hovered_` hold only for the current picture.
 */
#include "views/documents/graph_page.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <numbers>
#include <cstdint>
#include <span>
#include <unordered_map>

#include "api/client_graph.h"
#include "gui/image/image_decoder.h"
#include "gui/loop_dispatcher.h"
#include "gui/render/path_raster.h"
#include "gui/window.h"
#include "state/changes.h"
#include "state/documents/graph_prefs.h"
#include "state/saved_page.h"
#include "views/ui/buttons.h"
#include "views/ui/common.h"
#include "views/ui/page_header.h"
#include "views/ui/placeholders.h"
#include "views/ui/tooltips.h"

using graph::Kind;
using graph::links_near;
using graph::nodes_near;
using graph_camera::Vec;
using gui::px;

GraphPage::GraphPage(std::shared_ptr<const api::ApiClient> client, std::optional<std::string> workspace,
                     std::optional<std::vector<std::string>> workspaces, std::filesystem::path prefs_file)
    : client_(std::move(client)),
      workspace_(std::move(workspace)),
      workspaces_(std::move(workspaces)),
      prefs_file_(prefs_file.empty() ? graph_prefs::path() : std::move(prefs_file)) {
  // Unknown names are dropped and a repeated one is kept once: toggle_kind erases a single entry,
  // so a duplicate would leave its kind hidden after the user showed it.
  for (const auto& name : graph_prefs::load(prefs_file_).hidden)
    if (auto k = graph::kind_of_name(name); k && std::find(hidden_.begin(), hidden_.end(), *k) == hidden_.end())
      hidden_.push_back(*k);
}

gui::Entity<GraphPage> GraphPage::make(gui::App& cx, std::shared_ptr<const api::ApiClient> client,
                                       std::optional<std::string> workspace,
                                       std::optional<std::vector<std::string>> workspaces, std::filesystem::path prefs_file) {
  return cx.new_entity<GraphPage>([&](gui::Context<GraphPage>& c) {
    GraphPage page(std::move(client), std::move(workspace), std::move(workspaces), std::move(prefs_file));
    page.start_loader(c);
    return page;
  });
}

std::optional<std::string> GraphPage::hovered() const {
  if (!hovered_ || !picture_ || *hovered_ >= picture_->nodes.size()) return std::nullopt;
  return picture_->nodes[*hovered_].id;
}

void GraphPage::start_loader(gui::Context<GraphPage>& cx) {
  auto client = client_;
  auto workspace = workspace_;
  auto workspaces = workspaces_;
  // The loop captures copies and reaches the page only through the weak handle, so it doesn't keep
  // the page alive; it ends when an update through that handle fails.
  loader_ = cx.spawn([client, workspace, workspaces](gui::WeakEntity<GraphPage> self, gui::AsyncApp acx) -> gui::Task<void> {
    while (true) {
      auto fetch = acx.background_spawn([client, workspace, workspaces] { return graph::load(*client, workspace, workspaces); });
      api::Result<api::WorkspaceGraph> result = co_await fetch;
      if (result) {
        api::WorkspaceGraph g = std::move(*result);
        if (!self.update(acx, [&g](GraphPage& me, gui::Context<GraphPage>& c) { me.apply_graph(std::move(g), c); })) co_return;
      } else if (!self.update(acx, [&result](GraphPage& me, gui::Context<GraphPage>& c) { me.apply_failure(result.error(), c); })) {
        co_return;
      }
      // Reached after a failure too, so a failed load is tried again at the next document change
      // or after 60 seconds.
      auto wait = changes::wait_for_topics(acx, {changes::ChangeTopic::Documents}, std::chrono::seconds(60));
      co_await wait;
    }
  });
}

// A graph once shown stays through a failed reload; before the first one the page says why it is empty.
void GraphPage::apply_failure(const api::Failure& failure, gui::Context<GraphPage>& cx) {
  // A retry that fails with the same message causes no repaint.
  if (graph_ || load_error_ == failure.message) return;
  load_error_ = failure.message;
  cx.notify();
}

void GraphPage::apply_graph(api::WorkspaceGraph graph, gui::Context<GraphPage>& cx) {
  load_error_.reset();
  // Most reloads may bring nothing new; stopping here keeps the picture, the hover and the far
  // images instead of laying out again.
  if (graph_ && *graph_ == graph) return;
  graph_ = std::move(graph);
  count_kinds();
  relayout(cx);
  cx.notify();
}

void GraphPage::relayout(gui::Context<GraphPage>& cx) {
  if (!graph_) return;
  // The background work gets its own copies, because the page may change its graph, hidden kinds
  // or picture meanwhile. The previous layout goes along as the starting point.
  api::WorkspaceGraph g = *graph_;
  std::vector<Kind> hidden = hidden_;
  std::optional<graph_layout::GraphLayout> previous;
  if (picture_) previous = picture_->layout;
  layout_task_ = cx.spawn([g = std::move(g), hidden = std::move(hidden), previous = std::move(previous)](
                              gui::WeakEntity<GraphPage> self, gui::AsyncApp acx) -> gui::Task<void> {
    auto work = acx.background_spawn([g, hidden, previous] {
      return std::make_shared<const graph::Picture>(graph::lay_out(g, hidden, previous ? &*previous : nullptr));
    });
    std::shared_ptr<const graph::Picture> pic = co_await work;
    self.update(acx, [&pic](GraphPage& me, gui::Context<GraphPage>& c) { me.take_picture(std::move(pic), c); });
  });
}

void GraphPage::take_picture(std::shared_ptr<const graph::Picture> picture, gui::Context<GraphPage>& cx) {
  picture_ = std::move(picture);
  // The far images were drawn from the old picture, and `hovered_` is an index into its nodes:
  // index 5 may be another node now. Pan and zoom are kept.
  far_.reset();
  far_hover_.reset();
  hovered_.reset();
  ++layouts_done_;
  cx.notify();
}

void GraphPage::show_laid_out(api::WorkspaceGraph graph, std::shared_ptr<const graph::Picture> picture, gui::Context<GraphPage>& cx) {
  graph_ = std::move(graph);
  count_kinds();
  // Lets go of a pending layout, whose picture would belong to the graph just replaced.
  layout_task_ = {};
  take_picture(std::move(picture), cx);
}

// Must run whenever `graph_` is replaced. Hidden kinds are counted too: the legend skips a kind
// with a count of 0, so a hidden one would lose the row that brings it back.
void GraphPage::count_kinds() {
  kind_counts_.fill(0);
  has_document_ = false;
  if (!graph_) return;
  counts_line_ = gui::SharedString(graph::counts_line(*graph_));
  for (const auto& n : graph_->nodes) {
    has_document_ = has_document_ || n.kind == Kind::Document;
    for (std::size_t k = 0; k < graph::kHideable.size(); ++k)
      if (n.kind == graph::kHideable[k]) ++kind_counts_[k];
  }
}

namespace {

// graph.json is written off the main thread; two quick toggles must not land in the wrong order,
// so a save that finds a later one already written gives way.
void save_in_order(const graph_prefs::GraphPagePrefs& prefs, const std::filesystem::path& file, gui::Context<GraphPage>& cx) {
  static std::atomic<std::uint64_t> asked{0};
  static std::mutex written_lock;
  static std::uint64_t written = 0;
  // Taken on the caller's side, so turns follow the order of the toggles, not the order in which
  // the background jobs start.
  const std::uint64_t turn = ++asked;
  cx.background_spawn([prefs, file, turn] {
      // Held across both check and write. If turn 2 gets here first, `written` becomes 2 and turn
      // 1 returns without saving its older choice.
      std::lock_guard lock(written_lock);
      if (turn < written) return;
      graph_prefs::save(prefs, file);
      written = turn;
    }).detach();
}

}  // namespace

void GraphPage::toggle_kind(Kind kind, gui::Context<GraphPage>& cx) {
  if (auto it = std::find(hidden_.begin(), hidden_.end(), kind); it != hidden_.end()) hidden_.erase(it);
  else hidden_.push_back(kind);
  graph_prefs::GraphPagePrefs prefs;
  // Walks the legend's order, so the saved list doesn't depend on the order of the clicks.
  for (Kind k : graph::kHideable)
    if (std::find(hidden_.begin(), hidden_.end(), k) != hidden_.end()) prefs.hidden.emplace_back(graph::kind_name(k));
  save_in_order(prefs, prefs_file_, cx);
  hovered_.reset();
  relayout(cx);
  cx.notify();
}

std::optional<std::size_t> GraphPage::hit(Vec pointer) const {
  if (!picture_ || !camera_->view) return std::nullopt;
  const auto& view = *camera_->view;
  const auto& states = picture_->layout.states;
  // Radii are in world units, and 3 pixels of slack are added on screen: radius 4 at scale 0.5 is
  // 2 pixels, so a pointer 5 pixels from the centre still hits. The first match wins, not the
  // nearest.
  for (std::uint32_t i : nodes_near(*picture_, view, pointer, pointer, 3)) {
    const Vec s = view.to_screen({states[i].x, states[i].y});
    const float r = picture_->radii[i] * view.scale;
    const float dx = s.x - pointer.x, dy = s.y - pointer.y;
    if (dx * dx + dy * dy <= (r + 3) * (r + 3)) return i;
  }
  return std::nullopt;
}

void GraphPage::on_down(Vec at, gui::Context<GraphPage>&) {
  pressed_ = true;
  moved_ = false;
  press_position_ = at;
  press_pan_ = pan_;
}

void GraphPage::on_move(Vec at, bool left_held, gui::Context<GraphPage>& cx) {
  // The button may have been released where no mouse-up reached the page; a move without it ends
  // the press.
  if (pressed_ && !left_held) pressed_ = false;
  if (pressed_) {
    const Vec d{at.x - press_position_.x, at.y - press_position_.y};
    // Up to 4 pixels of travel still counts as a click: (4, 0) gives 16 and stays one, (4, 1)
    // gives 17 and starts a drag. Once `moved_` is set, returning to the start doesn't undo it.
    if (!moved_ && d.x * d.x + d.y * d.y <= 16) return;
    moved_ = true;
    // Measured from the pan at the press rather than added move by move, so skipped events lose no
    // distance.
    pan_ = {press_pan_.x + d.x, press_pan_.y + d.y};
    hovered_.reset();
    cx.notify();
    return;
  }
  // On the legend or the card the pointer rests on them, not on a node they hide.
  auto now = covered_ ? std::nullopt : hit(at);
  if (now != hovered_) {
    hovered_ = now;
    cx.notify();
  }
}

void GraphPage::cover(bool over, gui::Context<GraphPage>& cx) {
  // A count rather than a flag, so entering one piece before leaving another (1, 2, 1) stays
  // covered. The floor of 0 absorbs a leave without its enter.
  covered_ = over ? covered_ + 1 : std::max(covered_ - 1, 0);
  if (!covered_ || !hovered_) return;
  hovered_.reset();
  cx.notify();
}

void GraphPage::on_up(Vec at, gui::Context<GraphPage>& cx) {
  const bool click = pressed_ && !moved_;
  pressed_ = false;
  if (click) {
    // A new picture clears the hover, so a click before the next move has to find its node here.
    if (!hovered_) hovered_ = hit(at);
    if (hovered_) click_node(*hovered_, cx);
  }
  moved_ = false;
  cx.notify();
}

void GraphPage::click_node(std::size_t index, gui::Context<GraphPage>& cx) {
  if (!picture_ || index >= picture_->nodes.size()) return;
  const auto& node = picture_->nodes[index];
  switch (node.kind) {
    case Kind::Document: cx.emit(app::PageRequest(app::page_request::Open{state::page::Document{node.id}})); break;
    case Kind::Space: cx.emit(app::PageRequest(app::page_request::Open{state::page::Space{node.id}})); break;
    case Kind::Issue: cx.emit(app::PageRequest(app::page_request::Open{state::page::Issue{node.id}})); break;
    case Kind::Folder:
    // These open no page; the camera moves to the node instead.
    case Kind::Group: {
      if (!camera_->fit) return;
      const auto& s = picture_->layout.states[index];
      auto pz = graph_camera::focus_on(*camera_->fit, {s.x, s.y}, zoom_, 2.5f);
      pan_ = pz.pan;
      zoom_ = pz.zoom;
      // The node moved away from the pointer: what lies under it now is found on its next move.
      hovered_.reset();
      cx.notify();
      break;
    }
    case Kind::Other: break;
  }
}

void GraphPage::on_wheel(const gui::ScrollWheelEvent& e, gui::Context<GraphPage>& cx) {
  if (!camera_->fit || !camera_->view) return;
  // The unit goes along with the delta, because 3 lines and 3 pixels are different amounts of
  // scrolling.
  const bool lines = e.delta.kind == gui::ScrollDelta::Kind::Lines;
  const float dy = lines ? e.delta.lines.y : e.delta.pixels.y.value;
  const float factor = graph_camera::wheel_factor(dy, lines);
  auto pz = graph_camera::zoom_at(*camera_->view, *camera_->fit, camera_->canvas_centre,
                                  {e.position.x.value, e.position.y.value}, factor);
  // Pan and zoom were worked out together for the pointer's position; storing only one would shift
  // the graph under it.
  pan_ = pz.pan;
  zoom_ = pz.zoom;
  cx.notify();
}
