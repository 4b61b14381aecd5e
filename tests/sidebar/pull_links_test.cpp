// A pull request's address comes from the hub: its row opens only web addresses in the browser.
#include <gtest/gtest.h>

#include "tree_support.h"
#include "views/sidebar/pull_rows.h"

using namespace sidebar;

namespace {

// A view that draws nothing but one pull request's row. It shares `request` with the fixture, so a
// test can change the address between draws without building a new window.
struct LinkHost {
  gui::Entity<Sidebar> sidebar;
  std::shared_ptr<api::PullRequestSummary> request;
  gui::AnyElement render(gui::Window& w, gui::Context<LinkHost>& cx) {
    // The row needs the sidebar and its context, which are at hand only inside the update
    // callback. The element is therefore carried out through this optional, filled by the time
    // update returns.
    std::optional<gui::AnyElement> out;
    sidebar.update(cx.app(), [&](Sidebar& s, gui::Context<Sidebar>& c) {
      auto column = gui::div().w(gui::px(300)).h(gui::px(600)).flex().flex_col();
      column.child(render_pull_request_rows(s, *request, std::nullopt, PullRequestSpace{"s-web", "web"}, std::vector<PullRequestChild>{}, w, c));
      out = gui::AnyElement(std::move(column));
    });
    return std::move(*out);
  }
};

class PullLinks : public tree_test::TreeTest {
 protected:
  // The order matters: start() has to create the sidebar before its handle is copied, and the view
  // is needed for the root, which the window then shows.
  void show_row() {
    start();
    auto sb = *sidebar;
    request = std::make_shared<api::PullRequestSummary>();
    request->number = 12;
    request->title = "Fix the login";
    request->branch = "fix/login";
    view = t.app().new_entity<LinkHost>([&](auto&) { return LinkHost{sb, request}; });
    root = kit::Root::make(t.app(), gui::AnyView(*view));
    auto r = *root;
    window.emplace(t.open_window([r](gui::Window&, gui::App&) { return gui::AnyView(r); }));
  }
  void use_url(const std::string& url) {
    request->url = url;
    // Writing to the shared request tells the view nothing, so it is notified by hand; the next
    // draw then builds the row for the new address.
    view->update(t.app(), [](LinkHost&, gui::Context<LinkHost>& c) { c.notify(); });
    window->draw();
  }
  void click(std::string_view id, gui::MouseButton b = gui::MouseButton::Left) {
    window->draw();
    window->simulate_click(id, b);
    t.run_until_parked();
    window->draw();
  }
  std::shared_ptr<api::PullRequestSummary> request;
  std::optional<gui::Entity<LinkHost>> view;
};

TEST_F(PullLinks, OnlyAWebAddressOpensFromTheRowButtonAndTheMenu) {
  struct Case {
    std::string url;
    bool opens;
  };
  show_row();
  for (const Case& c : {Case{"https://github.com/o/web/pull/12", true}, Case{"http://forge.local/o/web/pull/12", true},
                        Case{"file:///etc/passwd", false}, Case{"vscode://file/etc/passwd", false}}) {
    SCOPED_TRACE(c.url);
    use_url(c.url);
    // The row's id contains the address, so each case has a row id of its own.
    const std::string row = "pr-row." + c.url;
    // The platform gathers opened addresses over the whole test, so each case starts from an empty
    // list.
    t.platform().opened_urls.clear();
    window->simulate_hover(row);
    t.run_until_parked();
    click(row + ".action.0");  // the row's "Open in browser"
    click("context-menu-" + row, gui::MouseButton::Right);
    click("menu-row-Open in browser");
    // A web address is expected twice, once from the button and once from the menu. For any other
    // scheme both ways must leave the list empty.
    const std::vector<std::string> expected = c.opens ? std::vector<std::string>{c.url, c.url} : std::vector<std::string>{};
    EXPECT_EQ(t.platform().opened_urls, expected);
  }
}

}  // namespace
