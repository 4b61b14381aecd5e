/*
 * Builds the dialogs the app shares: a message, a confirmation, a list of details and a one-field
 * prompt. Each opener prepares what must outlast a redraw, then hands `kit::open_dialog` a
 * function that builds title, body and footer from it. `alert` and `confirm` use `KeyedBody` so
 * that Enter acts like their main button. The prompt keeps its state in a PromptState entity, and
 * its Enter key and its submit and clear buttons lead to `submit_prompt`, which checks the value
 * and then either closes at once or waits for the answer.
 */
#include "views/dialogs/dialogs.h"
#include "views/ui/zoomed_input.h"

#include "kit/controls.h"
#include "kit/root.h"
#include "kit/scrollbar.h"
#include "views/ui/common.h"

namespace dialogs {

using gui::px;
using gui::rems;

namespace {

// At most two lines: a title that names a long command line would push the rest out of the window.
gui::AnyElement title_text(gui::SharedString t) {
  return gui::div().text_size(ui::zpx(13)).font_weight(gui::FontWeight::Medium).text_color(ui::pal().fg).line_clamp(2)
      .overflow_hidden().text_ellipsis().child(std::move(t));
}

// The dialog's content, scrolling in what the window leaves between the title and the buttons.
gui::AnyElement scrolling(std::string id, gui::ScrollHandle scroll, gui::AnyElement content) {
  // The inner box scrolls and the bar is its sibling, so the bar stays in place while the content
  // moves; the shared handle ties the two together. The bar's id is derived, as in
  // "alert-message-scrollbar".
  return gui::div().w_full().h_full().min_h(px(0)).relative_().flex().flex_col()
      .child(gui::div().id(gui::SharedString(id)).flex().flex_col().flex_shrink().min_h(px(0)).overflow_y_scroll().track_scroll(scroll)
                 .child(std::move(content)))
      .child(kit::vertical_scrollbar(gui::SharedString(id + "-scrollbar"), scroll));
}

gui::AnyElement message_text(gui::SharedString m) {
  return gui::div().pr(ui::zpx(10)).text_size(ui::zpx(13)).text_color(ui::pal().fg_muted).child(std::move(m));
}

gui::AnyElement kit_button(gui::App& cx, gui::SharedString id, gui::SharedString label, kit::ButtonVariant v,
                           std::function<void(const gui::ClickEvent&, gui::Window&, gui::App&)> f, bool loading = false) {
  return gui::div().cursor_pointer().child(kit::Button(std::move(id), std::move(label)).variant(v).loading(loading).on_click(std::move(f)).build(cx));
}

// Closes the topmost dialog, then runs the caller's action: a dialog that the action opens stays.
void close_then(gui::Window& w, gui::App& cx, const std::shared_ptr<const WindowAction>& action) {
  kit::close_dialog(w, cx);
  // Both a null pointer and an empty function are accepted, and then the dialog just closes.
  if (action && *action) (*action)(w, cx);
}

// A body that holds the focus while its dialog is open, so Enter reaches it.
struct KeyedBody {
  // Created by the opener and also listed in the DialogContent, so the dialog and this body must
  // be given the same handle.
  gui::FocusHandle focus;
  // Shared because the builder holds a copy of this struct and `wrap` is const; a plain bool could
  // not be set there.
  std::shared_ptr<bool> focused = std::make_shared<bool>(false);
  gui::ScrollHandle scroll = gui::ScrollHandle();
  gui::Div wrap(gui::Window& w, gui::AnyElement content, std::function<void(gui::Window&, gui::App&)> on_enter) const {
    // Takes the focus on the first build only. Doing it on each one would pull the focus back from
    // a button the user had reached with Tab.
    if (!*focused) {
      *focused = true;
      w.focus(focus);
    }
    // It holds the focus for Enter but is no stop of its own: Tab goes to the buttons.
    return gui::div().w_full().h_full().min_h(px(0)).flex().flex_col().track_focus(focus).tab_stop(false).child(std::move(content))
        .on_key_down([on_enter = std::move(on_enter)](const gui::KeyDownEvent& e, gui::Window& w, gui::App& cx) {
          // Only a bare Enter counts; with a modifier held the key passes on unhandled.
          if (e.keystroke.key == "enter" && !e.keystroke.modifiers.any()) {
            w.stop_propagation();
            on_enter(w, cx);
          }
        });
  }
};

}  // namespace

// The title slot is left empty. Enter and the OK button run the same `ok`, which does nothing but
// close.
void alert(gui::Window& w, gui::App& cx, gui::SharedString message) {
  KeyedBody body{cx.focus_handle()};
  kit::DialogOptions o;
  o.width = ui::zpx(440);
  o.close_button = false;
  kit::open_dialog(w, cx, o, [message = std::move(message), body](gui::Window& w, gui::App& cx) {
    auto ok = [](gui::Window& w, gui::App& cx) { kit::close_dialog(w, cx); };
    return kit::DialogContent{
        {},
        body.wrap(w, scrolling("alert-message", body.scroll, message_text(message)), ok),
        gui::div().flex().flex_row().justify_end()
            .child(kit_button(cx, "alert-ok", "OK", kit::ButtonVariant::Primary,
                              [ok](const gui::ClickEvent&, gui::Window& w, gui::App& cx) { ok(w, cx); })),
        {body.focus},
        ui::zpx(440)};
  });
}

// Enter confirms just as the danger button does, since both call `ok`. Cancel closes without
// running `on_confirm`.
void confirm(gui::Window& w, gui::App& cx, gui::SharedString title, gui::SharedString message, gui::SharedString confirm_label,
             WindowAction on_confirm) {
  KeyedBody body{cx.focus_handle()};
  // Shared because `ok` is copied into both the key handler and the button, again on each build.
  auto action = std::make_shared<const WindowAction>(std::move(on_confirm));
  kit::DialogOptions o;
  o.width = ui::zpx(520);
  o.close_button = false;
  kit::open_dialog(w, cx, o, [title = std::move(title), message = std::move(message), label = std::move(confirm_label), action,
                              body](gui::Window& w, gui::App& cx) {
    auto ok = [action](gui::Window& w, gui::App& cx) { close_then(w, cx, action); };
    return kit::DialogContent{
        title_text(title),
        body.wrap(w, scrolling("confirm-message", body.scroll, message_text(message)), ok),
        gui::div().flex().flex_row().justify_end().gap(rems(0.5f))
            .child(kit_button(cx, "confirm-cancel", "Cancel", kit::ButtonVariant::Ghost,
                              [](const gui::ClickEvent&, gui::Window& w, gui::App& cx) { kit::close_dialog(w, cx); }))
            .child(kit_button(cx, "confirm-ok", label, kit::ButtonVariant::Danger,
                              [ok](const gui::ClickEvent&, gui::Window& w, gui::App& cx) { ok(w, cx); })),
        {body.focus},
        ui::zpx(520)};
  });
}

// Copying puts `copy_text` on the clipboard exactly as given, not a text made from the rows, and
// leaves the dialog open.
void show_details(gui::Window& w, gui::App& cx, gui::SharedString title, std::vector<DetailRow> rows, gui::SharedString copy_text) {
  kit::DialogOptions o;
  o.width = ui::zpx(520);
  o.close_button = true;
  auto shared_rows = std::make_shared<const std::vector<DetailRow>>(std::move(rows));
  auto scroll = gui::ScrollHandle();
  kit::open_dialog(w, cx, o, [title = std::move(title), shared_rows, copy = std::move(copy_text), scroll](gui::Window&, gui::App& cx) {
    const auto& p = ui::pal();
    // Labels have a fixed 88 px column so that the values line up, and the values may shrink and
    // wrap in the rest.
    auto rows = gui::div().w_full().pr(ui::zpx(10)).flex().flex_col().text_size(ui::zpx(12)).gap(rems(0.5f));
    for (const DetailRow& r : *shared_rows)
      rows.child(gui::div().flex().flex_row().gap(rems(0.75f))
                     .child(gui::div().w(ui::zpx(88)).flex_none().text_color(p.fg_faint).child(r.label))
                     .child(gui::div().flex_1().min_w_0().text_color(p.fg).child(r.value)));
    // A command line can run to dozens of lines (a class path).
    return kit::DialogContent{
        title_text(title), scrolling("details-rows", scroll, std::move(rows)),
        gui::div().flex().flex_row().justify_end().gap(rems(0.5f))
            .child(kit_button(cx, "details-copy", "Copy details", kit::ButtonVariant::Ghost,
                              [copy](const gui::ClickEvent&, gui::Window&, gui::App& cx) { cx.platform().write_to_clipboard(copy.view()); }))
            .child(kit_button(cx, "details-ok", "Close", kit::ButtonVariant::Primary,
                              [](const gui::ClickEvent&, gui::Window& w, gui::App& cx) { kit::close_dialog(w, cx); })),
        {},
        ui::zpx(520)};
  });
}

PromptOptions PromptOptions::make(gui::SharedString title, Submit submit) {
  PromptOptions o;
  o.title = std::move(title);
  // Held by shared pointer so that a background job can keep the function after the prompt and its
  // options are gone.
  o.submit = std::make_shared<const Submit>(std::move(submit));
  return o;
}

// With no `text` the field's content is submitted; a given string replaces it, even an empty one.
// The clear button passes "" this way, so with "abc" in the field the value is "". The check runs
// on that value too and must accept "" for clearing to go through.
void submit_prompt(const gui::Entity<PromptState>& state, const PromptOptions& options, std::optional<std::string> text,
                   gui::Window& w, gui::App& cx) {
  // While an earlier submit is waiting for its answer, a further Enter or click is ignored.
  if (state.read(cx).busy) return;
  std::string value = text ? std::move(*text) : state.read(cx).input.read(cx).text();
  if (options.check && *options.check)
    if (std::optional<std::string> why = (*options.check)(value)) {
      // A refused value only puts its reason under the field: the dialog stays open and `submit`
      // is not called.
      state.update(cx, [&](PromptState& s, gui::Context<PromptState>& c) {
        s.error = std::move(why);
        c.notify();
      });
      return;
    }
  // The tasks below outlive this call, so they take copies of these pointers and the window's id,
  // never the `options` reference or `w`.
  auto submit = options.submit;
  auto done = options.done;
  gui::WindowId window = w.id();
  auto run_done = [done, window](gui::App& cx) {
    if (done && *done) cx.update_window(window, [&](gui::Window& w, gui::App& cx) { (*done)(w, cx); });
  };
  // The immediate path: the dialog closes and the change is applied locally before `submit` has
  // run. No dialog is left to show a failure, so it becomes a notification.
  if (options.apply_now) {
    kit::close_dialog(w, cx);
    if (options.apply_now->apply) options.apply_now->apply(value, w, cx);
    gui::SharedString words = options.apply_now->failure_words;
    cx.spawn([submit, value, words, window, run_done](gui::AsyncApp acx) -> gui::Task<void> {
        // When no submit function was given, a default result takes its place and nothing is
        // called.
        auto work = acx.background_spawn([submit, value] { return submit && *submit ? (*submit)(value) : api::Result<void>(); });
        api::Result<void> r = co_await work;
        acx.update([&](gui::App& cx) {
          bool alive = cx.update_window(window, [&](gui::Window& w, gui::App& cx) {
            if (!r.ok()) kit::push_notification(w, cx, gui::SharedString(api::failure_text(words.view(), r.error())));
          });
          // Here `done` runs after success and failure alike, as long as the window exists; on the
          // waiting path below it runs only after success.
          if (alive) run_done(cx);
        });
      }).detach();
    return;
  }
  // The waiting path: the busy mark blocks a second submit and shows the button as loading, and
  // the message of an earlier attempt goes away.
  state.update(cx, [](PromptState& s, gui::Context<PromptState>& c) {
    s.busy = true;
    s.error.reset();
    c.notify();
  });
  // A strong handle, so the state and the dialog id in it can still be read if the user cancels
  // before the answer arrives.
  gui::Entity<PromptState> keep = state;
  cx.spawn([submit, value, keep, window, run_done](gui::AsyncApp acx) -> gui::Task<void> {
      auto work = acx.background_spawn([submit, value] { return submit && *submit ? (*submit)(value) : api::Result<void>(); });
      api::Result<void> r = co_await work;
      acx.update([&](gui::App& cx) {
        if (r.ok()) {
          // Cancelled while the hub answered: the prompt is gone, and the dialog now on top is
          // someone else's.
          const kit::DialogId dialog = keep.read(cx).dialog;
          // Closing by id touches only this prompt's dialog. `done` depends on the window alone,
          // so it runs even if the prompt was cancelled meanwhile.
          bool alive = cx.update_window(window, [&](gui::Window& w, gui::App& cx) { kit::close_dialog(w, cx, dialog); });
          if (alive) run_done(cx);
          return;
        }
        // The dialog stays open with the user's text and shows why it failed.
        std::string message = r.error().message;
        cx.update_window(window, [&](gui::Window& w, gui::App& cx) {
          keep.update(cx, [&](PromptState& s, gui::Context<PromptState>& c) {
            // Without this the prompt would stay blocked, and the user could not correct the text
            // and try again.
            s.busy = false;
            s.error = message;
            c.notify();
          });
          w.refresh();
        });
      });
    }).detach();
}

void open_prompt(PromptOptions options, gui::Window& w, gui::App& cx) {
  auto input = ui::zoomed_input(cx, kit::EditorOptions::input(options.placeholder), {.font_size = 14, .height = 36});
  input.update(cx, [&](kit::TextEditor& e, gui::Context<kit::TextEditor>& c) { e.set_text(options.value.view(), c); });
  // Starts without its Enter subscription and dialog id: the first needs a handle to this entity,
  // the second is known only once the dialog is open. Both are filled in further down.
  auto state = cx.new_entity<PromptState>([&](gui::Context<PromptState>&) { return PromptState{std::nullopt, input, false, {}, {}}; });
  auto opts = std::make_shared<const PromptOptions>(std::move(options));
  gui::WindowId window = w.id();
  // The subscription is stored in the state itself, so a strong handle in its callback would make
  // the state keep itself alive.
  gui::WeakEntity<PromptState> weak = state.downgrade();
  auto sub = cx.subscribe_entity<kit::EditorEvent>(input.id(), [weak, opts, window](gui::App& cx, const kit::EditorEvent& e) {
    auto s = weak.upgrade();
    if (!s) return;
    // Checks while the user types. Without a check, a change event falls through and is dropped by
    // the Enter test below.
    if (e.kind == kit::EditorEvent::Kind::Change && opts->check && *opts->check) {
      std::optional<std::string> why = (*opts->check)(s->read(cx).input.read(cx).text());
      // Redraws only when the message differs. If "" is refused and "a" is not, typing "a" clears
      // the message once, and going on to "ab" changes nothing.
      if (why != s->read(cx).error)
        s->update(cx, [&](PromptState& st, gui::Context<PromptState>& c) {
          st.error = std::move(why);
          c.notify();
        });
      return;
    }
    if (e.kind != kit::EditorEvent::Kind::Enter) return;
    // The event brings no window, so it is looked up by id; if it is gone, nothing is submitted.
    cx.update_window(window, [&](gui::Window& w, gui::App& cx) { submit_prompt(*s, *opts, std::nullopt, w, cx); });
  });
  // Kept in the state so that the subscription lasts as long as the prompt does.
  state.update(cx, [&](PromptState& s, gui::Context<PromptState>&) { s.enter = std::move(sub); });
  auto focused = std::make_shared<bool>(false);
  // The field's nearest focusable ancestor: a press on the dialog's words leaves the focus here,
  // where Enter still confirms.
  gui::FocusHandle body_focus = cx.focus_handle();
  kit::DialogOptions o;
  o.width = ui::zpx(520);
  o.close_button = false;
  // The builder holds the state strongly, which keeps it alive while the dialog is open; the
  // editor's callback does not.
  kit::DialogId dialog = kit::open_dialog(w, cx, o, [state, opts, focused, body_focus](gui::Window& w, gui::App& cx) {
    const PromptState& s = state.read(cx);
    if (!*focused) {
      *focused = true;
      // Focus and selection happen on the first build only, or each redraw would move the cursor
      // and select again what the user is typing.
      s.input.read(cx).focus(w);
      if (opts->select_all) {
        // The length is that of the whole text, so a preset "main" is selected from 0 to 4 and the
        // first key typed replaces it.
        std::size_t len = s.input.read(cx).text().size();
        s.input.update(cx, [&](kit::TextEditor& e, gui::Context<kit::TextEditor>& c) {
          e.select(0, len, c);
          c.notify();
        });
      }
    }
    const auto& p = ui::pal();
    auto body = gui::div().w_full().flex().flex_col().gap(rems(0.75f)).track_focus(body_focus).tab_stop(false)
                    .on_key_down([state, opts, body_focus](const gui::KeyDownEvent& e, gui::Window& w, gui::App& cx) {
                      // The field's own Enter confirms through its event.
                      if (e.keystroke.key != "enter" || e.keystroke.modifiers.any() || !body_focus.is_focused(w)) return;
                      w.stop_propagation();
                      submit_prompt(state, *opts, std::nullopt, w, cx);
                    });
    if (opts->hint) body.child(gui::div().id("prompt-hint").text_size(ui::zpx(12)).text_color(p.fg_subtle).child(*opts->hint));
    body.child(gui::div().id("prompt-input").w_full().flex().flex_col().child(gui::AnyView(s.input)));
    // One place for both kinds of failure: a reason from the check and the message of a failed
    // submit.
    if (s.error) body.child(gui::div().id("prompt-error").text_size(ui::zpx(12)).text_color(p.danger).child(gui::SharedString(*s.error)));
    // Across the whole footer slot, so the clear button can sit at its far left.
    auto footer = gui::div().w_full().flex().flex_row().items_end().justify_end().gap(rems(0.5f));
    // The automatic right margin takes up the free space, which pushes this button left and the
    // other two right.
    if (opts->clear_label)
      footer.child(gui::div().mr(gui::auto_length())
                       .child(kit_button(cx, "prompt-clear", *opts->clear_label, kit::ButtonVariant::Ghost,
                                         [state, opts](const gui::ClickEvent&, gui::Window& w, gui::App& cx) {
                                           submit_prompt(state, *opts, std::string(), w, cx);
                                         })));
    footer.child(kit_button(cx, "prompt-cancel", "Cancel", kit::ButtonVariant::Ghost,
                            [state](const gui::ClickEvent&, gui::Window& w, gui::App& cx) {
                              // The id is read at the click because it is not known while the
                              // dialog is being opened. Cancel also works while busy; the request
                              // then runs on without its dialog.
                              kit::close_dialog(w, cx, state.read(cx).dialog);
                            }));
    footer.child(kit_button(cx, "prompt-submit", opts->confirm_label, kit::ButtonVariant::Primary,
                            [state, opts](const gui::ClickEvent&, gui::Window& w, gui::App& cx) {
                              submit_prompt(state, *opts, std::nullopt, w, cx);
                            },
                            s.busy));
    // Home is the field: the focus that comes back to this dialog when one opened over it closes
    // (another pairing link's, say) goes on to the field, where the typing was.
    return kit::DialogContent{title_text(opts->title), std::move(body), std::move(footer), {s.input.read(cx).focus_handle()},
                              ui::zpx(520), {}, s.input.read(cx).focus_handle()};
  });
  // Must follow `open_dialog`, which returns the id. Cancel and a successful submit close the
  // dialog by this value.
  state.update(cx, [dialog](PromptState& s, gui::Context<PromptState>&) { s.dialog = dialog; });
}

}  // namespace dialogs
