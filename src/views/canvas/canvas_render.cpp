// The canvas's render: the link layer (dots, lines, flights), the cards in view, the top bar with
// its counts and controls, the floating tool groups and the open popup menu.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>

#include "gui/lists.h"
#include "state/lookups.h"
#include "theme/palette.h"
#include "views/canvas/agent_canvas.h"
#include "views/canvas/canvas_paint.h"
#include "views/canvas/card_handlers.h"
#include "views/canvas/card_view.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"
#include "views/ui/placeholders.h"
#include "views/ui/tooltips.h"

namespace canvas {

using gui::px;
using gui::rems;

namespace {

constexpr auto kFlightLife = std::chrono::milliseconds(1400);

struct LayoutChoice {
  CanvasLayoutKind kind;
  const char* label;
  const char* name;
  const char* description;
};
constexpr LayoutChoice kLayouts[] = {
    {CanvasLayoutKind::Grid, "Grid", "grid", "Islands in rows that fit the screen"},
    {CanvasLayoutKind::Tree, "Tree", "tree", "An org chart: creators above what they created"},
    {CanvasLayoutKind::Columns, "Columns", "columns", "Cards by state: needs you, working, idle"},
    {CanvasLayoutKind::Free, "Free", "free", "Cards where you put them"},
};

// The agents that the status row counts: below the top level, pane cards in place of a tab card
// that holds them, terminals and files left out.
void count_agents(const std::vector<CanvasCard>& cards, std::vector<const CanvasCard*>& out) {
  for (const CanvasCard& c : cards) {
    const bool group = c.kind == CardKind::Tab &&
                       std::any_of(c.children.begin(), c.children.end(), [](const CanvasCard& k) { return k.kind == CardKind::Pane; });
    if (!group && c.state != CardState::Terminal && c.state != CardState::File) out.push_back(&c);
    count_agents(c.children, out);
  }
}

gui::Div choice(std::string id, const std::string& label, bool chosen) {
  const auto& p = ui::pal();
  auto d = gui::div()
               .id(gui::SharedString(std::move(id)))
               .h(ui::zpx(24))
               .px_(rems(0.5f))
               .flex()
               .items_center()
               .rounded(ui::zpx(6))
               .cursor_pointer()
               .font_weight(gui::FontWeight::Medium)
               .child(label);
  if (chosen) d.bg(p.control_active).text_color(p.fg).shadow(small_shadow());
  else d.text_color(p.fg_subtle).hover([c = p.fg_muted](gui::StyleRefinement& s) { s.text_color(c); });
  return d;
}

gui::Div group_box() {
  return gui::div().flex().items_center().gap(ui::zpx(2)).p(ui::zpx(2)).rounded(ui::zpx(8)).bg(ui::pal().control);
}

gui::Div floating_group() {
  const auto& p = ui::pal();
  return gui::div()
      .absolute()
      .bottom(ui::zpx(8))
      .flex()
      .items_center()
      .rounded(ui::zpx(8))
      .border_1()
      .border_color(p.panel_line)
      .bg(p.control)
      .p(ui::zpx(2))
      .shadow(small_shadow());
}

gui::Div square_button(std::string id, std::string_view icon, gui::Hsla color) {
  return gui::div()
      .id(gui::SharedString(std::move(id)))
      .size(ui::zpx(28))
      .flex()
      .items_center()
      .justify_center()
      .rounded(ui::zpx(6))
      .child(gui::AnyElement(ui::icon(icon, color, 14 * ui::zoom())));
}

constexpr std::size_t kMostGlyphLooks = 48;

// What a glyph-only card's picture depends on: its size, its mark and what its glyph shows.
struct GlyphLook {
  const CanvasCard* card;
  float width, height;
  bool marked;
};

bool same_look(const GlyphLook& look, const CanvasCard& c, float width, float height, bool marked) {
  const CanvasCard& k = *look.card;
  if (look.width != width || look.height != height || look.marked != marked || k.kind != c.kind || k.state != c.state) return false;
  if (c.kind == CardKind::Space) return true;  // the painted ones show the space icon
  if (k.tool != c.tool) return false;
  if (c.state == CardState::File) return file_name(k) == file_name(c);
  return k.waiting == c.waiting && shows_done(k) == shows_done(c);
}

// A space's own icon may hold text, which a picture laid out apart from the canvas would style
// apart from it: such a card keeps its elements.
bool paintable(const CanvasCard& card) {
  if (card.kind != CardKind::Space) return true;
  auto cached = entity_icon::cached_icon(card.space_id);
  return !cached || !cached->appearance;
}

}  // namespace

std::vector<gui::BoxShadow> small_shadow() {
  const gui::Hsla c = gui::black().alpha(0.1f);
  return {{c, {px(0), px(1)}, px(3), px(0)}, {c, {px(0), px(1)}, px(2), px(-1)}};
}

struct CanvasRender {
  AgentCanvas& me;
  gui::Window& w;
  gui::Context<AgentCanvas>& cx;

