#pragma once
// One space's overview: its agents as a list or a canvas, or the import graph of its code, chosen
// with the view tabs and remembered in overview.json (one file for every space).
//
// The three views belong to other parts of the program; the root hands their makers in:
//   SpaceOverviewPage::make(app, space_id, hooks);      // hooks.listing / canvas / graph
//   page.update(app, [&](auto& p, auto& cx) { p.set_space(summary, sidebar_loaded, cx); });
// Each maker gets the space id and the page's context, in which it subscribes to its view and
// emits, as the page's own, the view's requests the root must act on.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "api/records/space.h"
#include "gui/app.h"
#include "gui/element.h"
#include "views/app/events.h"

namespace views::pages::overview {

enum class OverviewView : std::uint8_t { Text = 0, Canvas = 1, Graph = 2 };

class SpaceOverviewPage;
struct Embedded {
  gui::AnyView view;
  gui::Subscription events;
};
// Makes an embedded view for the space; none leaves that view's area empty.
using ViewMaker = std::function<std::optional<Embedded>(const std::string& space_id, gui::Context<SpaceOverviewPage>&)>;

struct SpaceOverviewHooks {
  ViewMaker listing;  // the space's agents listing, reading its own keys of overview.json
  ViewMaker canvas;   // the agent canvas "All agents", layout key "overview.{id}"
  ViewMaker graph;    // the codebase graph, made on first need and kept
  // The graph should load the space's codebase again (the hub said it changed).
  std::function<void(const gui::AnyView& graph, gui::App&)> reload_graph;
  // The listing's "History" toggle for the header of the text view.
  std::function<std::optional<gui::AnyElement>(const gui::AnyView& listing, gui::App&)> history_toggle;
};

class SpaceOverviewPage {
 public:
  using Event = app::PageRequest;

  static gui::Entity<SpaceOverviewPage> make(gui::App& app, std::string space_id, SpaceOverviewHooks hooks,
                                             std::filesystem::path prefs_path = {});

  // The space as the sidebar lists it (none: not listed), and whether the sidebar has its data.
  void set_space(std::optional<api::SpaceSummary> space, bool sidebar_loaded, gui::Context<SpaceOverviewPage>& cx);
  void set_view(OverviewView view, gui::Context<SpaceOverviewPage>& cx);
  void open_space(gui::Context<SpaceOverviewPage>& cx);
  void open_overview(gui::Context<SpaceOverviewPage>& cx);
  void reload_codebase(gui::Context<SpaceOverviewPage>& cx);
  gui::AnyElement render(gui::Window& w, gui::Context<SpaceOverviewPage>& cx);

  std::string space_id;
  std::optional<api::SpaceSummary> space;
  bool sidebar_loaded = false;
  OverviewView view = OverviewView::Text;
  std::optional<gui::AnyView> listing, canvas, graph;
  std::vector<gui::Subscription> embedded_events;
  SpaceOverviewHooks hooks;
  std::filesystem::path prefs_path;
  std::uint32_t codebase_reloads = 0;

 private:
  void ensure_graph(gui::Context<SpaceOverviewPage>& cx);
};

}  // namespace views::pages::overview
