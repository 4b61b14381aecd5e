#pragma once
// The page of one saved dashboard: its title and freshness, a refresh through the conversation
// that made it, that conversation, and its HTML page opened in the browser inside a sandbox.
//
// Hosting (the application root):
//   auto page = DashboardPage::make(app, client, dashboard_id);    // starts its load loop
//   subscribe to DashboardPage::OpenConversation (the conversation id) and open it;
//   page.update(app, [&](auto& p, auto& cx) { p.set_conversation_live(live, cx); });
#include <optional>
#include <string>

#include "api/client.h"
#include "api/records/dashboard.h"
#include "gui/app.h"
#include "gui/element.h"

namespace views::pages::dashboard {

class DashboardPage {
 public:
  struct OpenConversation {
    std::string conversation_id;
  };
  using Event = OpenConversation;

  static gui::Entity<DashboardPage> make(gui::App& app, api::ApiClient client, std::string dashboard_id);

  void set_conversation_live(bool live, gui::Context<DashboardPage>& cx);
  void refresh(gui::Window& w, gui::Context<DashboardPage>& cx);
  void open_in_browser(gui::Window& w, gui::Context<DashboardPage>& cx);
  gui::AnyElement render(gui::Window& w, gui::Context<DashboardPage>& cx);

  std::optional<api::Dashboard> dashboard;
  std::string dashboard_id;
  api::ApiClient client;
  bool not_found = false;
  bool conversation_live = false;
  bool refreshing = false;
  gui::Task<void> load_task;
  std::optional<std::string> load_error;  // the first load failed: why (a record, once read, stays)
};

// Opens a page of a conversation in the browser the same way, in `window`.
void open_conversation_page(api::ApiClient client, std::string conversation_id, std::string path, std::string title,
                            gui::Window& window, gui::App& app);

}  // namespace views::pages::dashboard

namespace dashboard {
using views::pages::dashboard::open_conversation_page;
}