  using Self = gui::WeakEntity<AgentCanvas>;

  template <class F>
  static std::function<void(const gui::ClickEvent&, gui::Window&, gui::App&)> on_click(Self self, F f) {
    return [self, f](const gui::ClickEvent&, gui::Window& win, gui::App& a) {
      self.update(a, [&](AgentCanvas& c, gui::Context<AgentCanvas>& cc) { f(c, win, cc); });
    };
  }
  static std::function<void(const gui::MouseDownEvent&, gui::Window&, gui::App&)> stop_press() {
    return [](const gui::MouseDownEvent&, gui::Window& win, gui::App&) { win.stop_propagation(); };
  }

  const AgentCanvas::Tally& tally() {
    if (!me.tally_ || me.tally_->generation != me.generation_) {
      std::vector<const CanvasCard*> agents;
      for (const CanvasCard& t : me.items_) count_agents(t.children, agents);
      auto waiting = std::make_shared<std::vector<NeedsYouItem>>();
      AgentCanvas::Tally t{me.generation_, agents.size(), 0, nullptr};
      for (const CanvasCard* c : agents) {
        if (c->state == CardState::Working) ++t.working;
        if (c->state == CardState::Blocked) waiting->push_back({c->title, c->key});
      }
      t.waiting = std::move(waiting);
      me.tally_ = std::move(t);
    }
    return *me.tally_;
  }

  gui::AnyElement top_bar(const AgentCanvas::Tally& tally) {
    const auto& p = ui::pal();
    auto self = cx.weak_entity();
    const std::size_t agents = tally.agents, working = tally.working;
    // The counts give way before the chip: in a narrow canvas the agents that wait for the user
    // stay one click away.
    auto counts = gui::div().id("canvas-counts").flex().items_center().gap(rems(0.75f)).min_w(px(0)).flex_shrink(1000).overflow_hidden()
                      .text_size(ui::zpx(12)).text_color(p.fg_subtle);
    counts.child(gui::div().id("canvas-count").flex_none().child(std::to_string(agents) + (agents == 1 ? " agent" : " agents")));
    if (working) counts.child(gui::div().id("canvas-working").flex_none().text_color(p.fg).child(std::to_string(working) + " working"));
    // The left group is never narrower than the title and the chip: the counts give way first,
    // then the controls are cut at their end, and the title stays in the narrowest canvas.
    auto left = gui::div().id("canvas-top-left").flex().items_center().gap(rems(0.75f)).flex_shrink(1);
    // At least a short name whole, or the start of a long one, by half a rem a letter.
    const auto letters = static_cast<float>(std::count_if(me.title_.begin(), me.title_.end(), [](char ch) { return (static_cast<unsigned char>(ch) & 0xC0) != 0x80; }));
    left.child(gui::div()
                   .id("canvas-title")
                   .min_w(rems(std::min(letters * 0.5f, 6.0f)))
                   .flex_shrink(1)
                   .truncate()
                   .font_weight(gui::FontWeight::Medium)
                   .text_color(p.fg)
                   .child(me.title_));
    left.child(std::move(counts));
    if (!tally.waiting->empty()) {
      ui::BoundsCell chip = std::make_shared<gui::Bounds<gui::Pixels>>();
      const std::size_t n = tally.waiting->size();
      left.child(gui::div()
                     .id("canvas-needs-you")
                     .relative_()
                     .flex_none()
                     .h(ui::zpx(24))
                     .flex()
                     .items_center()
                     .gap(rems(0.25f))
                     .px_(rems(0.5f))
                     .py(ui::zpx(2))
                     .rounded(ui::zpx(6))
                     .cursor_pointer()
                     .text_size(ui::zpx(12))
                     .font_weight(gui::FontWeight::Medium)
                     .bg(p.blocked.opacity(0.15f))
                     .text_color(p.blocked)
                     .child(std::to_string(n) + " needs you")
                     .child(gui::AnyElement(ui::icon("caret", p.fg_faint, 10 * ui::zoom())))
                     .child(gui::AnyElement(ui::bounds_probe(chip).absolute().inset(px(0))))
                     .on_click(open_needs_you_menu(tally.waiting, self, chip)));
    }

    auto layouts = group_box();
    layouts.id("canvas-layouts").flex_none();
    for (const LayoutChoice& l : kLayouts) {
      const CanvasLayoutKind kind = l.kind;
      layouts.child(choice(std::string("canvas-layout-") + l.name, l.label, me.scope_.layout == kind)
                        .tooltip(ui::text_tooltip(gui::SharedString(std::string(l.description)), gui::SharedString()))
                        .on_click(on_click(self, [kind](AgentCanvas& c, gui::Window&, gui::Context<AgentCanvas>& cc) { c.set_layout(kind, cc); })));
    }
    auto modes = group_box();
    modes.id("canvas-modes").flex_none();
    for (bool expert : {false, true})
      modes.child(choice(expert ? "canvas-expert" : "canvas-simple", expert ? "Expert" : "Simple", me.expert_ == expert)
                      .on_click(on_click(self, [expert](AgentCanvas& c, gui::Window&, gui::Context<AgentCanvas>& cc) { c.set_expert(expert, cc); })));
    // Scrolled sideways when the bar cannot hold it: no layout or mode is out of reach.
    auto right = gui::div()
                     .id("canvas-controls")
                     .flex()
                     .min_w(px(0))
                     .flex_shrink(0.001f)
                     .overflow_x_scroll()
                     .items_center()
                     .gap(rems(0.75f))
                     .text_size(ui::zpx(12))
                     .text_color(p.fg_subtle)
                     .on_mouse_down(gui::MouseButton::Left, stop_press())
                     .child(std::move(layouts))
                     .child(std::move(modes));
    return gui::AnyElement(gui::div()
                               .id("canvas-top-bar")
                               .absolute()
                               .top(px(0))
                               .left(px(0))
                               .right(px(0))
                               .h(ui::zpx(44))
                               .px_(ui::zpx(8))
                               .flex()
                               .items_center()
                               .justify_between()
                               .gap(rems(0.75f))
                               .on_mouse_down(gui::MouseButton::Left, stop_press())
                               .child(std::move(left))
                               .child(std::move(right)));
  }

