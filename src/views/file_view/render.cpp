// Drawing the file view: header, writing strip, conflict banner and body.
#include <algorithm>
#include <cmath>

#include "kit/root.h"
#include "kit/text_editor.h"
#include "state/documents/file_drafts.h"
#include "theme/palette.h"
#include "views/file_view/blocks.h"
#include "views/file_view/code_view.h"
#include "views/file_view/file_view.h"
#include "views/markdown/markdown.h"
#include "views/ui/buttons.h"
#include "views/ui/common.h"
#include "views/ui/extras.h"
#include "views/ui/icons.h"
#include "views/ui/segmented.h"

namespace file_view {

using ui::zpx;

namespace {

// The code font, else the first installed monospace face: a proportional fallback would break
// the columns of code.
constexpr std::string_view kCodeFonts[] = {"JetBrainsMono Nerd Font", "JetBrains Mono", "DejaVu Sans Mono", "monospace"};

// Picks the font by measuring: a family counts as monospace when its narrow "i" and wide "m" come
// out equally wide. The result is kept per thread and measured again only when the app's text
// system is a different object, so drawing does not shape test lines each time.
gui::SharedString code_font(gui::App& cx) {
  thread_local gui::TextSystem* checked = nullptr;
  thread_local gui::SharedString chosen(kCodeFonts[0]);
  gui::TextSystem& ts = cx.text_system();
  if (checked == &ts) return chosen;
  // Set before the loop, so that the fallback after it is remembered too and a system without a
  // fitting font is not measured on every draw.
  checked = &ts;
  for (std::string_view family : kCodeFonts) {
    gui::FontRun run{1, ts.resolve_font(gui::Font{gui::SharedString(family), gui::FontWeight::Normal, gui::FontStyle::Normal})};
    auto i = ts.shape_line("i", gui::px(16), std::span(&run, 1));
    auto m = ts.shape_line("m", gui::px(16), std::span(&run, 1));
    // A width of zero would pass as equal for both letters, so the "m" must have a real width. The
    // 0.01 px margin takes up rounding: 9.600 and 9.604 match, 4.4 and 13.3 do not.
    if (i && m && m->width.value > 0 && std::abs(i->width.value - m->width.value) < 0.01f) {
      chosen = gui::SharedString(family);
      return chosen;
    }
  }
  chosen = gui::SharedString(kCodeFonts[0]);
  return chosen;
}

gui::Div small_button(gui::SharedString id, std::optional<std::string_view> icon, gui::SharedString label) {
  auto b = ui::button(std::move(id), icon, std::move(label), ui::ButtonStyle::Filled);
  b.h(zpx(24));
  return b;
}

// Wires a click to a function on the view. The handler keeps its own copy of f and only a weak
// handle, so an element that outlives a draw does not keep the view alive.
template <class F>
gui::Div on_click(gui::Div d, const gui::WeakEntity<FileView>& self, F f) {
  d.on_click([self, f](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
    self.update(app, [&](FileView& v, gui::Context<FileView>& c) { f(v, w, c); });
  });
  return d;
}

// Gathers what a row needs to draw itself, already zoomed. The gutter is sized by the line count
// of the preview, not of the prepared lines, so it has its final width before those lines are
// ready; until then the default text colour stands in.
LineParams params_for(const ShownFile& shown, const code_view::CodeViewPrefs& prefs) {
  const auto m = code_view::metrics(prefs.font_step);
  const float z = ui::zoom();
  LineParams p;
  p.numbers = prefs.line_numbers;
  p.gutter = code_view::gutter_width(m, shown.preview.lines.size()) * z;
  p.line_height = m.line_height * z;
  p.foreground = shown.lines ? shown.lines->foreground : kDefaultForeground;
  return p;
}

}  // namespace

// Draws a file as rows of code, for code files, for Markdown source and for the disk side of a
// conflict. Unwrapped text uses a list of equal rows inside a sideways scroller; wrapped rows
// differ in height, so they go through lines_list_ instead.
gui::AnyElement FileView::lines_element(const ShownFile& shown, const code_view::CodeViewPrefs& prefs, gui::Context<FileView>& cx) {
  const auto& pal = theme::palette();
  const auto m = code_view::metrics(prefs.font_step);
  const float z = ui::zoom();
  const LineParams p = params_for(shown, prefs);
  auto column = gui::div();
  column.flex().flex_col().flex_1().min_h(gui::px(0)).min_w(gui::px(0)).size_full();
  if (!shown.preview.highlighted)
    column.child(gui::div()
                     .id("file-plain-note")
                     .flex_none()
                     .px_(zpx(12))
                     .py(zpx(4))
                     .font_family("Inter")
                     .text_size(zpx(12))
                     .text_color(pal.fg_faint)
                     .child("Too long to color; shown as plain text."));
  auto lines = shown.lines;
  // Lines that are not prepared yet become an empty set, so both branches below can use the
  // pointer without a check and draw no rows.
  if (!lines) lines = std::make_shared<const PreparedLines>();
  auto box = gui::div();
  box.flex().flex_col().flex_1().min_h(gui::px(0)).min_w(gui::px(0)).font_family(code_font(cx.app())).text_size(gui::px(m.font_size * z))
      .line_height(gui::px(p.line_height));
  if (!prefs.wrap) {
    // The list is as wide as its longest line, so long lines scroll sideways with the whole list.
    const std::size_t longest = lines->lines.empty() ? 0 : lines->lines[lines->longest].text.size();
    // At zoom 1, with a 40 px gutter, 8 px characters and a longest line of 100, this gives 40 +
    // 800 + 16 = 856 px. The last 16 px leave room after the longest line.
    const float width = (p.numbers ? p.gutter : 0) + static_cast<float>(longest) * m.char_width * z + 16 * z;
    // The row builder holds the shared lines by copy, so they stay alive while the list asks for
    // ranges, even if shown_ has moved on to another file. It is asked for a range of rows, not
    // for the whole file.
    auto list = gui::uniform_list("file-lines", lines->lines.size(),
                                  [lines, p](std::size_t from, std::size_t to, gui::Window&, gui::App&) {
                                    return preview_rows(lines->lines, from, to, p);
                                  })
                    .track_scroll(scroll_)
                    .h_full()
                    .min_w(gui::px(width));
    box.child(gui::div().id("file-lines-scroll").size_full().overflow_x_scroll().child(std::move(list)));
  } else {
    // The wrapped list is built from lines_list_ alone and gets no lines here, so the current
    // lines and sizes are handed over through rows_ before it is drawn.
    rows_->lines = lines;
    rows_->params = p;
    box.child(gui::div().id("file-lines-wrapped").size_full().flex().flex_col().child(gui::list(lines_list_).size_full()));
  }
  column.child(std::move(box));
  return column;
}

// Chooses the buttons from the view's state. Reading offers the Preview and Source switch for
// Markdown and Edit for text; editing replaces both with a status, Save and Done. The path and the
// options button are there in either state.
gui::AnyElement FileView::header(gui::Window& w, gui::Context<FileView>& cx) {
  const auto& pal = theme::palette();
  auto self = cx.weak_entity();
  auto row = gui::div();
  row.id("file-header").flex().flex_none().items_center().gap(zpx(8)).px_(zpx(12)).py(zpx(8)).min_w(gui::px(0));
  const bool shows = shown_.has_value();
  // With nothing loaded the kind reads as Missing, which matches none of the kinds that bring a
  // switch or an Edit button.
  const api::FilePreviewKind kind = shows ? shown_->preview.kind : api::FilePreviewKind::Missing;
  row.child(on_click(path_chip("file-path", path_, display_path(path_, space_root_), copied_), self,
                     [](FileView& v, gui::Window&, gui::Context<FileView>& c) { v.copy_path(c); }));
  row.child(gui::div().flex_1());
  if (shows && kind == api::FilePreviewKind::Markdown && !editing_) {
    std::vector<ui::SegmentItem> items(2);
    items[0].label = "Preview";
    items[1].label = "Source";
    row.child(ui::segmented_control("file-show", items, show_source_ ? 1 : 0, false,
                                    [self](std::size_t i, gui::Window&, gui::App& app) {
                                      self.update(app, [&](FileView& v, gui::Context<FileView>& c) {
                                        v.show_source_ = i == 1;
                                        c.notify();
                                      });
                                    }));
  }
  if (shows && (kind == api::FilePreviewKind::Code || kind == api::FilePreviewKind::Markdown) && !editing_)
    row.child(on_click(small_button("file-edit", "pencil", "Edit"), self,
                       [](FileView& v, gui::Window&, gui::Context<FileView>& c) { v.begin_editing(c); }));
  // When editing could not start there is nothing to save, so Done is the one editing button left
  // as the way out.
  if (editing_ && edit_error_)
    row.child(on_click(small_button("file-done", std::nullopt, "Done"), self,
                       [](FileView& v, gui::Window& win, gui::Context<FileView>& c) { v.done(win, c); }));
  if (editing_ && !edit_error_) {
    auto draft = file_drafts::get(cx.app(), pane_id_, path_);
    // The order decides: another writer outranks unsaved changes, which outrank plain editing. A
    // modified draft under a writer therefore reads as Read-only.
    const char* status = writer_ ? "Read-only" : (draft && draft->modified) ? "Edited, not saved" : "Editing";
    row.child(gui::div().id("file-status").flex_none().text_size(zpx(12)).text_color(pal.fg_subtle).child(status));
    row.child(on_click(small_button("file-save", std::nullopt, saving_ ? gui::SharedString("Saving\u2026") : gui::SharedString("Save")), self,
                       [](FileView& v, gui::Window& win, gui::Context<FileView>& c) { v.save(false, win, c); }));
    row.child(on_click(small_button("file-done", std::nullopt, "Done"), self,
                       [](FileView& v, gui::Window& win, gui::Context<FileView>& c) { v.done(win, c); }));
  }
  if (transient_)
    row.child(on_click(small_button("file-keep-open", std::nullopt, "Keep open"), self,
                       [](FileView&, gui::Window&, gui::Context<FileView>& c) { c.emit(KeepOpen{}); }));
  // options_bounds_ goes to the button here and is read back by open_view_menu as the menu's
  // anchor. The menu_ handle also tells the button whether its menu is open.
  row.child(on_click(ui::more_button("file-view-options", menu_.has_value(), options_bounds_), self,
                     [](FileView& v, gui::Window& win, gui::Context<FileView>& c) { v.open_view_menu(win, c); }));
  (void)w;
  return row;
}

// Picks the content in a fixed order: the editor while editing, then a load error, then nothing
// while no file is loaded, then the preview by kind. Editing comes first, so a failed reload does
// not take the draft off the screen.
gui::AnyElement FileView::body(gui::Window& w, gui::Context<FileView>& cx) {
  const auto& pal = theme::palette();
  const code_view::CodeViewPrefs prefs = code_view::prefs(cx.app());
  auto self = cx.weak_entity();
  if (editing_) {
    if (edit_error_) return placeholder(*edit_error_);
    auto draft = file_drafts::get(cx.app(), pane_id_, path_);
    if (!draft) return gui::div().flex_1();
    auto column = gui::div();
    column.flex().flex_col().flex_1().min_h(gui::px(0)).min_w(gui::px(0));
    // Two separate questions: conflict() brings up the banner, while a newer disk copy is what
    // allows the comparison further down.
    const bool newer = disk_newer(cx.app());
    if (conflict(cx.app())) {
      std::string text = last_writer_name_ ? *last_writer_name_ + " changed this file while you had unsaved changes."
                                           : std::string("The file changed on disk. Your changes are not saved.");
      std::vector<ui::SegmentItem> items(2);
      items[0].label = "Mine";
      items[1].label = "On disk";
      column.child(gui::div()
                       .id("file-conflict")
                       .flex()
                       .flex_none()
                       .items_center()
                       .gap(zpx(8))
                       .px_(zpx(12))
                       .py(zpx(6))
                       .bg(ui::with_alpha(pal.warning, 0.12f))
                       .text_size(zpx(12))
                       .child(gui::div().flex_1().min_w(gui::px(0)).text_color(pal.fg).child(std::move(text)))
                       .child(ui::segmented_control("file-compare", items, compare_on_disk_ ? 1 : 0, false,
                                                    [self](std::size_t i, gui::Window&, gui::App& app) {
                                                      self.update(app, [&](FileView& v, gui::Context<FileView>& c) {
                                                        v.compare_on_disk_ = i == 1;
                                                        c.notify();
                                                      });
                                                    }))
                       .child(on_click(small_button("file-keep-mine", std::nullopt, "Keep mine"), self,
                                       [](FileView& v, gui::Window&, gui::Context<FileView>& c) { v.keep_mine(c); }))
                       .child(on_click(small_button("file-discard-mine", std::nullopt, "Discard mine"), self,
                                       [](FileView& v, gui::Window&, gui::Context<FileView>& c) { v.discard_mine(c); })));
    }
    // The comparison flag alone is not enough. Once the disk copy is no longer newer, the editor
    // comes back even if "On disk" was the last choice.
    if (newer && compare_on_disk_ && shown_) {
      column.child(lines_element(*shown_, prefs, cx));
    } else {
      const auto m = code_view::metrics(prefs.font_step);
      const float z = ui::zoom();
      const auto size = gui::px(m.font_size * z), height = gui::px(m.line_height * z);
      // The editor is a separate entity with its own text size, so zoom and font step are pushed
      // into it here. Comparing first keeps an unchanged size from updating the editor on each
      // draw.
      const auto& options = draft->editor.read(cx.app()).options();
      if (options.font_size != std::optional(size) || options.line_height != std::optional(height))
        draft->editor.update(cx.app(), [&](kit::TextEditor& e, gui::Context<kit::TextEditor>& c) { e.set_text_size(size, height, c); });
      column.child(gui::div()
                       .id("file-editor")
                       .flex_1()
                       .min_h(gui::px(0))
                       .min_w(gui::px(0))
                       .font_family(code_font(cx.app()))
                       .child(gui::AnyView(draft->editor)));
    }
    return column;
  }
  if (show_error_) return placeholder("This file cannot be shown: " + *show_error_);
  if (!shown_) return gui::div().flex_1();
  const auto& preview = shown_->preview;
  switch (preview.kind) {
    case api::FilePreviewKind::Markdown:
      if (show_source_) return lines_element(*shown_, prefs, cx);
      {
        // Converting a NaN, infinite or negative double to an unsigned integer is undefined in
        // C++, so such times become 0. A time of 1234.7 becomes the stamp 1234.
        const double t = std::isfinite(preview.mtime_ms) && preview.mtime_ms > 0 ? preview.mtime_ms : 0;
        const auto stamp = static_cast<std::uint64_t>(t);
        // The stamp is part of the id, so a file written again gets a new id instead of sharing
        // one with its older text.
        std::string id = "file-md-" + pane_id_ + "-" + std::to_string(stamp);
        return gui::div()
            .id("file-markdown-scroll")
            .flex_1()
            .min_h(gui::px(0))
            .overflow_y_scroll()
            .child(gui::div()
                       .id("file-markdown")
                       .flex()
                       .flex_col()
                       .w_full()
                       .max_w(zpx(760))
                       .px_(zpx(16))
                       .child(forge_text::markdown_preview(w, cx.app(), std::move(id), preview.text.value_or(""), pane_id_, stamp)));
      }
    case api::FilePreviewKind::Image:
      // The image is in one of three states: failed shows its message, loaded shows the picture,
      // and anything else falls through to an empty area.
      if (const auto* failed = std::get_if<image::Failed>(&shown_->image)) return placeholder(failed->text);
      if (const auto* loaded = std::get_if<image::Loaded>(&shown_->image)) {
        const auto& pic = *loaded->picture;
        // Scaled down as a whole to the room the body last had, so a narrow pane keeps its shape.
        auto area = gui::div();
        area.id("file-image").relative_().flex_1().min_h(gui::px(0)).min_w(gui::px(0)).flex().items_center().justify_center().p(zpx(12));
        // Stores the size of the area inside its 12 px padding, for the scaling below. The early
        // return matters: a refresh for an unchanged size would ask for another draw after each
        // draw.
        area.child(gui::probe([room = image_room_](gui::Bounds<gui::Pixels> b, gui::Window& win, gui::App&) {
                     if (room->width == b.size.width && room->height == b.size.height) return;
                     *room = b.size;
                     win.refresh();
                   })
                       .absolute()
                       .inset(zpx(12)));
        const float iw = static_cast<float>(pic.size.width), ih = static_cast<float>(pic.size.height);
        const float rw = image_room_->width.value, rh = image_room_->height.value;
        // On the first draw the room is still zero and the picture is left out; the probe then
        // records the size and asks for the draw that shows it. The test also keeps zero sizes out
        // of the divisions.
        if (iw > 0 && ih > 0 && rw > 0 && rh > 0) {
          // The 1 in the list keeps small pictures at their own size. A 2000 by 1000 picture in a
          // room of 500 by 400 gets min(1, 0.25, 0.4) = 0.25 and is drawn at 500 by 250.
          const float scale = std::min({1.f, rw / iw, rh / ih});
          area.child(gui::div().id("file-image-picture").flex_none().w(gui::px(iw * scale)).h(gui::px(ih * scale))
                         .child(gui::img(loaded->picture).size_full()));
        }
        return area;
      }
      return gui::div().flex_1();
    case api::FilePreviewKind::Binary: return placeholder("Binary file \u2014 not shown");
    case api::FilePreviewKind::TooLarge: return placeholder(too_large_text(preview.size));
    case api::FilePreviewKind::Missing: return placeholder("File not found");
    case api::FilePreviewKind::Code: return lines_element(*shown_, prefs, cx);
  }
  return gui::div().flex_1();
}

// Stacks the header, the strip shown while someone else writes, the body and the menu layer.
// redraw_checks runs first, before the header and body read the state. The key handlers sit on the
// root, so they cover the header and the editor alike.
gui::AnyElement FileView::render(gui::Window& w, gui::Context<FileView>& cx) {
  redraw_checks(w, cx);
  const auto& pal = theme::palette();
  auto self = cx.weak_entity();
  auto view = gui::div();
  view.id("file-view-" + pane_id_)
      .track_focus(focus_)
      .size_full()
      .min_w(gui::px(0))
      .min_h(gui::px(0))
      .flex()
      .flex_col()
      .text_color(pal.fg)
      .capture_key_down([self](const gui::KeyDownEvent& e, gui::Window& win, gui::App& app) {
        // Taken in the capture phase, before the focused editor sees the key. Control or the
        // platform key with a plain "s" saves; with alt or shift added the keystroke passes on
        // untouched.
        const auto& m = e.keystroke.modifiers;
        if (e.keystroke.key != "s" || !(m.control || m.platform) || m.alt || m.shift) return;
        win.stop_propagation();
        self.update(app, [&](FileView& v, gui::Context<FileView>& c) { v.save(false, win, c); });
      })
      .on_key_down([self](const gui::KeyDownEvent& e, gui::Window& win, gui::App& app) {
        // Escape is handled on the way back up, unlike the save key, so a focused child can use it
        // first and stop it there.
        if (e.keystroke.key != "escape") return;
        win.stop_propagation();
        self.update(app, [&](FileView& v, gui::Context<FileView>& c) { v.done(win, c); });
      });
  view.child(header(w, cx));
  if (writer_) {
    const std::string tool = writer_->tool;
    view.child(gui::div()
                   .id("file-writing-strip")
                   .flex()
                   .flex_none()
                   .items_center()
                   .gap(zpx(8))
                   .px_(zpx(12))
                   .py(zpx(6))
                   .text_size(zpx(12))
                   .bg(pal.control)
                   .child(gui::with_animation("file-writing", gui::Animation(std::chrono::milliseconds(1600)).repeating(),
                                              [accent = pal.accent](float t) {
                                                // A triangle wave: the opacity is 0.35 at t = 0, 1.0
                                                // at t = 0.5 and 0.35 again at t = 1. Both ends are
                                                // equal, so the repeating animation has no jump.
                                                const float opacity = 0.35f + 0.65f * (1.f - std::fabs(2.f * t - 1.f));
                                                return gui::AnyElement(gui::div().id("file-writing").flex_none().w(zpx(6)).h(zpx(6))
                                                                           .rounded(zpx(3)).bg(accent).opacity(opacity));
                                              }))
                   .child(ui::tool_logo(tool, 14 * ui::zoom()))
                   .child(gui::div().text_color(pal.fg).child(writer_->name + " is editing this file"))
                   .child(gui::div().text_color(pal.fg_subtle).child("Read-only until it is done")));
  }
  view.child(gui::div().flex().flex_col().flex_1().min_h(gui::px(0)).min_w(gui::px(0)).child(body(w, cx)));
  // The layer for the menu that open_view_menu opens, found by the same id. It is added last,
  // after the body.
  view.child(kit::open_menu_layer(cx.app(), gui::SharedString("file-view-menu-" + pane_id_)));
  return view;
}

}  // namespace file_view
