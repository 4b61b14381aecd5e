#pragma once
// The studio page of one conversation: its chat, or, for a conversation started another way, a
// notice with "Open as chat", which asks the hub to switch the conversation to chat mode.
//
// Hosting (the application root):
//   auto page = StudioConversationPage::make(app, client, conversation_id, hooks);
//   page.update(app, [&](auto& p, auto& cx) { p.set_summary(summary, cx); });   // on every sync
//   hooks.forget_view("chat:{id}") / ("agent:{id}") drop the root's pooled views after a switch;
//   hooks.chat_view(id) gives the pooled chat view to show (or none: the page makes its own).
#include <functional>
#include <optional>
#include <string>

#include "api/client.h"
#include "api/records/conversation.h"
#include "gui/app.h"
#include "views/chat_view.h"

namespace views {

struct StudioHooks {
  std::function<void(const std::string& key, gui::App&)> forget_view;
  std::function<std::optional<gui::AnyView>(const std::string& conversation_id, gui::App&)> chat_view;
};

class StudioConversationPage {
 public:
  static gui::Entity<StudioConversationPage> make(gui::App& app, api::ApiClient client,
                                                  std::optional<std::string> conversation_id, StudioHooks hooks = {});

  void set_summary(std::optional<api::ConversationSummary> summary, gui::Context<StudioConversationPage>& cx);
  void open_as_chat(gui::Context<StudioConversationPage>& cx);
  gui::AnyElement render(gui::Window& w, gui::Context<StudioConversationPage>& cx);

  api::ApiClient client;
  std::optional<std::string> conversation_id;
  std::optional<api::ConversationSummary> summary;
  bool summary_seen = false;
  std::optional<std::string> error;
  StudioHooks hooks;
  std::optional<gui::AnyView> chat;  // the chat shown while the conversation is in chat mode
  std::optional<gui::Entity<chat::ChatView>> own_chat;
};

}  // namespace views
