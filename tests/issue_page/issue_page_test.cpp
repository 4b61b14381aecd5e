// The issue page on the fixture hub: loading and its phases, the header, the timeline, the
// delayed save of the title and description, comments, and the review mark of an agent's issue.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <functional>
#include <thread>

#include "../support/hub_page.h"
#include "page_connection.h"
#include "../support/scene_text.h"
#include "../support/test_files.h"
#include "base/unicode_text.h"
#include "gui/test_platform.h"
#include "gui/window.h"
#include "json/json.h"
#include "kit/root.h"
#include "remote/connection.h"
#include "state/changes.h"
#include "views/block_editor/rich_field.h"
#include "views/issue_page/page.h"

namespace {

struct Listener {
  gui::Subscription sub;
};

class IssuePageView : public test_support::HubPageTest {
 protected:
  void SetUp() override {
    HubPageTest::SetUp();
    connection_ = issue_page_test::connection();
    views::RichField::register_keys(t.app());  // the editors' keys, as the program binds them
  }
  void TearDown() override {
    w.reset();
    listener_ = {};
    page_ = {};
    settle();
    HubPageTest::TearDown();
  }
  // `first` runs on the page as soon as it is made, before its first load is answered.
  void open(const std::string& id, std::function<void(IssuePage&, gui::Context<IssuePage>&)> first = {}) {
    gui::WindowOptions options;
    options.bounds = gui::Bounds<gui::Pixels>{{gui::px(0), gui::px(0)}, {gui::px(1200), gui::px(1600)}};
    w.emplace(t.open_window([&](gui::Window& w, gui::App& cx) {
      page_ = IssuePage::make(cx, api::ApiClient(connection_), id, w.id());
      if (first) page_.update(cx, first);
      listener_ = cx.new_entity<Listener>([&](gui::Context<Listener>& c) {
        return Listener{c.subscribe(page_, [this](Listener&, gui::Entity<IssuePage>&, const app::PageRequest& e,
                                                  gui::Context<Listener>&) { requests_.push_back(e); })};
      });
      return gui::AnyView(kit::Root::make(cx, gui::AnyView(page_)));
    }, options));
    settle();
  }
  IssuePage& page() { return const_cast<IssuePage&>(page_.read(t.app())); }
  std::vector<std::pair<std::string, std::string>> log(const std::string& line) {
    std::vector<std::pair<std::string, std::string>> out;
    auto answer = connection_->request("GET", "/__fixture/requests", std::nullopt, std::nullopt);
    if (!answer) return out;
    auto parsed = json::parse(answer->body);
    if (!parsed) return out;
    for (const json::Value& e : parsed->as_array()) {
      const json::Value* method = e.find("method");
      const json::Value* target = e.find("target");
      const json::Value* body = e.find("body");
      if (method && target && (method->as_string() + " " + target->as_string()) == line)
        out.emplace_back(line, body && body->is_string() ? body->as_string() : std::string());
    }
    return out;
  }
  void control(const std::string& method, const std::string& path, std::optional<std::string> body) {
    auto answer = connection_->request(method, path, body ? std::optional<std::string>("application/json") : std::nullopt, body);
    ASSERT_TRUE(answer && answer->status == 200) << path;
  }
  void route(const std::string& json) { control("POST", "/__fixture/routes", json); }
  std::string text(const char* id) { return no_spaces(scene_text(*w, id)); }
  bool shown(const char* id) { return w->bounds_of(id).has_value(); }
  void type_title(std::string_view s) {
    w->simulate_click("issue-title");
    for (char c : s) w->simulate_input(std::string(1, c));
  }

