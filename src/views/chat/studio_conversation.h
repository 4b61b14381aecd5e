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
#include <vector>

#include "api/records/chat.h"
#include "api/records/dashboard.h"
#include <string>

#include "api/client.h"
#include "api/records/conversation.h"
#include "gui/app.h"
#include "views/chat/view.h"

namespace views {

struct StudioHooks {
  std::function<void(const std::string& key, gui::App&)> forget_view;
  std::function<std::optional<gui::AnyView>(const std::string& conversation_id, gui::App&)> chat_view;
  // The dashboard page of a dashboard id (the root opens it).
  std::function<void(const std::string& dashboard_id, gui::Window&, gui::App&)> open_dashboard;
  // Prepares a conversation's page and opens it in the browser (the dashboards module's business).
  std::function<void(const std::string& conversation_id, const api::ConversationPage& page, gui::Window&, gui::App&)> open_page;
  // A failure to show (the window's notice list when hosted).
  std::function<void(const std::string& text, gui::App&)> notify;
};

class StudioConversationPage {
 public:
  static gui::Entity<StudioConversationPage> make(gui::App& app, api::ApiClient client,
                                                  std::optional<std::string> conversation_id, StudioHooks hooks = {});

  void set_summary(std::optional<api::ConversationSummary> summary, gui::Context<StudioConversationPage>& cx);
  void open_as_chat(gui::Context<StudioConversationPage>& cx);
  // Turns the conversation into a chat: at once while the agent is idle, else after a confirmation.
  void ask_open_as_chat(gui::Window& w, gui::Context<StudioConversationPage>& cx);
  void set_dashboards(std::vector<api::Dashboard> list, gui::Context<StudioConversationPage>& cx);
  void save_as_dashboard(gui::Context<StudioConversationPage>& cx);
  // The dashboard saved from this conversation's first page, if any.
  const api::Dashboard* first_page_dashboard() const;
  gui::AnyElement render(gui::Window& w, gui::Context<StudioConversationPage>& cx);

  api::ApiClient client;
  std::optional<std::string> conversation_id;
  std::optional<api::ConversationSummary> summary;
  bool summary_seen = false;
  std::optional<std::string> error;
  StudioHooks hooks;
  std::optional<gui::AnyView> chat;  // the chat shown while the conversation is in chat mode
  std::optional<gui::Entity<chat::ChatView>> own_chat;
  std::vector<api::ConversationPage> pages;
  std::vector<api::Dashboard> dashboards;
  std::optional<api::Dashboard> saved_dashboard;
  bool saving = false;
  std::uint64_t page_loads = 0;  // answers that changed the list (tests)
  gui::Task<void> pages_task;
};

}  // namespace views
