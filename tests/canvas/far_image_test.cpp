// The canvas seen from far out, drawn from one image of its small cards, island frames and lines:
// it must look as the shapes do, follow what changes under it, and leave the cards as usable.
#include <algorithm>
#include <cstdlib>

#include "gui/render/software_renderer.h"
#include "views/canvas/canvas_paint.h"
#include "views_fixture.h"

namespace {

using namespace canvas_view_test;
using gui::px;

constexpr float kFar = 0.1f;  // every tab card small

// Spaces of thirty agents in every state: enough small cards that the far view is an image.
std::vector<CanvasCard> many(CardState first = CardState::Working, int spaces = 3) {
  const CardState states[] = {CardState::Working, CardState::Idle, CardState::Blocked, CardState::Stopped, CardState::Terminal};
  std::vector<CanvasCard> out;
  for (int s = 0; s < spaces; ++s) {
    std::vector<CanvasCard> kids;
    for (int i = 0; i < 30; ++i) {
      const std::string id = std::to_string(s) + "-" + std::to_string(i);
      CanvasCard c = agent(id, i == 0 && s == 0 ? first : states[(i + s) % 5]);
      c.space_id = "s" + std::to_string(s);
      kids.push_back(std::move(c));
    }
    out.push_back(space(std::move(kids), "s" + std::to_string(s)));
  }
  return out;
}

void set_view(Bench& b, canvas::Pt pan, float zoom) {
  b.canvas->update(b.t.app(), [&](AgentCanvas& c, gui::Context<AgentCanvas>& cx) {
    c.set_view(pan, zoom);
    cx.notify();
  });
}

// The last frame as the renderer draws it: premultiplied words, rows top to bottom.
std::vector<std::uint32_t> pixels(Bench& b) {
  gui::SoftwareRenderer renderer(b.t.app().text_system());
  gui::Window& win = b.w->window();
  const float s = win.scale_factor();
  std::vector<std::uint32_t> out;
  renderer.draw(b.w->scene(), {static_cast<int>(win.viewport_size().width.value * s), static_cast<int>(win.viewport_size().height.value * s)},
                gui::Rgba{0, 0, 0, 1}, out);
  return out;
}

// The largest difference of a channel between two frames, and how many pixels differ at all.
struct Difference {
  int worst = 0;
  std::size_t pixels = 0;
};
Difference difference(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  Difference d;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    int most = 0;
    for (int shift = 0; shift < 32; shift += 8)
      most = std::max(most, std::abs(static_cast<int>((a[i] >> shift) & 0xFF) - static_cast<int>((b[i] >> shift) & 0xFF)));
    d.worst = std::max(d.worst, most);
    d.pixels += most > 0;
  }
  return d;
}

const gui::PolychromeSprite* far_sprite(Bench& b) {
  const auto& far = b.state().far_image();
  if (!far || !far->image) return nullptr;
  for (const auto& s : b.w->scene().polychrome_sprites())
    if (const auto* image = std::get_if<std::shared_ptr<const gui::RenderImage>>(&s.source); image && *image == far->image) return &s;
  return nullptr;
}

// The frame drawn as shapes, which asks for the image, then the frames once it is made: the image
// must show what the shapes did.
void expect_image_looks_like_shapes(Bench& b) {
  b.w->window().refresh();
  b.w->draw();
  ASSERT_FALSE(b.state().drew_far_image());
  ASSERT_EQ(far_sprite(b), nullptr);
  ASSERT_FALSE(b.w->scene().paths().empty());
  const auto shapes = pixels(b);
  const std::size_t quads = b.w->scene().quads().size();
  b.redraw();
  ASSERT_TRUE(b.state().drew_far_image());
  ASSERT_NE(far_sprite(b), nullptr);
  // The cards, frames and lines are gone from the frame: it paints their image.
  EXPECT_TRUE(b.w->scene().paths().empty());
  EXPECT_LE(b.w->scene().quads().size() + 64, quads);
  const Difference d = difference(shapes, pixels(b));
  EXPECT_LE(d.worst, 2) << d.pixels << " pixels differ";
}