  std::shared_ptr<corvex::remote::Connection> connection_;
  gui::Entity<IssuePage> page_;
  gui::Entity<Listener> listener_;
  std::vector<app::PageRequest> requests_;
};

TEST_F(IssuePageView, ShowsTheIssueWithItsTimelineOldestFirst) {
  open("i-2");
  ASSERT_EQ(page().load_state, IssuePage::LoadState::Loaded);
  EXPECT_NE(text("issue-page").find("Issues"), std::string::npos);
  EXPECT_NE(text("issue-page").find("DEMO-2"), std::string::npos);
  EXPECT_EQ(page().title_input.read(t.app()).text(), "Rate limits for the public API");
  EXPECT_NE(text("issue-description").find("Limiteachtoken"), std::string::npos) << text("issue-page");
  EXPECT_TRUE(shown("issue-start-agent"));
  EXPECT_FALSE(shown("issue-move-in-progress"));  // todo, but no conversation link
  EXPECT_FALSE(shown("issue-save-state"));
  // Activity and comments in time order; the description edit is not listed.
  const std::string timeline = text("issue-timeline");
  const auto created = timeline.find("Youcreatedtheissue");
  const auto status = timeline.find("YoumoveditfromBacklogtoTodo"), asked = timeline.find("Shouldthelimit");
  const auto priority = timeline.find("corvexsetthepriority"), answer = timeline.find("Pertoken");
  ASSERT_NE(created, std::string::npos) << timeline;
  EXPECT_LT(created, status);
  EXPECT_LT(status, asked);
  EXPECT_LT(asked, answer);
  EXPECT_LT(answer, priority);
  EXPECT_FALSE(shown("issue-activity-a-2"));
  EXPECT_NE(timeline.find("Anagent"), std::string::npos);
  EXPECT_EQ(log("GET /api/issue-labels?workspace=w-demo").size(), 1u);
  EXPECT_TRUE(log("POST /api/issues/i-2/review").empty());  // created by the owner
}

TEST_F(IssuePageView, MissingAndFailingIssuesShowTheirPhases) {
  route(R"({"method": "GET", "path": "/api/issues/i-404", "status": 404, "body": {"error": "no such issue"}})");
  open("i-404");
  EXPECT_EQ(page().load_state, IssuePage::LoadState::NotFound);
  EXPECT_EQ(text("issue-not-found"), "Thisissuedoesnotexist.");
  EXPECT_FALSE(shown("issue-start-agent"));

  route(R"({"method": "GET", "path": "/api/issues/i-2", "status": 500, "body": {"error": "boom"}, "times": 1})");
  requests_.clear();
  w.reset();
  page_ = {};
  settle();
  open("i-2");
  EXPECT_EQ(page().load_state, IssuePage::LoadState::Failed);
  EXPECT_NE(text("issue-load-failed").find("Couldnotloadthisissue:theserverdidnotanswer."), std::string::npos);
  w->simulate_click("load-failed-retry");
  settle();
  EXPECT_EQ(page().load_state, IssuePage::LoadState::Loaded);
  EXPECT_TRUE(shown("issue-scroll"));

  // A success answer that cannot be read was answered: the panel must not say it was not.
  route(R"({"method": "GET", "path": "/api/issues/i-2", "status": 200, "text": "not json", "times": 1})");
  w.reset();
  page_ = {};
  settle();
  open("i-2");
  EXPECT_EQ(page().load_state, IssuePage::LoadState::Failed);
  EXPECT_EQ(text("issue-load-failed").find("didnotanswer"), std::string::npos);
  EXPECT_NE(text("issue-load-failed").find("Couldnotloadthisissue:theserver'sanswercouldnotberead."), std::string::npos);
}

// Other pages open an issue by its identifier; the hub knows issues by id.
TEST_F(IssuePageView, AnIdentifierIsLookedUpAndTheIssueLoadedByItsId) {
  open("DEMO-1");
  ASSERT_EQ(page().load_state, IssuePage::LoadState::Loaded) << text("issue-page");
  EXPECT_EQ(page().issue->issue.id, "i-1");
  EXPECT_EQ(page().title_input.read(t.app()).text(), "Login redirects back to the sign-in page");
  EXPECT_EQ(log("GET /api/issues?workspace=w-demo").size(), 1u);
  EXPECT_EQ(log("GET /api/issues/i-1").size(), 1u);

  // An identifier no workspace holds is not found, and is looked up once, not at every reload.
  w.reset();
  page_ = {};
  settle();
  control("DELETE", "/__fixture/requests", std::nullopt);
  open("DEMO-999");
  EXPECT_EQ(page().load_state, IssuePage::LoadState::NotFound);
  EXPECT_EQ(text("issue-not-found"), "Thisissuedoesnotexist.");
  page_.update(t.app(), [](IssuePage& p, gui::Context<IssuePage>& c) { p.load(c); });
  settle();
  EXPECT_EQ(log("GET /api/workspaces").size(), 1u);
  EXPECT_EQ(log("GET /api/issues/DEMO-999").size(), 2u);
}

TEST_F(IssuePageView, AFailedReloadKeepsTheShownIssue) {
  open("i-2");
  route(R"({"method": "GET", "path": "/api/issues/i-2", "status": 404, "body": {"error": "gone"}})");
  page_.update(t.app(), [](IssuePage& p, gui::Context<IssuePage>& c) { p.load(c); });
  settle();
  EXPECT_EQ(page().load_state, IssuePage::LoadState::Loaded);
  EXPECT_TRUE(shown("issue-scroll"));
}

TEST_F(IssuePageView, TitleBurstSavesOnceAfterTheDelayWithOnlyTheTitle) {
  open("i-2");
  type_title("abcde");
  settle();
  EXPECT_EQ(text("issue-save-state"), "Saving");
  wait(399);
  EXPECT_TRUE(log("PATCH /api/issues/i-2").empty());
  wait(2);
  auto sent = log("PATCH /api/issues/i-2");
  ASSERT_EQ(sent.size(), 1u);
  auto body = json::parse(sent[0].second);
  ASSERT_TRUE(body);
  EXPECT_EQ(body->as_object().size(), 1u) << sent[0].second;
  EXPECT_EQ(body->find("title")->as_string(), page().title_input.read(t.app()).text());
  EXPECT_FALSE(shown("issue-save-state"));
  EXPECT_EQ(page().synced.title, page().title_input.read(t.app()).text());
  bool changed = false;
  for (const auto& r : requests_) changed |= std::holds_alternative<app::page_request::IssueChanged>(r);
  EXPECT_TRUE(changed);
}

TEST_F(IssuePageView, FailedSaveShowsItsTextUntilTheNextKeystroke) {
  open("i-2");
  route(R"({"method": "PATCH", "path": "/api/issues/i-2", "status": 500, "body": {"error": "disk full"}})");
  type_title("x");
  wait(450);
  EXPECT_EQ(page().save_state.kind, IssuePage::SaveState::Kind::Failed);
  EXPECT_NE(text("issue-save-state").find("Notsaved:"), std::string::npos);
  EXPECT_NE(text("issue-save-state").find("disk"), std::string::npos);
  type_title("y");
  settle();
  EXPECT_EQ(text("issue-save-state"), "Saving");
}

TEST_F(IssuePageView, BlankTitleSavesNothingAndLineBreaksAreRemoved) {
  open("i-2");
  page().title_input.update(t.app(), [](kit::TextEditor& t, gui::Context<kit::TextEditor>& c) { t.set_text("   ", c); });
  page_.update(t.app(), [](IssuePage& p, gui::Context<IssuePage>& c) { p.on_title_event(kit::EditorEvent{}, c); });
  wait(450);
  EXPECT_TRUE(log("PATCH /api/issues/i-2").empty());
  EXPECT_EQ(page().save_state.kind, IssuePage::SaveState::Kind::Idle);

  page().title_input.update(t.app(), [](kit::TextEditor& t, gui::Context<kit::TextEditor>& c) { t.set_text("One\nline", c); });
  page_.update(t.app(), [](IssuePage& p, gui::Context<IssuePage>& c) { p.on_title_event(kit::EditorEvent{}, c); });
  EXPECT_EQ(page().title_input.read(t.app()).text(), "Oneline");
  wait(450);
  auto sent = log("PATCH /api/issues/i-2");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(json::parse(sent[0].second)->find("title")->as_string(), "Oneline");
}

// A pasted line break goes, and the caret stays where the paste put it: typing on continues there.
TEST_F(IssuePageView, APastedLineBreakGoesAndTheCaretStaysInPlace) {
  open("i-2");
  w->simulate_click("issue-title");
  page().title_input.update(t.app(), [](kit::TextEditor& e, gui::Context<kit::TextEditor>& c) { e.select(5, 5, c); });
  w->simulate_input("per\r\nkey ");
  w->simulate_input("X");
  settle();
  EXPECT_EQ(page().title_input.read(t.app()).text(), "Rate perkey Xlimits for the public API");
  wait(450);
  auto sent = log("PATCH /api/issues/i-2");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(json::parse(sent[0].second)->find("title")->as_string(), "Rate perkey Xlimits for the public API");
}

TEST_F(IssuePageView, LeavingWithinTheDelayStillSendsTheEdit) {
  open("i-2");
  type_title("z");
  settle();
  auto weak = page_.downgrade();
  w->window().close();
  w.reset();
  page_ = {};
  listener_ = {};
  t.app().update([](gui::App&) {});  // the effect cycle releases dropped entities
  settle();
  EXPECT_FALSE(weak.upgrade().has_value());
  for (int i = 0; i < 100 && log("PATCH /api/issues/i-2").empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(log("PATCH /api/issues/i-2").size(), 1u);
}

TEST_F(IssuePageView, CommentIsPostedAndTheBoxEmptied) {
  open("i-2");
  EXPECT_NE(text("issue-comment-box").find("Leaveacomment,ortype/forcommands"), std::string::npos) << text("issue-comment-box");
  page().comment_editor.update(t.app(), [](views::BlockEditor& e, gui::Context<views::BlockEditor>& c) {
    e.set_markdown("Looks good", c);
  });
  w->simulate_click("issue-comment");
  settle();
  auto sent = log("POST /api/issues/i-2/comments");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].second.find("Looks good"), std::string::npos);
  EXPECT_EQ(page().comment_editor.read(t.app()).markdown(), "");
  EXPECT_GE(log("GET /api/issues/i-2").size(), 2u);  // reloaded after the answer

