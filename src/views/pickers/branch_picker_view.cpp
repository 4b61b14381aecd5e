// The branch picker's view and its dialog: the source tabs with the fetch button, the search
// field, the list (loading rows, the failure, the base menu, branch rows or an empty text), the
// last error and the footer with the key hint, Cancel and the submit button.
#include <utility>

#include "kit/controls.h"
#include "kit/root.h"
#include "kit/scrollbar.h"
#include "base/unicode_text.h"
#include "views/pickers/branch_picker.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"
#include "views/ui/placeholders.h"

namespace branch_picker {

using gui::px;
using ui::zpx;
using Self = gui::WeakEntity<BranchPicker>;

namespace {
const gui::SharedString kMono("JetBrainsMono Nerd Font");

gui::AnyElement source_tab(const std::optional<std::string>& value, const std::optional<std::string>& remote, const Self& picker) {
  const auto& p = ui::pal();
  const bool selected = value == remote;
  std::string label = value ? *value : "Local";
  auto tab = gui::div().id(gui::SharedString("scope-" + label)).flex().flex_row().items_center().h(zpx(24)).px_(zpx(10)).rounded(px(9999))
                 .text_size(zpx(12)).font_weight(gui::FontWeight::Medium).cursor_pointer();
  if (selected) tab.bg(p.control_active).text_color(p.fg);
  else tab.text_color(p.fg_subtle).hover([c = p.fg_muted](gui::StyleRefinement& s) { s.text_color(c); });
  tab.on_click(gui::listener(picker, [value](BranchPicker& me, const gui::ClickEvent&, gui::Window&, gui::Context<BranchPicker>& c) {
    me.show_source(value, c);
  }));
  return tab.child(gui::SharedString(label));
}

}  // namespace

gui::Div list_row(const Self& picker, std::size_t highlighted, std::size_t ix, gui::AnyElement content, bool disabled) {
  const auto& p = ui::pal();
  auto row = gui::div().id(gui::SharedString("branch-row-" + std::to_string(ix))).flex().flex_row().items_center().gap(zpx(8))
                 .rounded(zpx(6)).h(zpx(32)).flex_none().px_(zpx(10)).text_size(zpx(13));
  if (disabled) row.text_color(p.fg_faint).cursor_default();
  else if (ix == highlighted) row.cursor_pointer().bg(p.hover).text_color(p.fg);
  else row.cursor_pointer().text_color(p.fg_muted);
  row.on_mouse_move(gui::listener(picker, [ix](BranchPicker& me, const gui::MouseMoveEvent&, gui::Window&, gui::Context<BranchPicker>& c) {
    me.highlight_row(ix, c);
  }));
  row.on_click(gui::listener(picker, [ix](BranchPicker& me, const gui::ClickEvent&, gui::Window&, gui::Context<BranchPicker>& c) {
    me.choose(ix, c);
  }));
  return row.child(std::move(content));
}

gui::AnyElement skeleton_row(std::size_t ix) {
  const auto& p = ui::pal();
  const float z = ui::zoom();
  const float widths[] = {0.42f, 0.58f, 0.36f, 0.5f};
  // The dialog's surface is as pale as a control in the light theme and about as dark in the dark
  // one: the placeholders take the tone of the selected source tab, which stands out from it.
  const gui::Hsla shade = p.control_active;
  return gui::div().id(gui::SharedString("branch-skeleton-" + std::to_string(ix))).flex().flex_row().items_center().gap(zpx(8))
      .py(zpx(6)).px_(zpx(10))
      .child(ui::placeholder_block(12, 12).bg(shade))
      .child(gui::div().flex_1().child(ui::placeholder_line(gui::relative(widths[ix % 4]), 12 * z, shade)));
}

gui::AnyElement BranchPicker::render(gui::Window& window, gui::Context<BranchPicker>& cx) {
  const auto& p = ui::pal();
  const float z = ui::zoom();
  Self weak = cx.weak_entity();
  // No taller than the dialog's body: on a short window the list gives up height first, so that
  // the footer with the submit button stays inside the dialog.
  auto root = gui::div().id("branch-picker").w_full().max_h(gui::relative(1.0f)).flex().flex_col().gap(zpx(12));
  root.capture_key_down(gui::listener(weak, [](BranchPicker& me, const gui::KeyDownEvent& e, gui::Window& w, gui::Context<BranchPicker>& c) {
    if (me.on_key(e.keystroke.key, w, c)) w.stop_propagation();
  }));
  // The keys are heard only on the focus path: a press on a part that is no control (a heading, a
  // gap between rows) keeps the focus in the search field instead of handing it to the dialog,
  // where Escape would close the whole dialog and the arrows would do nothing.
  root.on_mouse_down(gui::MouseButton::Left, [input = input](const gui::MouseDownEvent&, gui::Window& w, gui::App& app) {
    const kit::TextEditor& field = input.read(app);
    if (!field.focus_handle().is_focused(w)) field.focus(w);
  });

  auto sources = gui::div().id("branch-sources").flex().flex_row().flex_wrap().items_center().gap(zpx(4));
  sources.child(source_tab(std::nullopt, remote, weak));
  if (const api::BranchListing* l = listing.loaded())
    for (const auto& r : l->remotes) sources.child(source_tab(r.name, remote, weak));
  if (remote)
    sources.child(gui::div().id("fetch-remote").flex().flex_row().items_center().gap(zpx(4)).h(zpx(24)).px_(zpx(8)).rounded(px(9999)).ml(gui::Length())
                      .cursor_pointer().text_size(zpx(12)).text_color(p.fg_subtle)
                      .hover([c = p.fg_muted](gui::StyleRefinement& s) { s.text_color(c); })
                      .on_click(gui::listener(weak, [](BranchPicker& me, const gui::ClickEvent&, gui::Window&, gui::Context<BranchPicker>& c) {
                        me.fetch_remote(c);
                      }))
                      .child(ui::icon("restart", p.fg_subtle, 12 * z))
                      .child(gui::SharedString(fetching ? std::string("Fetching…") : "Fetch " + *remote)));
  root.child(std::move(sources));
  root.child(gui::div().w_full().child(gui::AnyView(input)));

  // The rows are the scroll box's own children, so that the one the arrows move to can be shown.
  auto list = gui::div().id("branch-list").w_full().max_h(zpx(320)).min_h(px(0)).overflow_y_scroll().track_scroll(list_scroll)
                  .flex().flex_col().gap(px(1));
  auto note = [&](std::string text, gui::Hsla colour) {
    return gui::div().id("branch-list-note").py(zpx(8)).px_(zpx(10)).text_size(zpx(12)).text_color(colour).child(gui::SharedString(std::move(text)));
  };
  std::vector<BranchRow> rows = visible_rows();
  switch (listing.kind) {
    case ListingState::Kind::Loading:
      for (std::size_t i = 0; i < 4; ++i) list.child(skeleton_row(i));
      break;
    case ListingState::Kind::Failed: list.child(note(listing.error, p.danger)); break;
    case ListingState::Kind::Loaded:
      if (choosing_base) {
        list.child(gui::div().id("branch-base-heading").flex_none().py(zpx(4)).px_(zpx(10)).text_size(zpx(12)).text_color(p.fg_faint).child("Start the new branch from"));
        std::vector<std::string> bases = base_candidates();
        for (std::size_t i = 0; i < bases.size(); ++i)
          list.child(list_row(weak, highlighted, i,
                              gui::div().flex_1().min_w_0().flex().flex_row().items_center().gap(zpx(8))
                                  .child(ui::icon("branch", p.fg_subtle, 14 * z))
                                  .child(gui::div().min_w_0().truncate().font_family(kMono).text_size(zpx(12))
                                             .child(gui::SharedString(bases[i]))),
                              false));
      } else if (rows.empty()) {
        list.child(note(query.empty() ? "No branches here. Fetch the remote, or type a name." : "No branch matches.", p.fg_faint));
      } else {
        for (std::size_t i = 0; i < rows.size(); ++i) {
          const BranchRow& row = rows[i];
          auto content = gui::div().flex_1().min_w_0().flex().flex_row().items_center().gap(zpx(8));
          if (row.is_create()) {
            std::string shown_base = base ? *base : default_base();
            // Only the typed name gives way in a narrow row, with "…": the words and the base chip
            // keep their line, so the chip stays whole and clickable.
            content.child(ui::icon("plus", p.fg_subtle, 14 * z))
                .child(gui::div().flex_none().whitespace_nowrap().child("Create branch"))
                .child(gui::div().min_w_0().truncate().font_family(kMono).text_size(zpx(12)).text_color(p.fg).child(gui::SharedString(row.name)))
                .child(gui::div().flex_none().whitespace_nowrap().child("from"))
                .child(gui::div().id("pick-base").flex_none().whitespace_nowrap().flex().flex_row().items_center().gap(zpx(4)).h(zpx(22)).px_(zpx(8)).rounded(zpx(4))
                           .border_1().border_color(p.line).bg(p.panel).cursor_pointer().font_family(kMono).text_size(zpx(12)).text_color(p.fg)
                           .on_click(gui::listener(weak, [](BranchPicker& me, const gui::ClickEvent&, gui::Window& w,
                                                            gui::Context<BranchPicker>& c) {
                             w.stop_propagation();
                             me.open_base_menu(c);
                           }))
                           .child(gui::SharedString(shown_base))
                           .child(ui::icon("chevron-down", p.fg_subtle, 10 * z)));
            list.child(list_row(weak, highlighted, i, std::move(content), false));
            continue;
          }
          content.child(ui::icon("branch", p.fg_subtle, 14 * z));
          content.child(gui::div().flex_1().flex_basis(px(0)).min_w_0().truncate().font_family(kMono).text_size(zpx(12)).child(gui::SharedString(row.name)));
          if (row.detail)
            content.child(gui::div().flex_none().max_w(gui::relative(0.45f)).truncate().text_size(zpx(12)).text_color(p.fg_faint)
                              .child(gui::SharedString(*row.detail)));
          list.child(list_row(weak, highlighted, i, std::move(content), row.checked_out));
        }
      }
      break;
  }
  if (std::exchange(reveal_highlighted, false) && listing.loaded()) {
    // Once this frame has laid the rows out: the base menu's rows follow its heading.
    const std::size_t child = highlighted + (choosing_base ? 1 : 0);
    window.after_frame([scroll = list_scroll, child](gui::Window& w, gui::App&) mutable {
      const gui::Point<gui::Pixels> before = scroll.offset();
      scroll.scroll_to_child(child);
      if (scroll.offset() != before) w.refresh();
    });
  }
  root.child(gui::div().id("branch-list-scroll").relative_().w_full().flex().flex_col().min_h(px(0))
                 .child(std::move(list))
                 .child(kit::vertical_scrollbar("branch-list-scrollbar", list_scroll)));
  if (error) root.child(gui::div().id("branch-error").text_size(zpx(12)).text_color(p.danger).child(gui::SharedString(*error)));

  std::string hint = "↑↓ to move · Enter to " + unicode_text::to_lower(submit_label);
  auto cancel = kit::Button("branch-cancel", "Cancel").variant(kit::ButtonVariant::Ghost).on_click([](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
    kit::close_dialog(w, app);
  });
  auto submit = kit::Button("branch-submit", gui::SharedString(submit_label)).variant(kit::ButtonVariant::Primary).loading(submitting)
                    .disabled(!submit_enabled())
                    .on_click([weak](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                      weak.update(app, [](BranchPicker& me, gui::Context<BranchPicker>& c) { me.choose(me.highlighted, c); });
                    });
  root.child(gui::div().flex().flex_row().items_center().justify_between()
                 .child(gui::div().id("branch-hint").text_size(zpx(12)).text_color(p.fg_faint).child(gui::SharedString(hint)))
                 .child(gui::div().flex().flex_row().gap(zpx(8)).child(cancel.build(cx.app())).child(submit.build(cx.app()))));
  return root;
}

gui::Entity<BranchPicker> open(api::ApiClient client, std::string space_id, bool switch_mode, std::string title, std::string submit_label,
          SubmitAction on_submit, DoneAction on_done, gui::Window& window, gui::App& cx) {
  auto picker = BranchPicker::make(cx, {std::move(client), std::move(space_id), switch_mode, std::move(submit_label), std::move(on_submit),
                                        std::move(on_done), window.id()});
  auto focused = std::make_shared<bool>(false);
  auto shared_title = gui::SharedString(std::move(title));
  kit::DialogOptions options;
  options.width = ui::zpx(560);
  kit::DialogId dialog = kit::open_dialog(window, cx, options, [picker, focused, shared_title](gui::Window& w, gui::App& app) {
    const auto& p = ui::pal();
    const gui::Entity<kit::TextEditor>& input = picker.read(app).input;
    if (!*focused) {
      *focused = true;
      if (!input.read(app).focus_handle().is_focused(w)) input.read(app).focus(w);
    }
    kit::DialogContent content;
    // A press on the title, as one on the picker, keeps the focus in the search field: given to
    // the dialog, Escape would close it whole with the base menu open.
    content.title = gui::div().id("branch-title").text_size(ui::zpx(13)).font_weight(gui::FontWeight::Medium).text_color(p.fg).child(shared_title)
                        .on_mouse_down(gui::MouseButton::Left, [input](const gui::MouseDownEvent&, gui::Window& w, gui::App& a) {
                          const kit::TextEditor& field = input.read(a);
                          if (!field.focus_handle().is_focused(w)) field.focus(w);
                        });
    content.body = gui::AnyView(picker);
    // Escape with the focus on the dialog itself (a press on its edge) closes the base menu first,
    // as it does from the search field.
    content.on_cancel = [picker](gui::Window& w, gui::App& a) {
      bool took = false;
      picker.update(a, [&](BranchPicker& me, gui::Context<BranchPicker>& c) {
        if (me.choosing_base) took = me.on_key("escape", w, c);
      });
      return took;
    };
    content.focus_order = {input.read(app).focus_handle()};
    content.home_focus = input.read(app).focus_handle();
    content.width = ui::zpx(560);
    return content;
  });
  picker.update(cx, [dialog](BranchPicker& me, gui::Context<BranchPicker>&) { me.dialog = dialog; });
  return picker;
}

}  // namespace branch_picker
