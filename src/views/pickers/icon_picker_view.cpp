// The icon picker's dialog: preview, tabs with their tiles, the colour section, messages, footer.
#include <algorithm>

#include "kit/controls.h"
#include "kit/root.h"
#include "state/icon_catalogue.h"
#include "base/unicode_text.h"
#include "theme/palette.h"
#include "views/pickers/icon_picker.h"
#include "views/ui/segmented.h"

namespace icon_picker {

using gui::px;
using gui::rems;
using menu_draw::zpx;

namespace {

using PickerRef = gui::Entity<Picker>;

// The last else takes whatever alternative is left, so it stands for shape::Image. A shape added
// to PickerShape needs its own branch here, or it is drawn as an image whenever it happens to have
// a url.
api::IconShape to_icon_shape(const PickerShape& s) {
  return std::visit(
      [](const auto& v) -> api::IconShape {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, shape::Glyph>) return api::IconGlyph{v.id};
        else if constexpr (std::is_same_v<T, shape::Letter>) return api::IconLetter{};
        else if constexpr (std::is_same_v<T, shape::Emoji>) return api::IconEmoji{v.text};
        else return api::IconImage{v.url};
      },
      s);
}

// The subject's icon as it would look with `shape`.
gui::AnyElement tile_preview(const Subject& s, const PickerShape& shape, const std::optional<std::string>& color,
                             bool fill_background, gui::Pixels size) {
  // The appearance is built from nothing, so no part of the subject's stored appearance leaks into
  // the preview. Only its name, image and kind are passed on beside it.
  api::IconAppearance a;
  a.draw = to_icon_shape(shape);
  a.color = color;
  a.fill = fill_background ? api::IconFill::Background : api::IconFill::Icon;
  a.source = api::IconSource::Custom;
  return menu_draw::entity_icon(a, s.name, s.image, s.kind, size);
}

// The flag matters only for a subject that has a custom icon. Without one the stored appearance is
// already the automatic icon, so it is drawn whatever the caller passed.
gui::AnyElement subject_icon(const Subject& s, bool without_custom, gui::Pixels size) {
  if (without_custom && has_custom_icon(s)) {
    // The hub's drawing (and the picture it loaded) is the custom icon itself: without it, the
    // kind's own icon stands for the automatic one until the hub chooses again.
    api::IconAppearance automatic;
    automatic.draw = api::IconDefault{};
    return menu_draw::entity_icon(automatic, s.name, nullptr, s.kind, size);
  }
  return menu_draw::entity_icon(s.appearance, s.name, s.image, s.kind, size);
}

// A square of fixed size that always carries a border, accented or transparent, so selecting a
// tile does not shift its content or its neighbours. An empty on_click gives a tile that does
// nothing when clicked.
gui::AnyElement tile(gui::SharedString id, gui::SharedString label, gui::AnyElement content, bool selected,
                     std::function<void(const gui::ClickEvent&, gui::Window&, gui::App&)> on_click) {
  const auto& p = theme::palette();
  auto t = gui::div();
  t.id(std::move(id)).flex().flex_none().items_center().justify_center().size(zpx(36)).rounded(zpx(6)).border_1()
      .cursor_pointer().tooltip(kit::tooltip(label)).child(std::move(content));
  if (selected) {
    gui::Hsla tint = p.accent;
    // The accent's own alpha is scaled, not replaced: an accent at 0.8 gives a tint at 0.12, an
    // opaque one 0.15.
    tint.a *= 0.15f;
    t.border_color(p.accent).bg(tint);
  } else {
    // Copied out of the palette because the hover closure runs after this function has returned.
    gui::Hsla hover = p.hover;
    t.border_color(gui::Hsla{0, 0, 0, 0}).hover([hover](gui::StyleRefinement& s) { s.bg(hover); });
  }
  if (on_click) t.on_click(std::move(on_click));
  return t;
}

// A click that runs an operation on the picker and redraws.
template <class F>
std::function<void(const gui::ClickEvent&, gui::Window&, gui::App&)> on_picker(const PickerRef& picker, F f) {
  // The handler holds the picker weakly, so a tile or button left in the element tree does not
  // keep a closed picker alive.
  auto weak = picker.downgrade();
  // The lambda is not mutable, so the captured `f` is called as a const object: pass a callable
  // whose call operator is const.
  return [weak, f](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
    weak.update(app, [&](Picker& me, gui::Context<Picker>& c) { f(me, w, c); });
    // The redraw is asked for after every click, whether or not the operation changed the picker,
    // so `f` need not do it.
    w.refresh();
  };
}

// The choice is copied into the handler, since the value the tab built it from is gone by the time
// of the click.
std::function<void(const gui::ClickEvent&, gui::Window&, gui::App&)> select(const PickerRef& picker, PickerChoice c) {
  return on_picker(picker, [c](Picker& me, gui::Window&, gui::Context<Picker>& cx) { me.select_choice(c, cx); });
}

// Lays the cells out eight to a row and moves each one out of the vector. Callers handle an empty
// list themselves with no_match, because an empty grid would show nothing at all.
gui::AnyElement grid(const std::string& id, std::vector<gui::AnyElement> cells) {
  auto column = gui::div();
  column.id(gui::SharedString(id + "-scroll")).flex().flex_col().gap(rems(0.25f)).max_h(zpx(236)).overflow_y_scroll();
  for (std::size_t i = 0; i < cells.size(); i += 8) {
    auto row = gui::div();
    row.flex().flex_none().justify_between();
    std::size_t end = std::min(cells.size(), i + 8);
    for (std::size_t k = i; k < end; ++k) row.child(std::move(cells[k]));
    // Blank boxes of a tile's size fill up the last row. Without them justify_between would spread
    // a short row across the full width: ten cells give a second row with two tiles and six blanks
    // (k from 10 to 15).
    for (std::size_t k = end; k < i + 8; ++k) row.child(gui::div().flex_none().size(zpx(36)));
    column.child(std::move(row));
  }
  return column;
}

gui::AnyElement no_match(std::string_view text) {
  const auto& p = theme::palette();
  return gui::div().flex().flex_none().items_center().justify_center().h(zpx(36)).text_size(zpx(12)).text_color(p.fg_faint)
      .child(gui::SharedString(std::string(text)));
}

// The cast matters where char is signed: a byte such as 0xF0 would be negative there, compare
// below 0x80 and make every text look like ASCII. Empty text counts as ASCII.
bool is_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Null when the choice is not a custom one or holds another shape, so callers can test and read in
// one step. The pointer leads into `c` and is good only as long as that choice stays unchanged.
template <class Shape>
const Shape* custom_shape(const PickerChoice& c) {
  const auto* custom = std::get_if<choice::Custom>(&c);
  return custom ? std::get_if<Shape>(&custom->shape) : nullptr;
}

gui::AnyElement icons_tab(const Picker& me, const PickerRef& picker, const std::string& query) {
  std::vector<gui::AnyElement> cells;
  // The two tiles that are not catalogue glyphs have nothing to match a search against, so they
  // appear only while the search is empty.
  if (query.empty()) {
    // Drawn without the custom icon if there is one, so that the tile shows what choosing
    // Automatic leads to and not the icon in use.
    cells.push_back(tile("icon-automatic", "Automatic", subject_icon(me.subject, has_custom_icon(me.subject), zpx(16)),
                         std::holds_alternative<choice::Automatic>(me.choice), select(picker, choice::Automatic{})));
    if (me.subject.kind == Kind::Workspace || me.subject.kind == Kind::Host)
      cells.push_back(tile("icon-letter", "Initial", tile_preview(me.subject, shape::Letter{}, me.color, me.fill_background, zpx(18)),
                           custom_shape<shape::Letter>(me.choice) != nullptr, select(picker, choice::Custom{shape::Letter{}})));
  }
  for (const auto& g : icon_catalog::catalog().glyphs) {
    // Label and id are joined with a space, so a search can hit either of them.
    if (!matches(query, g.label + " " + g.id)) continue;
    const auto* chosen = custom_shape<shape::Glyph>(me.choice);
    gui::Pixels size = zpx(me.fill_background ? 18 : 16);
    cells.push_back(tile(gui::SharedString("icon-glyph-" + g.id), gui::SharedString(g.label),
                         tile_preview(me.subject, shape::Glyph{g.id}, me.color, me.fill_background, size),
                         chosen && chosen->id == g.id, select(picker, choice::Custom{shape::Glyph{g.id}})));
  }
  // Reached only with a search typed, since an empty search has already added the Automatic tile.
  if (cells.empty()) return no_match("No icon matches.");
  return grid("icon-glyphs", std::move(cells));
}

// The search works in two ways. Plain ASCII text is matched against emoji names; text with any
// byte outside ASCII is taken to be the emoji itself, compared for equality and offered as a
// choice even when the catalogue lacks it.
gui::AnyElement emoji_tab(const Picker& me, const PickerRef& picker, const std::string& query) {
  const auto& catalogue = icon_catalog::catalog().emoji;
  const bool typed = !is_ascii(query);
  std::vector<gui::AnyElement> cells;
  auto emoji_text = [](const std::string& e) {
    // One line, cut at the tile's edge: a pasted emoji with words after it keeps the emoji in view.
    return gui::AnyElement(gui::div().max_w(gui::relative(1.0f)).overflow_hidden().whitespace_nowrap().text_size(zpx(18))
                               .child(gui::SharedString(e)));
  };
  const auto* chosen = custom_shape<shape::Emoji>(me.choice);
  // The typed emoji gets a tile of its own only if the catalogue does not have it. Otherwise the
  // loop below adds the catalogue's tile, with its name as tooltip, and the same emoji is not
  // shown twice.
  if (typed && std::none_of(catalogue.begin(), catalogue.end(), [&](const auto& e) { return e.emoji == query; }))
    cells.push_back(tile("emoji-typed", gui::SharedString(query), emoji_text(query), chosen && chosen->text == query,
                         select(picker, choice::Custom{shape::Emoji{query}})));
  for (std::size_t i = 0; i < catalogue.size(); ++i) {
    const auto& e = catalogue[i];
    if (typed ? e.emoji != query : !matches(query, e.name)) continue;
    // The id is built from the catalogue position, which stays the same for an emoji however the
    // search narrows the list.
    cells.push_back(tile(gui::SharedString("emoji-" + std::to_string(i)), gui::SharedString(e.name), emoji_text(e.emoji),
                         chosen && chosen->text == e.emoji, select(picker, choice::Custom{shape::Emoji{e.emoji}})));
  }
  // A typed emoji never ends up here, because it yields either its own tile or the catalogue's.
  // This is the answer to an ASCII search that hits no name.
  if (cells.empty()) return no_match("No emoji matches. Paste or type one.");
  return grid("icon-emoji", std::move(cells));
}

gui::AnyElement image_tab(const Picker& me, const PickerRef& picker, gui::App& cx) {
  const auto& p = theme::palette();
  auto column = gui::div();
  column.flex().flex_none().flex_col().gap(rems(0.75f));
  auto tiles = gui::div();
  tiles.flex().gap(rems(0.25f));
  // Remembers whether the row got a tile: an empty row would still take up one of the column's
  // gaps.
  bool any = false;
  const auto& a = me.subject.appearance;
  // The current picture is offered only if the subject is drawn as an image and that image is
  // loaded. The same picture then stands for one of two choices: keeping the custom image by its
  // url, or Automatic when the picture was not set by hand.
  if (a && std::holds_alternative<api::IconImage>(a->draw) && me.subject.image) {
    auto picture = gui::AnyElement(gui::img(me.subject.image).size(zpx(20)).rounded(zpx(3)));
    if (has_custom_icon(me.subject)) {
      const auto& url = std::get<api::IconImage>(a->draw).url;
      tiles.child(tile("image-current", "This icon", std::move(picture), custom_shape<shape::Image>(me.choice) != nullptr,
                       select(picker, choice::Custom{shape::Image{url}})));
    } else {
      tiles.child(tile("image-current", "Automatic: the folder's or repository's icon", std::move(picture),
                       std::holds_alternative<choice::Automatic>(me.choice), select(picker, choice::Automatic{})));
    }
    any = true;
  }
  // This tile exists only while the choice is an upload, so it is always drawn selected and needs
  // no click handler. An upload with no image to show gets the generic picture icon.
  if (const auto* up = std::get_if<choice::Upload>(&me.choice)) {
    gui::AnyElement content = up->image ? gui::AnyElement(gui::img(up->image).size(zpx(20)).rounded(zpx(3)))
                                        : menu_draw::icon("image", p.fg_subtle, zpx(20));
    tiles.child(tile("image-upload", "From your file", std::move(content), true, {}));
    any = true;
  }
  if (any) column.child(std::move(tiles));

  column.child(gui::div().flex().items_center().gap(rems(0.5f))
                   .child(kit::Button("icon-upload", "Upload image…")
                              .on_click(on_picker(picker, [](Picker& me, gui::Window& w, gui::Context<Picker>& c) { me.choose_file(w, c); }))
                              .build(cx))
                   .child(gui::div().text_size(zpx(12)).text_color(p.fg_faint).child("PNG, JPEG, GIF, WebP, ICO or SVG, at most 512 KB.")));

  // The trimmed text is captured by the button below, so a click uses the address as it stood at
  // this render. A field holding only spaces counts as empty and disables the button.
  std::string url = std::string(unicode_text::trim(me.url_input.read(cx).text()));
  column.child(gui::div().flex().items_center().gap(rems(0.5f))
                   .child(gui::div().flex_1().min_w_0().child(gui::AnyView(me.url_input)))
                   .child(kit::Button("icon-url", "Use URL")
                              .disabled(url.empty())
                              .on_click(on_picker(picker, [url](Picker& me, gui::Window&, gui::Context<Picker>& c) { me.use_url(url, c); }))
                              .build(cx)));
  if (const auto* u = std::get_if<choice::Url>(&me.choice))
    column.child(gui::div().text_size(zpx(12)).text_color(p.fg_subtle)
                     .child(gui::SharedString("Saving downloads " + u->url + " (or that site's favicon).")));
  return column;
}

// One round swatch; no `hex` means the default colour. Both sides of the selection test are
// optionals, and two empty ones compare equal, so the default swatch is marked when the picker has
// no colour set.
gui::AnyElement swatch(const Picker& me, const PickerRef& picker, std::optional<std::string> name, std::optional<std::string> hex) {
  const auto& p = theme::palette();
  const bool applies = me.colour_applies();
  const bool selected = applies && me.color == hex;
  auto s = gui::div();
  s.id(gui::SharedString(hex ? "color-" + *hex : std::string("color-default"))).flex().flex_none().items_center()
      .justify_center().size(zpx(20)).rounded(px(9999)).border(zpx(2)).border_color(selected ? p.fg : gui::Hsla{0, 0, 0, 0})
      .tooltip(kit::tooltip(gui::SharedString(name.value_or("Default colour"))));
  // A hex value that cannot be parsed leaves `fill` empty, and the swatch falls back to the hollow
  // ring that the default colour uses.
  auto fill = hex ? menu_draw::parse_color(*hex) : std::nullopt;
  if (fill) s.bg(*fill);
  else s.child(gui::div().size(zpx(14)).rounded(px(9999)).border_1().border_color(p.fg_faint));
  if (applies) s.cursor_pointer();
  else s.opacity(0.35f).cursor_default();
  // The handler is attached to a dimmed swatch too. The hint for an automatic picture invites the
  // user to pick a colour while none applies, so pick_swatch has to receive that click.
  s.on_click(on_picker(picker, [hex](Picker& me, gui::Window&, gui::Context<Picker>& c) { me.pick_swatch(hex, c); }));
  return s;
}

gui::AnyElement tab_item(std::uint8_t n, std::string_view label, const Picker& me, const PickerRef& picker) {
  const auto& p = theme::palette();
  const bool selected = me.tab == n;
  auto t = gui::div();
  t.id(gui::SharedString("icon-tab-" + std::to_string(n))).flex().items_center().h(zpx(24)).px_(rems(0.5f))
      .rounded(zpx(6)).cursor_pointer().text_size(zpx(12)).child(gui::SharedString(std::string(label)));
  if (selected) {
    t.bg(p.hover).text_color(p.fg);
  } else {
    gui::Hsla fg = p.fg;
    t.text_color(p.fg_subtle).hover([fg](gui::StyleRefinement& s) { s.text_color(fg); });
  }
  t.on_click(on_picker(picker, [n](Picker& me, gui::Window&, gui::Context<Picker>& c) { me.set_tab(n, c); }));
  return t;
}

// Shows the pending choice, not the saved icon, with one branch for each kind of choice; the final
// else is the URL.
gui::AnyElement preview_icon(const Picker& me) {
  const gui::Pixels size = zpx(20);
  const auto& p = theme::palette();
  return std::visit(
      [&](const auto& c) -> gui::AnyElement {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, choice::Automatic>) {
          return subject_icon(me.subject, has_custom_icon(me.subject), size);
        } else if constexpr (std::is_same_v<T, choice::Custom>) {
          // The Image tab offers a custom image only for the picture the subject already has, so
          // its stored icon is the right preview.
          if (std::holds_alternative<shape::Image>(c.shape)) return subject_icon(me.subject, false, size);
          // An emoji is drawn without the picker's colour, while glyphs and initials take it.
          bool tinted = !std::holds_alternative<shape::Emoji>(c.shape);
          return tile_preview(me.subject, c.shape, tinted ? me.color : std::nullopt, me.fill_background, size);
        } else if constexpr (std::is_same_v<T, choice::Upload>) {
          if (!c.image) return menu_draw::icon("image", p.fg_subtle, size);
          return gui::img(c.image).size(size).rounded(zpx(3));
        } else {
          // The picture behind a URL is downloaded on saving, so until then a link icon stands for
          // it.
          return menu_draw::icon("link", p.fg_subtle, size);
        }
      },
      me.choice);
}