  // An empty box sends nothing.
  w->simulate_click("issue-comment");
  settle();
  EXPECT_EQ(log("POST /api/issues/i-2/comments").size(), 1u);

  // Ctrl+Enter in the box posts it too.
  w->simulate_click("issue-comment-editor");
  w->simulate_input("Ship it");
  w->simulate_keystrokes("ctrl-enter");
  settle();
  sent = log("POST /api/issues/i-2/comments");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_NE(sent[1].second.find("Ship it"), std::string::npos);
  EXPECT_EQ(page().comment_editor.read(t.app()).markdown(), "");
  // The emptied box keeps the caret: the next comment is typed straight on.
  w->simulate_input("Next one");
  settle();
  EXPECT_EQ(page().comment_editor.read(t.app()).markdown(), "Next one\n");
}

TEST_F(IssuePageView, AFailedCommentComesBackIntoTheBox) {
  route(R"({"method": "POST", "path": "/api/issues/i-2/comments", "status": 500, "body": {"error": "down"}})");
  open("i-2");
  page().comment_editor.update(t.app(), [](views::BlockEditor& e, gui::Context<views::BlockEditor>& c) {
    e.set_markdown("  Retry me  ", c);
  });
  w->simulate_click("issue-comment");
  settle();
  EXPECT_EQ(log("POST /api/issues/i-2/comments").size(), 1u);
  EXPECT_NE(page().comment_editor.read(t.app()).markdown().find("Retry me"), std::string::npos);
  for (const auto& c : page().issue->comments) EXPECT_NE(c.id.rfind("pending-", 0), 0u) << c.id;
}

