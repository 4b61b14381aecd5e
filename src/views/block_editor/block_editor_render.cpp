// Drawing the block editor: one element per row framed by its kind, the menu at the caret and
// the clickable tail under the last row.
#include <algorithm>
#include <utility>

#include "kit/controls.h"
#include "state/block_editor/blocks.h"
#include "state/block_editor/image.h"
#include "base/unicode_text.h"
#include "views/block_editor/block_editor.h"
#include "views/markdown/markdown.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"
#include "views/ui/placeholders.h"

namespace views {

using blocks::Kind;
using gui::px;
using Ctx = gui::Context<BlockEditor>;

namespace {

// Values are before zoom; callers scale them. The first row gets 0. The list test comes first, so
// a bullet under a bullet gets 2, while a bullet under a paragraph gets 8. A level 2 heading gets
// 24, level 3 gets 20 and level 5 gets 16.
float top_margin(const blocks::Row* above, const blocks::Row& row) {
  if (!above) return 0;
  if (row.kind.is_list() && above->kind.is_list()) return 2;
  if (row.kind.tag == Kind::Heading) {
    if (row.kind.level <= 2) return 24;
    if (row.kind.level <= 4) return 20;
    return 16;
  }
  return 8;
}

std::string glyph_of(const slash::MenuItem& item) {
  switch (item.tag) {
    case slash::MenuItem::Tag::Command: return item.command.glyph;
    case slash::MenuItem::Tag::Language: return "</>";
    case slash::MenuItem::Tag::Diagram: return "\xE2\x97\x87";
    case slash::MenuItem::Tag::DocumentTitle: return "\xE2\x96\xA4";
    case slash::MenuItem::Tag::Mention: return item.mention.is_issue() ? "\xE2\x97\x8E" : "\xE2\x96\xA4";
  }
  return {};
}

std::string description_of(const slash::MenuItem& item) {
  if (item.tag == slash::MenuItem::Tag::Command) return item.command.description;
  if (item.tag != slash::MenuItem::Tag::Mention) return {};
  std::string out;
  if (item.mention.path) out = *item.mention.path;
  // The separator is added only after a path: path "docs/a" with workspace "Team" gives "docs/a ·
  // Team", and without a path just "Team".
  if (!item.mention.workspace_name.empty()) out += (out.empty() ? "" : " \xC2\xB7 ") + item.mention.workspace_name;
  return out;
}

std::string hint_of(const slash::MenuItem& item) {
  if (item.tag == slash::MenuItem::Tag::Command) return item.command.shortcut;
  if (item.tag == slash::MenuItem::Tag::Language) return item.language.id;
  return {};
}

// An empty result makes render_menu() leave out the heading line. The views point at string
// literals, so they stay valid after the return.
std::string_view heading_of(slash::Mode m) {
  switch (m) {
    case slash::Mode::CodeLanguage: return "Code block language";
    case slash::Mode::Diagram: return "Diagram";
    case slash::Mode::WikiLink: return "Link to a document";
    case slash::Mode::MentionIssue: return "Mention an issue";
    case slash::Mode::MentionDocument: return "Mention a document";
    default: return {};
  }
}

// Wraps an action on the editor as a click handler. It holds the editor weakly, so the elements
// drawn do not keep it alive, and holds its own copy of f, which must therefore capture by value
// whatever it needs at the time of the click.
template <class F>
auto on_editor(gui::WeakEntity<BlockEditor> self, F f) {
  return [self, f](const gui::ClickEvent&, gui::Window&, gui::App& app) {
    self.update(app, [&](BlockEditor& me, Ctx& cx) { f(me, cx); });
  };
}

}  // namespace

// Turns a list item into an optional host header, then the rows, then the tail. With a header and
// 3 rows there are 5 items: 0 is the header, 1 to 3 are rows 0 to 2, and 4 is the tail. render()
// must set an item count that agrees with this.
gui::AnyElement BlockEditor::render_item(std::size_t index, gui::Window& w, gui::App& app,
                                         const gui::WeakEntity<BlockEditor>& self) const {
  if (header_) {
    if (index == 0) return gui::div().id("block-editor-header").flex_col().w_full().child(header_(w, app));
    --index;
  }
  if (index < doc_.size()) return render_block(index, w, app, self);
  return gui::div().id("block-editor-tail").h(px(tail_height_ * ui::zoom())).flex_none().cursor_text().w_full()
      .on_click(on_editor(self, [](BlockEditor& me, Ctx& c) { me.click_tail(c); }));
}

std::vector<gui::BoxShadow> block_editor::popup_shadow() {
  auto zp = [z = ui::zoom()](float v) { return px(v * z); };
  return {gui::BoxShadow{gui::Hsla{0, 0, 0, 0.1f}, {px(0), zp(10)}, zp(15), zp(-3)},
          gui::BoxShadow{gui::Hsla{0, 0, 0, 0.1f}, {px(0), zp(4)}, zp(6), zp(-4)}};
}

// An invisible canvas that notes its row's bounds whenever it is laid out; heading_bounds() and
// the heading scroll read them. It is positioned absolutely and so takes no room, but the parent
// must be relative, or the canvas would measure some other box. The map is shared because the
// callback runs after this function has returned.
gui::AnyElement block_editor::row_bounds_probe(blocks::RowKey key,
                                               std::shared_ptr<std::unordered_map<blocks::RowKey, gui::Bounds<gui::Pixels>>> map) {
  return gui::canvas([key, map](gui::Bounds<gui::Pixels> b, gui::Window&, gui::App&) { (*map)[key] = b; },
                     [](gui::Bounds<gui::Pixels>, gui::Window&, gui::App&) {})
      .absolute().top(px(0)).left(px(0)).size_full();
}

// Three results: a loaded image in its frame with a caption, a plain card when no record is found
// for the row, or a card with buttons. Until an image is ready, its row gets the card with
// buttons.
gui::AnyElement BlockEditor::render_attachment(std::size_t index, const gui::WeakEntity<BlockEditor>& self) const {
  const theme::ThemePalette& p = ui::pal();
  float z = ui::zoom();
  auto zp = [z](float v) { return px(v * z); };
  const blocks::Row& row = doc_.rows()[index];
  std::string idx = std::to_string(index);
  const api::DocumentAttachment* found = nullptr;
  if (attachments_)
    if (auto it = attachments_->find(row.kind.id); it != attachments_->end()) found = &it->second;

  if (found) {
    // Needs both a record and a Ready image with a frame. This form has no click that focuses the
    // row, so the pointer is left to the frame's pan and zoom.
    if (auto im = images_.find(row.kind.id); im != images_.end() && im->second.kind == ImageState::Kind::Ready && im->second.frame) {
      return gui::div().flex_col().gap(zp(4)).w_full()
          .child(gui::AnyView(*im->second.frame))
          .child(gui::div().text_size(zp(12)).text_color(p.fg_faint).truncate()
                     .child(found->name + " \xC2\xB7 " + ::block_editor::size_label(found->size) + " \xC2\xB7 " + im->second.dimensions));
    }
  }

  auto card = gui::div();
  // A click on the card focuses the row; render_block() then skips this function and draws the
  // row's source in its field.
  card.id(gui::SharedString("attachment-" + idx)).w_full().rounded(zp(8)).border(px(1)).border_color(p.line)
      .bg(p.panel).py(zp(10)).px_(gui::rems(0.75f)).cursor_text()
      .on_click(on_editor(self, [index](BlockEditor& me, Ctx& c) { me.focus_row(index, c); }));
  if (!found) {
    // Without a record the name comes from the row's own source, or is "Attachment" when the
    // source gives none. A loaded list means the id is not in it; with no list, the flag tells a
    // failed load from one still awaited, which shows the name with an ellipsis.
    auto parsed = blocks::parse_attachment(row.content.text);
    std::string name = parsed && !parsed->first.empty() ? parsed->first : std::string("Attachment");
    std::string text = attachments_                ? name + " \xC2\xB7 not found in this document"
                       : attachments_unavailable_ ? name + " \xC2\xB7 could not be loaded"
                                                  : name + "\xE2\x80\xA6";
    card.child(gui::div().flex_row().items_center().gap(gui::rems(0.5f)).text_size(zp(12)).text_color(p.fg_faint)
                   .child(ui::icon("document", p.fg_faint, 14 * z))
                   .child(std::move(text)));
    return card;
  }

  bool media = found->kind == "audio" || found->kind == "video";
  // A copy for the click handlers: found points into attachments_, which set_attachments() may
  // rebuild before a click comes.
  std::string id = found->id;
  auto button = [&](std::string_view word, bool primary, const char* tip) {
    // "play" and "open" both send open = true, "download" sends false. The event carries only the
    // id and this flag, so the listener cannot tell play from open except by looking at the
    // attachment.
    bool open = word != "download";
    auto b = gui::div();
    b.id(gui::SharedString("attachment-" + std::string(word) + "-" + idx)).w(zp(28)).h(zp(28)).flex_none().flex()
        .items_center().justify_center().rounded(px(9999)).cursor_pointer()
        .tooltip(kit::tooltip(gui::SharedString(std::string(tip))))
        .on_mouse_down(gui::MouseButton::Left, [](const gui::MouseDownEvent&, gui::Window& w, gui::App&) { w.stop_propagation(); })
        .on_click([self, id, open](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
          // The button lies on a card that focuses its row when clicked. If the click went on,
          // pressing Download would also swap the card for its source.
          w.stop_propagation();
          self.update(app, [&](BlockEditor&, Ctx& c) {
            BlockEditorEvent e{BlockEditorEvent::Kind::Attachment};
            e.target = id;
            e.open = open;
            c.emit(std::move(e));
          });
        })
        .child(ui::icon(word, primary ? p.fg : p.fg_subtle, 14 * z));
    if (primary) b.bg(p.control).hover([c = p.control_active](gui::StyleRefinement& s) { s.bg(c); });
    else b.hover([c = p.hover](gui::StyleRefinement& s) { s.bg(c); });
    return b;
  };
  auto line = gui::div().flex_row().items_center().gap(gui::rems(0.5f));
  // Audio and video start with a play button and get a second line with name and size. Other kinds
  // start with an icon and have an open button after the name instead.
  if (media) line.child(button("play", true, "Play in the system's player"));
  else line.child(ui::icon("document", p.fg_subtle, 14 * z));
  line.child(gui::div().flex_grow().flex_shrink().min_w(px(0)).text_size(zp(13)).text_color(p.fg).truncate().child(found->name));
  if (!media) line.child(button("open", true, "Open"));
  line.child(button("download", false, "Download"));
  auto column = gui::div().flex_col().gap(zp(6)).child(std::move(line));
  if (media)
    column.child(gui::div().text_size(zp(12)).text_color(p.fg_faint)
                     .child(found->name + " \xC2\xB7 " + ::block_editor::size_label(found->size)));
  // An image that could not be shown says why under its name.
  if (auto im = images_.find(row.kind.id); im != images_.end() && im->second.kind == ImageState::Kind::Failed &&
                                           !im->second.message.empty())
    column.child(gui::div().id(gui::SharedString("attachment-error-" + idx)).text_size(zp(12)).text_color(p.fg_faint).truncate()
                     .child("The picture could not be shown: " + im->second.message));
  card.child(std::move(column));
  return card;
}

// Draws a mermaid row from the caches that sync_caches() brought up to date earlier in the same
// render. It only reads them: a missing drawing shows as a placeholder here and is not requested.
gui::AnyElement BlockEditor::render_diagram_row(std::size_t index, gui::App&, const gui::WeakEntity<BlockEditor>& self) const {
  const theme::ThemePalette& p = ui::pal();
  float z = ui::zoom();
  auto zp = [z](float v) { return px(v * z); };
  const blocks::Row& row = doc_.rows()[index];
  const blocks::Row* above = index > 0 ? &doc_.rows()[index - 1] : nullptr;
  const Mirror& m = fields_.at(row.key);
  std::string key = std::to_string(m.field.id());
  bool focused = focused_ == row.key;
  const std::string& source = row.content.text;
  auto state = diagrams_.find(source);
  // Looks at the entry for the present text only, so editing a failed source clears the error at
  // once.
  bool failed = state != diagrams_.end() && state->second.kind == DiagramState::Kind::Failed;

  auto wrapper = gui::div();
  wrapper.id(gui::SharedString("block-" + key)).mt(zp(top_margin(above, row))).pl(zp(22) * float(row.indent))
      .flex_col().gap(gui::rems(0.5f)).w_full();
  // The source is shown while it is being edited, and also after a failure, so that the text the
  // error speaks of stays in view.
  if (focused || failed) {
    RichFieldStyle style = block_editor::block_text_style(row.kind);
    wrapper.child(gui::div().flex_none().rounded(zp(6)).bg(p.control).py(gui::rems(0.5f)).px_(gui::rems(0.75f))
                      .text_size(px(style.font_size)).line_height(px(style.line_height))
                      .child(gui::AnyView(m.field)));
  }
  auto box = gui::div();
  box.id(gui::SharedString("diagram-" + key)).w_full().flex_row().justify_center().rounded(zp(6)).border(px(1))
      .border_color(p.line).p(gui::rems(0.75f));
  auto frame = diagram_frames_.find(row.key);
  // The order decides what wins. An error message goes before an older drawing. After it comes the
  // frame, which may still hold the previous drawing while a new one is made. A source with
  // neither gets a placeholder, and a blank one the hint.
  if (failed && !state->second.message.empty()) {
    box.child(gui::div().w_full().font_family("monospace").text_size(zp(12)).text_color(p.danger).child(state->second.message));
  } else if (diagram_for(row.key, source) && frame != diagram_frames_.end()) {
    box.child(gui::AnyView(frame->second.frame));
  } else if (!unicode_text::trim(source).empty()) {
    box.child(ui::placeholder_block(480, 160));
  } else {
    box.child(gui::div().text_size(zp(12)).text_color(p.fg_faint).child("Empty diagram: type Mermaid here."));
  }
  // Only an unfocused row takes the click, since the focused one already shows its source.
  if (!focused) box.cursor_text().on_click(on_editor(self, [index](BlockEditor& me, Ctx& c) { me.focus_row(index, c); }));
  wrapper.child(std::move(box));
  return wrapper;
}

// Each special kind returns early: divider, table that parses, unfocused attachment, diagram. What
// is left, including those kinds when their condition fails, is drawn as marker plus field at the
// end.
gui::AnyElement BlockEditor::render_block(std::size_t index, gui::Window& w, gui::App& app,
                                          const gui::WeakEntity<BlockEditor>& self) const {
  const std::vector<std::uint32_t>& numbers = shape().numbers;
  const theme::ThemePalette& p = ui::pal();
  float z = ui::zoom();
  auto zp = [z](float v) { return px(v * z); };
  const blocks::Row& row = doc_.rows()[index];
  const blocks::Row* above = index > 0 ? &doc_.rows()[index - 1] : nullptr;
  // Throws if the row has no field, so every change to the rows must be followed by sync_fields()
  // before the next draw.
  const Mirror& m = fields_.at(row.key);
  std::string key = std::to_string(m.field.id());
  RichFieldStyle style = block_editor::block_text_style(row.kind);
  gui::Pixels margin = zp(top_margin(above, row));
  bool focused = focused_ == row.key;

  // The marker.
  std::optional<gui::Div> marker;
  // The bullet's shape alternates with depth: indents 0 and 2 share one, 1 and 3 the other.
  if (row.kind.tag == Kind::Bullet) {
    marker = gui::div().w(zp(18)).flex_none().text_color(p.fg_subtle).child(row.indent % 2 == 0 ? "\xE2\x80\xA2" : "\xE2\x97\xA6");
  } else if (row.kind.tag == Kind::Numbered) {
    // Falls back to 1 if the numbers do not reach this row. The marker has a minimum width, not a
    // fixed one, so longer numbers can widen it.
    std::uint32_t n = index < numbers.size() ? numbers[index] : 1;
    marker = gui::div().min_w(zp(18)).pr(gui::rems(0.25f)).flex_none().text_color(p.fg_subtle).child(std::to_string(n) + ".");
  } else if (row.kind.tag == Kind::Checklist) {
    bool checked = row.kind.checked;
    // The box is centred on the first line of text, not on the whole row: at zoom 1 with a line
    // height of 24, its top margin is (24 - 16) / 2 = 4. The press is stopped at the box, so
    // ticking it does not also count as a press on what lies beneath.
    auto box = gui::div();
    box.id(gui::SharedString("task-" + std::to_string(index)))
        .w(zp(16)).h(zp(16)).rounded(zp(4)).border(px(1)).flex().items_center().justify_center().flex_none()
        .mr(gui::rems(0.5f)).mt((px(style.line_height) - zp(16)) / 2).cursor_pointer()
        .border_color(checked ? p.accent : p.fg_faint)
        .on_mouse_down(gui::MouseButton::Left, [](const gui::MouseDownEvent&, gui::Window& w, gui::App&) { w.stop_propagation(); })
        .on_click(on_editor(self, [index](BlockEditor& me, Ctx& c) { me.toggle_checked(index, c); }));
    if (checked) box.bg(p.accent).child(ui::icon("check", p.on_accent, 12 * z));
    marker = std::move(box);
  }

  if (row.kind.tag == Kind::Divider) {
    // Returns without drawing m.field, which is why focus_first_row() passes over dividers.
    return gui::div()
        .id(gui::SharedString("block-" + key)).mt(margin).py(gui::rems(0.5f)).w_full()
        .child(gui::div().w_full().h(px(1)).bg(p.panel_line))
        ;
  }

  // Text that does not parse as a table yet, such as one half typed, goes on to the plain field
  // below and can be edited there as source.
  if (row.kind.tag == Kind::Table && blocks::parse_table(row.content.text)) {
    blocks::RowKey rk = row.key;
    auto wrapper = gui::div();
    wrapper.id(gui::SharedString("block-" + key)).mt(margin).flex_col().gap(gui::rems(0.5f)).w_full();
    // The focused table shows its source above the drawn table, so edits and their result are seen
    // together.
    if (focused)
      wrapper.child(gui::div().flex_none().rounded(zp(6)).bg(p.control).py(zp(12)).px_(zp(16)).text_size(px(style.font_size))
                        .line_height(px(style.line_height)).child(gui::AnyView(m.field)));
    // Copied into the link handler, which passes the clicked target on without touching the
    // editor.
    auto sender = markdown_context_;
    auto table = gui::div();
    table.id(gui::SharedString("table-" + key)).w_full().cursor_text()
        .on_click([self, rk, key](const gui::ClickEvent& e, gui::Window& win, gui::App& a) {
          self.update(a, [&](BlockEditor& me, Ctx& c) {
            // A row that already has the focus keeps its caret where it is.
            if (me.focused_ == rk) return;
            // The drawn markdown's box reaches below the row's own place, over the row under it: a
            // click there belongs to that row.
            if (auto own = win.bounds_of("block-" + key); own && !own->contains(e.up.position)) return;
            auto i = me.doc_.index_of(rk);
            if (!i) return;
            // The caret goes into the clicked cell's source, not after the table's last pipe. The
            // drawn rows are the header and the body rows (the separator line is not drawn), their
            // cells of equal width.
            const std::string& text = me.doc_.rows()[*i].content.text;
            // A header, a separator and two body rows make 4 lines and 3 drawn rows, numbered 0 to
            // 2. The check below therefore wants row 2 to exist and row 3 not to; its lines < 2
            // part comes first, so that lines - 2 cannot wrap.
            auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
            auto drawn_row = [&](std::size_t r) { return win.bounds_of("doc-table-" + key + "-r" + std::to_string(r)); };
            // Drawn otherwise than row for row (the renderer read it as no table): the end, as before.
            if (lines < 2 || !drawn_row(lines - 2) || drawn_row(lines - 1)) lines = 0;
            // Written as r + 1 < lines because lines may have been set to 0: then the loop is
            // skipped, where lines - 1 would wrap to a huge number.
            for (std::size_t r = 0; r + 1 < lines; ++r) {
              auto drawn = drawn_row(r);
              if (!drawn || !drawn->contains(e.up.position)) continue;
              std::size_t line = r == 0 ? 0 : r + 1, cells = 0;
              while (blocks::table_cell_end(text, line, cells)) ++cells;
              // Leaves for the fallback below; with no cells, cells - 1 would wrap.
              if (cells == 0) break;
              // x is the click's share of the row's width. With 3 cells, 0.5 gives 1.5 and so
              // column 1; the right edge gives 3, held to column 2. A slightly negative share is
              // raised to 0 before it becomes an unsigned number.
              float x = (e.up.position.x - drawn->origin.x) / drawn->size.width;
              auto col = std::min(cells - 1, static_cast<std::size_t>(std::max(0.0f, x) * float(cells)));
              // The dereference relies on col being below cells, as the counting loop found an end
              // for each of those.
              me.place_caret({*i, *blocks::table_cell_end(text, line, col)}, c);
              c.notify();
              return;
            }
            // The fallback for clicks that match no drawn row or cell.
            me.focus_row(*i, c);
          });
        })
        .child(forge_text::render_markdown(w, app, "doc-table-" + key, blocks::table_preview_text(row.content.text), true,
                                           [sender](const std::string& target, gui::Window&, gui::App&) { sender.send(target); }));
    wrapper.child(std::move(table));
    return wrapper;
  }

  // A focused attachment passes this test by and shows its source in the plain field at the end.
  if (row.kind.tag == Kind::Attachment && !focused)
    return gui::div().id(gui::SharedString("block-" + key)).mt(margin).w_full().child(render_attachment(index, self));

  // Without a diagram service a mermaid block is drawn as an ordinary code block.
  if (diagram_service_ && ::block_editor::is_mermaid(row.kind)) return render_diagram_row(index, app, self);

  auto d = gui::div();
  d.id(gui::SharedString("block-" + key)).text_size(px(style.font_size)).line_height(px(style.line_height)).mt(margin)
      .flex_row().items_start().w_full().pl(zp(22) * float(row.indent));
  // Sets the left padding anew, so the indent must be counted in again: at zoom 1 and indent 1 it
  // is 12 + 22 = 34.
  if (row.kind.tag == Kind::Quote) d.border_l(px(2)).border_color(p.line).pl(zp(12) + zp(22) * float(row.indent));
  if (row.kind.tag == Kind::Code || row.kind.tag == Kind::Table) d.rounded(zp(6)).bg(p.control).py(zp(12)).px_(zp(16));
  if (marker) d.child(std::move(*marker));
  // The zero basis and zero minimum width let the field shrink to the space beside the marker; by
  // the usual flex rules a long unbroken line would otherwise push the row wider than the editor.
  d.child(gui::div().flex_grow().flex_shrink().flex_basis(px(0)).min_w(px(0)).child(gui::AnyView(m.field)));
  // relative_() gives the probe this row as its box. Only headings are measured, since only they
  // are scrolled to by their recorded bounds.
  if (row.kind.tag == Kind::Heading) d.relative_().child(block_editor::row_bounds_probe(row.key, row_bounds_));
  return d;
}

// Gives an empty element when no menu is open, its row has no field, the field lacks the window's
// focus, or the caret has no bounds yet. None of these closes the menu: menu_ stays set, and the
// popup returns once the condition has passed.
gui::AnyElement BlockEditor::render_menu(gui::Window& w, Ctx& cx) {
  if (!menu_) return gui::div();
  auto it = fields_.find(menu_->row);
  if (it == fields_.end()) return gui::div();
  const RichField& f = it->second.field.read(cx.app());
  if (!f.focus_handle().is_focused(w)) return gui::div();
  auto caret = f.bounds_of_offset(f.caret());
  if (!caret) return gui::div();
  // The field lays out its new text (the trigger just typed) later in this frame: the menu is
  // placed again once that frame is drawn, at the caret after the trigger. Once per text, so a
  // field that is not drawn asks for no frames.
  if (!f.laid_out_current() && menu_anchor_text_ != f.content().text) {
    menu_anchor_text_ = f.content().text;
    auto again = cx.weak_entity();
    w.after_frame([again](gui::Window&, gui::App& app) { again.update(app, [](BlockEditor&, Ctx& c) { c.notify(); }); });
  }
  const theme::ThemePalette& p = ui::pal();
  float z = ui::zoom();
  auto zp = [z](float v) { return px(v * z); };

  // Where the menu's full height fits on neither side of the line typed in (zoomed in, the caret
  // half way down), the list is shortened to the larger side, so that the menu never covers it.
  gui::Size<gui::Pixels> win = w.viewport_size();
  const gui::Pixels margin = zp(8);
  const gui::Pixels chrome = zp(12) + px(2);  // the popup's padding and border
  gui::Pixels below = win.height - margin - (caret->origin.y + caret->size.height + zp(4));
  gui::Pixels above = caret->origin.y - zp(4) - margin;
  // In a window 400 high at zoom 1, with the caret at 150 and 20 high, there is 218 below and 138
  // above; the list may take 218 - 14 = 204. It is capped at 340 and does not go under 34, the
  // minimum height of one row.
  gui::Pixels list_h = gui::max(zp(34), gui::min(zp(340), gui::max(below, above) - chrome));

  auto items = menu_items();
  // Typing can shorten the list below the stored selection, so the highlight is held to the last
  // item. Only the drawing is corrected here, not menu_->selected.
  std::size_t hi = items.empty() ? 0 : std::min(menu_->selected, items.size() - 1);
  auto list = gui::div();
  list.id("slash-menu-list").flex_col().overflow_y_scroll().max_h(list_h);
  if (auto h = heading_of(menu_->mode); !h.empty())
    list.child(gui::div().text_size(zp(12)).text_color(p.fg_faint).pt(gui::rems(0.25f)).pr(zp(14)).pb(zp(6)).pl(zp(14))
                   .child(std::string(h) + " \xC2\xB7 \xE2\x8C\xAB back"));
  if (items.empty()) {
    std::string text = "No matching command";
    if (menu_->mode == slash::Mode::WikiLink) text = "No document with that title";
    bool mention = menu_->mode == slash::Mode::Mention || menu_->mode == slash::Mode::MentionIssue ||
                   menu_->mode == slash::Mode::MentionDocument;
    if (mention) text = mentions_empty_text();
    list.child(gui::div().py(gui::rems(0.5f)).px_(zp(14)).text_size(zp(13)).line_height(zp(18)).text_color(p.fg_faint).child(text));
  }
  auto self = cx.weak_entity();
  std::string previous_group;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const slash::MenuItem& item = items[i];
    std::string group = item.tag == slash::MenuItem::Tag::Command ? item.command.group : std::string();
    // Group names appear only before anything is typed. Each item is compared with the one before
    // it, so items of a group must come together: the order A, B, A would print A twice.
    if (!group.empty() && menu_->query.empty() && (i == 0 || group != previous_group))
      list.child(gui::div().flex_none().text_size(zp(12)).text_color(p.fg_faint).pt(zp(i == 0 ? 4 : 10)).pr(zp(14))
                     .pb(gui::rems(0.25f)).pl(zp(14)).child(group));
    previous_group = group;
    bool lit = i == hi;
    auto text_col = gui::div().flex_grow().flex_shrink().flex_basis(px(0)).min_w(px(0)).flex_col()
                        .child(gui::div().text_size(zp(13)).line_height(zp(18)).truncate().child(item.label()));
    if (auto desc = description_of(item); !desc.empty())
      text_col.child(gui::div().text_size(zp(12)).line_height(zp(16)).text_color(p.fg_faint).truncate().child(desc));
    // Not shrinking: in the scrolling list a row squeezed to its minimum height would cut its
    // label's and description's lines.
    auto r = gui::div();
    // The click handler holds a copy of the item, so it chooses what this row showed even if the
    // list has been filtered anew since. The row's id, by contrast, is just its position.
    r.id(gui::SharedString("slash-row-" + std::to_string(i))).flex_none().flex_row().items_center().gap(zp(10)).py(zp(4))
        .px_(zp(8)).mx(zp(6)).min_h(zp(34)).rounded(zp(8)).cursor_pointer().text_color(lit ? p.fg : p.fg_muted)
        .on_mouse_down(gui::MouseButton::Left, [](const gui::MouseDownEvent&, gui::Window& win, gui::App&) { win.stop_propagation(); })
        .on_click(on_editor(self, [item](BlockEditor& me, Ctx& c) { me.choose_item(item, c); }))
        .child(gui::div().w(zp(24)).h(zp(24)).flex_none().flex().items_center().justify_center().rounded(zp(6))
                   .border(px(1)).border_color(p.line).bg(p.panel).text_size(zp(11)).text_color(p.fg_subtle)
                   .child(glyph_of(item)))
        .child(std::move(text_col));
    if (lit) r.bg(p.hover);
    if (auto hint = hint_of(item); !hint.empty())
      r.child(gui::div().flex_none().font_family("monospace").text_size(zp(11)).text_color(p.fg_faint).child(hint));
    list.child(std::move(r));
  }

