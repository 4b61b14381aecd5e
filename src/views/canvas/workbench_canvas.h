#pragma once
// The canvas of a workbench's space: made when the workbench shows its canvas, handed the tabs
// at every change, drawn in place of the pane grid, and dropped when the grid comes back. A card
// that asks to be opened shows its tab in the workbench; a hub action makes it read its tabs again.
#include <memory>
#include <optional>

#include "api/client.h"
#include "api/records/space.h"
#include "views/canvas/agent_canvas.h"
#include "views/workbench/workbench.h"

namespace canvas {

class WorkbenchCanvas {
 public:
  // Fills `hooks` (all but `remember`) with this canvas's.
  static std::shared_ptr<WorkbenchCanvas> install(views::workbench::CanvasHooks& hooks, api::ApiClient api, api::SpaceSummary space,
                                                  gui::App& app,
                                                  std::optional<gui::Sender<state::ClosedEntry>> closed_entries = std::nullopt);
  // The workbench that shows the canvas: it opens the cards' tabs.
  void attach(gui::Entity<views::workbench::Workbench> workbench);
  const std::optional<gui::Entity<AgentCanvas>>& canvas() const { return canvas_; }

 private:
  void open(const std::string& key, const std::string& title);
  void close();
  void sync(const std::vector<api::TabSummary>& tabs, const std::vector<api::ConversationSummary>& conversations,
            const std::vector<api::ShellAgent>& agents);
  void on_event(const CanvasEvent& e, gui::App& app);

  gui::App* app_ = nullptr;
  api::ApiClient api_;
  api::SpaceSummary space_;
  std::optional<gui::WeakEntity<views::workbench::Workbench>> workbench_;
  std::optional<gui::Entity<AgentCanvas>> canvas_;
  std::optional<gui::Subscription> events_;
  std::optional<gui::Sender<state::ClosedEntry>> closed_entries_;

  explicit WorkbenchCanvas(api::ApiClient api) : api_(std::move(api)) {}
};

}  // namespace canvas