TEST(CanvasFarImage, TheImageLooksAsTheShapesItReplaces) {
  struct Case {
    const char* name;
    canvas::CanvasLayoutKind layout;
    canvas::Pt pan;
    bool select;
  };
  for (const Case& c : {Case{"grid", canvas::CanvasLayoutKind::Grid, {40.3f, 130.6f}, false},
                        Case{"grid, a card selected, the view part off the cards", canvas::CanvasLayoutKind::Grid, {-60, 300}, true},
                        Case{"tree", canvas::CanvasLayoutKind::Tree, {20.5f, 120}, false}}) {
    SCOPED_TRACE(c.name);
    Bench b;
    b.show(many());
    b.act([&](AgentCanvas& me, gui::Window&, gui::Context<AgentCanvas>& cx) {
      me.set_layout(c.layout, cx);
      if (c.select) me.selected = "tab:1-4";
      return 0;
    });
    set_view(b, c.pan, kFar);
    b.w->draw();  // the zoom is new: nothing asked for yet
    expect_image_looks_like_shapes(b);
  }
}

TEST(CanvasFarImage, PushesPansAndZoomsRemakeTheImageOnlyWhenItNoLongerShowsTheView) {
  // A view smaller than the cards, to pan past what an image covers.
  Bench b(std::nullopt, {px(500), px(400)});
  b.show(many(CardState::Working, 12));
  set_view(b, {40, 130}, kFar);
  b.redraw();
  ASSERT_TRUE(b.state().drew_far_image());
  const auto first = b.state().far_image();

  // A pan within what the image covers moves it by as much.
  const float x0 = far_sprite(b)->bounds.origin.x, y0 = far_sprite(b)->bounds.origin.y;
  set_view(b, {40 + 60, 130 - 40}, kFar);
  b.redraw();
  ASSERT_TRUE(b.state().drew_far_image());
  EXPECT_EQ(b.state().far_image(), first);
  EXPECT_EQ(far_sprite(b)->bounds.origin.x, x0 + 60);
  EXPECT_EQ(far_sprite(b)->bounds.origin.y, y0 - 40);
  // Panned past it, the view is drawn as shapes until an image of where it is now is made.
  set_view(b, {40 - 300, 130}, kFar);
  b.w->draw();
  EXPECT_FALSE(b.state().drew_far_image());
  b.redraw();
  ASSERT_TRUE(b.state().drew_far_image());
  EXPECT_NE(b.state().far_image(), first);

  // A push of the same items keeps the picture.
  const auto kept = b.state().far_image()->image;
  b.canvas->update(b.t.app(), [](AgentCanvas& c, gui::Context<AgentCanvas>& cx) { c.set_items(many(CardState::Working, 12), {}, {}, cx); });
  b.redraw();
  ASSERT_TRUE(b.state().drew_far_image());
  EXPECT_EQ(b.state().far_image()->image, kept);

  // A push that changes a card's state: the first frame is shapes, never the stale image.
  const auto before = b.state().far_image();
  b.canvas->update(b.t.app(), [](AgentCanvas& c, gui::Context<AgentCanvas>& cx) { c.set_items(many(CardState::Blocked, 12), {}, {}, cx); });
  b.w->draw();
  EXPECT_FALSE(b.state().drew_far_image());
  b.redraw();
  ASSERT_TRUE(b.state().drew_far_image());
  EXPECT_NE(b.state().far_image(), before);

  // A wheel step zooms: shapes while the wheel turns, the new zoom's image once it has stopped.
  const auto zoomed_from = b.state().far_image();
  const auto vp = b.state().viewport();
  gui::ScrollWheelEvent e;
  e.position = {vp.origin.x + px(300), vp.origin.y + px(300)};
  e.delta = gui::ScrollDelta::of_lines(0, 1);
  e.modifiers.control = true;
  b.canvas->update(b.t.app(), [&](AgentCanvas& c, gui::Context<AgentCanvas>& cx) { c.on_scroll_wheel(e, b.w->window(), cx); });
  b.w->draw();
  EXPECT_FALSE(b.state().drew_far_image());
  // No frame follows the last step: a moment later the image of where it stopped is asked for.
  b.t.run_until_parked();
  b.w->draw();
  EXPECT_EQ(b.state().far_image(), zoomed_from);
  b.t.advance_clock(std::chrono::milliseconds(200));
  for (int i = 0; i < 2; ++i) {
    b.t.run_until_parked();
    b.w->draw();
  }
  ASSERT_TRUE(b.state().drew_far_image());
  EXPECT_EQ(b.state().far_image()->input->zoom, b.state().zoom());
  // At a zoom of no round number the image still looks as its shapes.
  set_view(b, b.state().pan(), b.state().zoom() * 0.93f);
  b.w->draw();
  expect_image_looks_like_shapes(b);
}