// Switching app tabs builds the page again: what the comment box held comes back with it.
TEST_F(IssuePageView, TheCommentBoxKeepsItsTextWhenThePageIsBuiltAgain) {
  // As a tab switch does it: the new page is made while the old one is still there.
  auto rebuild = [&](const std::string& id) {
    std::optional<gui::TestWindow> old;
    old.emplace(*w);
    auto old_page = page_;
    w.reset();
    open(id);
    old->window().close();
    old_page = {};
    t.app().update([](gui::App&) {});  // the effect cycle releases dropped entities
    settle();
  };
  auto box = [&] { return page().comment_editor.read(t.app()).markdown(); };
  route(R"({"method": "POST", "path": "/api/issues/i-2/comments", "status": 500, "body": {"error": "down"}})");
  open("i-2");
  page().comment_editor.update(t.app(), [](views::BlockEditor& e, gui::Context<views::BlockEditor>& c) {
    e.set_markdown("Retry me", c);
  });
  w->simulate_click("issue-comment");
  settle();
  ASSERT_NE(box().find("Retry me"), std::string::npos);
  rebuild("i-2");
  EXPECT_NE(box().find("Retry me"), std::string::npos) << box();
  EXPECT_NE(text("issue-comment-box").find("Retryme"), std::string::npos);

  // Another issue's box starts empty; text typed but never sent is kept as well.
  rebuild("i-1");
  EXPECT_EQ(unicode_text::trim(box()), "");
  w->simulate_click("issue-comment-editor");
  w->simulate_input("Half written");
  settle();
  rebuild("i-1");
  EXPECT_NE(box().find("Half written"), std::string::npos) << box();

  // A box emptied by a post that went through comes back empty.
  control("DELETE", "/__fixture/routes", std::nullopt);
  rebuild("i-2");
  w->simulate_click("issue-comment");
  settle();
  EXPECT_EQ(log("POST /api/issues/i-2/comments").size(), 2u);
  rebuild("i-2");
  EXPECT_EQ(unicode_text::trim(box()), "");
}

// The box's draft belongs to the issue, whether its page was opened by the identifier or the id.
TEST_F(IssuePageView, TheCommentBoxKeepsItsTextWhenTheIssueIsOpenedByAnotherName) {
  auto rebuild = [&](const std::string& id) {
    std::optional<gui::TestWindow> old;
    old.emplace(*w);
    auto old_page = page_;
    w.reset();
    open(id);
    old->window().close();
    old_page = {};
    t.app().update([](gui::App&) {});  // the effect cycle releases dropped entities
    settle();
  };
  auto box = [&] { return page().comment_editor.read(t.app()).markdown(); };
  open("DEMO-2");
  w->simulate_click("issue-comment-editor");
  w->simulate_input("Half written");
  settle();
  rebuild("i-2");
  EXPECT_NE(box().find("Half written"), std::string::npos) << box();
  w->simulate_click("issue-comment-editor");
  w->simulate_input(" and more");
  settle();
  rebuild("DEMO-2");
  EXPECT_NE(box().find("Half written"), std::string::npos) << box();
  EXPECT_NE(box().find("and more"), std::string::npos) << box();
  // Another issue's box starts empty.
  rebuild("DEMO-1");
  EXPECT_EQ(unicode_text::trim(box()), "");
}