  gui::AnyElement tools() {
    const auto& p = ui::pal();
    auto self = cx.weak_entity();
    auto group = floating_group();
    group.left(ui::zpx(8)).gap(ui::zpx(2)).id("canvas-tools").on_mouse_down(gui::MouseButton::Left, stop_press());
    struct Tool {
      bool select;
      const char* id;
      const char* icon;
      const char* tip;
    };
    for (const Tool& t : {Tool{false, "canvas-grab", "hand", "Grab (H)"}, Tool{true, "canvas-select", "cursor", "Select (V)"}}) {
      const bool active = me.select_tool_ == t.select;
      auto b = square_button(t.id, t.icon, active ? p.fg : p.fg_subtle).cursor_pointer().tooltip(ui::text_tooltip(gui::SharedString(std::string(t.tip)), gui::SharedString()));
      if (active) b.bg(p.control_active).shadow(small_shadow());
      const bool select = t.select;
      b.on_click(on_click(self, [select](AgentCanvas& c, gui::Window&, gui::Context<AgentCanvas>& cc) { c.set_tool(select, cc); }));
      group.child(std::move(b));
    }
    return gui::AnyElement(std::move(group));
  }

  gui::AnyElement view_tools() {
    const auto& p = ui::pal();
    auto self = cx.weak_entity();
    auto group = floating_group();
    group.right(ui::zpx(8)).gap(rems(0.25f)).id("canvas-view-tools").on_mouse_down(gui::MouseButton::Left, stop_press());
    auto button = [&](const char* id, const char* icon, const char* label, bool enabled, auto action) {
      auto b = square_button(id, icon, p.fg_subtle).tooltip(ui::text_tooltip(gui::SharedString(std::string(label)), gui::SharedString()));
      if (enabled) {
        b.cursor_pointer().hover([c = p.hover](gui::StyleRefinement& s) { s.bg(c); });
        b.on_click(on_click(self, action));
      } else {
        b.opacity(0.4f);
      }
      group.child(std::move(b));
    };
    button("canvas-reset", "restart", "Reset layout", me.scope_.layout == CanvasLayoutKind::Free,
           [](AgentCanvas& c, gui::Window&, gui::Context<AgentCanvas>& cc) { c.reset_layout(cc); });
    button("canvas-fit", "fit", "Fit to window", true, [](AgentCanvas& c, gui::Window&, gui::Context<AgentCanvas>& cc) { c.fit_to_window(cc); });
    return gui::AnyElement(std::move(group));
  }

  // The frame of each island of the grid and free layouts: a rounded box around a top card and
  // everything under it, beneath the cards, following them when they are moved.
  struct Island {
    float x, y, w, h;
  };
  Island island(const AgentCanvas::IslandBox& b) const {
    const float z = me.zoom_, pad = 16;
    return {me.pan_.x + z * (b.x0 - pad), me.pan_.y + z * (b.y0 - pad), z * (b.x1 - b.x0 + 2 * pad), z * (b.y1 - b.y0 + 2 * pad)};
  }

