// Menu entries drawn as rows.
#include "kit/controls.h"
#include "theme/palette.h"
#include "views/menu/menu.h"
#include "views/menu/draw.h"
#include "views/menu/internal.h"
#include "views/ui/icons.h"

namespace menu {

using gui::px;
using gui::rems;
using menu_draw::zpx;

// Drops separators that would not stand between two entries: a leading one, repeats in a run and a
// trailing one. For example [sep, A, sep, sep, B, sep] becomes [A, sep, B]. The loop never stores
// two separators in a row, so a single pop at the end is enough. Empty or separator-only input
// gives an empty list.
std::vector<MenuEntry> extend_items(const std::vector<MenuEntry>& entries) {
  std::vector<MenuEntry> out;
  out.reserve(entries.size());
  for (const auto& e : entries) {
    if (e.separator && (out.empty() || out.back().separator)) continue;
    out.push_back(e);
  }
  if (!out.empty() && out.back().separator) out.pop_back();
  return out;
}

namespace {

// Chooses the drawing by which alternative the variant holds. Only a tool logo follows logo_size;
// the other kinds have fixed sizes.
gui::AnyElement icon_of(const MenuIcon& icon, float logo_size) {
  const auto& p = theme::palette();
  const gui::Pixels s14 = zpx(14);
  return std::visit(
      [&](const auto& i) -> gui::AnyElement {
        using T = std::decay_t<decltype(i)>;
        if constexpr (std::is_same_v<T, icon::Entity>) {
          return menu_draw::entity_icon(i.appearance, i.name, i.image, i.kind, s14);
        } else if constexpr (std::is_same_v<T, icon::Named>) {
          return menu_draw::icon(i.name, p.fg_subtle, s14);
        } else if constexpr (std::is_same_v<T, icon::Avatar>) {
          return entity_icon::avatar(i.name, i.image, zpx(16).value, zpx(11).value);
        } else if constexpr (std::is_same_v<T, icon::ToolLogo>) {
          // In the logo's own colours where it has them, so it reads on either theme.
          return ui::tool_logo(i.tool, zpx(logo_size).value);
        } else if constexpr (std::is_same_v<T, icon::Tinted>) {
          return menu_draw::icon(i.name, i.color, s14);
        } else {
          // The last branch takes every alternative not named above and needs it to have a color.
          // The dot is 8 units wide, centred in a 14-unit box so that it fills the same column as
          // an icon.
          return gui::div().flex().flex_none().items_center().justify_center().size(s14)
              .child(gui::div().size(zpx(8)).rounded(px(9999)).bg(i.color));
        }
      },
      icon);
}

}  // namespace

gui::AnyElement render_icon(const MenuEntry& entry) {
  if (!entry.icon) return gui::AnyElement();
  return icon_of(*entry.icon, 14);
}

gui::AnyElement render_row(const MenuEntry& entry, bool highlighted) { return detail::render_row_at(entry, highlighted, 0); }

// icon_gap matters only for an entry without an icon; render_row passes 0, which reserves nothing.
gui::AnyElement detail::render_row_at(const MenuEntry& entry, bool highlighted, float icon_gap) {
  const auto& p = theme::palette();
  const bool has_detail = entry.detail.has_value();
  // The row's group: its children restyle on the row's hover. A group names one element of the
  // window, so each row has its own.
  gui::SharedString group("menu-row:" + entry.label.str());
  auto row = gui::div();
  row.id(gui::SharedString("menu-row-" + entry.label.str())).group(group).flex().items_center().gap(rems(0.5f))
      .pl(zpx(6)).pr(zpx(10)).w_full().min_w_0().text_size(zpx(13)).font_weight(gui::FontWeight::Normal)
      .text_color(highlighted ? p.fg : p.fg_muted);
  // With a detail line the height comes from the content: 6 + 18 + 16 + 6 = 46 units. A plain row
  // is fixed at 30 and has no vertical padding, which the leading box's margins below depend on.
  if (has_detail) row.py(zpx(6));
  else row.h(zpx(30));
  // max_width is used as plain pixels because open_submenu stores it already zoomed; zpx here
  // would scale it twice.
  if (entry.max_width) row.max_w(px(*entry.max_width));
  // The leading box reaches past the row's edges through its negative margins, so clipping the row
  // would cut it off.
  if (!entry.leading) row.overflow_hidden();
  if (entry.disabled) {
    row.opacity(0.5f).cursor_default();
  } else {
    row.cursor_pointer();
    gui::Hsla hover = entry.danger ? p.danger : p.fg;
    row.hover([hover](gui::StyleRefinement& s) { s.text_color(hover); });
  }

  if (entry.leading) {
    // Both margins end one unit beyond the row: -7 cancels the 6 units of padding of a detail row
    // and adds one, while -1 suffices where there is no padding.
    gui::Pixels m = zpx(has_detail ? -7.0f : -1.0f);
    row.child(gui::div().flex().flex_none().self_stretch().mt(m).mb(m).child((*entry.leading)()));
  }
  if (entry.icon) {
    const auto* named = std::get_if<icon::Named>(&*entry.icon);
    // Built by hand instead of through render_icon, because menu_draw::icon sets a colour on the
    // svg itself and the hover colour of the surrounding box would not reach it. Disabled rows
    // have no hover style, so they take the ordinary path.
    if (entry.danger && named && !entry.disabled) {
      gui::Hsla danger = p.danger;
      // The icon takes its colour from this box, which turns `danger` with the row's hover.
      row.child(gui::div().flex().flex_none().text_color(p.fg_subtle)
                    .group_hover(group, [danger](gui::StyleRefinement& s) { s.text_color(danger); })
                    .child(gui::svg(gui::SharedString("icons/" + std::string(named->name) + ".svg")).size(zpx(14)).flex_none()));
    } else {
      row.child(render_icon(entry));
    }
  } else if (icon_gap > 0) {
    // An empty box in place of the icon keeps this label in line with those of rows that have one.
    row.child(gui::div().flex_none().w(zpx(icon_gap)).h(zpx(icon_gap)));
  }
  if (!has_detail) {
    // min_w_0 lets the label shrink below its text width so that it truncates, and flex_1 pushes
    // the suffix, shortcut and marks to the right end.
    row.child(gui::div().flex_1().min_w_0().truncate().flex_col().child(entry.label));
  } else {
    row.child(gui::div().flex().flex_col().flex_1().min_w_0().overflow_hidden()
                  .child(gui::div().line_height(zpx(18)).truncate().flex_col().child(entry.label))
                  .child(gui::div().text_size(zpx(12)).line_height(zpx(16)).text_color(p.fg_faint).truncate().flex_col()
                             .child(*entry.detail)));
  }
  if (entry.suffix)
    row.child(gui::div().flex_none().text_size(zpx(12)).text_color(p.fg_faint).child(*entry.suffix));
  if (entry.shortcut)
    row.child(gui::div().flex_none().text_size(zpx(12)).text_color(p.fg_faint).child(*entry.shortcut));
  // An unset checked value draws the same as false: no mark and no reserved space.
  if (entry.checked.value_or(false)) row.child(menu_draw::icon("check", p.fg_muted, zpx(16)));
  if (!entry.children.empty()) row.child(menu_draw::icon("chevron", p.fg_faint, zpx(12)));
  if (entry.tooltip) row.tooltip(kit::tooltip(*entry.tooltip));
  return row;
}

gui::AnyElement render_header_row(const MenuEntry& entry) {
  const auto& p = theme::palette();
  auto row = gui::div();
  row.id(gui::SharedString("menu-header-" + entry.label.str())).w_full().flex().items_center().pt(zpx(4))
      .pr(zpx(10)).pb(zpx(2)).pl(zpx(6)).gap(zpx(6)).text_size(zpx(12)).font_weight(gui::FontWeight::Medium)
      .text_color(p.fg_faint);
  // The 12 shrinks only a tool logo; other icon kinds keep the sizes set in icon_of.
  if (entry.icon) row.child(icon_of(*entry.icon, 12));
  row.child(gui::div().min_w_0().overflow_hidden().whitespace_nowrap().child(entry.label));
  return row;
}

}  // namespace menu