// The page goes (a tab switch) while a comment is on its way, and the hub then refuses it.
TEST_F(IssuePageView, ACommentRefusedAfterThePageWentComesBackIntoTheIssuesBox) {
  route(R"({"method": "POST", "path": "/api/issues/i-2/comments", "status": 500, "delayMs": 300, "body": {"error": "down"}})");
  open("i-2");
  page().comment_editor.update(t.app(), [](views::BlockEditor& e, gui::Context<views::BlockEditor>& c) {
    e.set_markdown("Lost on the way", c);
  });
  page_.update(t.app(), [](IssuePage& p, gui::Context<IssuePage>& c) { p.post_comment(c); });  // as the Comment button does
  ASSERT_EQ(unicode_text::trim(page().comment_editor.read(t.app()).markdown()), "");
  auto gone = page_.downgrade();
  w->window().close();
  w.reset();
  page_ = {};
  listener_ = {};
  t.app().update([](gui::App&) {});  // the effect cycle releases dropped entities
  ASSERT_FALSE(gone.upgrade());
  open("i-2");
  settle_until([&] { return !log("POST /api/issues/i-2/comments").empty(); });
  for (int i = 0; i < 3; ++i) settle();
  for (const auto& c : page().issue->comments) EXPECT_NE(c.content, "Lost on the way") << c.id;
  EXPECT_NE(page().comment_editor.read(t.app()).markdown().find("Lost on the way"), std::string::npos)
      << page().comment_editor.read(t.app()).markdown();
}

// Whether the page, each time it drew again after the comment was posted, still showed it.
struct CommentWatch {
  bool appeared = false;
  std::vector<bool> shown;
  gui::Subscription observing;
};

// A tab switch builds the page again while a comment is still out: from its first load until the
// post is answered the new page shows the comment too, also when the old page named the issue by
// its identifier ("DEMO-2") and the new one by its id.
TEST_F(IssuePageView, ACommentOnItsWayIsShownByTheIssuesNextPage) {
  route(R"({"method": "POST", "path": "/api/issues/i-2/comments", "status": 204, "delayMs": 400, "times": 1})");
  open("DEMO-2");
  ASSERT_TRUE(page().issue);
  page().comment_editor.update(t.app(), [](views::BlockEditor& e, gui::Context<views::BlockEditor>& c) { e.set_markdown("On its way", c); });
  page_.update(t.app(), [](IssuePage& p, gui::Context<IssuePage>& c) { p.post_comment(c); });  // as the Comment button does
  // Each hand-over of the new page, in order: whether it held the comment (settling waits for the post).
  std::vector<bool> shown;
  std::optional<gui::Entity<CommentWatch>> watch;
  std::optional<gui::TestWindow> old;
  old.emplace(*w);
  auto old_page = page_;
  w.reset();
  open("i-2", [&](IssuePage&, gui::Context<IssuePage>& c) {
    watch = c.app().new_entity<CommentWatch>([&](gui::Context<CommentWatch>& wc) {
      CommentWatch cw;
      cw.observing = wc.observe(page_, [&shown](CommentWatch&, gui::Entity<IssuePage>& pe, gui::Context<CommentWatch>& oc) {
        const IssuePage& p = pe.read(oc);
        if (!p.issue) return;
        bool has = false;
        for (const auto& comment : p.issue->comments) has = has || comment.content == "On its way";
        if (shown.empty() || shown.back() != has) shown.push_back(has);
      });
      return cw;
    });
  });
  old->window().close();
  old_page = {};
  t.app().update([](gui::App&) {});  // the effect cycle releases dropped entities
  settle_until([&] { return !log("POST /api/issues/i-2/comments").empty(); });
  settle();
  // Shown from the first load, then gone with the reload after the answer (this route stores nothing).
  EXPECT_EQ(shown, (std::vector<bool>{true, false}));
}

