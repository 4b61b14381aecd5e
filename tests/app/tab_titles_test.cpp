// The app tabs' titles of issue, pull request, document and terminal pages: what the sidebar's
// lists say, with the raw id (or the page's kind) only when no list knows the item.
#include "root_fixture.h"
#include "../support/scene_text.h"
#include "state/shell_prefs.h"

namespace {

class TabTitlesTest : public RootTest {};

TEST_F(TabTitlesTest, ItemPagesAreNamedFromTheSidebarsLists) {
  // Every title is saved empty, so whatever is drawn must be worked out after loading. Tabs d and
  // f point at ids that no list has, which gives the two fallbacks: the raw id for an issue, the
  // kind for a terminal.
  std::string session = R"({"workspace": "w-demo", "pages": {}, "folds": {}, "app_tabs": {"tabs": [
    {"id": "a", "location": {"workspace": "w-demo", "page": {"kind": "issue", "id": "i-1"}}, "title": ""},
    {"id": "b", "location": {"workspace": "w-demo", "page": {"kind": "pullrequest", "space": "s-web", "number": 42}}, "title": ""},
    {"id": "c", "location": {"workspace": "w-demo", "page": {"kind": "document", "id": "d-setup"}}, "title": ""},
    {"id": "d", "location": {"workspace": "w-demo", "page": {"kind": "issue", "id": "i-404"}}, "title": ""},
    {"id": "e", "location": {"workspace": "w-demo", "page": {"kind": "terminal", "id": "ft-scratch"}}, "title": ""},
    {"id": "f", "location": {"workspace": "w-demo", "page": {"kind": "terminal", "id": "ft-gone"}}, "title": ""}],
    "active": "c"}})";
  open(session);
  // The lists arrive asynchronously, so this polls for up to 100 rounds of 10 ms. Running out is
  // not asserted here; it would show up as wrong titles below.
  for (int i = 0; i < 100 && !(sidebar().issues && sidebar().pull_requests.loaded() && !sidebar().terminals.empty()); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settle();
  }
  struct Case {
    const char* tab;
    const char* shown;  // the start of the drawn title (the rest may be cut)
  };
  for (const Case& c : {Case{"a", "DEMO-1 Login redirects"}, Case{"b", "#42 Fix the login"},
                        Case{"c", "Setting up the web"}, Case{"d", "i-404"}, Case{"e", "scratch"}, Case{"f", "Terminal"}}) {
    SCOPED_TRACE(c.tab);
    std::string drawn = scene_text(*window_, std::string("app-tab-") + c.tab);
    // rfind with position 0 matches only at the start, so a title cut short at its end still
    // passes.
    EXPECT_EQ(drawn.rfind(no_spaces(c.shown), 0), 0u) << drawn;
  }
}

// Tab a was saved with the title "Issues", but in Studio mode the same page must read "Requests",
// so the stored word cannot be drawn as it is.
TEST_F(TabTitlesTest, APagesWordFollowsTheModeNowNotTheOneTheTabOpenedIn) {
  std::string session = R"({"workspace": "w-demo", "pages": {}, "folds": {}, "app_tabs": {"tabs": [
    {"id": "a", "location": {"workspace": "w-demo", "page": {"kind": "issues", "view": "active"}}, "title": "Issues"},
    {"id": "b", "location": {"workspace": "w-demo", "page": {"kind": "home"}}, "title": "Home"}],
    "active": "b"}})";
  state::app_mode::set_current(state::AppMode::Studio);
  open(session);
  for (int i = 0; i < 100 && !sidebar().issues; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settle();
  }
  ASSERT_EQ(root().session.app_tabs.tabs.size(), 2u);
  EXPECT_EQ(scene_text(*window_, "app-tab-a").rfind("Requests", 0), 0u) << scene_text(*window_);
  // The mode is set through a free function and not held by the fixture, so it is put back to Dev
  // for later tests in this process.
  state::app_mode::set_current(state::AppMode::Dev);
}

}  // namespace
