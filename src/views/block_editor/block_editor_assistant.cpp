// The writing assistant: a prompt under the caret of one row, a request streamed from the hub on
// a thread of its own, and the answer put into the document on Insert or Replace.
#include <pthread.h>

#include <atomic>
#include <thread>

#include "api/client.h"
#include "gui/channel.h"
#include "kit/controls.h"
#include "views/block_editor/block_editor.h"
#include "views/ui/common.h"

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
  a->prompt = kit::TextEditor::make(
      cx.app(), kit::EditorOptions::input(gui::SharedString(std::string(
                     selected ? "Tell AI what to do with the selection, or pick an action\xE2\x80\xA6"
                              : "Ask AI to write something, or press Enter to continue writing\xE2\x80\xA6"))));
  a->prompt_sub = cx.subscribe(a->prompt, [](BlockEditor& me, gui::Entity<kit::TextEditor>, const kit::EditorEvent& e, Ctx& c) {
    if (e.kind != kit::EditorEvent::Kind::Enter || !me.assistant_) return;
    std::string prompt = trimmed(me.assistant_->prompt.read(c.app()).text());
    std::string action(api::writing_enter_action(me.assistant_->selected_text, prompt));
    me.start_writing(std::move(prompt), std::move(action), c);
  });
  fields_.at(row.key).field.update(cx.app(), [](RichField& rf, gui::Context<RichField>& fc) { rf.set_show_selection_unfocused(true, fc); });
  gui::FocusHandle handle = a->prompt.read(cx.app()).focus_handle();
  assistant_ = a;
  if (window_) cx.app().update_window(*window_, [&](gui::Window& w, gui::App&) { w.focus(handle); });
  fetch_writing_status(cx);
  cx.notify();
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
          me.assistant_->unreachable = answer.error().message;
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

void BlockEditor::apply_writing(bool replace, Ctx& cx) {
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
  sync_fields(cx);
  place_caret(*caret, cx);
  changed(cx);
}

