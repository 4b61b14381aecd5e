// The writing assistant: a prompt under the caret of one row, a request streamed from the hub on
// a thread of its own, and the answer put into the document on Insert or Replace.
#include <pthread.h>

#include <atomic>
#include <thread>

#include "api/client.h"
#include "gui/channel.h"
#include "kit/controls.h"
#include "views/block_editor/block_editor.h"
#include "views/ui/zoomed_input.h"
#include "state/settings/writing.h"
#include "theme/palette.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"

namespace views {

using gui::px;
using Ctx = gui::Context<BlockEditor>;

struct BlockEditor::Assistant {
  blocks::RowKey anchor = 0;
  std::pair<std::size_t, std::size_t> selection;
  std::string selected_text;
  gui::Entity<kit::TextEditor> prompt;
  gui::Subscription prompt_sub;
  std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
  std::uint64_t generation = 0;
  std::optional<api::WritingAnswer> answer;
  std::optional<std::pair<std::string, std::string>> last_request;
  // The hub's writing settings: none while loading, then the record or why it could not be had.
  std::optional<api::WritingStatus> status;
  std::optional<std::string> unreachable;
  // An editor that goes (its page left or closed) stops its request as Cancel would: the hub
  // should not write on for an answer nobody will see.
  ~Assistant() { cancel->store(true); }
};

namespace {
struct WritingMessage {
  std::uint64_t generation = 0;
  std::optional<api::WritingEvent> event;
  std::optional<corvex::Result<void>> end;
};

bool blank(std::string_view s) { return s.find_first_not_of(" \t\r\n") == std::string_view::npos; }

std::string trimmed(std::string_view s) {
  std::size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string_view::npos) return {};
  std::size_t b = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(a, b - a + 1));
}
}  // namespace

std::shared_ptr<const WritingService> block_editor::writing_service(std::shared_ptr<const api::ApiClient> client) {
  auto s = std::make_shared<WritingService>();
  s->status = [client] { return client->get_writing(); };
  s->generate = [client](const api::WritingRequest& r, const std::function<bool()>& stop,
                         const std::function<void(api::WritingEvent)>& on_event) {
    return client->post_writing_generate(r, stop, on_event);
  };
  return s;
}

const api::WritingAnswer* BlockEditor::writing_answer() const {
  return assistant_ && assistant_->answer ? &*assistant_->answer : nullptr;
}

void BlockEditor::open_assistant(std::size_t index, Ctx& cx) {
  if (!writing_service_ || index >= doc_.size()) return;
  close_assistant(cx);
  close_menu(cx);
  auto a = std::make_shared<Assistant>();
  const blocks::Row& row = doc_.rows()[index];
  a->anchor = row.key;
  const RichField& f = fields_.at(row.key).field.read(cx.app());
  a->selection = f.selection();
  const std::string& text = f.content().text;
  if (a->selection.second <= text.size() && a->selection.first <= a->selection.second)
    a->selected_text = text.substr(a->selection.first, a->selection.second - a->selection.first);
  bool selected = api::writing_selection_counts(a->selected_text);
  // Drawn without the kit's frame: the panel is its frame.
  kit::EditorOptions options = kit::EditorOptions::input(gui::SharedString(std::string(
      selected ? "Tell AI what to do with the selection, or pick an action\xE2\x80\xA6"
               : "Ask AI to write something, or press Enter to continue writing\xE2\x80\xA6")));
  options.frameless = true;
  // Its text follows later changes of the zoom too, as every input's does.
  a->prompt = ui::zoomed_input(cx.app(), std::move(options), {.font_size = 13});
  a->prompt_sub = cx.subscribe(a->prompt, [](BlockEditor& me, gui::Entity<kit::TextEditor>, const kit::EditorEvent& e, Ctx& c) {
    me.on_prompt_event(e, c);
  });
  fields_.at(row.key).field.update(cx.app(), [](RichField& rf, gui::Context<RichField>& fc) { rf.set_show_selection_unfocused(true, fc); });
  gui::FocusHandle handle = a->prompt.read(cx.app()).focus_handle();
  assistant_ = a;
  if (window_) cx.app().update_window(*window_, [&](gui::Window& w, gui::App&) { w.focus(handle); });
  fetch_writing_status(cx);
  cx.notify();
}