TEST_F(IssuePageView, ACommentBeingSentStaysShownWhenThePageReloadsMeanwhile) {
  open("i-2");
  auto issue_with = [](const std::string& comments) {
    return R"({"method": "GET", "path": "/api/issues/i-2", "body": {"id": "i-2", "identifier": "DEMO-2", "workspaceId": "w-demo",
      "number": 2, "title": "Rate limits for the public API", "status": "todo", "priority": "medium", "labelIds": [],
      "parentId": null, "links": [], "position": 2, "dueDate": null, "estimate": null, "createdBy": "owner", "reviewedAt": 1,
      "createdAt": 1, "updatedAt": 2, "completedAt": null, "archivedAt": null, "content": "", "activity": [],
      "comments": [)" + comments + "]}";
  };
  // The hub lists the comment once it has answered the post; a load while the post is out finds none.
  route(issue_with(R"({"id": "c-9", "issueId": "i-2", "author": "owner", "content": "Still here", "createdAt": 5})") + "}");
  route(issue_with("") + R"(, "times": 1})");
  route(R"({"method": "POST", "path": "/api/issues/i-2/comments", "status": 204, "delayMs": 400, "times": 1})");
  auto shown_page = page_;
  auto watch = t.app().new_entity<CommentWatch>([&](gui::Context<CommentWatch>& c) {
    CommentWatch cw;
    cw.observing = c.observe(shown_page, [](CommentWatch& me, gui::Entity<IssuePage>& pe, gui::Context<CommentWatch>& wc) {
      const IssuePage& p = pe.read(wc);
      if (!p.issue) return;
      bool has = false;
      for (const auto& comment : p.issue->comments) has = has || comment.content == "Still here";
      me.appeared = me.appeared || has;
      if (me.appeared) me.shown.push_back(has);
    });
    return cw;
  });
  // The issues changed just before the comment was posted: that load is answered while the post is out.
  page_.update(t.app(), [](IssuePage& p, gui::Context<IssuePage>& c) { p.load(c); });
  page().comment_editor.update(t.app(), [](views::BlockEditor& e, gui::Context<views::BlockEditor>& c) { e.set_markdown("Still here", c); });
  // As the Comment button does (the load's answer moves the button before a click could land).
  page_.update(t.app(), [](IssuePage& p, gui::Context<IssuePage>& c) { p.post_comment(c); });
  ASSERT_EQ(page().issue->comments.back().content, "Still here");  // shown at once
  watch.update(t.app(), [](CommentWatch& me, gui::Context<CommentWatch>&) { me.appeared = true; });
  for (int i = 0; i < 20 && log("POST /api/issues/i-2/comments").empty(); ++i) settle();
  settle();
  const auto& shown = watch.read(t.app()).shown;
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(std::count(shown.begin(), shown.end(), false), 0);
  EXPECT_TRUE(shown.back());
}

TEST_F(IssuePageView, AnAgentsIssueIsMarkedReviewedOnce) {
  route(R"({"method": "GET", "path": "/api/issues/i-9", "body": {"id": "i-9", "identifier": "DEMO-9", "workspaceId": "w-demo",
           "number": 9, "title": "From an agent", "status": "backlog", "priority": "none", "labelIds": [], "parentId": null,
           "links": [], "position": 9, "dueDate": null, "estimate": null, "createdBy": "agent:claude", "reviewedAt": null,
           "createdAt": 1, "updatedAt": 1, "completedAt": null, "archivedAt": null, "content": "", "comments": [], "activity": []}})");
  open("i-9");
  EXPECT_EQ(log("POST /api/issues/i-9/review").size(), 1u);
  EXPECT_GE(log("GET /api/issues/i-9").size(), 2u);  // reloads once the mark is in
  page_.update(t.app(), [](IssuePage& p, gui::Context<IssuePage>& c) { p.load(c); });
  settle();
  EXPECT_EQ(log("POST /api/issues/i-9/review").size(), 1u);
}

TEST_F(IssuePageView, AReloadDuringAFieldWriteKeepsTheChosenStatus) {
  route(R"({"method": "PATCH", "path": "/api/issues/i-2", "delayMs": 300, "body": {"id": "i-2", "identifier": "DEMO-2",
           "workspaceId": "w-demo", "number": 2, "title": "Rate limits for the public API", "status": "in_review",
           "priority": "medium", "labelIds": [], "parentId": null, "links": [], "position": 2, "dueDate": null,
           "estimate": null, "createdBy": "owner", "reviewedAt": null, "createdAt": 1, "updatedAt": 2, "completedAt": null,
           "archivedAt": null}})");
  open("i-2");
  // What the page held each time it drew again while the write was out.
  struct StatusWatch {
    std::vector<api::IssueStatus> while_writing;
    gui::Subscription observing;
  };
  auto shown_page = page_;
  auto watch = t.app().new_entity<StatusWatch>([&](gui::Context<StatusWatch>& c) {
    StatusWatch sw;
    sw.observing = c.observe(shown_page, [](StatusWatch& me, gui::Entity<IssuePage>& pe, gui::Context<StatusWatch>& wc) {
      const IssuePage& p = pe.read(wc);
      if (p.issue && p.writes_in_flight > 0) me.while_writing.push_back(p.issue->issue.status);
    });
    return sw;
  });
  // The load goes out first, so the hub answers it, with the old status, while the write is out.
  page_.update(t.app(), [](IssuePage& p, gui::Context<IssuePage>& c) {
    p.load(c);
    p.set_status(api::IssueStatus::InReview, c);
  });
  for (int i = 0; i < 20 && page().writes_in_flight > 0; ++i) settle();
  settle();
  const auto& statuses = watch.read(t.app()).while_writing;
  ASSERT_FALSE(statuses.empty());
  for (auto s : statuses) EXPECT_EQ(s, api::IssueStatus::InReview);
  EXPECT_EQ(page().writes_in_flight, 0u);
  EXPECT_EQ(log("PATCH /api/issues/i-2").size(), 1u);
}