gui::AnyElement BlockEditor::render_assistant(gui::Window& w, Ctx& cx) {
  if (!assistant_) return gui::div();
  auto it = fields_.find(assistant_->anchor);
  if (it == fields_.end()) return gui::div();
  const RichField& f = it->second.field.read(cx.app());
  auto caret = f.bounds_of_offset(f.caret());
  if (!caret) return gui::div();
  const theme::ThemePalette& p = ui::pal();
  float z = ui::zoom();
  auto zp = [z](float v) { return px(v * z); };
  auto self = cx.weak_entity();
  auto on = [self](auto fn) {
    return [self, fn](const gui::ClickEvent&, gui::Window&, gui::App& app) { self.update(app, [&](BlockEditor& me, Ctx& c) { fn(me, c); }); };
  };
  const Assistant& a = *assistant_;
  bool selected = api::writing_selection_counts(a.selected_text);

  auto panel = gui::div();
  panel.id("ai-panel").flex_col().gap(gui::rems(0.5f)).p(gui::rems(0.5f)).w(zp(560)).rounded(zp(12)).border(px(1))
      .border_color(p.menu_line).bg(p.menu).text_size(zp(13))
      .shadow({gui::BoxShadow{gui::Hsla{0, 0, 0, 0.1f}, {px(0), px(10)}, px(15), px(-3)},
               gui::BoxShadow{gui::Hsla{0, 0, 0, 0.1f}, {px(0), px(4)}, px(6), px(-4)}})
      .on_key_down([self](const gui::KeyDownEvent& e, gui::Window& win, gui::App& app) {
        if (e.keystroke.key != "escape") return;
        win.stop_propagation();
        self.update(app, [](BlockEditor& me, Ctx& c) {
          const api::WritingAnswer* ans = me.writing_answer();
          if (ans && ans->phase() == api::WritingAnswer::Phase::Streaming)
            me.cancel_writing(c);
          else
            me.discard_assistant(c);
        });
      });
  auto header = gui::div();
  header.flex_row().items_center().gap(gui::rems(0.5f)).px_(gui::rems(0.25f))
      .child(gui::div().text_color(p.accent).child("\xE2\x9C\xA6"))
      .child(gui::div().flex_grow().flex_shrink().min_w(px(0)).child(gui::AnyView(a.prompt)));
  if (a.status && !a.unreachable) {
    std::string label = a.status->model_in_use();
    bool local = a.status->settings.provider == api::WritingProvider::Ollama;
    if (a.answer && a.answer->phase() != api::WritingAnswer::Phase::Failed && !a.answer->model().empty()) {
      label = a.answer->model();
      local = a.answer->local();
    }
    gui::Hsla c = local ? p.done : p.warning;
    header.child(gui::div().id("ai-badge").flex_row().items_center().gap(gui::rems(0.25f)).flex_none().max_w(zp(200))
                     .rounded(zp(6)).py(zp(2)).px_(zp(6)).bg(ui::with_alpha(c, 0.15f)).text_size(zp(11))
                     .font_weight(gui::FontWeight::Medium).text_color(c)
                     .child(gui::div().w(zp(6)).h(zp(6)).rounded(zp(3)).bg(c).flex_none())
                     .child(gui::div().truncate().child(std::string(local ? "Local" : "Cloud") + " \xC2\xB7 " + label)));
  }
  panel.child(std::move(header));
  if (a.unreachable)
    panel.child(gui::div().px_(gui::rems(0.25f)).text_size(zp(12)).text_color(p.danger)
                    .child("Could not reach the writing assistant: " + *a.unreachable));

  auto answer_box = [&](const std::string& text) {
    return gui::div().id("ai-answer").max_h(zp(288)).overflow_y_scroll().py(gui::rems(0.5f)).px_(gui::rems(0.75f)).rounded(zp(8))
        .border(px(1)).border_color(ui::with_alpha(p.accent, 0.3f)).bg(ui::with_alpha(p.accent, 0.08f))
        .line_height(zp(20)).text_color(p.fg).whitespace_normal().child(text);
  };
  auto footer = [&](std::string label, std::vector<gui::AnyElement> buttons) {
    auto row = gui::div().flex_row().gap(gui::rems(0.25f)).flex_none();
    for (auto& b : buttons) row.child(std::move(b));
    return gui::div().flex_row().items_center().justify_between().gap(gui::rems(0.5f)).px_(gui::rems(0.25f))
        .text_size(zp(12)).text_color(p.fg_faint)
        .child(gui::div().flex_shrink().min_w(px(0)).truncate().child(label)).child(std::move(row));
  };
  if (!a.answer && a.unreachable) {
    // Nothing to offer but the prompt: Enter still sends.
  } else if (!a.answer && a.status && a.status->blocked) {
    panel.child(gui::div().flex_row().flex_wrap().gap(gui::rems(0.25f)).px_(gui::rems(0.25f)).text_size(zp(12))
                    .text_color(p.fg_subtle).child(*a.status->blocked)
                    .child(gui::div().id("ai-open-settings").text_color(p.accent).cursor_pointer().child("Open settings")
                               .on_click(on([](BlockEditor& me, Ctx& c) { me.open_writing_settings(c); }))));
  } else if (!a.answer) {
    auto chips = gui::div().flex_row().flex_wrap().gap(gui::rems(0.25f));
    for (const api::WritingAction& act : api::writing_actions(a.selected_text)) {
      std::string key(act.word);
      chips.child(gui::div().id(gui::SharedString("ai-chip-" + key)).rounded(zp(6)).border(px(1)).border_color(p.line).bg(p.panel)
                      .py(zp(3)).px_(gui::rems(0.5f)).cursor_pointer().text_color(p.fg_muted).child(std::string(act.label))
                      .on_click(on([key](BlockEditor& me, Ctx& c) {
                        std::string prompt = me.assistant_ ? trimmed(me.assistant_->prompt.read(c.app()).text()) : "";
                        me.start_writing(prompt, key, c);
                      })));
    }
    panel.child(std::move(chips));
  } else {
    const api::WritingAnswer& ans = *a.answer;
    using Phase = api::WritingAnswer::Phase;
    if (ans.phase() == Phase::Streaming) {
      if (!ans.text().empty()) panel.child(answer_box(ans.text()));
      std::vector<gui::AnyElement> b;
      b.push_back(kit::Button("ai-cancel", "Cancel").on_click(on([](BlockEditor& me, Ctx& c) { me.cancel_writing(c); })).build(cx.app()));
      panel.child(footer("Writing\xE2\x80\xA6 Esc stops", std::move(b)));
    } else if (ans.phase() == Phase::Finished) {
      panel.child(answer_box(ans.shown_text()));
      bool usable = !blank(ans.text());
      std::vector<gui::AnyElement> b;
      b.push_back(kit::Button("ai-discard", "Discard").on_click(on([](BlockEditor& me, Ctx& c) { me.discard_assistant(c); })).build(cx.app()));
      b.push_back(kit::Button("ai-replace", gui::SharedString(std::string(selected ? "Replace selection" : "Replace block")))
                      .disabled(!usable).on_click(on([](BlockEditor& me, Ctx& c) { me.apply_writing(true, c); })).build(cx.app()));
      b.push_back(kit::Button("ai-insert", "Insert").variant(kit::ButtonVariant::Primary).disabled(!usable)
                      .on_click(on([](BlockEditor& me, Ctx& c) { me.apply_writing(false, c); })).build(cx.app()));
      panel.child(footer(ans.cost_label(), std::move(b)));
    } else {
      panel.child(gui::div().px_(gui::rems(0.25f)).text_size(zp(12)).text_color(p.danger).child(ans.error()));
      std::vector<gui::AnyElement> b;
      b.push_back(kit::Button("ai-discard", "Discard").on_click(on([](BlockEditor& me, Ctx& c) { me.discard_assistant(c); })).build(cx.app()));
      b.push_back(kit::Button("ai-retry", "Try again").on_click(on([](BlockEditor& me, Ctx& c) { me.retry_writing(c); })).build(cx.app()));
      panel.child(footer("", std::move(b)));
    }
  }

  gui::Size<gui::Pixels> win = w.viewport_size();
  gui::Pixels x = std::clamp(caret->origin.x, zp(8), gui::max(zp(8), win.width - zp(560) - zp(8)));
  gui::Pixels y = caret->origin.y + caret->size.height + zp(6);
  return gui::deferred(gui::anchored().position({x, y}).child(gui::AnyElement(std::move(panel)))).priority(2);
}

}  // namespace views