void BlockEditor::on_prompt_event(const kit::EditorEvent& e, Ctx& cx) {
  if (e.kind != kit::EditorEvent::Kind::Enter || !assistant_) return;
  std::string prompt = trimmed(assistant_->prompt.read(cx.app()).text());
  std::string action(api::writing_enter_action(assistant_->selected_text, prompt));
  start_writing(std::move(prompt), std::move(action), cx);
}

void BlockEditor::run_action(const std::string& key, Ctx& cx) {
  std::string prompt = assistant_ ? trimmed(assistant_->prompt.read(cx.app()).text()) : std::string();
  start_writing(std::move(prompt), key, cx);
}

void BlockEditor::on_assistant_key(const gui::KeyDownEvent& e, gui::Window& w, Ctx& cx) {
  if (e.keystroke.key != "escape") return;
  w.stop_propagation();
  const api::WritingAnswer* answer = writing_answer();
  if (answer && answer->phase() == api::WritingAnswer::Phase::Streaming) cancel_writing(cx);
  else discard_assistant(cx);
}

void BlockEditor::fetch_writing_status(Ctx& cx) {
  if (!writing_service_ || !writing_service_->status) return;
  auto service = writing_service_;
  auto fetch = std::make_shared<gui::Task<api::Result<api::WritingStatus>>>(
      cx.background_spawn([service] { return service->status(); }));
  cx.spawn([fetch](gui::WeakEntity<BlockEditor> self, gui::AsyncApp acx) -> gui::Task<void> {
      auto pending = fetch;
      auto answer = co_await *pending;
      gui::App* app = acx.app();
      if (!app) co_return;
      self.update(*app, [&](BlockEditor& me, Ctx& c) {
        if (!me.assistant_) return;
        if (answer.ok()) {
          me.assistant_->status = std::move(answer.value());
          me.assistant_->unreachable.reset();
        } else {
          // The reader's own message ("missing field `x` at line 1 column 2") is not for the user.
          me.assistant_->unreachable =
              answer.error().unreadable ? std::string("the server's answer could not be read.") : answer.error().message;
        }
        c.notify();
      });
    }).detach();
}

void BlockEditor::open_writing_settings(Ctx& cx) {
  close_assistant(cx);
  cx.emit(BlockEditorEvent{BlockEditorEvent::Kind::OpenWritingSettings});
}

void BlockEditor::close_assistant(Ctx& cx) {
  if (!assistant_) return;
  auto a = std::move(assistant_);
  a->cancel->store(true);
  if (auto it = fields_.find(a->anchor); it != fields_.end())
    it->second.field.update(cx.app(), [](RichField& rf, gui::Context<RichField>& fc) { rf.set_show_selection_unfocused(false, fc); });
  cx.notify();
}

void BlockEditor::discard_assistant(Ctx& cx) {
  if (!assistant_) return;
  auto anchor = assistant_->anchor;
  auto sel = assistant_->selection;
  close_assistant(cx);
  if (auto i = doc_.index_of(anchor)) select_in(*i, sel.first, sel.second, cx);
}

void BlockEditor::cancel_writing(Ctx& cx) {
  if (!assistant_) return;
  assistant_->cancel->store(true);
  ++assistant_->generation;
  assistant_->answer.reset();
  // The stopped request's end is dropped with its generation, so the status is read here instead:
  // it may have used up the month's allowance.
  fetch_writing_status(cx);
  cx.notify();
}

void BlockEditor::retry_writing(Ctx& cx) {
  if (!assistant_ || !assistant_->last_request) return;
  auto r = *assistant_->last_request;
  start_writing(r.first, r.second, cx);
}