TEST_F(IssuePageView, HandingOverEqualListsDoesNotRedraw) {
  open("i-2");
  api::IssueEntry e;
  e.id = "i-1";
  page_.update(t.app(), [&](IssuePage& p, gui::Context<IssuePage>& c) { p.set_workspace_data({e}, {}, {}, c); });
  const auto before = page().redraws;
  page_.update(t.app(), [&](IssuePage& p, gui::Context<IssuePage>& c) { p.set_workspace_data({e}, {}, {}, c); });
  EXPECT_EQ(page().redraws, before);
}

TEST_F(IssuePageView, LinksOpenEntitiesAndWikiDocumentsOfTheWorkspace) {
  open("i-2");
  api::DocumentEntry doc, folder, other;
  doc.id = "d-1";
  doc.workspace_id = "w-demo";
  doc.title = " Rate Plan ";
  folder = doc;
  folder.id = "f-1";
  folder.kind = api::DocumentKind::Folder;
  other = doc;
  other.id = "d-2";
  other.workspace_id = "w-else";
  page_.update(t.app(), [&](IssuePage& p, gui::Context<IssuePage>& c) {
    p.set_workspace_data({}, {folder, other, doc}, {}, c);
    requests_.clear();
    p.open_link("wiki:rate%20plan", c);
    p.open_link("issue:0123456789abcdef0123456789ABCDEF0123", c);
    p.open_link("ftp://example.org", c);
    // A document mention picked in the editor.
    p.open_link("document:0123abcd-0123-abcd-0123-0123456789ab", c);
  });
  ASSERT_EQ(requests_.size(), 3u);
  auto* mention = std::get_if<app::page_request::Open>(&requests_[2]);
  ASSERT_TRUE(mention);
  EXPECT_EQ(std::get<state::page::Document>(mention->location).id, "0123abcd-0123-abcd-0123-0123456789ab");
  requests_.pop_back();
  // Either editor's writing assistant asks for its settings page.
  for (auto* editor : {&page().description, &page().comment_editor})
    editor->update(t.app(), [](views::BlockEditor&, gui::Context<views::BlockEditor>& c) {
      c.emit(views::BlockEditorEvent{views::BlockEditorEvent::Kind::OpenWritingSettings});
    });
  ASSERT_EQ(requests_.size(), 4u);
  for (std::size_t i : {2u, 3u})
    EXPECT_EQ(std::get<app::page_request::Open>(requests_[i]).location,
              state::PageLocation(state::page::AppSettings{state::AppSettingsSection::Writing}));
  auto* first = std::get_if<app::page_request::Open>(&requests_[0]);
  ASSERT_TRUE(first);
  EXPECT_EQ(std::get<state::page::Document>(first->location).id, "d-1");
  auto* second = std::get_if<app::page_request::Open>(&requests_[1]);
  ASSERT_TRUE(second);
  EXPECT_TRUE(std::holds_alternative<state::page::Issue>(second->location));
  EXPECT_TRUE(t.platform().opened_urls.empty());
}

TEST_F(IssuePageView, AWikiLinkFindsItsDocumentWhateverTheCaseOfItsLetters) {
  open("i-2");
  const std::pair<const char*, const char*> cases[] = {
      {"wiki:\u00fcber%20plan", "\u00dcber Plan"},
      {"wiki:\u00c9T\u00c9", "\u00e9t\u00e9"},
      {"wiki:Stra\u00dfe", "STRA\u00dfE"},
  };
  for (const auto& [target, title] : cases) {
    api::DocumentEntry doc;
    doc.id = "d-1";
    doc.workspace_id = "w-demo";
    doc.title = title;
    page_.update(t.app(), [&](IssuePage& p, gui::Context<IssuePage>& c) {
      p.set_workspace_data({}, {doc}, {}, c);
      requests_.clear();
      p.open_link(target, c);
    });
    ASSERT_EQ(requests_.size(), 1u) << target;
    auto* opened = std::get_if<app::page_request::Open>(&requests_[0]);
    ASSERT_TRUE(opened) << target;
    EXPECT_EQ(std::get<state::page::Document>(opened->location).id, "d-1") << target;
  }
}

