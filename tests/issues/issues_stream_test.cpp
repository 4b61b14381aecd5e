// The issues page under the root: an issue the hub tells of on its event stream reaches the list
// shown, through the sidebar's reload and the root's hand-over.
#include "../app/root_fixture.h"
#include "../support/ui_fixture.h"
#include "views/issues/page.h"

namespace {

class IssuesStream : public RootTest {
 protected:
  void wait_until(const std::function<bool()>& done) {
    for (int i = 0; i < 500 && !done(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      t_.advance_clock(std::chrono::milliseconds(100));  // past the feeds' short waits
      settle();
      window_->draw();
    }
  }
  // The window's text, spaces left out.
  std::string shown_text() {
    window_->draw();
    return views_test::all_text(window_->scene());
  }
};

TEST_F(IssuesStream, AnIssueTheHubTellsOfJoinsTheListShown) {
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  for (int i = 0; i < 200; ++i) {
    auto open_streams = connection_->request("GET", "/__fixture/events", std::nullopt, std::nullopt);
    if (open_streams && open_streams->body.find("\"/api/events\":1") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  open_item(state::page::Issues{"all"});
  auto page = [&]() -> const IssuesPage* {
    const auto* issues = root().page.as<app::main_page::Issues>();
    return issues ? &issues->view.read(t_.app()) : nullptr;
  };
  wait_until([&] { return page() && page()->issues; });
  ASSERT_TRUE(page() && page()->issues);
  EXPECT_EQ(shown_text().find("Arrivedonthestream"), std::string::npos);
  // The hub holds one more issue and says so on its stream.
  auto list = connection_->request("GET", "/api/issues?workspace=w-demo", std::nullopt, std::nullopt);
  ASSERT_TRUE(list);
  std::string body = list->body;
  ASSERT_EQ(body.back(), ']');
  body.pop_back();
  body += std::string(body.size() > 1 ? "," : "") +
          R"({"id": "i-stream", "identifier": "DEMO-900", "workspaceId": "w-demo", "number": 900, "title": "Arrived on the stream",)"
          R"( "status": "todo", "priority": "none", "labelIds": [], "parentId": null, "links": [], "position": 900,)"
          R"( "createdBy": "owner", "createdAt": 1700000000000, "updatedAt": 1700000000000}])";
  route(R"({"method": "GET", "path": "/api/issues", "query": {"workspace": "w-demo"}, "body": )" + body + "}");
  control("POST", "/__fixture/events", R"({"data": {"type": "changed", "topic": "issues"}})");
  wait_until([&] { return shown_text().find("Arrivedonthestream") != std::string::npos; });
  EXPECT_NE(shown_text().find("Arrivedonthestream"), std::string::npos);
}

}  // namespace