  void island_frames(const CanvasLayout& scene, gui::Div& root) {
    if (me.scope_.layout != CanvasLayoutKind::Grid && me.scope_.layout != CanvasLayoutKind::Free) return;
    (void)scene;  // its boxes were made with the frame layout
    const auto& boxes = me.island_boxes_;
    const auto& p = ui::pal();
    const float z = me.zoom_;
    const float vw = me.viewport_->size.width.value, vh = me.viewport_->size.height.value;
    for (std::size_t i = 0; i < boxes.size() && i < me.items_.size(); ++i) {
      const auto& b = boxes[i];
      if (!b.any) continue;
      const auto [x, y, w, h] = island(b);
      if (vw > 0 && !(x < vw && y < vh && x + w > 0 && y + h > 0)) continue;
      root.child(gui::div()
                     .id(gui::SharedString("canvas-island-" + me.items_[i].key))
                     .absolute()
                     .left(px(x))
                     .top(px(y))
                     .w(px(w))
                     .h(px(h))
                     .rounded(px(12 * z))
                     .border_1()
                     .border_color(p.panel_line)
                     .bg(p.fg.opacity(0.02f)));
    }
  }

  // `hover`: the card under the pointer looks it (a far image shows none). Inlined into the loop
  // over the cards, which calls it for thousands of them.
  [[gnu::always_inline]] SmallCardPaint small_card(const PlacedCard& pc, float sx, float sy, float sw, float sh, bool hover = true) const {
    const auto& p = ui::pal();
    const CanvasCard& card = *pc.card;
    const bool marked = me.selected == card.key || me.highlighted_.contains(card.key);
    const float fade = card.state == CardState::Stopped ? 0.7f : 1.f;
    const gui::Hsla status = status_color(card);
    SmallCardPaint out;
    out.bounds = {{px(sx), px(sy)}, {px(sw), px(sh)}};
    out.radius = px(8 * me.zoom_);
    out.fill = status.opacity(0.45f * fade);
    out.border_color = (marked ? p.accent : hover && me.hovered_small_ == card.key ? p.fg_faint : status).opacity(fade);
    return out;
  }

  // ---- the far image

  // Whether the image made of `in` shows what this frame would draw, wherever it is.
  bool far_shows(const FarInput& in) const {
    return me.frame_layout_ && in.layout == me.frame_layout_->stamp && in.zoom == me.zoom_ && in.scale == w.scale_factor() &&
           in.expert == me.expert_ && in.selected == me.selected && in.colours == far_colours();
  }
  // Whether `box` holds the view grown by `grow` of its size on every side.
  static bool covers(const gui::Bounds<gui::Pixels>& box, const gui::Bounds<gui::Pixels>& view, float grow) {
    const float gx = grow * view.size.width.value, gy = grow * view.size.height.value, e = 0.01f;
    return box.origin.x.value <= view.origin.x.value - gx + e && box.origin.y.value <= view.origin.y.value - gy + e &&
           box.origin.x.value + box.size.width.value >= view.origin.x.value + view.size.width.value + gx - e &&
           box.origin.y.value + box.size.height.value >= view.origin.y.value + view.size.height.value + gy - e;
  }
  // The image this frame draws from, and where: none unless it shows this very view. A hovered
  // link lights lines, and a dragged card moves them: those frames are drawn as shapes.
  const FarImage* far_for_frame(const ComputedLayout& computed, gui::Bounds<gui::Pixels>& box) const {
    const FarImage* far = me.far_.get();
    if (!far || !far->image || !me.frame_layout_ || &computed != &me.frame_layout_->layout || me.hovered_link_ || !far_shows(*far->input))
      return nullptr;
    box = far_box(*far->input, me.viewport_->origin, me.pan_);
    return covers(box, *me.viewport_, 0) ? far : nullptr;
  }

  // Below this many small cards in view the shapes cost less than an image.
  static constexpr std::size_t kFarCards = 64;