// The application hands the workspace's lists over as the page opens, before the issue is in:
// the description still offers the workspace's documents for a wiki link.
TEST_F(IssuePageView, DocumentsHandedOverBeforeTheIssueLoadedAreOfferedForWikiLinks) {
  api::DocumentEntry doc;
  doc.id = "d-7";
  doc.workspace_id = "w-demo";
  doc.title = "Release plan";
  open("i-2", [doc](IssuePage& p, gui::Context<IssuePage>& c) { p.set_workspace_data({}, {doc}, {}, c); });
  w->simulate_click("issue-title");
  w->simulate_keystrokes("enter");
  settle();
  w->simulate_input("/");
  w->simulate_input("wiki");
  settle();
  w->simulate_keystrokes("enter");  // "Link to a document"
  settle();
  ASSERT_TRUE(shown("slash-menu"));
  EXPECT_NE(text("slash-menu").find("Releaseplan"), std::string::npos) << text("slash-menu");
}

// Escape while the description is being edited leaves the editor: the page takes the focus, and
// what is typed next goes into neither editor. The editor's own popup takes the first Escape.
TEST_F(IssuePageView, EscapeLeavesTheDescriptionForThePage) {
  open("i-2");
  w->simulate_click("issue-title");
  w->simulate_keystrokes("enter");  // from the title to the description's first block
  settle();
  ASSERT_TRUE(page().description.read(t.app()).focused_index().has_value());
  w->simulate_input("/");  // the block menu
  settle();
  w->simulate_keystrokes("escape");
  settle();
  EXPECT_TRUE(page().description.read(t.app()).focused_index().has_value()) << "the popup's Escape left the editor";
  EXPECT_FALSE(page().focus_handle.is_focused(w->window()));
  w->simulate_keystrokes("escape");
  settle();
  EXPECT_FALSE(page().description.read(t.app()).focused_index().has_value());
  EXPECT_TRUE(page().focus_handle.is_focused(w->window()));
  const std::string before = page().description.read(t.app()).markdown();
  w->simulate_input("Q");
  settle();
  EXPECT_EQ(page().description.read(t.app()).markdown(), before);
  EXPECT_EQ(page().title_input.read(t.app()).text(), "Rate limits for the public API");
}

// The hub's change of the issue reaches the page through the change watcher; a change of the title
// while the user types in it leaves the field as typed.
TEST_F(IssuePageView, AChangeOfTheIssuesReloadsThePageButNotTheFieldBeingTyped) {
  auto answer = [](const std::string& title) {
    return R"({"method": "GET", "path": "/api/issues/i-2", "body": {"id": "i-2", "identifier": "DEMO-2", "workspaceId": "w-demo",
           "number": 2, "title": ")" + title + R"(", "status": "done", "priority": "medium", "labelIds": [], "parentId": null,
           "links": [], "position": 2, "dueDate": null, "estimate": null, "createdBy": "owner", "reviewedAt": null,
           "createdAt": 1, "updatedAt": 9, "completedAt": null, "archivedAt": null, "content": "Per token.", "comments": [],
           "activity": []}})";
  };
  open("i-2");
  requests_.clear();
  route(answer("Renamed by an agent"));
  changes::bump(changes::ChangeTopic::Issues);
  wait(300);
  EXPECT_EQ(page().title_input.read(t.app()).text(), "Renamed by an agent");
  EXPECT_EQ(page().description.read(t.app()).markdown(), "Per token.\n");
  EXPECT_EQ(page().issue->issue.status, api::IssueStatus::Done);
  std::vector<api::IssueStatus> changed;
  for (const auto& r : requests_)
    if (const auto* c = std::get_if<app::page_request::IssueChanged>(&r)) changed.push_back(c->issue.status);
  EXPECT_EQ(changed, std::vector<api::IssueStatus>{api::IssueStatus::Done});  // the sidebar hears of it

  type_title("!");
  control("DELETE", "/__fixture/routes", std::nullopt);
  route(answer("Renamed again"));
  changes::bump(changes::ChangeTopic::Issues);
  wait(300);  // before the typed title is saved
  EXPECT_EQ(page().title_input.read(t.app()).text(), "Renamed by an agent!");
  EXPECT_EQ(page().synced.title, "Renamed by an agent");
  EXPECT_EQ(page().issue->issue.title, "Renamed again");
}

}  // namespace
