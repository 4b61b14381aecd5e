// The notice line under the header and the footer row.
#include <cmath>

#include "gui/lists.h"
#include "kit/menu.h"
#include "remote/connection.h"
#include "state/agent_status.h"
#include "state/sidebar/heavy_queue.h"
#include "state/notices/sounds.h"
#include "state/notices/sounds_store.h"
#include "views/dialogs/heavy_queue_dialog.h"
#include "views/sidebar/heavy_queue.h"
#include "views/sidebar/lookups.h"
#include "views/sidebar/menus.h"
#include "views/sidebar/open.h"
#include "views/sidebar/dialog_prompts.h"
#include "views/sidebar/render_parts.h"
#include "views/sidebar/updates.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"
#include "views/ui/rows.h"

namespace sidebar {

using gui::px;
using gui::rems;

namespace {

// The fixed orange-red of the revoked notice: it warns whatever the theme.
constexpr gui::Hsla kRevoked{10.81f / 360.0f, 0.9906f, 0.5824f, 1.0f};

// The queue button's "heavy-arc" (a half ring and a needle on a 24-unit grid), turned by `step`
// twelfths about its centre. Drawn as strokes: icons turn only by quarter turns.
gui::AnyElement heavy_arc(gui::Hsla color, int step) {
  return gui::AnyElement(gui::canvas({}, [color, step](gui::Bounds<gui::Pixels> b, gui::Window& w, gui::App&) {
    const float unit = b.size.width.value / 24.0f;
    const float cx = b.origin.x.value + 12 * unit, cy = b.origin.y.value + 12 * unit;
    const float turn = float(step % 12) * 6.2831853f / 12.0f, cos_t = std::cos(turn), sin_t = std::sin(turn);
    auto at = [&](float x, float y) {  // a grid point, turned about the centre
      const float dx = (x - 12) * unit, dy = (y - 12) * unit;
      return gui::Point<gui::Pixels>{px(cx + dx * cos_t - dy * sin_t), px(cy + dx * sin_t + dy * cos_t)};
    };
    std::vector<gui::Point<gui::Pixels>> half;
    for (int i = 0; i <= 24; ++i) {
      const float a = 3.14159265f * (1 + float(i) / 24.0f);
      half.push_back(at(12 + 8 * std::cos(a), 16 + 8 * std::sin(a)));
    }
    w.paint_path({half}, color, false, px(2 * unit));
    w.paint_path({{at(12, 16), at(15, 10)}}, color, false, px(2 * unit));
  }).size_full());
}

gui::Div footer_button(gui::SharedString id) {
  const auto& c = colors();
  auto d = gui::div();
  d.id(std::move(id)).flex_none().size(zpx(28)).flex().items_center().justify_center().rounded(px(9999)).border_1()
      .border_color(c.line).cursor_pointer().hover([bg = c.hover](gui::StyleRefinement& s) { s.bg(bg); });
  return d;
}

}  // namespace

// The one copy of the sound preferences, which the settings page edits too.
bool sounds_muted(gui::App& cx) { return sounds::Sounds::global(cx).prefs.muted; }

void set_sounds_muted(gui::App& cx, bool muted) {
  sounds::Sounds& s = sounds::Sounds::global(cx);
  if (s.prefs.muted != muted) s.set_muted(muted, cx);
}

std::optional<gui::AnyElement> render_notice(Sidebar& s, gui::Context<Sidebar>& cx) {
  const auto& conn = s.client.connection();
  if (!conn || conn->is_local()) return std::nullopt;
  const auto& c = colors();
  auto box = gui::div();
  box.mx(rems(0.75f)).mt(rems(0.5f)).px_(rems(0.5f)).py(zpx(6)).rounded(zpx(6)).text_size(zpx(12));
  if (conn->revoked()) {
    // Pairing again happens in the "Add host" dialog, which the sidebar's actions open.
    box.id("host-revoked").cursor_pointer().bg(c.control).text_color(kRevoked)
        .hover([bg = c.hover](gui::StyleRefinement& st) { st.bg(bg); }).child("This device was revoked: pair again")
        .on_click([weak = cx.weak_entity()](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
          weak.update(app, [&](Sidebar& me, gui::Context<Sidebar>& c2) { add_host_dialog(me, std::nullopt, w, c2); });
        });
    return gui::AnyElement(std::move(box));
  }
  if (!s.listing && s.list_error) {
    box.text_color(c.fg_faint).child(gui::SharedString(shown_host(s).name + ": " + *s.list_error));
    return gui::AnyElement(std::move(box));
  }
  return std::nullopt;
}

gui::AnyElement render_footer(Sidebar& s, gui::Window&, gui::Context<Sidebar>& cx) {
  const auto& c = colors();
  auto weak = cx.weak_entity();
  auto row = gui::div();
  row.flex_none().flex().flex_row().items_center().gap(rems(0.5f)).px_(rems(0.75f)).pt(rems(0.25f)).pb(zpx(10));

  const SidebarTarget settings_page = state::page::AppSettings{state::AppSettingsSection::General};
  auto settings = footer_button("app-settings");
  // No tooltip over the button's own open menu.
  if (!kit::open_menu_of("context-menu-app-settings", cx.app())) settings.tooltip_text("Settings");
  settings.child(ui::icon("settings", c.fg_subtle, 14 * ui::zoom()))
      .on_click(on_sidebar(weak, [settings_page](Sidebar& me, gui::Context<Sidebar>& c2) { open_target(me, settings_page, c2); }));
  row.child(with_row_menu(cx.app(), "app-settings", gui::AnyElement(std::move(settings)), weak, OpenRequest(settings_page)));

  // The click flips what this frame shows.
  bool muted = sounds_muted(cx.app());
  auto mute = footer_button("mute-sounds");
  mute.tooltip_text(gui::SharedString(std::string(muted ? "Unmute sounds" : "Mute sounds")))
      .child(ui::icon(muted ? "volume-off" : "volume", c.fg_subtle, 14 * ui::zoom()))
      .on_click(on_sidebar(weak, [muted](Sidebar&, gui::Context<Sidebar>& c2) {
        set_sounds_muted(c2.app(), !muted);
        c2.notify();
      }));
  row.child(std::move(mute));

  // The update card takes the footer's whole width above the buttons, so that its title and
  // its detail each have a line of their own; the tooltip holds a detail too long for it.
  std::optional<gui::Div> card;
  if (auto notice = updates::notice_for(s)) {
    std::string title = s.update_restarting ? std::string("Restarting\xE2\x80\xA6") : updates::banner_title(*notice);
    std::string detail = updates::banner_detail(*notice);
    card = gui::div();
    card->id("update-notice").min_w(px(0)).mx(rems(0.75f)).mt(rems(0.25f)).flex().flex_col().gap(zpx(2)).px_(rems(0.5f))
        .py(zpx(4)).rounded(zpx(6)).cursor_pointer().hover([bg = c.hover](gui::StyleRefinement& st) { st.bg(bg); })
        .tooltip_text(gui::SharedString(detail))
        .child(ui::truncated_label(gui::SharedString(std::move(title))).id("update-notice.title").text_size(zpx(12))
                   .font_weight(gui::FontWeight::Medium).text_color(c.accent))
        .child(ui::truncated_label(gui::SharedString(std::move(detail))).id("update-notice.detail").text_size(zpx(11))
                   .text_color(c.fg_subtle))
        .on_click([weak, n = *notice](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
          weak.update(app, [&](Sidebar& me, gui::Context<Sidebar>& c2) { updates::on_update_clicked(n, me, w, c2); });
        });
  }

  if (!studio_mode()) {
    if (auto split = heavy_queue::sorted_entries(s.heavy)) {
      std::string tip;
      for (const auto& line : heavy::tooltip_lines(*split, s, agent_status::wall_clock_ms())) tip += (tip.empty() ? "" : "\n") + line;
      auto heavy = gui::div();
      heavy.id("heavy-queue").ml(gui::Length()).flex_none().flex().flex_row().items_center().gap(zpx(6)).cursor_pointer()
          .tooltip_text(gui::SharedString(tip))
          .on_click([weak](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
            weak.update(app, [&](Sidebar& me, gui::Context<Sidebar>& c2) { heavy::open_queue_dialog(me, w, c2); });
          });
      if (!split->waiting.empty())
        heavy.child(gui::div().id("heavy-waiting").text_size(zpx(11)).font_weight(gui::FontWeight::Medium).text_color(c.fg_subtle)
                        .child(gui::SharedString(std::to_string(split->waiting.size()))));
      // The arc turns a twelfth twelve times a second on the window's frame clock around the build
      // icon; under reduced motion it stays at its first frame, unturned.
      auto arc = gui::with_animation("heavy-arc", gui::Animation(std::chrono::seconds(1)).repeating().at_frames_per_second(12).drawn_alone(),
                                     [fg = c.fg_subtle](float t) { return heavy_arc(fg, int(std::lround(t * 12))); });
      heavy.child(gui::div().relative_().size(zpx(28)).flex().items_center().justify_center().rounded(px(9999)).border_1()
                      .border_color(c.line)
                      .child(gui::div().absolute().top(px(-1)).left(px(-1)).size(zpx(28)).child(std::move(arc)))
                      .child(ui::icon("build", c.fg_subtle, 14 * ui::zoom())));
      row.child(std::move(heavy));
    }
  }
  if (!card) return row;
  auto column = gui::div();
  column.flex_none().flex().flex_col().child(std::move(*card)).child(std::move(row));
  return column;
}

}  // namespace sidebar