TEST(CanvasFarImage, TheCardUnderThePointerShowsItsHoverAndTakesClicks) {
  Bench b;
  b.show(many());
  set_view(b, {40, 130}, kFar);
  b.redraw();
  ASSERT_TRUE(b.state().drew_far_image());
  const auto vp = b.state().viewport();
  const float z = b.state().zoom();
  auto centre = [&](std::string_view key) {
    for (const canvas::PlacedCard& p : b.state().compute_layout().scene.cards)
      if (p.card->key == key)
        return gui::Point<gui::Pixels>{px(vp.origin.x.value + b.state().pan().x + z * (p.x + p.w / 2)),
                                       px(vp.origin.y.value + b.state().pan().y + z * (p.y + p.h / 2))};
    ADD_FAILURE() << "no card " << key;
    return gui::Point<gui::Pixels>{};
  };
  auto border_at = [&](gui::Point<gui::Pixels> at) -> std::optional<gui::Rgba> {
    for (const gui::Quad& q : b.w->scene().quads())
      if (q.bounds.size.width < 60 && q.bounds.contains({at.x.value, at.y.value})) return q.border_colors.top;
    return std::nullopt;
  };
  // The card's own look is in the image; the pointer over it draws its hover border over that.
  const auto card = centre("tab:0-2");
  EXPECT_FALSE(border_at(card));
  b.w->simulate_mouse_move(card);
  b.redraw();
  ASSERT_TRUE(b.state().drew_far_image());
  const auto hover = border_at(card);
  ASSERT_TRUE(hover);
  EXPECT_EQ(*hover, theme::palette().fg_faint.to_rgba());
  // A press selects it: the image is made again with its mark.
  const auto unselected = b.state().far_image();
  b.w->simulate_mouse_down(card);
  b.w->simulate_mouse_up(card);
  b.redraw();
  EXPECT_EQ(b.state().selected, "tab:0-2");
  ASSERT_TRUE(b.state().drew_far_image());
  EXPECT_NE(b.state().far_image(), unselected);
  EXPECT_EQ(b.state().far_image()->input->selected, "tab:0-2");
  // A double click opens its tab.
  const auto other = centre("tab:2-7");
  b.w->simulate_mouse_down(other, gui::MouseButton::Left, 1);
  b.w->simulate_mouse_up(other, gui::MouseButton::Left, 1);
  b.w->simulate_mouse_down(other, gui::MouseButton::Left, 2);
  b.w->simulate_mouse_up(other, gui::MouseButton::Left, 2);
  b.redraw();
  ASSERT_FALSE(b.events.empty());
  const auto* open = std::get_if<canvas::event::Open>(&b.events.back());
  ASSERT_TRUE(open);
  EXPECT_EQ(open->tab, "2-7");
}

TEST(CanvasFarImage, TheAreaIsTheViewGrownByHalfWithinTheLargestImage) {
  struct Case {
    float x, y, width, height, scale;
    canvas::FarArea want;
  };
  for (const Case& c : {Case{10, 44, 1000, 700, 1, {-490, -306, 2000, 1400}},
                        Case{10.25f, 44, 1000, 700, 2, {-980, -612, 4001, 2800}},
                        // Past 4096 pixels the margin shrinks; a view larger than that has none.
                        Case{0, 0, 1600, 1000, 2, {-447, -1000, 4094, 4000}},
                        Case{0, 0, 2100, 1000, 2, {}}}) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.scale);
    const canvas::FarArea a = canvas::far_area({px(c.x), px(c.y)}, c.width, c.height, c.scale);
    EXPECT_EQ(std::tie(a.x0, a.y0, a.width, a.height), std::tie(c.want.x0, c.want.y0, c.want.width, c.want.height));
  }
}

}  // namespace
