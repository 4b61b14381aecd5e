#include "views/workbench/dialogs.h"

#include "kit/controls.h"
#include "kit/root.h"
#include "kit/text_editor.h"
#include "theme/palette.h"

namespace views::workbench {

namespace {

struct Prompt {
  PromptOptions prompt;
  gui::Entity<kit::TextEditor> field;
  gui::WindowId window{};
  std::optional<std::string> error;
  bool busy = false;
  gui::Subscription enter;
  gui::Task<void> request;

  void submit(gui::Context<Prompt>& cx) { submit_text(field.read(cx).text(), cx); }

  void submit_text(const std::string text, gui::Context<Prompt>& cx) {
    if (busy) return;
    busy = true;
    error.reset();
    cx.notify();
    auto job = prompt.submit;
    request = cx.spawn([job, text](gui::WeakEntity<Prompt> self, gui::AsyncApp app) -> gui::Task<void> {
      auto work = app.background_spawn([job, text] { return job(text); });
      api::Result<void> result = co_await work;
      std::optional<gui::WindowId> close;
      std::function<void(gui::App&)> after;
      app.update([&](gui::App& a) {
        self.update(a, [&](Prompt& me, gui::Context<Prompt>& c) {
          me.busy = false;
          c.notify();
          if (result) {
            close = me.window;
            after = me.prompt.after_save;
          } else {
            me.error = api::failure_text(me.prompt.failure_text, result.error());
          }
        });
      });
      // Outside the prompt's update: closing the dialog releases the prompt.
      if (close) {
        app.update([&](gui::App& a) {
          if (after) after(a);
          a.update_window(*close, [](gui::Window& w, gui::App& a2) { kit::close_dialog(w, a2); });
        });
      }
    });
  }

  gui::AnyElement render(gui::Window&, gui::Context<Prompt>& cx) {
    const auto& pal = theme::palette();
    auto col = gui::div().flex().flex_col().gap(gui::px(8)).text_size(gui::px(13));
    if (!prompt.description.empty()) col.child(gui::div().text_color(pal.fg_muted).child(prompt.description));
    col.child(gui::div().id(prompt.id + "-input").child(gui::AnyView(field)));
    if (error) col.child(gui::div().id(prompt.id + "-error").text_color(pal.danger).child(*error));
    auto self = cx.weak_entity();
    auto buttons = gui::div().flex().justify_end().gap(gui::px(8));
    buttons.child(kit::Button(prompt.id + "-cancel", "Cancel")
                      .on_click([](const gui::ClickEvent&, gui::Window& w, gui::App& a) { kit::close_dialog(w, a); })
                      .build(cx));
    if (!prompt.secondary_label.empty())
      buttons.child(kit::Button(prompt.id + "-secondary", prompt.secondary_label)
                        .on_click([self](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                          self.update(a, [](Prompt& me, gui::Context<Prompt>& c) { me.submit_text("", c); });
                        })
                        .build(cx));
    buttons.child(kit::Button(prompt.id + "-confirm", prompt.confirm_label)
                      .variant(kit::ButtonVariant::Primary)
                      .loading(busy)
                      .on_click([self](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                        self.update(a, [](Prompt& me, gui::Context<Prompt>& c) { me.submit(c); });
                      })
                      .build(cx));
    col.child(std::move(buttons));
    return gui::AnyElement(std::move(col));
  }
};

}  // namespace

void open_prompt(gui::Window& w, gui::App& cx, PromptOptions options) {
  kit::EditorOptions o;
  o.placeholder = options.placeholder;
  auto field = kit::TextEditor::make(cx, o);
  const std::string initial = options.initial;
  field.update(cx, [&](kit::TextEditor& e, gui::Context<kit::TextEditor>& c) { e.set_text(initial, c); });
  const std::string title = options.title;
  auto view = cx.new_entity<Prompt>([&](gui::Context<Prompt>& c) {
    Prompt p{std::move(options), field, w.id(), std::nullopt, false, {}, {}};
    p.enter = c.subscribe(field, [](Prompt& me, const gui::Entity<kit::TextEditor>&, const kit::EditorEvent& e,
                                    gui::Context<Prompt>& c2) {
      if (e.kind == kit::EditorEvent::Kind::Enter) me.submit(c2);
    });
    return p;
  });
  auto focus = field.read(cx).focus_handle();
  kit::open_dialog(w, cx, kit::DialogOptions{gui::px(400)}, [view, title, focus](gui::Window&, gui::App&) {
    kit::DialogContent c;
    c.title = gui::AnyElement(gui::div().child(title));
    c.body = gui::AnyElement(gui::AnyView(view));
    c.focus_order = {focus};
    return c;
  });
  field.read(cx).focus(w);
}

}  // namespace views::workbench
