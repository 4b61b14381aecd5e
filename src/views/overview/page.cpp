/*
 * Shows one space's overview: a header of crumbs and tabs above one of the embedded views that the
 * hooks make. The listing and the canvas are made with the page, the graph when it is first chosen
 * or was the stored choice. A tab click goes through set_view, which writes the choice to the
 * prefs file and asks for a repaint, and render picks the view from that state. The crumbs open
 * nothing themselves; they emit page requests.
 */
#include "views/overview/page.h"

#include "gui/window.h"
#include "state/canvas/agents_view.h"
#include "views/ui/common.h"
#include "views/ui/page_header.h"
#include "views/ui/segmented.h"

namespace views::pages::overview {

namespace {

using Self = gui::WeakEntity<SpaceOverviewPage>;

// Splits what a maker returns: the view goes to the caller, the subscription into the page's list,
// so that it is held as long as the page is. An unset hook and a maker that returns none both end
// as an empty view. page.space_id must be set before the call.
std::optional<gui::AnyView> embed(const ViewMaker& maker, SpaceOverviewPage& page, gui::Context<SpaceOverviewPage>& cx) {
  if (!maker) return std::nullopt;
  std::optional<Embedded> made = maker(page.space_id, cx);
  if (!made) return std::nullopt;
  page.embedded_events.push_back(std::move(made->events));
  return made->view;
}

// "list" and "kanban" read as the text view.
OverviewView view_from_prefs(gui::App& app, const std::filesystem::path& path) {
  switch (agents_view::load(app, path).view) {
    case agents_view::AgentsView::Canvas: return OverviewView::Canvas;
    case agents_view::AgentsView::Graph: return OverviewView::Graph;
    default: return OverviewView::Text;
  }
}

void save_view(gui::App& app, OverviewView view, const std::filesystem::path& path) {
  agents_view::set_view(app, path,
                        view == OverviewView::Canvas  ? agents_view::AgentsView::Canvas
                        : view == OverviewView::Graph ? agents_view::AgentsView::Graph
                                                      : agents_view::AgentsView::List);
}

}  // namespace

gui::Entity<SpaceOverviewPage> SpaceOverviewPage::make(gui::App& app, std::string space_id, SpaceOverviewHooks hooks,
                                                       std::filesystem::path prefs_path) {
  return app.new_entity<SpaceOverviewPage>([&](gui::Context<SpaceOverviewPage>& cx) {
    SpaceOverviewPage p;
    p.space_id = std::move(space_id);
    p.hooks = std::move(hooks);
    p.prefs_path = prefs_path.empty() ? agents_view::overview_path() : std::move(prefs_path);
    // The id and the hooks have to be in place by now, since embed hands the id to the makers. The
    // stored view is read before the graph is considered, so only a page that opens on Graph makes
    // one here.
    p.canvas = embed(p.hooks.canvas, p, cx);
    p.listing = embed(p.hooks.listing, p, cx);
    p.view = view_from_prefs(cx.app(), p.prefs_path);
    if (p.view == OverviewView::Graph) p.graph = embed(p.hooks.graph, p, cx);
    return p;
  });
}

// An existing graph is kept, so coming back to the tab does not make another. If the maker gave
// none, the next switch to Graph tries again.
void SpaceOverviewPage::ensure_graph(gui::Context<SpaceOverviewPage>& cx) {
  if (!graph) graph = embed(hooks.graph, *this, cx);
}

void SpaceOverviewPage::set_space(std::optional<api::SpaceSummary> s, bool loaded, gui::Context<SpaceOverviewPage>& cx) {
  if (s == space && loaded == sidebar_loaded) return;
  space = std::move(s);
  sidebar_loaded = loaded;
  cx.notify();
}

void SpaceOverviewPage::set_view(OverviewView v, gui::Context<SpaceOverviewPage>& cx) {
  view = v;
  if (v == OverviewView::Graph) ensure_graph(cx);
  save_view(cx.app(), v, prefs_path);
  cx.notify();
}

void SpaceOverviewPage::open_space(gui::Context<SpaceOverviewPage>& cx) {
  cx.emit(app::PageRequest(app::page_request::Open{state::PageLocation(state::page::Space{space_id})}));
}

void SpaceOverviewPage::open_overview(gui::Context<SpaceOverviewPage>& cx) {
  cx.emit(app::PageRequest(app::page_request::Open{state::PageLocation(state::page::Overview{space_id})}));
}

// The counter goes up in either case, but the hook needs a view to act on, so it is called only
// once a graph has been made.
void SpaceOverviewPage::reload_codebase(gui::Context<SpaceOverviewPage>& cx) {
  ++codebase_reloads;
  if (graph && hooks.reload_graph) hooks.reload_graph(*graph, cx.app());
}

gui::AnyElement SpaceOverviewPage::render(gui::Window&, gui::Context<SpaceOverviewPage>& cx) {
  const auto& pal = ui::pal();
  Self self = cx.weak_entity();
  auto link = [&](std::string label, bool overview_link, std::optional<state::SavedPage> saved) {
    return ui::Crumb::with_action(
        gui::SharedString(std::move(label)),
        [self, overview_link](gui::Window&, gui::App& app) {
          self.update(app, [&](SpaceOverviewPage& p, gui::Context<SpaceOverviewPage>& c) {
            if (overview_link) p.open_overview(c);
            else p.open_space(c);
          });
        },
        std::move(saved));
  };
  auto page = gui::div().id("space-overview").flex().flex_col().size_full();
  const auto overview_page = state::SavedPage::from_page(state::PageLocation(state::page::Overview{space_id}));
  if (!space) {
    page.child(ui::page_header(cx.app(), {link("Agents", true, overview_page)}));
    auto centre = gui::div().id("overview-missing").flex_1().min_h(gui::px(0)).flex().items_center().justify_center().text_color(pal.fg_subtle);
    // Until the sidebar has its data, a missing space proves nothing, so the area stays blank
    // instead of showing a false message.
    if (sidebar_loaded) centre.child("This space is not in the current workspace.");
    return gui::AnyElement(std::move(page).child(std::move(centre)));
  }
  std::vector<ui::Crumb> crumbs;
  crumbs.push_back(link(space->name, false, state::SavedPage::from_page(state::PageLocation(state::page::Space{space_id}))));
  crumbs.push_back(link(view == OverviewView::Graph ? "Codebase" : "All agents", true, overview_page));
  auto right = gui::div().flex().items_center().gap(gui::rems(0.75f));
  if (view == OverviewView::Text && listing && hooks.history_toggle)
    if (auto toggle = hooks.history_toggle(*listing, cx.app())) right.child(std::move(*toggle));
  // The tab order must follow the OverviewView values, because the index is cast both ways: Graph
  // is 2, so it selects tabs[2], and a click on that tab gives back 2.
  std::vector<ui::SegmentItem> tabs(3);
  tabs[0].label = "List", tabs[0].value = "list", tabs[0].icon = "text";
  tabs[1].label = "Canvas", tabs[1].value = "canvas", tabs[1].icon = "canvas";
  tabs[2].label = "Graph", tabs[2].value = "graph", tabs[2].icon = "graph";
  right.child(ui::segmented_control("overview-view", tabs, static_cast<std::size_t>(view), false,
                                    [self](std::size_t i, gui::Window&, gui::App& app) {
                                      self.update(app, [&](SpaceOverviewPage& p, gui::Context<SpaceOverviewPage>& c) {
                                        // Compared with the view at the time of the click, so
                                        // choosing the current tab neither writes the file nor
                                        // repaints.
                                        if (i != static_cast<std::size_t>(p.view)) p.set_view(static_cast<OverviewView>(i), c);
                                      });
                                    }));
  page.child(ui::page_header(cx.app(), std::move(crumbs), {}, gui::AnyElement(std::move(right))));
  auto body = gui::div().id("overview-body").flex_1().min_h(gui::px(0)).min_w_0().flex().flex_col();
  // Without a graph the Graph tab falls back to the listing, while a missing canvas or listing
  // leaves the body empty.
  std::optional<gui::AnyView> shown;
  if (view == OverviewView::Canvas) shown = canvas;
  else if (view == OverviewView::Graph) shown = graph ? graph : listing;
  else shown = listing;
  if (shown) body.child(gui::div().size_full().child(gui::AnyElement(*shown)));
  return gui::AnyElement(std::move(page).child(std::move(body)));
}

}  // namespace views::pages::overview
