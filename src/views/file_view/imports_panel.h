#pragma once
// The imports panel: the projects that other terminal tools on the hub's host know about, turned
// into spaces with their tabs and agents. Hosted by the app settings page and by onboarding,
// which make it, call `refresh_status` and draw it; onboarding listens to `ImportsFinished`.
//
//   auto panel = ImportsPanel::make(cx, client, std::nullopt, /*in_settings=*/true);
//   panel.update(cx, [](auto& p, auto& c) { p.refresh_status(c); });
#include <optional>
#include <string>
#include <utility>

#include "api/client.h"
#include "gui/app.h"
#include "gui/window.h"
#include "state/file_view/imports.h"

namespace imports {

// After every import answer: the first imported project's path and space id, if any.
struct ImportsFinished {
  std::optional<std::pair<std::string, std::string>> first;
};

class ImportsPanel {
 public:
  using Event = ImportsFinished;
  static gui::Entity<ImportsPanel> make(gui::App& cx, api::ApiClient client, std::optional<std::string> workspace,
                                        bool in_settings);
  ImportsPanel(api::ApiClient client, std::optional<std::string> workspace, bool in_settings);

  void refresh_status(gui::Context<ImportsPanel>& cx);
  void run_import(gui::Context<ImportsPanel>& cx);
  void set_workspace(std::optional<std::string> id) { state_.workspace = std::move(id); }
  void toggle_row(std::size_t index, gui::Context<ImportsPanel>& cx);
  void toggle_open_sessions(gui::Context<ImportsPanel>& cx);
  void toggle_resume_agents(gui::Context<ImportsPanel>& cx);

  const ImportsState& state() const { return state_; }
  bool in_settings() const { return in_settings_; }

  gui::AnyElement render(gui::Window& w, gui::Context<ImportsPanel>& cx);

 private:
  api::ApiClient client_;
  ImportsState state_;
  bool in_settings_ = false;
  std::vector<gui::Task<void>> loads_;  // overlapping status loads each apply their answer
  gui::Task<void> run_;
};

}  // namespace imports
