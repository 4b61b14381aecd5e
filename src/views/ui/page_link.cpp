/*
 * Makes elements act as links to pages and routes the opening to the window they are in. A
 * window's opener has to be registered before open() has any effect. Both action() and the
 * Ctrl-click of host() go through open(), which looks the opener up at the time of the click, so
 * replacing it also changes where links already built lead.
 */
#include "views/ui/page_link.h"

#include <unordered_map>

#include "views/menu/menu.h"
#include "views/ui/common.h"

namespace page_link {

namespace {

// One map per thread: a window has to be registered on the thread that later opens pages in it,
// and no lock is needed.
std::unordered_map<gui::WindowId, SharedOpener>& registry() {
  thread_local std::unordered_map<gui::WindowId, SharedOpener> r;
  return r;
}

// Any kind not named here falls through to "Documents".
std::string list_title(const std::string& kind, bool studio) {
  if (kind == "pulls") return studio ? "Updates to review" : "Pull & merge requests";
  if (kind == "agents") return "Agents";
  if (kind == "processes") return "Processes";
  if (kind == "conversations") return "Conversations";
  return "Documents";
}

}  // namespace

std::string title(const state::SavedPage& page, bool studio) {
  using namespace state::saved;
  const state::SavedPageVariant& v = page;
  if (std::holds_alternative<Home>(v)) return "Home";
  if (std::holds_alternative<Graph>(v)) return "Graph";
  if (auto* d = std::get_if<Doc>(&v)) {
    // "notes/plan.md" gives "plan.md" and a path without a slash is kept whole; "notes/" and an
    // empty path leave nothing and give "Brain".
    auto slash = d->path.rfind('/');
    std::string last = slash == std::string::npos ? d->path : d->path.substr(slash + 1);
    return last.empty() ? "Brain" : last;
  }
  if (std::holds_alternative<Document>(v) || std::holds_alternative<Folder>(v)) return "Document";
  if (std::holds_alternative<Space>(v)) return "Space";
  if (std::holds_alternative<Canvas>(v)) return "Canvas";
  if (auto* l = std::get_if<List>(&v)) return list_title(l->list, studio);
  if (std::holds_alternative<Settings>(v)) return "Workspace settings";
  if (std::holds_alternative<AppSettings>(v)) return "Settings";
  if (std::holds_alternative<Issues>(v)) return studio ? "Requests" : "Issues";
  if (auto* i = std::get_if<Issue>(&v)) return i->id;
  if (auto* pr = std::get_if<PullRequest>(&v)) return "#" + std::to_string(pr->number);
  if (std::holds_alternative<Overview>(v)) return "Overview";
  if (std::holds_alternative<FreeTerminal>(v)) return "Terminal";
  // Reached by every page kind not tested above, so a new member of the variant gets this title
  // until it has its own branch.
  return studio ? "Progress" : "Shipping";
}

SharedOpener register_window(gui::WindowId window, Opener opener) {
  auto& r = registry();
  SharedOpener fresh = std::make_shared<const Opener>(std::move(opener));
  auto it = r.find(window);
  if (it == r.end()) {
    r.emplace(window, std::move(fresh));
    return nullptr;
  }
  // Swaps the new opener in and hands the old one back, still alive for as long as someone holds
  // it.
  return std::exchange(it->second, std::move(fresh));
}

SharedOpener opener_for_window(const gui::Window& window) {
  auto& r = registry();
  auto it = r.find(window.id());
  return it == r.end() ? nullptr : it->second;
}

void open(const state::SavedPage& page, gui::Window& w, gui::App& cx) {
  // The reference is taken before the call, so an opener may register windows itself.
  SharedOpener opener = opener_for_window(w);
  // An empty std::function would throw when called, so a registered but empty opener counts as
  // none.
  if (opener && *opener) (*opener)(page, w, cx);
}

Action action(state::SavedPage page) {
  return std::make_shared<const std::function<void(gui::Window&, gui::App&)>>(
      [page = std::move(page)](gui::Window& w, gui::App& cx) { open(page, w, cx); });
}

gui::AnyElement host(gui::App& cx, gui::SharedString id, gui::Div element, std::optional<state::SavedPage> target, gui::SharedString label,
                     ClickAction click) {
  if (!target && !click) return element;
  // A link with only an action gets no drag and no page menu, as those need a page.
  if (!target) {
    element.on_click([click](const gui::ClickEvent&, gui::Window& w, gui::App& cx) { (*click)(w, cx); });
    return element;
  }
  // The click handler shares this copy; it cannot rely on target itself, which is moved into the
  // menu host at the end.
  auto page = std::make_shared<const state::SavedPage>(*target);
  // Dragged, it carries its page (onto the app tab strip, for one), under its own label.
  element.on_drag<PageDrag>(PageDrag{*target, std::string(label.view())},
                            [](const PageDrag& d, gui::Point<gui::Pixels>, gui::Window&, gui::App& app) {
                              PageGhost ghost = PageGhost::from_drag(d);
                              return gui::AnyView(app.new_entity<PageGhost>([ghost](gui::Context<PageGhost>&) { return ghost; }));
                            });
  // Ctrl-click opens the page in a new app tab, in place of the link's own action.
  element.on_click([click, page](const gui::ClickEvent& e, gui::Window& w, gui::App& cx) {
    if (e.down.modifiers.control) open(*page, w, cx);
    else if (click) (*click)(w, cx);
  });
  // The tooltip, the middle click and "Open in new tab": the menu module's context-menu host.
  return menu::with_context_menu(cx, std::move(id), std::move(element), std::move(target), std::move(label));
}

// A label that is set wins even when it is empty, and studio matters only without one. Drags begun
// in host() carry a label, so their ghost does not need title().
PageGhost PageGhost::from_drag(const PageDrag& drag, bool studio) {
  return PageGhost{gui::SharedString(drag.label ? *drag.label : title(drag.page, studio))};
}

gui::AnyElement PageGhost::render(gui::Window&, gui::Context<PageGhost>&) {
  const auto& p = ui::pal();
  return gui::div().id("page-ghost").flex().flex_row().items_center().h(ui::zpx(28)).px_(gui::rems(0.5f)).rounded(ui::zpx(6)).border_1()
      .border_color(p.menu_line).bg(p.menu).text_size(ui::zpx(13)).font_weight(gui::FontWeight::Medium).text_color(p.fg_muted)
      .child(label);
}

}  // namespace page_link