// Keeps the colour field's disabled state in step with whether a colour applies.
void sync_color_field(const Picker& me, gui::App& cx) {
  bool disabled = !me.colour_applies();
  // Most renders stop here. Without this test each one would queue another update of the field.
  if (me.color_input.read(cx).options().disabled == disabled) return;
  auto field = me.color_input;
  // The editor is changed later, not while the dialog is being built from it. The closure copies
  // the field's handle because `me` is a reference that belongs to this render.
  cx.defer([field, disabled](gui::App& app) {
    field.update(app, [&](kit::TextEditor& t, gui::Context<kit::TextEditor>& c) { t.set_disabled(disabled, c); });
  });
}

}  // namespace

// Reads the picker once and builds title, body and footer from that one state. Nothing here
// changes the picker directly; the changes sit in the click handlers and in the deferred update of
// the colour field.
DialogParts render_dialog(const PickerRef& picker, gui::Window&, gui::App& cx) {
  const Picker& me = picker.read(cx);
  const auto& p = theme::palette();
  const std::string query(unicode_text::trim(me.search_input.read(cx).text()));
  const std::string color_text = me.color_input.read(cx).text();
  const bool applies = me.colour_applies();
  const bool invalid = color_field_invalid(color_text);
  const bool automatic_picture = me.subject.appearance && !tintable(me.subject);
  sync_color_field(me, cx);

  DialogParts parts;
  parts.title = gui::div().flex().flex_col().gap(zpx(2))
                    .child(gui::div().text_size(zpx(13)).font_weight(gui::FontWeight::Medium).text_color(p.fg)
                               .child(gui::SharedString("Icon for " + me.subject.name)))
                    // The kit's title slot is semibold; the line under the title is plain text.
                    .child(gui::div().text_size(zpx(12)).font_weight(gui::FontWeight::Normal).text_color(p.fg_subtle)
                               .child("An icon, an emoji or a picture; a colour for icons and initials."));

  auto body = gui::div();
  body.id("icon-picker").flex().flex_col().gap(rems(0.75f));
  // Only the tile grid gives up height in a short window (it scrolls); every other row keeps its own.
  body.child(gui::div().id("icon-preview").flex().flex_none().items_center().h(zpx(32)).gap(rems(0.5f)).px_(rems(0.5f)).rounded(zpx(6))
                 .bg(p.hover)
                 .child(gui::div().flex().flex_none().items_center().justify_center().size(zpx(20)).child(preview_icon(me)))
                 .child(gui::div().min_w_0().overflow_hidden().whitespace_nowrap().text_size(zpx(13)).text_color(p.fg)
                            .child(gui::SharedString(me.subject.name))));

  auto tabs = gui::div();
  tabs.flex().flex_none().items_center().justify_between().gap(rems(0.5f))
      .child(gui::div().flex().gap(rems(0.25f))
                 .child(tab_item(0, "Icons", me, picker))
                 .child(tab_item(1, "Emoji", me, picker))
                 .child(tab_item(2, "Image", me, picker)));
  // The Image tab does not use the search, so the field is left out there. Icons and Emoji share
  // one field, and text typed on one tab also filters the other.
  if (me.tab != 2) tabs.child(gui::div().w(zpx(160)).child(gui::AnyView(me.search_input)));
  body.child(std::move(tabs));

  if (me.tab == 0) body.child(icons_tab(me, picker, query));
  else if (me.tab == 1) body.child(emoji_tab(me, picker, query));
  else body.child(image_tab(me, picker, cx));

  auto header = gui::div();
  header.flex().flex_none().items_center().justify_between().gap(rems(0.5f))
      .child(gui::div().text_size(zpx(12)).text_color(p.fg_subtle).child("Colour"))
      .child(ui::segmented_control("icon-fill", {{"Icon", "icon", {}, {}, {}, false}, {"Background", "background", {}, {}, {}, false}},
                                   me.fill_background ? 1 : 0, false,
                                   [weak = picker.downgrade()](std::size_t n, gui::Window& w, gui::App& app) {
                                     // Segment 0 is the icon and segment 1 the background, the
                                     // same numbering that picks the active segment above.
                                     weak.update(app, [&](Picker& m, gui::Context<Picker>& c) { m.set_fill(n, c); });
                                     w.refresh();
                                   }));
  if (!applies) header.opacity(0.4f);
  body.child(std::move(header));

  auto swatches = gui::div();
  swatches.flex().flex_wrap().gap(zpx(6)).child(swatch(me, picker, std::nullopt, std::nullopt));
  for (const auto& c : icon_catalog::catalog().colors) swatches.child(swatch(me, picker, c.name, c.hex));
  auto field = gui::div();
  field.w(zpx(110)).flex_none().child(gui::AnyView(me.color_input));
  if (!applies) field.opacity(0.5f);
  body.child(gui::div().flex().flex_none().items_center().gap(rems(0.75f)).child(swatches.flex_1().min_w_0()).child(std::move(field)));

  if (me.message)
    body.child(gui::div().id("icon-message").flex_none().text_size(zpx(12)).text_color(p.danger).child(gui::SharedString(*me.message)));

  // At most one hint is shown and the first match wins. The automatic picture comes first because
  // it also fails `applies` when no colour can be used, and would otherwise get the line about
  // emoji.
  std::optional<std::pair<std::string_view, gui::Hsla>> hint;
  if (std::holds_alternative<choice::Automatic>(me.choice) && automatic_picture)
    hint = {{"A colour tints icons and initials; pick one to colour it.", p.fg_faint}};
  else if (!applies)
    hint = {{"Emoji and pictures keep their own colours.", p.fg_faint}};
  else if (invalid)
    hint = {{"Use a hex colour such as #3b82f6.", p.danger}};
  if (hint)
    body.child(gui::div().id("icon-hint").flex_none().text_size(zpx(12)).text_color(hint->second)
                   .child(gui::SharedString(std::string(hint->first))));
  parts.body = std::move(body);

  auto footer = gui::div();
  footer.w_full().flex().items_center().gap(rems(0.5f));
  if (has_custom_icon(me.subject))
    footer.child(kit::Button("icon-reset", "Reset to automatic")
                     .disabled(me.busy)
                     .on_click(on_picker(picker, [](Picker& m, gui::Window& w, gui::Context<Picker>& c) {
                       // Reset goes straight to finish and does not pass through confirm, so the
                       // choice and colour pending in the dialog play no part in it.
                       m.finish(corvex::remote::icon_change::Reset{}, w, c);
                     }))
                     .build(cx));
  // Takes up the free width, so Cancel and Save stay on the right whether or not the reset button
  // is there.
  footer.child(gui::div().flex_1());
  footer.child(kit::Button("icon-cancel", "Cancel")
                   .on_click([](const gui::ClickEvent&, gui::Window& w, gui::App& app) { kit::close_dialog(w, app); })
                   .build(cx));
  // A bad hex value blocks saving only if the colour would be used: with an emoji chosen, leftover
  // text in the colour field does not disable the button.
  footer.child(kit::Button("icon-save", "Save")
                   .variant(kit::ButtonVariant::Primary)
                   .disabled(applies && invalid)
                   .loading(me.busy)
                   .on_click(on_picker(picker, [](Picker& m, gui::Window& w, gui::Context<Picker>& c) { m.confirm(w, c); }))
                   .build(cx));
  parts.footer = std::move(footer);
  return parts;
}

}  // namespace icon_picker