  // 4 below the caret's line, or 4 above it where the menu's own height does not fit below, so
  // that it never covers what is typed; inside the window with a margin of 8 (the wrapper's
  // padding, which takes no clicks).
  gui::Pixels x = std::clamp(caret->origin.x, margin, gui::max(margin, win.width - zp(300) - margin));
  // Moved left by the margin because the wrapper's padding moves the popup right again by as much.
  // The gap passed to around() is reduced for the same reason: 4 - 8 = -4, and the padding of 8
  // brings it back to 4.
  gui::Bounds<gui::Pixels> line{{x - margin, caret->origin.y}, {px(0), caret->size.height}};
  auto popup = gui::div();
  // A right or middle press on the menu is taken here, or it would count as a press on the page
  // and take the focus, and with it the menu, from the row being typed in.
  auto keep_focus = [](const gui::MouseDownEvent&, gui::Window& win, gui::App&) { win.stop_propagation(); };
  popup.on_mouse_down(gui::MouseButton::Right, keep_focus).on_mouse_down(gui::MouseButton::Middle, keep_focus);
  // A column, so the list and its rows take the popup's width rather than their content's.
  popup.id("slash-menu").occlude().flex_col().w(zp(300)).py(zp(6))
      .rounded(zp(12)).border(px(1)).border_color(p.menu_line).bg(p.menu)
      .shadow(block_editor::popup_shadow())
      .child(std::move(list));
  auto placed = gui::div().p(margin).child(std::move(popup));
  // Deferred, so that the popup is painted over the rows and not beneath those that come after it.
  return gui::deferred(gui::anchored().around(line, zp(4) - margin).child(gui::AnyElement(std::move(placed)))).priority(1);
}

