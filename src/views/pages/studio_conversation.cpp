/*
 * Shows one conversation as a chat, or a notice while there is none or it is not in chat mode yet.
 * The owner feeds it through set_summary, which creates the chat view once the mode is Chat, and
 * render picks what to show from the summary, the error and that view. The button of the notice
 * runs open_as_chat, whose task asks the hub for the switch and then announces changed
 * conversations; the page itself turns into a chat when a later summary says so.
 */
#include "views/pages/studio_conversation.h"

#include "kit/controls.h"
#include "kit/theme.h"
#include "state/changes.h"

namespace views {
namespace {

using Self = gui::WeakEntity<StudioConversationPage>;

// The parameters are taken by value because the coroutine outlives the call that starts it. The
// request runs on a background task, and its result is applied to the page through the weak handle
// after the wait.
gui::Task<void> switch_to_chat(Self self, gui::AsyncApp cx, api::ApiClient client, std::string id) {
  // An empty result means success; otherwise it holds the failure's text.
  auto job = cx.background_spawn([client, id]() -> std::optional<std::string> {
    auto r = client.post_conversation_mode(id, true);
    if (r) return std::nullopt;
    return r.error().message;
  });
  std::optional<std::string> failed = co_await job;
  self.update(cx, [&](StudioConversationPage& p, gui::Context<StudioConversationPage>& c) {
    if (failed) {
      p.error = failed;
    } else {
      // Both pooled views of this conversation are dropped before the change is announced, so that
      // whoever reacts to the announcement does not find a view made before the switch. The hook
      // is optional.
      if (p.hooks.forget_view) {
        p.hooks.forget_view("chat:" + id, c.app());
        p.hooks.forget_view("agent:" + id, c.app());
      }
      p.error.reset();
      changes::bump(changes::ChangeTopic::Conversations);
    }
    c.notify();
  });
}

gui::AnyElement notice(gui::App& cx, const std::string& title, const std::string& text, std::optional<gui::AnyElement> button) {
  const auto& theme = kit::theme(cx);
  auto box = gui::div().id("studio-notice").flex().flex_col().items_center().gap(gui::px(8)).p(gui::px(24))
                 .child(gui::div().font_weight(gui::FontWeight::Semibold).child(title))
                 .child(gui::div().text_color(theme.muted_foreground).child(text));
  if (button) box = std::move(box).child(std::move(*button));
  return gui::AnyElement(std::move(box));
}

}  // namespace

gui::Entity<StudioConversationPage> StudioConversationPage::make(gui::App& app, api::ApiClient client,
                                                                 std::optional<std::string> conversation_id, StudioHooks hooks) {
  return app.new_entity<StudioConversationPage>([&](gui::Context<StudioConversationPage>&) {
    // The initializers follow the declaration order of the members, so a new field in the class
    // needs its value at the same position here.
    return StudioConversationPage{std::move(client), std::move(conversation_id), std::nullopt, false, std::nullopt,
                                  std::move(hooks), std::nullopt, std::nullopt};
  });
}

void StudioConversationPage::set_summary(std::optional<api::ConversationSummary> s, gui::Context<StudioConversationPage>& cx) {
  summary = std::move(s);
  summary_seen = true;
  // The chat is made once and then kept across later syncs, so a repeated summary does not replace
  // it. The host's pooled view is preferred; own_chat is filled only when the hook is unset or
  // gives nothing.
  if (summary && summary->mode == api::ConversationMode::Chat && !chat && conversation_id) {
    if (hooks.chat_view) chat = hooks.chat_view(*conversation_id, cx.app());
    if (!chat) {
      own_chat = chat::ChatView::make(cx.app(), client, *conversation_id, std::nullopt);
      chat = gui::AnyView(*own_chat);
    }
  }
  cx.notify();
}

void StudioConversationPage::open_as_chat(gui::Context<StudioConversationPage>& cx) {
  if (!conversation_id) return;
  cx.spawn([client = client, id = *conversation_id](Self s, gui::AsyncApp acx) { return switch_to_chat(s, acx, client, id); })
      .detach();
}

gui::AnyElement StudioConversationPage::render(gui::Window&, gui::Context<StudioConversationPage>& cx) {
  const auto& theme = kit::theme(cx.app());
  auto page = gui::div().id("studio-conversation").flex().flex_col().size_full().bg(theme.background).text_color(theme.foreground);
  page = std::move(page).child(gui::div().id("studio-title").flex().items_center().h(gui::px(40)).px_(gui::px(16))
                                   .child(summary ? summary->title : std::string("Conversation")));
  // With an id but no sync yet, the notice is held back and just the title bar shows, so a
  // conversation still on its way is not reported as missing.
  if (!summary && (!conversation_id || summary_seen)) {
    return gui::AnyElement(std::move(page).child(notice(cx.app(), "Pick a conversation", "Choose one on the left, or start a new one.", {})));
  }
  if (summary && summary->mode != api::ConversationMode::Chat) {
    Self self = cx.weak_entity();
    auto button = kit::Button("open-as-chat", "Open as chat")
                      .variant(kit::ButtonVariant::Primary)
                      .on_click([self](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                        if (auto p = self.upgrade())
                          p->update(app, [](StudioConversationPage& me, gui::Context<StudioConversationPage>& c) { me.open_as_chat(c); });
                      })
                      .build(cx.app());
    page = std::move(page).child(notice(cx.app(), "This conversation is not a chat yet",
                                        "It was started another way. Open it as a chat to continue here.", std::move(button)));
    if (error) page = std::move(page).child(gui::div().id("studio-error").px_(gui::px(16)).text_color(theme.danger).child(*error));
    return gui::AnyElement(std::move(page));
  }
  // The zero minimum height lets the chat shrink to the space left under the title instead of
  // pushing the page taller.
  if (chat) page = std::move(page).child(gui::div().flex_1().min_h(gui::px(0)).child(*chat));
  return gui::AnyElement(std::move(page));
}

}  // namespace views
