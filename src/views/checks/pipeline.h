#pragma once
// The pipeline page: where a workspace's issues stand on their way from work to main, in the
// columns In work, Ready, In batch and On main, and the start of an integration batch from the
// Ready issues the user picked.
//
//   auto page = views::PipelinePage::make(cx, client, workspace_id);   // none: no workspace chosen
//   page.update(cx, [&](auto& p, auto& c) { p.set_conversations(titles, c); });
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

#include "api/client.h"
#include "gui/app.h"
#include "gui/window.h"
#include "state/app/attention_tables.h"
#include "views/app/events.h"

namespace views {

class PipelinePage {
 public:
  using Event = app::PageRequest;
  // Conversation id to its title and activity, from the sidebar's conversations.
  using Conversations = std::unordered_map<std::string, attention::ConversationTitle>;

  static gui::Entity<PipelinePage> make(gui::App& cx, api::ApiClient client, std::optional<std::string> workspace);
  PipelinePage(api::ApiClient client, std::optional<std::string> workspace) : client(std::move(client)), workspace(std::move(workspace)) {}

  // Replaces the conversations when they differ, and redraws then.
  void set_conversations(Conversations conversations, gui::Context<PipelinePage>& cx);
  void toggle_pick(const std::string& issue, gui::Context<PipelinePage>& cx);
  // Keeps the picks that are still Ready; replaces the view (and redraws) only when it changed.
  void store_view(api::PipelineView view, gui::Context<PipelinePage>& cx);
  // A load that failed before any view arrived: the page says so in place of empty columns.
  void load_failed(const api::Failure& failure, gui::Context<PipelinePage>& cx);
  // After a batch started: no picks, and a fresh load at once.
  void after_integrate(gui::Context<PipelinePage>& cx);
  // The integrate prompt for the picked Ready issues; nothing without picks, workspace or view.
  void open_integrate_prompt(gui::Window& window, gui::Context<PipelinePage>& cx);

  gui::AnyElement render(gui::Window& window, gui::Context<PipelinePage>& cx);

  api::ApiClient client;
  std::optional<std::string> workspace;
  std::optional<api::PipelineView> view;
  std::optional<std::string> update_version;  // never empty
  std::optional<std::string> load_error;      // only while no view has loaded
  std::set<std::string> picked;
  Conversations conversations;
  std::uint32_t redraws = 0;  // stored views and conversation maps that changed what is drawn
  // The columns row's sideways position, which its scrollbar shows and moves: a plain wheel only
  // scrolls up and down, so without the bar a column past the edge was out of reach.
  gui::ScrollHandle columns_scroll;

 private:
  gui::Task<void> load_task_;
  void start_loading(gui::Context<PipelinePage>& cx);
};

}  // namespace views