// The order matters: the list gets its item count and the caches are brought up to date before the
// tree is built, because the row functions are const and only read them. Work that needs finished
// bounds is put off until after the frame.
gui::AnyElement BlockEditor::render(gui::Window& w, Ctx& cx) {
  window_ = w.id();
  auto self = cx.weak_entity();
  // Made once and kept, since it carries the scroll position. Its callback holds the editor
  // weakly: the editor owns the list, and a strong handle in it would keep the editor alive for
  // good.
  if (!list_)
    list_.emplace(0, [self](std::size_t ix, gui::Window& w, gui::App& app) -> gui::AnyElement {
      auto e = self.upgrade();
      if (!e) return gui::div();
      return e->read(app).render_item(ix, w, app, self);
    });
  // The tail is always an item, so items is at least 1 and items - 1 below cannot wrap.
  if (std::size_t items = doc_.size() + 1 + first_row_item(); list_->item_count() != items) {
    // Rows came or went: heights are measured again as rows are drawn; the scroll stays.
    auto top = list_->scroll_top();
    list_->reset(items);
    // A list scrolled to item 9 that now has 6 items goes to item 5.
    top.item_ix = std::min(top.item_ix, items - 1);
    list_->scroll_to(top);
  }
  sync_caches(cx);
  // scroll_heading_to_top() could only guess at the heading's place. The frame drawn now records
  // its true bounds, so the correction runs after it.
  if (pending_heading_top_)
    w.after_frame([self](gui::Window&, gui::App& app) {
      self.update(app, [](BlockEditor& me, Ctx& c) { me.place_pending_heading(c); });
    });
  if (pending_reveal_)
    w.after_frame([self](gui::Window&, gui::App& app) {
      self.update(app, [](BlockEditor& me, Ctx& c) {
        // Unlike the pending heading, this is an index and may have gone stale, so it is checked
        // against the present rows. It is cleared first, so a row is revealed once per request.
        auto index = std::exchange(me.pending_reveal_, std::nullopt);
        if (!index || *index >= me.doc_.size() || !me.list_) return;
        auto before = me.list_->scroll_top();
        me.reveal_row(*index);
        // Another frame is needed only if the scroll really moved; without the comparison each
        // reveal would cost one more render.
        if (me.list_->scroll_top() != before) c.notify();
      });
    });

  auto col = gui::div();
  col.id("block-editor").flex_col().size_full().pl(px(10 * ui::zoom()));
  // The keys of every field, bound once here rather than on each field drawn.
  RichField::register_actions(col, [self](gui::Window& win, gui::App& app) -> std::optional<gui::Entity<RichField>> {
    auto e = self.upgrade();
    if (!e) return std::nullopt;
    return e->read(app).focused_field(win);
  });
  // A field hears the moves over itself only: a drag that started in a row goes on selecting in it
  // while the pointer is over the other rows (the row's own line nearest the pointer).
  col.on_mouse_move([self](const gui::MouseMoveEvent& e, gui::Window& win, gui::App& app) {
    // Moves without the left button are not a selection and are left alone. With it held, the
    // position goes to the focused field, even when the pointer is over another row or the tail.
    if (e.pressed_button != gui::MouseButton::Left) return;
    auto ed = self.upgrade();
    if (!ed) return;
    if (auto f = ed->read(app).focused_field(win))
      f->update(app, [&](RichField& rf, gui::Context<RichField>& c) { rf.on_mouse_move(e.position, c); });
  });
  // The canvas below writes the editor's own bounds into this shared value at each layout. The
  // heading scroll subtracts its origin to turn window positions into distances from the editor's
  // top: a heading at 500 in a view that starts at 100, with a gap of 20, is scrolled by 380.
  auto view = view_;
  col.child(gui::div().relative_().size_full()
                .child(gui::canvas([view](gui::Bounds<gui::Pixels> b, gui::Window&, gui::App&) { *view = b; },
                                   [](gui::Bounds<gui::Pixels>, gui::Window&, gui::App&) {})
                           .absolute().inset(px(0)))
                .child(gui::list(*list_).size_full()));
  // Added after the list, as is the assistant's panel, so both come later in the column than the
  // rows.
  if (menu_) col.child(render_menu(w, cx));
  if (auto panel = assistant_panel(w, cx)) col.child(std::move(*panel));
  return col;
}

}  // namespace views