void BlockEditor::start_writing(std::string prompt, std::string action, Ctx& cx) {
  if (!assistant_ || !writing_service_) return;
  auto index = doc_.index_of(assistant_->anchor);
  if (!index) return;
  Assistant& a = *assistant_;
  // A new request stops the one before it; its late messages carry an old number.
  a.cancel->store(true);
  a.cancel = std::make_shared<std::atomic<bool>>(false);
  a.generation = ++writing_number_;
  bool local_guess = a.status && a.status->settings.provider == api::WritingProvider::Ollama;
  a.answer.emplace(a.generation, local_guess);
  a.last_request = std::pair{prompt, action};
  pull(*index, cx.app());
  // "continue" goes on from where the selection started; every other action sees it all.
  std::string context = action == "continue" ? doc_.markdown_before(*index, a.selection.first) : doc_.markdown();
  api::WritingRequest request = api::writing_request(action, prompt, a.selected_text, std::move(context));

  auto [tx, rx] = gui::channel<WritingMessage>();
  auto service = writing_service_;
  auto cancel = a.cancel;
  std::uint64_t generation = a.generation;
  try {
    std::thread([tx = std::move(tx), service, cancel, generation, request]() mutable {
      pthread_setname_np(pthread_self(), "writing");
      auto result = service->generate(request, [cancel] { return cancel->load(); }, [&](api::WritingEvent e) {
        tx.send(WritingMessage{generation, std::move(e), std::nullopt});
      });
      corvex::Result<void> end;
      if (!result.ok()) end = corvex::Error(result.error().message);
      tx.send(WritingMessage{generation, std::nullopt, std::move(end)});
    }).detach();
  } catch (const std::system_error& e) {
    a.answer->end(generation, corvex::Error(e.what()));
    cx.notify();
    return;
  }

  auto receiver = std::make_shared<gui::Receiver<WritingMessage>>(std::move(rx));
  cx.spawn([receiver](gui::WeakEntity<BlockEditor> self, gui::AsyncApp acx) -> gui::Task<void> {
      auto rx_keep = receiver;
      while (true) {
        std::optional<WritingMessage> m = co_await rx_keep->recv();
        if (!m) co_return;
        gui::App* app = acx.app();
        if (!app) co_return;
        bool alive = self.update(*app, [&](BlockEditor& me, Ctx& c) {
          me.on_writing_message(m->generation, std::move(m->event), std::move(m->end), c);
        });
        if (!alive) co_return;
      }
    }).detach();
  cx.notify();
}

void BlockEditor::on_writing_message(std::uint64_t generation, std::optional<api::WritingEvent> event,
                                     std::optional<corvex::Result<void>> end, Ctx& cx) {
  if (!assistant_ || !assistant_->answer || assistant_->generation != generation) return;
  if (event) assistant_->answer->apply(generation, *event);
  if (end) {
    assistant_->answer->end(generation, *end);
    fetch_writing_status(cx);
  }
  cx.notify();
}

void BlockEditor::apply_answer(bool replace, Ctx& cx) {
  if (!assistant_ || !assistant_->answer || assistant_->answer->phase() != api::WritingAnswer::Phase::Finished) return;
  if (blank(assistant_->answer->text())) return;
  std::string text = trimmed(assistant_->answer->text());
  auto anchor = assistant_->anchor;
  auto sel = assistant_->selection;
  // A selection of white space only counts as none, for the label and the range alike.
  if (!api::writing_selection_counts(assistant_->selected_text)) sel = {sel.first, sel.first};
  close_assistant(cx);
  auto index = doc_.index_of(anchor);
  if (!index) return;
  pull(*index, cx.app());
  auto caret = doc_.apply_answer(*index, sel, text, replace);
  if (!caret) return;
  // Only an answer that stays inside the anchor's text is an undo step of its field; a split
  // into new rows would bring back the whole text beside them.
  sync_fields(cx, caret->row == *index && doc_.rows()[caret->row].key == anchor);
  place_caret(*caret, cx);
  changed(cx);
}

// ---- the panel

