// The notice line under the header and the footer row.
#include "remote/connection.h"
#include "views/sidebar/open.h"
#include "views/sidebar/render_parts.h"

namespace sidebar {

using gui::px;
using gui::rems;

namespace {

// The fixed orange-red of the revoked notice: it warns whatever the theme.
constexpr gui::Hsla kRevoked{10.81f / 360.0f, 0.9906f, 0.5824f, 1.0f};

gui::Div footer_button(gui::SharedString id) {
  const auto& c = colors();
  auto d = gui::div();
  d.id(std::move(id)).flex_none().size(zpx(28)).flex().items_center().justify_center().rounded(px(9999)).border_1()
      .border_color(c.line).cursor_pointer().hover([bg = c.hover](gui::StyleRefinement& s) { s.bg(bg); });
  return d;
}

}  // namespace

std::optional<gui::AnyElement> render_notice(Sidebar& s, gui::Context<Sidebar>&) {
  const auto& conn = s.client.connection();
  if (!conn || conn->is_local()) return std::nullopt;
  const auto& c = colors();
  auto box = gui::div();
  box.mx(rems(0.75f)).mt(rems(0.5f)).px_(rems(0.5f)).py(zpx(6)).rounded(zpx(6)).text_size(zpx(12));
  if (conn->revoked()) {
    // Pairing again happens in the "Add host" dialog, which the sidebar's actions open.
    box.id("host-revoked").cursor_pointer().bg(c.control).text_color(kRevoked)
        .hover([bg = c.hover](gui::StyleRefinement& st) { st.bg(bg); }).child("This device was revoked: pair again");
    return gui::AnyElement(std::move(box));
  }
  if (!s.listing && s.list_error) {
    box.text_color(c.fg_faint).child(gui::SharedString(conn->host().name + ": " + *s.list_error));
    return gui::AnyElement(std::move(box));
  }
  return std::nullopt;
}

gui::AnyElement render_footer(Sidebar& s, gui::Window&, gui::Context<Sidebar>& cx) {
  const auto& c = colors();
  auto weak = cx.weak_entity();
  auto row = gui::div();
  row.flex_none().flex().flex_row().items_center().gap(rems(0.5f)).px_(rems(0.75f)).pt(rems(0.25f)).pb(zpx(10));

  auto settings = footer_button("app-settings");
  settings.tooltip_text("Settings").child(icon(cx, "settings", 14, c.fg_subtle))
      .on_click(on_sidebar(weak, [](Sidebar& me, gui::Context<Sidebar>& c2) {
        open_target(me, state::page::AppSettings{state::AppSettingsSection::General}, c2);
      }));
  row.child(std::move(settings));

  if (!studio_mode() && s.heavy && !s.heavy->commands.empty()) {
    std::size_t running = 0, waiting = 0;
    for (const auto& cmd : s.heavy->commands) (cmd.state == "running" ? running : waiting)++;
    std::string tip = running ? std::to_string(running) + " running" : "Nothing running yet";
    tip += waiting ? "\n" + std::to_string(waiting) + " waiting" : "\nNothing waiting";
    auto heavy = gui::div();
    heavy.id("heavy-queue").ml(gui::Length()).flex_none().flex().flex_row().items_center().gap(zpx(6)).cursor_pointer()
        .tooltip_text(gui::SharedString(tip));
    if (waiting)
      heavy.child(gui::div().id("heavy-waiting").text_size(zpx(11)).font_weight(gui::FontWeight::Medium).text_color(c.fg_subtle)
                      .child(gui::SharedString(std::to_string(waiting))));
    heavy.child(gui::div().relative_().size(zpx(28)).flex().items_center().justify_center().rounded(px(9999)).border_1()
                    .border_color(c.line).child(icon(cx, "build", 14, c.fg_subtle)));
    row.child(std::move(heavy));
  }
  return row;
}

}  // namespace sidebar
