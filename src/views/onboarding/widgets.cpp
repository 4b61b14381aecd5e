/*
 * Builds the onboarding's visual pieces as element trees from the arguments, the current palette
 * and the zoom. Nothing chosen by the user is stored here: a click goes through the `Self` handle
 * to a method of `Onboarding`, and a highlight or check mark changes only when a builder is called
 * again with new arguments. The wordmark, the QR code and the dot burst are painted by canvas
 * callbacks, which run later than the builder and so capture what they need by value. The parsed
 * wordmark strokes and the sampled mark points are the state kept between calls, each filled on
 * first use and then kept for the life of the process.
 */
#include "views/onboarding/widgets.h"

#include <atomic>

#include <memory>

#include "assets/assets.h"
#include "gui/image/image_decoder.h"
#include "gui/window.h"
#include "kit/controls.h"
#include "kit/text_editor.h"
#include "state/onboarding/strokes.h"
#include "views/onboarding/onboarding.h"
#include "views/settings/app_settings_themes.h"
#include "views/settings/rows.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"

namespace onboarding {

using gui::px;
using gui::rems;
using ui::zpx;

namespace {
// With hue and saturation at 0 and lightness at 1 the colour is pure white, so only the opacity
// varies.
gui::Hsla white(float alpha) { return gui::Hsla{0, 0, 1, alpha}; }

// A row that wraps a settings row and takes clicks.
gui::Div clickable(gui::SharedString id) { return gui::div().id(std::move(id)).flex().flex_col().cursor_pointer(); }
}  // namespace

namespace {
// The wordmark's strokes, read once from its drawing (no SVG library: the welcome's first frame
// shows it).
const std::optional<Strokes>& wordmark_strokes() {
  // A missing asset is remembered too: the empty optional is stored like a parsed drawing, and the
  // lookup is not tried again.
  static const std::optional<Strokes> strokes = [] {
    auto bytes = assets::find("brand/wordmark.svg");
    // The return type is spelled out because both returns of the lambda must deduce the same
    // optional type.
    if (!bytes) return std::optional<Strokes>();
    return read_strokes(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  }();
  return strokes;
}
}  // namespace

// The wordmark "brand/wordmark.svg" in `color`, `height` tall and 4.417219 times as wide.
gui::AnyElement wordmark(float height, gui::Hsla color) {
  // The factor is the drawing's width over its height, so a wordmark 20 tall gets a box about 88.3
  // wide. flex_none keeps a tight row from squeezing the box and breaking that ratio.
  return gui::div()
      .w(px(height * 4.417219f))
      .h(px(height))
      .flex_none()
      .child(gui::canvas({}, [color](gui::Bounds<gui::Pixels> b, gui::Window& w, gui::App&) {
               const std::optional<Strokes>& s = wordmark_strokes();
               // Without strokes the box still takes its place in the layout and stays blank.
               if (!s) return;
               // One scale, taken from the height, serves both axes. For a drawing 100 units high
               // in a box 50 px tall, k is 0.5, and a point 20 units right of s->x lands 10 px
               // right of the box's left edge.
               const float k = b.size.height.value / s->height;
               auto at = [&](StrokePoint p) {
                 return gui::Point<gui::Pixels>{b.origin.x + px((p.x - s->x) * k), b.origin.y + px((p.y - s->y) * k)};
               };
               std::vector<std::vector<gui::Point<gui::Pixels>>> lines;
               for (const auto& line : s->lines) {
                 auto& out = lines.emplace_back();
                 for (StrokePoint p : line) out.push_back(at(p));
               }
               // The pen width is scaled by the same k as the points, so the strokes keep their
               // weight relative to the letters at each size.
               const float width = s->stroke_width * k;
               w.paint_path(std::move(lines), color, false, px(width));
               // Round ends and corners.
               for (StrokePoint p : s->joints) {
                 // A square as wide as the stroke with a corner radius of half that is a disc: a 6
                 // px stroke gets a 6 by 6 quad with radius 3, centred on the joint. It covers the
                 // gap where two segments meet.
                 gui::Point<gui::Pixels> c = at(p);
                 w.paint_quad(gui::Bounds<gui::Pixels>{{c.x - px(width / 2), c.y - px(width / 2)}, {px(width), px(width)}},
                              gui::Corners<gui::Pixels>::all(px(width / 2)), gui::Fill(color), gui::Edges<gui::Pixels>{}, color);
               }
             })
                 .size_full());
}

// Height and minimum width are equal, so a single character gives a square cap while a longer key
// name widens it.
gui::AnyElement kbd(std::string key, bool on_accent) {
  const auto& p = ui::pal();
  auto cap = gui::div()
                 .h(zpx(18))
                 .min_w(zpx(18))
                 .px_(zpx(5))
                 .flex()
                 .items_center()
                 .justify_center()
                 .flex_none()
                 .rounded(zpx(4))
                 .border_1()
                 .text_size(zpx(10.5f))
                 .font_weight(gui::FontWeight::Medium);
  // Translucent white lets the accent of the button show through, so this variant needs no colours
  // of its own for each theme. Off the accent the palette supplies them.
  if (on_accent) cap.border_color(white(0.28f)).bg(white(0.18f)).text_color(white(0.9f));
  else cap.border_color(p.line).bg(p.control).text_color(p.fg_subtle);
  cap.child(gui::SharedString(std::move(key)));
  return cap;
}

// The box is built in both states and only the icon depends on `checked`, so the text beside it
// does not shift when a choice moves to another row.
gui::AnyElement check_mark(bool checked) {
  auto box = gui::div().w(zpx(16)).h(zpx(16)).flex().flex_row().items_center().justify_center().flex_none();
  if (checked) box.child(ui::icon("check", ui::pal().accent, 14 * ui::zoom()));
  return box;
}

// The card never marks itself as picked. The click reports `mode` to choose_use, and the accent
// border follows `current` the next time the card is built.
gui::AnyElement mode_card(api::AppMode current, api::AppMode mode, std::string_view icon, std::string title,
                          std::string description, const Self& self) {
  const auto& p = ui::pal();
  // The name is used only for the element id, which must differ between the two cards. A mode
  // other than Dev is called Studio here.
  const char* name = mode == api::AppMode::Dev ? "Dev" : "Studio";
  return gui::div()
      .id(gui::SharedString(std::string("mode-") + name))
      .flex()
      .flex_col()
      .flex_1()
      .min_w_0()
      .gap(rems(0.75f))
      .p(zpx(20))
      .rounded(zpx(12))
      .border_1()
      .border_color(mode == current ? p.accent : p.line)
      .bg(p.panel)
      .cursor_pointer()
      .hover([a = p.accent](gui::StyleRefinement& s) { s.border_color(a); })
      .on_click(gui::listener(self, [mode](Onboarding& o, const gui::ClickEvent&, gui::Window&, gui::Context<Onboarding>& c) {
        o.choose_use(mode, c);
      }))
      .child(gui::div()
                 .w(zpx(36))
                 .h(zpx(36))
                 .flex()
                 .items_center()
                 .justify_center()
                 .rounded(zpx(8))
                 .bg(p.control)
                 .child(ui::icon(icon, p.fg_muted, 18 * ui::zoom())))
      .child(gui::div()
                 .flex()
                 .flex_col()
                 .gap(rems(0.25f))
                 .child(gui::div().text_size(zpx(15)).font_weight(gui::FontWeight::Medium).text_color(p.fg).child(gui::SharedString(std::move(title))))
                 .child(gui::div()
                            .text_size(zpx(13))
                            .line_height(zpx(20))
                            .text_color(p.fg_subtle)
                            .child(gui::SharedString(std::move(description)))));
}

// `seats_in_effect` has three states: false checks the first row, true the second, and an empty
// value neither, as long as the setting is not known.
gui::AnyElement launcher_rows(std::optional<bool> seats_in_effect, const Self& self) {
  auto row = [&](bool seats, std::string title, std::string description) {
    // Comparing two optionals makes the empty case fall out as false for both rows, with no test
    // of its own.
    bool checked = seats_in_effect == std::optional<bool>(seats);
    return gui::AnyElement(
        clickable(gui::SharedString(std::string(seats ? "launcher-seats" : "launcher-direct")))
            .on_click(gui::listener(self, [seats](Onboarding& o, const gui::ClickEvent&, gui::Window&, gui::Context<Onboarding>& c) {
              o.save_preferences(seats, c);
            }))
            .child(settings::setting_row(title, description, check_mark(checked), seats)));
  };
  return settings::card(elements(row(false, "Run agents directly", "corvex starts the agent's own command (claude) on its default account"),
       row(true, "Use seats for several accounts",
           "Through seats (" + std::string(kSeatsAddress) + "), to keep several accounts of a tool signed in")));
}

// The choice is matched by path, not by index or name, so it survives a reordered list. Two
// suggestions with the same path would both be checked, and a path not in the list checks none.
std::vector<gui::AnyElement> folder_rows(const std::vector<api::FolderSuggestion>& folders, const std::string& chosen,
                                         const Self& self) {
  std::vector<gui::AnyElement> rows;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    const api::FolderSuggestion& f = folders[i];
    rows.push_back(clickable(gui::SharedString("folder-" + std::to_string(i)))
                       .on_click(gui::listener(self, [f](Onboarding& o, const gui::ClickEvent&, gui::Window&, gui::Context<Onboarding>& c) {
                         o.pick_folder(f, c);
                       }))
                       .child(settings::setting_row(f.name, f.path, check_mark(f.path == chosen), false)));
  }
  return rows;
}

// The range is half open: from 2 to 5 gives rows 2, 3 and 4, and `from` at or above `to` gives
// none. Ids carry the absolute index, so placeholders appended after earlier ones keep distinct
// ids.
std::vector<gui::AnyElement> folder_skeleton_rows(std::size_t from, std::size_t to) {
  std::vector<gui::AnyElement> rows;
  const float z = ui::zoom();
  for (std::size_t i = from; i < to; ++i) {
    std::string id = "folder-skeleton-" + std::to_string(i);
    rows.push_back(gui::div().id(gui::SharedString(id)).flex().flex_col().child(settings::loading_row(id, 16 * z, 16 * z, false)));
  }
  return rows;
}

// Title and note sit at opposite ends of the row with their bottoms aligned, although their text
// sizes differ. An empty note adds no element at all.
gui::AnyElement step_header(std::string title, std::string note) {
  const auto& p = ui::pal();
  auto row = gui::div().flex().flex_row().justify_between().items_end().mt(rems(2)).mb(rems(0.75f)).px_(rems(1));
  row.child(gui::div()
                .text_size(zpx(13))
                .line_height(zpx(16))
                .font_weight(gui::FontWeight::Medium)
                .text_color(p.fg)
                .child(gui::SharedString(std::move(title))));
  if (!note.empty()) row.child(gui::div().text_size(zpx(12)).text_color(p.fg_faint).child(gui::SharedString(std::move(note))));
  return row;
}

// Returns the Div itself rather than a finished element, so that the caller can still attach a
// click handler or more styling.
gui::Div text_link(gui::SharedString id, std::string label) {
  const auto& p = ui::pal();
  return gui::div()
      .id(std::move(id))
      .text_size(zpx(12))
      .text_color(p.fg_muted)
      .cursor_pointer()
      .hover([fg = p.fg](gui::StyleRefinement& s) { s.text_color(fg); })
      .child(gui::SharedString(std::move(label)));
}

// Only the frame is drawn here; the text, cursor and typing belong to the editor entity. `width`
// is given before zoom, since zpx applies it.
gui::AnyElement text_field(const gui::Entity<kit::TextEditor>& input, bool highlighted, float width) {
  const auto& p = ui::pal();
  return gui::div()
      .flex()
      .flex_row()
      .items_center()
      .h(zpx(32))
      .w(zpx(width))
      .flex_none()
      .rounded(zpx(8))
      .border_1()
      .border_color(highlighted ? p.accent : p.line)
      .bg(p.panel)
      .px_(rems(0.25f))
      .text_size(zpx(13))
      .child(gui::div().flex_1().min_w_0().child(gui::AnyView(input)));
}

// ---- the machine check

gui::AnyElement readiness_badge(bool missing) {
  // One colour serves both dot and label, so the two cannot disagree. The fixed width of 84 is
  // also what check_rows reserves in its placeholder rows.
  const auto& p = ui::pal();
  gui::Hsla c = missing ? p.warning : p.done;
  return gui::div()
      .w(zpx(84))
      .flex()
      .flex_row()
      .justify_end()
      .items_center()
      .gap(zpx(6))
      .flex_none()
      .text_size(zpx(12))
      .font_weight(gui::FontWeight::Medium)
      .text_color(c)
      .child(gui::div().w(zpx(6)).h(zpx(6)).rounded(px(9999)).bg(c))
      .child(missing ? "Missing" : "Ready");
}

// `command` is copied twice, once for the visible text and once for the click handler, so the
// clipboard receives exactly the string that is shown, however it wraps.
gui::AnyElement command_box(std::string id, std::string command) {
  const auto& p = ui::pal();
  return gui::div()
      .flex()
      .flex_row()
      .items_center()
      .gap(rems(0.5f))
      .mt(rems(0.25f))
      .child(gui::div()
               .px_(rems(0.5f))
               .py(rems(0.25f))
               .rounded(zpx(6))
               .bg(p.panel)
               .border_1()
               .border_color(p.line)
               .text_size(zpx(12))
               .font_family("monospace")
               .text_color(p.fg)
               .min_w_0()
               // A long command wraps rather than squeezing the row's title to a word a line.
               .max_w(zpx(300))
               .child(gui::SharedString(command)))
      .child(gui::div()
                 .id(gui::SharedString(std::move(id)))
                 .flex_none()
                 .cursor_pointer()
                 .on_click([command](const gui::ClickEvent&, gui::Window&, gui::App& cx) { cx.platform().write_to_clipboard(command); })
                 .child(ui::icon("copy", p.fg_subtle, 13 * ui::zoom())));
}

// Rows appear one at a time: index i shows real content only if the row exists, nothing is loading
// and i is below `revealed`. With 3 rows, 5 expected and 2 revealed, rows 0 and 1 are real and 2
// to 4 are placeholders.
std::vector<gui::AnyElement> check_rows(const std::vector<ReadinessRow>& rows, std::size_t expected, bool loading,
                                        std::uint64_t revealed) {
  std::vector<gui::AnyElement> out;
  // The larger of the two counts keeps the list at its expected length while results are few, and
  // still shows each result when more arrive than expected.
  const std::size_t n = std::max(rows.size(), expected);
  const float z = ui::zoom();
  for (std::size_t i = 0; i < n; ++i) {
    const bool last = i + 1 == n;
    // The size test has to be part of this condition, because the code below indexes rows[i]
    // without a further check. A `revealed` larger than the list is therefore harmless.
    if (i >= rows.size() || loading || i >= revealed) {
      std::string id = "check-skeleton-" + std::to_string(i);
      out.push_back(gui::div().id(gui::SharedString(id)).flex().flex_col().child(settings::loading_row(id, 84 * z, 16 * z, last)));
      continue;
    }
    const ReadinessRow& r = rows[i];
    std::string description = r.detail;
    if (!r.names.empty()) {
      description += ": ";
      // The separator goes before each name but the first, so a detail "Found" with the names a
      // and b reads "Found: a, b".
      for (std::size_t k = 0; k < r.names.size(); ++k) description += (k ? ", " : "") + r.names[k];
    }
    // A row that carries a fix shows its command in place of the badge, whatever `ready` says; the
    // badge is for rows without one.
    gui::AnyElement control = r.fix ? command_box("fix-" + std::to_string(i), *r.fix) : readiness_badge(!r.ready);
    out.push_back(gui::div()
                      .id(gui::SharedString("check-" + std::to_string(i) + "-row"))
                      .flex()
                      .flex_col()
                      .child(settings::setting_row(r.label, description, std::move(control), last)));
  }
  return out;
}

// ---- buttons

gui::AnyElement next_step_button(gui::SharedString id, gui::SharedString label, OnboardingEvent event, const Self& self,
                                 gui::App& cx) {
  // The event is copied into the handler and handed to finish on click, so one builder serves each
  // way of leaving the flow that an event can describe.
  return kit::Button(std::move(id), std::move(label))
      .variant(kit::ButtonVariant::Default)
      .on_click([self, event](const gui::ClickEvent&, gui::Window&, gui::App& app) {
        self.update(app, [&](Onboarding& o, gui::Context<Onboarding>& c) { o.finish(event, c); });
      })
      .build(cx);
}

// `step` is signed, so the same builder makes the lower and the raise button. `max` is the bound
// known when the button was built; it travels with the click for step_agent_limit to use.
gui::AnyElement limit_button(gui::SharedString id, gui::SharedString label, bool enabled, std::int32_t step,
                             std::uint32_t max, const Self& self, gui::App& cx) {
  return kit::Button(std::move(id), std::move(label))
      .variant(kit::ButtonVariant::Default)
      .disabled(!enabled)
      .on_click([self, step, max](const gui::ClickEvent&, gui::Window&, gui::App& app) {
        self.update(app, [&](Onboarding& o, gui::Context<Onboarding>& c) { o.step_agent_limit(step, max, c); });
      })
      .build(cx);
}

gui::AnyElement theme_cards(const theme::ThemeSetting& current, const Self& self) {
  // The settings page's cards, with their previews: a pick here is the onboarding's choice.
  app_settings::PickTheme pick = [self](theme::ThemeMode mode, gui::Window&, gui::App& app) {
    self.update(app, [&](Onboarding& o, gui::Context<Onboarding>& c) { o.choose_theme(mode, c); });
  };
  return gui::div().py(rems(1)).flex().flex_col().child(app_settings::theme_card_grid(current, app_settings::basic_theme_choices(), 3, pick));
}

// ---- the pairing code and the drawn pieces

std::vector<gui::AnyElement> pairing_code_cells(const std::string& code) {
  const auto& p = ui::pal();
  std::vector<gui::AnyElement> cells;
  for (std::size_t i = 0; i < code.size(); ++i) {
    // The hyphen's own index goes into its id, so ids stay unique even when a code has several
    // hyphens.
    if (code[i] == '-') {
      cells.push_back(gui::div().id(gui::SharedString("otp-bar-" + std::to_string(i))).w(zpx(10)).h(zpx(2)).mx(zpx(2))
                          .flex_none().rounded(px(9999)).bg(p.fg_faint));
      continue;
    }
    cells.push_back(gui::div()
                        .id(gui::SharedString("otp-cell-" + std::to_string(i)))
                        .w(zpx(28))
                        .h(zpx(36))
                        .flex()
                        .items_center()
                        .justify_center()
                        .flex_none()
                        .rounded(zpx(8))
                        .border_1()
                        .border_color(p.line)
                        .bg(p.panel)
                        .text_size(zpx(16))
                        .font_weight(gui::FontWeight::Semibold)
                        .text_color(p.fg)
                        .child(gui::SharedString(std::string(1, code[i]))));
  }
  return cells;
}

// The squares are computed once per build, for the side before zoom, and then shared with the
// paint callback by pointer rather than worked out in each paint.
gui::AnyElement qr_canvas(PairingQr qr, float side) {
  auto squares = std::make_shared<std::vector<QrSquare>>(qr_squares(qr, side));
  return gui::canvas({}, [squares](gui::Bounds<gui::Pixels> b, gui::Window& w, gui::App&) {
           // The zoom is applied to both position and size, which matches the zpx on the canvas's
           // own sides; scaling only one of them would leave gaps or overlaps.
           const float z = ui::zoom();
           // The modules are black whatever the theme, and no background is painted here, so the
           // light ground a QR code needs has to come from the element around it.
           const gui::Hsla black{0, 0, 0, 1};
           for (const QrSquare& s : *squares)
             w.paint_quad(gui::Bounds<gui::Pixels>{{b.origin.x + px(s.x * z), b.origin.y + px(s.y * z)}, {px(s.side * z), px(s.side * z)}},
                          gui::Corners<gui::Pixels>{}, gui::Fill(black), gui::Edges<gui::Pixels>{}, black);
         })
      .w(zpx(side))
      .h(zpx(side))
      .flex_none();
}

std::optional<gui::AnyElement> brand_mark(const Box& root, const Box& mark_from, const Box& word_from, const Box& mark_to,
                                          const Box& word_to, float t) {
  // flight_at gives no frame when there is nothing to place, and the caller gets an empty result
  // instead of marks at meaningless positions.
  std::optional<FlightFrame> f = flight_at(mark_from, word_from, mark_to, word_to, t);
  if (!f) return std::nullopt;
  auto place = [&root](gui::Div d, const Box& b) {
    // Absolute children are placed relative to the overlay, so the root's corner is subtracted: a
    // box at x 130 under a root at x 30 gets left 100. Plain px is used because the boxes are not
    // to be zoomed again.
    return std::move(d).absolute().left(px(b.x - root.x)).top(px(b.y - root.y)).w(px(b.w)).h(px(b.h));
  };
  auto overlay = gui::div().absolute().top(px(0)).left(px(0)).right(px(0)).bottom(px(0));
  overlay.child(place(gui::div(), f->mark).child(ui::tool_logo_picture("brand/mark.svg", f->mark.w)));
  overlay.child(place(gui::div(), f->wordmark).flex().items_center().justify_center().child(wordmark(f->wordmark.h, ui::pal().fg)));
  return gui::AnyElement(std::move(overlay));
}

namespace {

// The points of the mark, sampled once per process from the mark drawn at 500 px.
const std::vector<MarkPoint>& mark_points() {
  // Initialisation of a function-local static runs once even when threads race, so the background
  // task and the painting code can both call this. A caller that comes during the sampling waits
  // for it to end.
  static const std::vector<MarkPoint> points = [] {
    auto bytes = assets::find("brand/mark.svg");
    if (!bytes) return std::vector<MarkPoint>{};
    auto image = gui::render_svg(*bytes, gui::Size<int>{500, 500});
    // A failed render yields an empty list, which is kept like a good one; the intro then runs
    // without dots.
    if (!image.ok() || !image.value()) return std::vector<MarkPoint>{};
    return sample_mark_points(image.value()->rgba, image.value()->size.width);
  }();
  return points;
}

}  // namespace

gui::AnyElement intro_frame_children(gui::Div box, float t) {
  // The whole look follows from t alone: the frame is worked out here and copied into the paint
  // callback, so a given t gives the same picture each time.
  IntroFrame f = intro_frame(t);
  const gui::Hsla accent = ui::pal().accent;
  box.child(gui::canvas({}, [f, accent](gui::Bounds<gui::Pixels> b, gui::Window& w, gui::App& app) {
              // Before the dots appear (the intro's first fifth) nothing is drawn: the points are
              // sampled meanwhile off the main thread, not in the first frame.
              if (f.assembly <= 0.0f) {
                static std::atomic<bool> started{false};
                // exchange returns the earlier value, so only the first paint to get here starts
                // the task; later frames find true and skip it. detach lets the task run on
                // without anyone holding it.
                if (!started.exchange(true)) app.background_spawn([] { (void)mark_points(); }).detach();
                return;
              }
              const auto& points = mark_points();
              // Once the dots are fully dissolved, or if there are none, the canvas has nothing
              // left to paint.
              if (f.dissolve >= 1.0f || points.empty()) return;
              // The shorter side sets the scale, so the burst fits in a box that is not square:
              // 250 by 300 gives a scale of 2.
              const float scale = std::min(b.size.width.value, b.size.height.value) / 125.0f;
              // Every second point is drawn, which halves the quads per frame. burst_dot still
              // gets the point's index in the full list, not a running count of drawn dots.
              for (std::size_t i = 0; i < points.size(); i += 2) {
                std::optional<DotPaint> d = burst_dot(i, points[i], f.assembly, f.dissolve, scale);
                if (!d) continue;
                gui::Hsla c = d->white ? gui::Hsla{0, 0, 1, 1} : accent;
                c.a *= d->alpha;
                // The quad starts one radius before the centre and is two radii wide, with corners
                // of one radius, which makes it a circle.
                w.paint_quad(gui::Bounds<gui::Pixels>{{b.origin.x + px(d->cx - d->radius), b.origin.y + px(d->cy - d->radius)},
                                                      {px(2 * d->radius), px(2 * d->radius)}},
                             gui::Corners<gui::Pixels>::all(px(d->radius)), gui::Fill(c), gui::Edges<gui::Pixels>{}, c);
              }
            })
                .absolute()
                .top(px(0))
                .left(px(0))
                .size_full());
  const float side = 180 * f.mark_scale * ui::zoom();
  // Returning early leaves out the picture element altogether instead of adding a fully
  // transparent one.
  if (f.overlay_opacity <= 0.0f) return box;  // the crisp mark is not drawn yet
  box.child(gui::div()
                .absolute()
                .top(px(0))
                .left(px(0))
                .right(px(0))
                .bottom(px(0))
                .flex()
                .items_center()
                .justify_center()
                .opacity(f.overlay_opacity)
                .child(ui::tool_logo_picture("brand/mark.svg", side)));
  return box;
}

}  // namespace onboarding