namespace ai {

gui::AnyElement answer_block(std::optional<std::string> text, bool streaming) {
  const theme::ThemePalette& p = ui::pal();
  auto box = gui::div();
  box.id("ai-answer").flex_col().max_h(ui::zpx(288)).overflow_y_scroll().py(gui::rems(0.5f)).px_(gui::rems(0.75f))
      .rounded(ui::zpx(8)).border(px(1)).border_color(ui::with_alpha(p.accent, 0.3f)).bg(ui::with_alpha(p.accent, 0.08f))
      .text_size(ui::zpx(13)).line_height(ui::zpx(20)).text_color(p.fg).whitespace_normal();
  // Plain text: the answer's markdown is put into the document, not drawn here. Its lines stay
  // lines, blank ones included, so paragraphs and list items look apart as they will be inserted.
  if (text) {
    auto lines = gui::div().id("ai-answer-text").flex_col();
    std::string_view rest = *text;
    for (;;) {
      std::size_t nl = rest.find('\n');
      std::string_view line = rest.substr(0, nl);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (line.empty()) lines.child(gui::div().h(ui::zpx(20)));
      else lines.child(gui::div().child(std::string(line)));
      if (nl == std::string_view::npos) break;
      rest.remove_prefix(nl + 1);
    }
    box.child(std::move(lines));
  } else box.child(gui::div().id("ai-answer-text").text_color(p.fg_faint).child("Writing\xE2\x80\xA6"));
  if (streaming)
    box.child(gui::div().id("ai-answer-bar").flex_none().mt(gui::rems(0.25f)).w(ui::zpx(6)).h(ui::zpx(14))
                  .bg(ui::with_alpha(p.accent, 0.6f)));
  return gui::AnyElement(std::move(box));
}

gui::AnyElement footer_row(gui::AnyElement label, std::vector<gui::AnyElement> buttons) {
  const theme::ThemePalette& p = ui::pal();
  auto row = gui::div().flex_row().items_center().gap(gui::rems(0.25f)).flex_none();
  for (auto& b : buttons) row.child(std::move(b));
  return gui::AnyElement(gui::div().id("ai-footer").flex_row().items_center().justify_between().gap(gui::rems(0.5f))
                             .px_(gui::rems(0.25f)).text_size(ui::zpx(12)).text_color(p.fg_faint)
                             .child(gui::div().flex_shrink().min_w(px(0)).whitespace_nowrap().truncate().child(std::move(label)))
                             .child(std::move(row)));
}

gui::AnyElement action_chip(const std::string& key, const std::string& label, gui::WeakEntity<BlockEditor> editor) {
  const theme::ThemePalette& p = ui::pal();
  return gui::AnyElement(
      gui::div().id(gui::SharedString("ai-chip-" + key)).rounded(ui::zpx(6)).border(px(1)).border_color(p.line).bg(p.panel)
          .py(ui::zpx(3)).px_(gui::rems(0.5f)).text_size(ui::zpx(12)).text_color(p.fg_muted).cursor_pointer()
          .hover([h = p.hover, fg = p.fg](gui::StyleRefinement& s) { s.bg(h).text_color(fg); })
          .child(label)
          .on_click([editor, key](const gui::ClickEvent&, gui::Window&, gui::App& app) {
            editor.update(app, [&](BlockEditor& me, Ctx& c) { me.run_action(key, c); });
          }));
}

}  // namespace ai

std::optional<gui::Bounds<gui::Pixels>> BlockEditor::assistant_caret(const gui::App& app) const {
  if (!assistant_) return std::nullopt;
  auto it = fields_.find(assistant_->anchor);
  auto index = doc_.index_of(assistant_->anchor);
  if (it == fields_.end() || !index) return std::nullopt;
  // A row scrolled out of the list is not drawn, and its field keeps the place it had: the panel
  // goes with the row rather than staying over rows that are not its own.
  if (list_ && !list_->bounds_for_item(*index + first_row_item())) return std::nullopt;
  const RichField& f = it->second.field.read(app);
  // Just under the caret's line: the selection's end, or its start when it was made backwards.
  auto caret = f.bounds_of_offset(f.caret());
  if (!caret) return std::nullopt;
  if (view_->size.height > px(0) &&
      (caret->origin.y + caret->size.height < view_->origin.y || caret->origin.y > view_->bottom()))
    return std::nullopt;
  return caret;
}