  // Asks for the image of this view when it is drawn far out, the zoom has stood for a frame and
  // the last image does not show it (or, panned, is about to stop covering it): one at a time.
  void keep_far_image(const ComputedLayout& computed, std::size_t small_in_view) {
    const bool zoom_stood = me.far_zoom_ == me.zoom_;
    me.far_zoom_ = me.zoom_;
    const gui::Bounds<gui::Pixels> view = *me.viewport_;
    // A lit link marks cards that the image would keep marked.
    if (small_in_view < kFarCards || !me.frame_layout_ || &computed != &me.frame_layout_->layout || me.dragging_ || !me.highlighted_.empty() ||
        view.size.width.value <= 0 || view.size.height.value <= 0)
      return;
    if (const FarImage* far = me.far_.get(); far && far_shows(*far->input) && covers(far_box(*far->input, view.origin, me.pan_), view, 0.25f))
      return;
    if (me.far_making_) return;
    if (!zoom_stood) {
      // A wheel zoom asks for nothing on its way: the image of where it stops, a moment later.
      if (!me.far_settling_) {
        me.far_settling_ = true;
        me.far_settle_ = cx.spawn([](gui::WeakEntity<AgentCanvas> self, gui::AsyncApp acx) -> gui::Task<void> {
          co_await acx.timer(std::chrono::milliseconds(150));
          self.update(acx, [](AgentCanvas& c, gui::Context<AgentCanvas>& cc) {
            c.far_settling_ = false;
            cc.notify();
          });
        });
      }
      return;
    }
    const float ds = w.scale_factor();
    const FarArea area = far_area(view.origin, view.size.width.value, view.size.height.value, ds);
    if (area.width <= 0) return;  // a view too big for one image
    const auto& p = ui::pal();
    auto in = std::make_shared<FarInput>();
    in->layout = me.frame_layout_->stamp;
    in->expert = me.expert_;
    in->selected = me.selected;
    in->colours = far_colours();
    in->origin = view.origin;
    in->pan = me.pan_;
    in->zoom = me.zoom_;
    in->scale = ds;
    in->x0 = area.x0, in->y0 = area.y0, in->width = area.width, in->height = area.height;
    // What the image covers, relative to the canvas.
    const float z = me.zoom_, ax = static_cast<float>(area.x0) / ds - view.origin.x.value, ay = static_cast<float>(area.y0) / ds - view.origin.y.value;
    const float aw = static_cast<float>(area.width) / ds, ah = static_cast<float>(area.height) / ds;
    auto meets = [&](float x, float y, float bw, float bh) { return x < ax + aw + 2 && y < ay + ah + 2 && x + bw > ax - 2 && y + bh > ay - 2; };
    const CanvasLayout& scene = computed.scene;
    for (const PlacedCard& pc : scene.cards) {
      const float sx = me.pan_.x + z * pc.x, sy = me.pan_.y + z * pc.y, sw = z * pc.w, sh = z * pc.h;
      if (meets(sx, sy, sw, sh) && small_form(*pc.card, me.expert_, z, pc.w)) in->cards.push_back(small_card(pc, sx, sy, sw, sh, false));
    }
    if (me.scope_.layout == CanvasLayoutKind::Grid || me.scope_.layout == CanvasLayoutKind::Free)
      for (std::size_t i = 0; i < me.island_boxes_.size() && i < me.items_.size(); ++i) {
        const auto& b = me.island_boxes_[i];
        if (!b.any) continue;
        const Island f = island(b);
        if (!meets(f.x, f.y, f.w, f.h)) continue;
        in->islands.push_back({{{px(f.x), px(f.y)}, {px(f.w), px(f.h)}}, px(std::min(12 * z, std::min(f.w, f.h) / 2)), p.fg.opacity(0.02f),
                               p.panel_line, px(1)});
      }
    // The lines in the order and groups the shapes are painted in.
    LineCache& lines = *me.line_cache_;
    const Pt at{me.pan_.x - ax, me.pan_.y - ay};
    const float margin = 8 * std::max(z, 1.f);
    const auto& boxes = me.frame_layout_->path_boxes;
    const auto& ids = me.frame_layout_->path_ids;
    for (std::size_t i = 0; i < scene.paths.size() && i < scene.edges.size() && i < ids.size(); ++i) {
      if (box_off_view(i < boxes.size() ? boxes[i] : path_box(scene.paths[i]), at, z, aw, ah, margin)) continue;
      in->lines.push_back(lines.flat_of(ids[i], scene.paths[i]));
      in->groups.push_back(i < me.path_island_.size() ? me.path_island_[i] : kLoneLine);
      in->line_ids.push_back(ids[i]);
    }
    for (std::size_t i = 0; i < me.links_.size() && i < me.link_ids_.size(); ++i) {
      const auto& l = me.links_[i];
      if (box_off_view(i < me.link_boxes_.size() ? me.link_boxes_[i] : path_box(l.path), at, z, aw, ah, margin)) continue;
      in->lines.push_back(lines.flat_of(me.link_ids_[i], l.path));
      in->groups.push_back(kLoneLine);
      in->line_ids.push_back(me.link_ids_[i]);
    }
    // A push that changed nothing here (the view standing still) keeps the picture it had.
    if (me.far_ && me.far_->image && same_picture(*me.far_->input, *in)) {
      me.far_ = std::make_shared<const FarImage>(FarImage{std::move(in), me.far_->image});
      return;
    }
    me.far_making_ = true;
    me.far_task_ = cx.spawn([in = std::shared_ptr<const FarInput>(std::move(in))](gui::WeakEntity<AgentCanvas> self, gui::AsyncApp acx) -> gui::Task<void> {
      auto work = acx.background_spawn([in] { return make_far_image(*in); });
      std::shared_ptr<const gui::RenderImage> image = co_await work;
      self.update(acx, [&in, &image](AgentCanvas& c, gui::Context<AgentCanvas>& cc) {
        c.far_making_ = false;
        c.far_ = std::make_shared<const FarImage>(FarImage{in, std::move(image)});
        cc.notify();
      });
    });
  }

  gui::AnyElement render() {
    const auto& p = ui::pal();
    if (!me.focus_) me.focus_ = cx.focus_handle();
    auto self = cx.weak_entity();
    const ComputedLayout& computed = me.frame_layout();  // and its links in me.links_
    const CanvasLayout& scene = computed.scene;
    gui::Bounds<gui::Pixels> far_at;
    const FarImage* far = far_for_frame(computed, far_at);
    if (!me.line_cache_) me.line_cache_ = std::make_shared<LineCache>();
    if (far && !me.far_drawn_) me.line_cache_->adopt(far->input->line_ids, far->input->lines);
    me.far_drawn_ = far != nullptr;
    me.highlighted_.clear();
    me.lit_members_.clear();
    const canvas_provenance::ProvenanceLink* hovered = nullptr;
    if (me.hovered_link_) {
      for (const auto& l : me.links_)
        if (l.id == *me.hovered_link_) hovered = &l;
      if (hovered) {
        me.highlighted_ = canvas_provenance::lit_keys(*hovered);
        me.lit_members_ = canvas_provenance::member_targets(*hovered);
      } else {
        me.hovered_link_.reset();
      }
    }

    // Cards in view.
    const gui::Bounds<gui::Pixels> view = *me.viewport_;
    const float vw = view.size.width.value, vh = view.size.height.value;
    std::map<std::string, std::string> titles;
    const bool label_columns = me.scope_.layout == CanvasLayoutKind::Columns && me.items_.size() >= 2;
    if (label_columns)
      for (const CanvasCard& t : me.items_) titles[t.space_id] = t.title;
    std::set<std::string> visible_previews;
    std::vector<gui::AnyElement> cards;
    std::vector<SmallCardPaint> small;
    std::size_t glyphs = 0, small_in_view = 0;
    std::vector<GlyphLook> look_keys;
    std::vector<gui::AnyElement> looks;
    std::vector<GlyphCardPaint> painted;
    std::size_t last_look = 0;
    small.reserve(scene.cards.size());
    for (const PlacedCard& pc : scene.cards) {
      const float sx = me.pan_.x + me.zoom_ * pc.x, sy = me.pan_.y + me.zoom_ * pc.y;
      const float sw = me.zoom_ * pc.w, sh = me.zoom_ * pc.h;
      // Before the first layout the viewport is unknown: every card is built.
      if (vw > 0 && !(sx < vw && sy < vh && sx + sw > 0 && sy + sh > 0)) continue;
      if (small_form(*pc.card, me.expert_, me.zoom_, pc.w)) {
        if (me.expert_)
          if (auto target = preview_target(*pc.card, me.conversation_of(*pc.card))) visible_previews.insert(target->key());
        ++small_in_view;
        if (!far) {
          small.push_back(small_card(pc, sx, sy, sw, sh));
        } else if (me.hovered_small_ == pc.card->key) {
          // Over its look in the image, the card under the pointer redraws only its border.
          SmallCardPaint hover = small_card(pc, sx, sy, sw, sh);
          if (hover.border_color != small_card(pc, sx, sy, sw, sh, false).border_color) {
            hover.fill = gui::transparent();
            small.push_back(hover);
          }
        }
        continue;
      }
      if (me.expert_)
        if (auto target = preview_target(*pc.card, me.conversation_of(*pc.card))) visible_previews.insert(target->key());
      if (glyph_form(*pc.card, me.expert_, me.zoom_, pc.w)) {
        ++glyphs;
        // The card under the pointer is built as elements: its border follows the hover and its
        // glyph tells its agent's status.
        if ((!me.hovered_small_ || *me.hovered_small_ != pc.card->key) && paintable(*pc.card)) {
          const bool marked = me.selected == pc.card->key || me.highlighted_.contains(pc.card->key);
          std::size_t look = last_look;
          if (look >= look_keys.size() || !same_look(look_keys[look], *pc.card, sw, sh, marked)) {
            look = 0;
            while (look < look_keys.size() && !same_look(look_keys[look], *pc.card, sw, sh, marked)) ++look;
            // Cards resized one by one can each be a look of their own: past a few dozen looks
            // the search would cost more than the card's elements.
            if (look == look_keys.size() && look < kMostGlyphLooks) {
              look_keys.push_back({pc.card, sw, sh, marked});
              looks.push_back(glyph_card_picture(*pc.card, sw, sh, me.zoom_, marked));
            }
          }
          if (look < look_keys.size()) {
            last_look = look;
            painted.push_back({{px(sx), px(sy)}, look});
            continue;
          }
        }
      }
      std::optional<std::string> label;
      if (label_columns)
        if (auto it = titles.find(pc.card->space_id); it != titles.end()) label = it->second;
      cards.push_back(render_card(me, pc, label, w, cx));
    }
    prune_previews(me.previews_, visible_previews);
    me.cards_drawn_ = cards.size() + small_in_view + painted.size();
    me.small_drawn_ = small_in_view;
    me.glyph_drawn_ = glyphs;
    if (!small_in_view && !glyphs) me.hovered_small_.reset();

    // Flights.
    const gui::Instant now = cx.app().now();
    std::erase_if(me.flights_, [&](const Flight& f) { return now - f.start >= kFlightLife; });
    std::vector<FlightFrame> flights;
    for (const Flight& f : me.flights_) {
      const float age = std::chrono::duration<float, std::milli>(now - f.start).count();
      flights.push_back({f.from, f.c1, f.c2, f.to, std::min(age / 1400.f, 1.f)});
    }
    if (!flights.empty()) w.request_animation_frame();

    // Lit and unlit lines.
    LinkLayer layer;
    layer.pan = me.pan_;
    layer.zoom = me.zoom_;
    layer.flights = std::move(flights);
    if (!me.line_cache_) me.line_cache_ = std::make_shared<LineCache>();
    layer.cache = me.line_cache_;
    // Only the lines that can show are handed to the paint, by their identities in the cache.
    LineCache& lines = *me.line_cache_;
    const float lw = me.viewport_->size.width.value, lh = me.viewport_->size.height.value;
    auto shows = [&](const std::array<float, 4>& box) {
      return lw <= 0 || !box_off_view(box, me.pan_, me.zoom_, lw, lh, 8 * std::max(me.zoom_, 1.f));
    };
    // The still layout's boxes are kept with it; a drag's moved lines are measured afresh.
    const bool still = &computed == &me.frame_layout_->layout;
    const std::vector<std::array<float, 4>>* boxes = still ? &me.frame_layout_->path_boxes : nullptr;
    const std::vector<std::uint64_t>& path_ids = still ? me.frame_layout_->path_ids : me.drag_path_ids_;
    // Drawn from the far image, the frame has no lit lines and its unlit ones are in the image.
    for (std::size_t i = 0; !far && i < scene.paths.size() && i < scene.edges.size() && i < path_ids.size(); ++i) {
      if (!shows(boxes && i < boxes->size() ? (*boxes)[i] : path_box(scene.paths[i]))) continue;
      auto m = me.lit_members_.find(scene.edges[i].from);
      const bool lit = m != me.lit_members_.end() && m->second == scene.edges[i].to;
      lines.hold(path_ids[i], scene.paths[i]);
      (lit ? layer.lit : layer.unlit).push_back(path_ids[i]);
      // The unlit lines of one island are painted as one path.
      if (!lit) layer.unlit_group.push_back(i < me.path_island_.size() ? me.path_island_[i] : kLoneLine);
    }
    for (std::size_t i = 0; !far && i < me.links_.size() && i < me.link_ids_.size(); ++i)
      if (const auto& l = me.links_[i]; shows(i < me.link_boxes_.size() ? me.link_boxes_[i] : path_box(l.path))) {
        const bool lit = hovered && &l == hovered;
        lines.hold(me.link_ids_[i], l.path);
        (lit ? layer.lit : layer.unlit).push_back(me.link_ids_[i]);
        if (!lit) layer.unlit_group.push_back(kLoneLine);
      }
    if (!far) lines.drop_unheld();
    if (far) layer.far = far->image, layer.far_box = far_at;
    keep_far_image(computed, small_in_view);

    auto root = gui::div()
                    .id(gui::SharedString("agent-canvas-" + me.key_))
                    .key_context("AgentCanvas")
                    .track_focus(*me.focus_)
                    .relative_()
                    .size_full()
                    .min_w(px(0))
                    .min_h(px(0))
                    .overflow_hidden()
                    .bg(p.panel);
    const bool grabbing = me.panning_ || (me.dragging_ && me.dragging_->moved);
    if (me.hovered_small_ && !grabbing) root.cursor(card_cursor(me));
    else root.cursor(grabbing ? gui::CursorStyle::ClosedHand
                              : (!me.select_tool_ || me.space_held_) ? gui::CursorStyle::OpenHand : gui::CursorStyle::Arrow);
    // The small and glyph-only cards have no elements of their own (but the one under the pointer,
    // which has no handlers): the canvas takes their presses and clicks.
    root.on_mouse_down(gui::MouseButton::Right, [self](const gui::MouseDownEvent& e, gui::Window& win, gui::App& a) {
      self.update(a, [&](AgentCanvas& c, gui::Context<AgentCanvas>& cc) {
        if (const PlacedCard* small = c.glyph_card_at(e.position)) {
          win.stop_propagation();
          c.open_card_menu(small->card->key, e.position, win, cc);
        }
      });
    });
    root.on_click([self](const gui::ClickEvent& e, gui::Window&, gui::App& a) {
      if (e.click_count() != 2 || e.keyboard) return;
      self.update(a, [&](AgentCanvas& c, gui::Context<AgentCanvas>& cc) {
        if (const PlacedCard* small = c.glyph_card_at(e.up.position)) c.open_card(small->card->key, cc);
      });
    });
    root.on_key_down(gui::listener(self, [](AgentCanvas& c, const gui::KeyDownEvent& e, gui::Window& win, gui::Context<AgentCanvas>& cc) {
      c.on_key_down(e, win, cc);
    }));
    root.on_key_up(gui::listener(self, [](AgentCanvas& c, const gui::KeyUpEvent& e, gui::Window& win, gui::Context<AgentCanvas>& cc) {
      c.on_key_up(e, win, cc);
    }));
    root.on_blur([self](gui::Window&, gui::App& a) { self.update(a, [](AgentCanvas& c, gui::Context<AgentCanvas>& cc) { c.on_blur(cc); }); });
    root.on_mouse_down(gui::MouseButton::Left,
                       gui::listener(self, [](AgentCanvas& c, const gui::MouseDownEvent& e, gui::Window& win, gui::Context<AgentCanvas>& cc) {
                         c.on_left_mouse_down(e, win, cc);
                       }));
    root.on_mouse_down(gui::MouseButton::Middle,
                       gui::listener(self, [](AgentCanvas& c, const gui::MouseDownEvent& e, gui::Window& win, gui::Context<AgentCanvas>& cc) {
                         c.on_middle_mouse_down(e, win, cc);
                       }));
    root.on_mouse_move(gui::listener(self, [](AgentCanvas& c, const gui::MouseMoveEvent& e, gui::Window& win, gui::Context<AgentCanvas>& cc) {
      c.on_mouse_move(e, win, cc);
    }));
    for (gui::MouseButton b : {gui::MouseButton::Left, gui::MouseButton::Middle}) {
      auto up = [self, b](const gui::MouseUpEvent&, gui::Window&, gui::App& a) {
        self.update(a, [&](AgentCanvas& c, gui::Context<AgentCanvas>& cc) { c.on_mouse_up(b, cc); });
      };
      root.on_mouse_up(b, up);
      root.on_mouse_up_out(b, up);
    }
    root.on_scroll_wheel(gui::listener(self, [](AgentCanvas& c, const gui::ScrollWheelEvent& e, gui::Window& win, gui::Context<AgentCanvas>& cc) {
      c.on_scroll_wheel(e, win, cc);
    }));
    root.on_hover([self](const bool& hovered, gui::Window&, gui::App& a) {
      self.update(a, [&](AgentCanvas& c, gui::Context<AgentCanvas>& cc) { c.on_hover_change(hovered, cc); });
    });

    root.child(link_layer(std::move(layer), me.viewport_, self));
    if (!far) island_frames(scene, root);
    if (!small.empty()) root.child(small_cards(std::move(small)));
    if (!painted.empty()) root.child(glyph_cards(std::move(looks), std::move(painted)));
    for (auto& c : cards) root.child(std::move(c));
    // Zoomed out, the text is taller than its 28-unit band and about as wide as a column: it
    // stands out of the band on one line rather than being cut or wrapped away.
    // An empty canvas shows its empty state alone, not empty columns under the top bar.
    if (!me.items_.empty())
      for (const ColumnHeader& h : scene.headers)
        root.child(gui::div()
                       .id(gui::SharedString("canvas-column-" + h.key))
                       .absolute()
                       .left(px(h.x * me.zoom_ + me.pan_.x))
                       .top(px(h.y * me.zoom_ + me.pan_.y))
                       .w(px(h.width * me.zoom_))
                       .h(px(28 * me.zoom_))
                       .flex()
                       .items_center()
                       .gap(px(std::min(6.f, 6 * me.zoom_)))
                       .whitespace_nowrap()
                       .text_size(px(std::min(48 * me.zoom_, 13.f)))
                       .font_weight(gui::FontWeight::Medium)
                       .text_color(p.fg_muted)
                       .child(gui::div().flex_none().child(h.label))
                       .child(gui::div().flex_none().text_color(p.fg_faint).child(std::to_string(h.count))));
    root.child(top_bar(tally()));
    if (me.loaded_ && me.items_.empty())
      root.child(gui::div().id("canvas-empty").absolute().inset(px(0)).child(
          ui::empty_state("canvas", "No agents running", {"Agents working in these spaces show here as cards, with what each is doing."}).size_full()));
    root.child(tools());
    root.child(view_tools());
    if (me.menu_)
      root.child(gui::AnyElement(gui::deferred(gui::anchored().position(me.menu_at_).snap_to_window().child(
                                                   gui::AnyElement(gui::AnyView(me.menu_->menu))))
                                     .priority(10)));
    return gui::AnyElement(std::move(root));
  }
};

gui::AnyElement AgentCanvas::render(gui::Window& w, gui::Context<AgentCanvas>& cx) { return CanvasRender{*this, w, cx}.render(); }

}  // namespace canvas