std::optional<gui::AnyElement> BlockEditor::assistant_panel(gui::Window& w, Ctx& cx) {
  if (!assistant_) return std::nullopt;
  auto self = cx.weak_entity();
  // The rows are placed after this render: when a scroll or a layout moved the caret, the frame
  // after it draws the panel at its new place.
  auto caret = assistant_caret(cx.app());
  w.after_frame([self, caret](gui::Window&, gui::App& app) {
    self.update(app, [&](BlockEditor& me, Ctx& c) {
      if (me.assistant_ && me.assistant_caret(c.app()) != caret) c.notify();
    });
  });
  if (!caret) return std::nullopt;
  const theme::ThemePalette& p = ui::pal();
  auto on = [self](auto fn) {
    return [self, fn](const gui::ClickEvent&, gui::Window&, gui::App& app) { self.update(app, [&](BlockEditor& me, Ctx& c) { fn(me, c); }); };
  };
  const Assistant& a = *assistant_;

  // 560 px, 8 px inside the window. It keeps to the editor's column where the column has room
  // for it, so it does not reach over the columns beside the editor; a column narrower than the
  // panel (a narrow window beside the sidebar) would leave its prompt a few letters wide, so
  // there it takes the window's width.
  gui::Pixels margin = ui::zpx(8);
  const gui::Pixels window_width = w.viewport_size().width;
  gui::Pixels width = gui::max(px(0), gui::min(ui::zpx(560), window_width - margin * 2));
  gui::Pixels left = px(0), right = window_width;
  if (view_->size.width > px(0)) {
    const gui::Pixels col_left = gui::max(left, view_->origin.x), col_right = gui::min(right, view_->right());
    if (col_right - col_left >= width) {
      left = col_left;
      right = col_right;
    }
  }
  if (left == px(0) && right == window_width) {
    left = margin;
    right = window_width - margin;
  }

  auto panel = gui::div();
  // Occluding: a click on the panel must not also land in the row drawn beneath it.
  panel.id("ai-panel").occlude().flex_col().gap(gui::rems(0.5f)).p(gui::rems(0.5f)).w(width).rounded(ui::zpx(12)).border(px(1))
      .border_color(p.menu_line).bg(p.menu).text_size(ui::zpx(13))
      .shadow(block_editor::popup_shadow())
      .on_key_down([self](const gui::KeyDownEvent& e, gui::Window& win, gui::App& app) {
        self.update(app, [&](BlockEditor& me, Ctx& c) { me.on_assistant_key(e, win, c); });
      });
  // A press on the panel beside its prompt and buttons is taken here: as a press on the page it
  // would take the keys from the prompt, and with them the Escape that closes the panel.
  auto keep_keys = [](const gui::MouseDownEvent&, gui::Window& win, gui::App&) { win.stop_propagation(); };
  for (gui::MouseButton b : {gui::MouseButton::Left, gui::MouseButton::Right, gui::MouseButton::Middle})
    panel.on_mouse_down(b, keep_keys);
  auto header = gui::div();
  header.flex_row().items_center().gap(gui::rems(0.5f)).px_(gui::rems(0.25f))
      .child(ui::icon("sparkles", p.accent, 14 * ui::zoom()))
      .child(gui::div().id("ai-prompt").flex_grow().flex_shrink().min_w(px(0)).child(gui::AnyView(a.prompt)));
  if (a.status && !a.unreachable) {
    std::string label = writing::provider_label(*a.status);
    bool local = a.status->settings.provider == api::WritingProvider::Ollama;
    if (a.answer && a.answer->phase() != api::WritingAnswer::Phase::Failed && !a.answer->model().empty()) {
      label = a.answer->model();
      local = a.answer->local();
    }
    gui::Hsla c = local ? p.done : p.warning;
    header.child(gui::div().id("ai-badge").flex_row().items_center().gap(gui::rems(0.25f)).flex_none().max_w(ui::zpx(200))
                     .rounded(ui::zpx(6)).py(ui::zpx(2)).px_(ui::zpx(6)).bg(ui::with_alpha(c, 0.15f)).text_size(ui::zpx(11))
                     .font_weight(gui::FontWeight::Medium).text_color(c)
                     .tooltip_text(gui::SharedString(writing::privacy_note(a.status->settings.provider, label)))
                     .child(gui::div().w(ui::zpx(6)).h(ui::zpx(6)).rounded(ui::zpx(3)).bg(c).flex_none())
                     .child(gui::div().min_w(px(0)).whitespace_nowrap().truncate()
                                .child(std::string(local ? "Local" : "Cloud") + " \xC2\xB7 " + label)));
  }
  panel.child(std::move(header));
  if (a.unreachable)
    panel.child(gui::div().px_(gui::rems(0.25f)).text_size(ui::zpx(12)).text_color(p.danger)
                    .child("Could not reach the writing assistant: " + *a.unreachable));

  auto label = [](std::string text) { return gui::AnyElement(gui::div().child(std::move(text))); };
  if (!a.answer && a.unreachable) {
    // Nothing to offer but the prompt: Enter still sends.
  } else if (!a.answer && a.status && a.status->blocked) {
    panel.child(gui::div().flex_row().flex_wrap().gap(gui::rems(0.25f)).px_(gui::rems(0.25f)).text_size(ui::zpx(12))
                    .text_color(p.fg_subtle).child(*a.status->blocked)
                    .child(gui::div().id("ai-open-settings").text_color(p.accent).cursor_pointer()
                               .hover([](gui::StyleRefinement& s) { s.underline(gui::UnderlineStyle{}); })
                               .child("Open settings")
                               .on_click(on([](BlockEditor& me, Ctx& c) { me.open_writing_settings(c); }))));
  } else if (!a.answer) {
    auto chips = gui::div().id("ai-chips").flex_row().flex_wrap().gap(gui::rems(0.25f));
    for (const api::WritingAction& act : api::writing_actions(a.selected_text))
      chips.child(ai::action_chip(std::string(act.word), std::string(act.label), self));
    panel.child(std::move(chips));
  } else {
    const api::WritingAnswer& ans = *a.answer;
    using Phase = api::WritingAnswer::Phase;
    if (ans.phase() == Phase::Streaming) {
      panel.child(ai::answer_block(ans.text().empty() ? std::nullopt : std::optional<std::string>(ans.text()), true));
      std::vector<gui::AnyElement> b;
      b.push_back(kit::Button("ai-cancel", "Cancel").on_click(on([](BlockEditor& me, Ctx& c) { me.cancel_writing(c); })).build(cx.app()));
      panel.child(ai::footer_row(label("Writing\xE2\x80\xA6 Esc stops"), std::move(b)));
    } else if (ans.phase() == Phase::Finished) {
      panel.child(ai::answer_block(ans.shown_text(), false));
      bool usable = !blank(ans.text());
      std::vector<gui::AnyElement> b;
      b.push_back(kit::Button("ai-discard", "Discard").on_click(on([](BlockEditor& me, Ctx& c) { me.discard_assistant(c); })).build(cx.app()));
      b.push_back(kit::Button("ai-replace", gui::SharedString(std::string(blocks::replace_label(a.selected_text))))
                      .disabled(!usable).on_click(on([](BlockEditor& me, Ctx& c) { me.apply_answer(true, c); })).build(cx.app()));
      b.push_back(kit::Button("ai-insert", "Insert").variant(kit::ButtonVariant::Primary).disabled(!usable)
                      .on_click(on([](BlockEditor& me, Ctx& c) { me.apply_answer(false, c); })).build(cx.app()));
      panel.child(ai::footer_row(label(ans.cost_label()), std::move(b)));
    } else {
      panel.child(gui::div().px_(gui::rems(0.25f)).text_size(ui::zpx(12)).text_color(p.danger).child(ans.error()));
      std::vector<gui::AnyElement> b;
      b.push_back(kit::Button("ai-discard", "Discard").on_click(on([](BlockEditor& me, Ctx& c) { me.discard_assistant(c); })).build(cx.app()));
      b.push_back(kit::Button("ai-retry", "Try again").on_click(on([](BlockEditor& me, Ctx& c) { me.retry_writing(c); })).build(cx.app()));
      panel.child(ai::footer_row(label(""), std::move(b)));
    }
  }

  // Kept 8 px inside the window on every side: the overlay slides the panel with a margin of
  // its own around it, and never flips it over the caret's line.
  gui::Pixels x = gui::max(left, gui::min(caret->origin.x, right - width));
  gui::Point<gui::Pixels> at{x - margin, caret->origin.y + caret->size.height + ui::zpx(6) - margin};
  return gui::AnyElement(
      gui::deferred(gui::anchored().position(at).snap_to_window(false)
                        .child(gui::AnyElement(gui::div().p(margin).child(gui::AnyElement(std::move(panel))))))
          .priority(2));
}

}  // namespace views
