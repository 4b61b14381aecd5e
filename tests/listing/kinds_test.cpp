// The other kinds as the user meets them: pull requests with their wording, header and chips;
// documents of the whole tree or of one folder; conversations; and the agents history loaded from
// the hub.
#include "../remote/hub_process.h"
#include "fixture.h"
#include "state/shell_prefs.h"
#include "remote/connection.h"
#include "state/listing/filters.h"
#include "state/canvas/agents_view.h"
#include "state/keyed_file.h"
#include "views/app/zoom.h"

namespace {

using namespace listing_test;

api::PullRequestSummary pull(std::uint32_t number, std::string title, std::int64_t at, std::string url = "") {
  api::PullRequestSummary pr;
  pr.number = number;
  pr.title = std::move(title);
  pr.url = url.empty() ? "https://github.com/demo/web/pull/" + std::to_string(number) : url;
  pr.branch = "feature-" + std::to_string(number);
  pr.updated_at = at;
  return pr;
}

Feeds pull_feeds() {
  Feeds f;
  f.spaces = {space("s-web", "web", "main"), space("s-api", "api", "main")};
  f.scope_title = "Demo";
  api::PullRequestGroup web;
  web.space_id = "s-web";
  web.refreshed_at = 1;
  web.pull_requests = {pull(41, "Fix the login redirect", 300), pull(42, "Add OAuth", 200)};
  web.pull_requests[0].author = "ana";
  web.pull_requests[1].conversation_id = "c-login";
  api::PullRequestGroup api_group;
  api_group.space_id = "s-api";
  api_group.error = "rate limited";
  api_group.refreshed_at = 2;
  api_group.pull_requests = {pull(7, "Retry webhooks", 100)};
  f.pull_request_groups = {web, api_group};
  return f;
}

std::vector<std::string> pull_rows(Bench& b) {
  return b.rows({"list-pr-https://github.com/demo/web/pull/41", "list-pr-https://github.com/demo/web/pull/42",
                 "list-pr-https://github.com/demo/web/pull/7"});
}

// Before the hub has answered, the page says the pull requests are loading, not that there are none.
TEST(PullListing, BeforeTheFirstAnswerItSaysTheyAreLoading) {
  Bench b(ListingKind::PullRequests);
  Feeds f;
  f.scope_title = "Demo";
  f.pull_requests_loaded = false;
  b.push(f);
  EXPECT_NE(b.text().find("Loadingpullrequests"), std::string::npos) << b.text();
  EXPECT_EQ(b.text().find("Nopullrequests"), std::string::npos) << b.text();
  f.pull_requests_loaded = true;
  b.push(f);
  EXPECT_NE(b.text().find("Nopullrequests"), std::string::npos) << b.text();
}

TEST(PullListing, RowsHeaderChipsAndWhatARowOpens) {
  Bench b(ListingKind::PullRequests);
  b.push(pull_feeds());
  EXPECT_EQ(pull_rows(b), (std::vector<std::string>{"list-pr-https://github.com/demo/web/pull/41",
                                                    "list-pr-https://github.com/demo/web/pull/42",
                                                    "list-pr-https://github.com/demo/web/pull/7"}));
  EXPECT_NE(b.text().find("Pullrequests"), std::string::npos);
  EXPECT_NE(b.text("pulls-failed").find("Couldnotrefresh1repository"), std::string::npos);
  EXPECT_TRUE(b.shown("pulls-page-refresh"));
  EXPECT_FALSE(b.shown("pulls-mine"));  // nothing is flagged mine
  EXPECT_NE(b.text("list-pr-https://github.com/demo/web/pull/41").find("web#41"), std::string::npos);

  b.click("pulls-with-agents");
  EXPECT_EQ(pull_rows(b), (std::vector<std::string>{"list-pr-https://github.com/demo/web/pull/42"}));
  EXPECT_NE(b.text().find(no_spaces("Demo · 1 of 3")), std::string::npos);
  EXPECT_TRUE(listing::listing_filters::load(b.filters_path()).pulls.with_agents);
  b.click("pulls-filters-clear-agents");
  b.click("pulls-repo");
  b.click("menu-row-api");
  EXPECT_EQ(pull_rows(b), (std::vector<std::string>{"list-pr-https://github.com/demo/web/pull/7"}));
  b.click("pulls-filters-clear-repo");

  b.click("list-head-1");  // Title ascending
  EXPECT_EQ(pull_rows(b), (std::vector<std::string>{"list-pr-https://github.com/demo/web/pull/42",
                                                    "list-pr-https://github.com/demo/web/pull/41",
                                                    "list-pr-https://github.com/demo/web/pull/7"}));

  b.click("list-pr-https://github.com/demo/web/pull/7");
  b.click("pulls-page-refresh");
  ASSERT_EQ(b.requests.size(), 2u);
  const auto* open = std::get_if<app::page_request::Open>(&b.requests[0]);
  ASSERT_TRUE(open);
  EXPECT_EQ(open->location, state::PageLocation(state::page::PullRequest{"s-api", 7}));
  EXPECT_TRUE(std::holds_alternative<app::page_request::RefreshPullRequests>(b.requests[1]));
}

// A repository chosen earlier that a push no longer lists narrows nothing and has no pill, but
// stays chosen: it applies again once the repository is back, until Clear.
TEST(PullListing, AChosenRepositoryThatIsGoneIsSetAsideAndKept) {
  Bench b(ListingKind::PullRequests);
  b.push(pull_feeds());
  b.click("pulls-repo");
  b.click("menu-row-api");
  EXPECT_EQ(pull_rows(b), (std::vector<std::string>{"list-pr-https://github.com/demo/web/pull/7"}));

  Feeds without_api = pull_feeds();
  without_api.pull_request_groups.pop_back();
  b.push(without_api);
  EXPECT_EQ(pull_rows(b), (std::vector<std::string>{"list-pr-https://github.com/demo/web/pull/41",
                                                    "list-pr-https://github.com/demo/web/pull/42"}));
  EXPECT_FALSE(b.shown("pulls-filters-clear-repo"));
  EXPECT_NE(b.text("pulls-repo").find("Allrepositories"), std::string::npos);
  EXPECT_EQ(listing::listing_filters::load(b.filters_path()).pulls.space_id, std::optional<std::string>("s-api"));

  b.push(pull_feeds());
  EXPECT_EQ(pull_rows(b), (std::vector<std::string>{"list-pr-https://github.com/demo/web/pull/7"}));
  EXPECT_TRUE(b.shown("pulls-filters-clear-repo"));

  b.click("pulls-filters-clear-all");
  EXPECT_EQ(pull_rows(b).size(), 3u);
  EXPECT_EQ(listing::listing_filters::load(b.filters_path()).pulls, listing::PullFilter{});
}

TEST(PullListing, EqualPushesKeepTheRowsAndGitLabGroupsChangeTheWords) {
  Bench b(ListingKind::PullRequests);
  b.push(pull_feeds());
  auto before = b.state().pulls;
  b.push(pull_feeds());
  EXPECT_EQ(b.state().pulls, before);  // the very rows shown, not a copy
  Feeds f = pull_feeds();
  for (auto& g : f.pull_request_groups) g.forge = api::Forge::GitLab;
  f.pull_request_groups[0].pull_requests.clear();
  f.pull_request_groups[1].pull_requests.clear();
  b.push(f);
  EXPECT_NE(b.text().find("Nomergerequests"), std::string::npos);
  EXPECT_NE(b.text().find("Mergerequests"), std::string::npos);
  // In the studio mode the page is the updates to review, whatever the forges.
  state::app_mode::set_current(api::AppMode::Studio);
  b.w->window().refresh();
  b.redraw();
  const bool studio_crumb = b.shown("crumb-1-Updates to review");
  const bool studio_empty = b.text().find("Noupdatestoreview") != std::string::npos;
  state::app_mode::set_current(api::AppMode::Dev);
  EXPECT_TRUE(studio_crumb);
  EXPECT_TRUE(studio_empty);
}

TEST(PullListing, ALongListHasAScrollbarThatScrollsIt) {
  Bench b(ListingKind::PullRequests);
  Feeds f = pull_feeds();
  for (std::uint32_t n = 100; n < 160; ++n) f.pull_request_groups[0].pull_requests.push_back(pull(n, "Change " + std::to_string(n), 50));
  b.push(f);
  const std::string last = "list-pr-https://github.com/demo/web/pull/159";
  ASSERT_TRUE(b.shown("listing-pulls-scrollbar"));
  EXPECT_FALSE(b.shown(last));
  auto bar = *b.w->bounds_of("listing-pulls-scrollbar");
  const gui::Point<gui::Pixels> bottom{gui::px(bar.origin.x.value + bar.size.width.value / 2),
                                       gui::px(bar.origin.y.value + bar.size.height.value - 2)};
  b.w->simulate_mouse_down(bottom);
  b.w->simulate_mouse_up(bottom);
  b.redraw();
  EXPECT_TRUE(b.shown(last));
}

api::DocumentEntry doc(std::string id, std::string title, std::optional<std::string> parent, api::DocumentKind kind,
                       std::int64_t at) {
  api::DocumentEntry d;
  d.id = std::move(id);
  d.title = std::move(title);
  d.parent_id = std::move(parent);
  d.kind = kind;
  d.updated_at = at;
  d.created_at = at;
  d.workspace_id = "w-demo";
  return d;
}

Feeds document_feeds() {
  using K = api::DocumentKind;
  Feeds f;
  f.scope_title = "Demo";
  f.documents = {doc("d-guides", "Guides", std::nullopt, K::Folder, 0), doc("d-deep", "", "d-guides", K::Folder, 0),
                 doc("d-setup", "Setup", "d-guides", K::Document, 2), doc("d-notes", "", "d-deep", K::Document, 3),
                 doc("d-plan", "Plan", std::nullopt, K::Document, 1)};
  return f;
}

TEST(DocumentListing, TheRootListsEveryDocumentAFolderItsOwn) {
  {
    Bench b(ListingKind::Documents);
    b.push(document_feeds());
    EXPECT_EQ(b.rows({"list-doc-d-setup", "list-doc-d-notes", "list-doc-d-plan", "list-doc-d-guides"}),
              (std::vector<std::string>{"list-doc-d-notes", "list-doc-d-setup", "list-doc-d-plan"}));
    EXPECT_NE(b.text("list-doc-d-notes").find("UntitledUntitled"), std::string::npos);  // title, and its folder
    EXPECT_FALSE(b.shown("documents-filters"));
    b.click("list-doc-d-plan");
    ASSERT_EQ(b.requests.size(), 1u);
    EXPECT_EQ(std::get<app::page_request::Open>(b.requests[0]).location, state::PageLocation(state::page::Document{"d-plan"}));
  }
  {
    Bench b(ListingKind::Documents, std::string("d-guides"));
    b.push(document_feeds());
    EXPECT_EQ(b.rows({"list-doc-d-setup", "list-doc-d-notes", "list-doc-d-plan"}),
              (std::vector<std::string>{"list-doc-d-notes", "list-doc-d-setup"}));
    EXPECT_NE(b.text().find("DocumentsGuides"), std::string::npos);  // the breadcrumb
  }
  {
    Bench b(ListingKind::Documents, std::string("d-gone"));
    b.push(document_feeds());
    EXPECT_NE(b.text().find("Thisfolderisempty"), std::string::npos);
    EXPECT_NE(b.text().find("DocumentsFolder"), std::string::npos);
    EXPECT_FALSE(b.shown("listing-new-document"));
  }
  {
    Bench b(ListingKind::Documents);
    b.push(Feeds{});
    b.click("listing-new-document");
    ASSERT_EQ(b.requests.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<app::page_request::NewDocument>(b.requests[0]));
  }
}

TEST(DocumentListing, TheItemsAreKeptBetweenFramesAndFollowEachPush) {
  Bench b(ListingKind::Documents);
  Feeds f = document_feeds();
  for (int i = 0; i < 40; ++i)
    f.documents.push_back(doc("d-more-" + std::to_string(i), "More " + std::to_string(i), "d-guides", api::DocumentKind::Document, 10 + i));
  b.push(f);
  ASSERT_TRUE(b.shown("list-doc-d-more-39"));
  EXPECT_NE(b.text("list-doc-d-more-39").find("Guides"), std::string::npos);
  const auto kept = b.state().kind_items;
  b.redraw();
  EXPECT_EQ(b.state().kind_items, kept);

  b.click("list-head-1");  // Title ascending: the kept items are sorted again
  EXPECT_EQ(b.rows({"list-doc-d-more-0", "list-doc-d-more-1", "list-doc-d-more-39"}),
            (std::vector<std::string>{"list-doc-d-more-0", "list-doc-d-more-1"}));
  b.click("list-head-1");
  b.click("list-head-1");  // and back to newest first

  // A renamed folder and a moved document show after the next push.
  f.documents[0].title = "Handbook";
  f.documents.back().parent_id = std::nullopt;
  b.push(f);
  EXPECT_NE(b.state().kind_items, kept);
  EXPECT_NE(b.text("list-doc-d-more-38").find("Handbook"), std::string::npos);
  EXPECT_EQ(b.text("list-doc-d-more-39").find("Handbook"), std::string::npos);
}

TEST(ConversationListing, OnlyThePagesSpacesNewestFirstAndNoSearch) {
  Bench b(ListingKind::Conversations);
  Feeds f = demo_feeds();
  f.conversations[0].last_activity_at = f.conversations[1].last_activity_at;  // a tie keeps the hub's order
  b.push(f);
  EXPECT_EQ(b.rows({"list-conversation-c-login", "list-conversation-c-rate", "list-conversation-c-deploy",
                    "list-conversation-c-elsewhere"}),
            (std::vector<std::string>{"list-conversation-c-login", "list-conversation-c-rate", "list-conversation-c-deploy"}));
  EXPECT_FALSE(b.shown("conversations-filters"));
  EXPECT_TRUE(b.shown("crumb-1-Conversations"));
  EXPECT_FALSE(std::filesystem::exists(b.filters_path()));
  f.spaces.clear();
  b.push(f);
  EXPECT_NE(b.text().find("Noconversationsyet"), std::string::npos);
}

TEST(AgentsHistory, TheSwitchLoadsArchivedAgentsAndIsKept) {
  corvex::test::HubProcess hub({"--data", "demo"});
  ASSERT_TRUE(hub.started());
  corvex::remote::Host host;
  host.id = hub.server_id();
  host.name = "Fixture";
  host.urls = {hub.url()};
  host.token = hub.token();
  auto connection = corvex::remote::Connection::create(host);
  Bench b(ListingKind::Agents, std::nullopt, true, api::ApiClient(connection));
  Feeds f = demo_feeds();
  b.push(f);
  EXPECT_FALSE(b.shown("list-conversation-c-archived-cache"));
  b.click("agents-history");
  for (int i = 0; i < 200 && b.state().history_loads == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    b.redraw();
  }
  ASSERT_EQ(b.state().history_loads, 1u);
  EXPECT_TRUE(agents_view::read(state::KeyedFile(b.dir / "corvex-desktop.agents-view.json")).history);
  b.click("list-section-ended");
  EXPECT_TRUE(b.shown("list-conversation-c-archived-cache"));
  // An archived row opens its details, not its space.
  b.click("list-conversation-c-archived-cache");
  EXPECT_TRUE(b.requests.empty());
  EXPECT_EQ(b.root->read(b.t.app()).dialog_count(), 1u);
  // Its Resume asks the root to resume the agent: the sidebar does not list an archived one.
  b.click("archived-resume");
  ASSERT_EQ(b.requests.size(), 1u);
  const auto* resume = std::get_if<app::page_request::ResumeAgent>(&b.requests[0]);
  ASSERT_TRUE(resume);
  EXPECT_EQ(resume->agent, "c-archived-cache");
  b.requests.clear();
  // A push that drops a listed conversation loads the history again; one that only adds does not.
  f.conversations.push_back(conversation("c-more", "s-web", 100));
  b.push(f);
  f.conversations.erase(f.conversations.begin());
  b.push(f);
  for (int i = 0; i < 200 && b.state().history_loads < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    b.redraw();
  }
  EXPECT_EQ(b.state().history_loads, 2u);
}

TEST(PullListing, EachAuthorPictureIsFetchedOnce) {
  corvex::test::HubProcess hub({"--data", "demo", "--no-token"});
  ASSERT_TRUE(hub.started());
  hub.add_route(R"([{"path":"/avatars/ana.png","contentType":"image/png","base64":")"
                R"(iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4z8DwHwAFAAH/iZk9HQAAAABJRU5ErkJggg=="},)"
                R"({"path":"/avatars/bob.png","text":"not a picture"}])");
  Bench b(ListingKind::PullRequests);
  Feeds f = pull_feeds();
  std::string ana = hub.url() + "/avatars/ana.png", bob = hub.url() + "/avatars/bob.png";
  f.pull_request_groups[0].pull_requests[0].author_avatar_url = ana;
  f.pull_request_groups[0].pull_requests[1].author = "ana";
  f.pull_request_groups[0].pull_requests[1].author_avatar_url = ana;
  f.pull_request_groups[1].pull_requests[0].author = "bob";
  f.pull_request_groups[1].pull_requests[0].author_avatar_url = bob;
  b.push(f);
  auto settled = [&] {
    const auto& a = b.state().avatars;
    return a.count(ana) && a.at(ana) != nullptr;
  };
  for (int i = 0; i < 300 && !settled(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    b.redraw();
  }
  ASSERT_TRUE(settled());
  b.push(f);  // a later push asks for nothing again
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    b.redraw();
  }
  EXPECT_EQ(b.state().avatars.at(bob), nullptr);  // asked for, and not a picture
  std::size_t asked = 0;
  json::Value log = hub.requests();
  for (const auto& e : log.as_array())
    if (const auto* path = e.find("path"); path && path->as_string() == "/avatars/ana.png") ++asked;
  EXPECT_EQ(asked, 1u);
}

TEST(PullListing, AuthorPicturesOfAnotherTypeOrOverOneMebibyteAreRefused) {
  corvex::test::HubProcess hub({"--data", "demo", "--no-token"});
  ASSERT_TRUE(hub.started());
  const std::string png = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4z8DwHwAFAAH/iZk9HQAAAABJRU5ErkJggg==";
  // The same picture, then zero bytes up to just over 1 MiB: cut at the limit it would still decode.
  std::string huge = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4z8DwHwAFAAH/iZk9HQAAAABJRU5ErkJgggAA";
  for (int i = 0; i < 349'526; ++i) huge += "AAAA";
  hub.add_route(R"({"path":"/avatars/typed.png","contentType":"application/octet-stream","base64":")" + png + R"("})");
  hub.add_route(R"({"path":"/avatars/huge.png","contentType":"image/png","base64":")" + huge + R"("})");
  // The good one answers last, so that the others have landed once it has.
  hub.add_route(R"({"path":"/avatars/ok.png","contentType":"image/png","delayMs":400,"base64":")" + png + R"("})");
  Bench b(ListingKind::PullRequests);
  Feeds f = pull_feeds();
  const std::string typed = hub.url() + "/avatars/typed.png", big = hub.url() + "/avatars/huge.png", ok = hub.url() + "/avatars/ok.png";
  f.pull_request_groups[0].pull_requests[0].author_avatar_url = typed;
  f.pull_request_groups[0].pull_requests[1].author = "bo";
  f.pull_request_groups[0].pull_requests[1].author_avatar_url = big;
  f.pull_request_groups[1].pull_requests[0].author = "cy";
  f.pull_request_groups[1].pull_requests[0].author_avatar_url = ok;
  b.push(f);
  auto settled = [&] {
    const auto& a = b.state().avatars;
    return a.count(ok) && a.at(ok) != nullptr;
  };
  for (int i = 0; i < 500 && !settled(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    b.redraw();
  }
  ASSERT_TRUE(settled());
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    b.redraw();
  }
  EXPECT_EQ(b.state().avatars.at(typed), nullptr) << "a picture the forge does not call an image";
  EXPECT_EQ(b.state().avatars.at(big), nullptr) << "a body over the limit is refused, not cut";
  std::size_t asked = 0;
  const json::Value log = hub.requests();
  for (const auto& e : log.as_array())
    if (const auto* path = e.find("path"); path && path->as_string().rfind("/avatars/", 0) == 0) ++asked;
  EXPECT_EQ(asked, 3u);
}

}  // namespace

namespace {

// One kind's records with one more row: the row's element id.
struct Grown {
  const char* name;
  ListingKind kind;
  Feeds (*base)();
  std::string (*add)(Feeds&, int);  // adds row n, gives its element id
};

std::string add_pull(Feeds& f, int n) {
  f.pull_request_groups[0].pull_requests.push_back(pull(static_cast<std::uint32_t>(500 + n), "Added " + std::to_string(n), 900 + n));
  return "list-pr-https://github.com/demo/web/pull/" + std::to_string(500 + n);
}
std::string add_conversation(Feeds& f, int n) {
  f.conversations.push_back(conversation("c-added-" + std::to_string(n), "s-web", 9000 + n));
  return "list-conversation-c-added-" + std::to_string(n);
}
std::string add_document(Feeds& f, int n) {
  f.documents.push_back(doc("d-added-" + std::to_string(n), "Added " + std::to_string(n), std::nullopt, api::DocumentKind::Document, 90 + n));
  return "list-doc-d-added-" + std::to_string(n);
}

}  // namespace

TEST(OtherListings, APushShowsOnceListedAndTheNewestPushWins) {
  const Grown kinds[] = {{"pulls", ListingKind::PullRequests, pull_feeds, add_pull},
                         {"conversations", ListingKind::Conversations, demo_feeds, add_conversation},
                         {"documents", ListingKind::Documents, document_feeds, add_document}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.name);
    Bench b(k.kind);
    b.push(k.base());
    Feeds first = k.base(), second = k.base();
    const std::string first_id = k.add(first, 1), second_id = k.add(second, 2);
    std::optional<listing::KindListInput> stale;
    b.page->update(b.t.app(), [&](ListingPage& p, gui::Context<ListingPage>& c) {
      p.set_feeds(std::move(first), c);
      stale = p.kind_list_input(true);
      p.set_feeds(std::move(second), c);
    });
    // Until the list is made the frame shows the rows it had.
    b.w->window().refresh();
    b.w->draw();
    EXPECT_FALSE(b.shown(first_id));
    EXPECT_FALSE(b.shown(second_id));
    b.redraw();
    EXPECT_TRUE(b.shown(second_id));
    EXPECT_FALSE(b.shown(first_id));
    // The first push's list, made late, is dropped.
    b.act([&](ListingPage& p, gui::Context<ListingPage>& c) { p.take_kind_list(listing::derive_kind_list(*stale), c); });
    EXPECT_TRUE(b.shown(second_id));
    EXPECT_FALSE(b.shown(first_id));
  }
}

TEST(PullListing, SearchNarrowsTheKeptRowsInTheirSort) {
  Bench b(ListingKind::PullRequests);
  b.push(pull_feeds());
  b.click("list-head-1");  // Title ascending
  const auto rows = b.state().pulls;
  b.w->window().focus(b.state().search->read(b.t.app()).focus_handle());
  b.w->simulate_input("i");
  b.redraw();
  EXPECT_EQ(pull_rows(b), (std::vector<std::string>{"list-pr-https://github.com/demo/web/pull/41",
                                                    "list-pr-https://github.com/demo/web/pull/7"}));
  EXPECT_NE(b.text().find(no_spaces("Demo · 2 of 3")), std::string::npos);
  b.w->simulate_input("r");
  b.redraw();
  EXPECT_EQ(pull_rows(b), (std::vector<std::string>{"list-pr-https://github.com/demo/web/pull/41"}));
  EXPECT_EQ(listing::listing_filters::load(b.filters_path()).pulls.query, "ir");
  EXPECT_EQ(b.state().pulls, rows);  // a keystroke orders the rows it has, it makes none
}

// The heads of the columns of numbers and times read whole, also with the sort arrow beside them.
TEST(ListingHeads, NarrowColumnsShowTheirWholeLabelWhenSorted) {
  struct Case {
    ListingKind kind;
    Feeds (*feeds)();
    std::vector<std::pair<int, std::string>> heads;
  };
  const Case cases[] = {{ListingKind::Agents, demo_feeds, {{6, "Steps"}, {7, "Updated"}}},
                        {ListingKind::PullRequests, pull_feeds, {{5, "Updated"}}},
                        {ListingKind::Documents, document_feeds, {{3, "Created"}, {4, "Updated"}}}};
  for (const Case& c : cases) {
    Bench b(c.kind);
    b.push(c.feeds());
    for (const auto& [index, label] : c.heads) {
      const std::string id = "list-head-" + std::to_string(index);
      b.click(id);  // sorted by it, ascending: the arrow is drawn
      EXPECT_EQ(b.text(id), label) << id;
    }
  }
}

// At 150 % in a common window the names give way, and a request's state still reads whole.
TEST(PullListing, TheStateKeepsItsRoomInANarrowRow) {
  Bench b(ListingKind::PullRequests);
  struct Zoomed {
    gui::App& app;
    ~Zoomed() { app::apply_zoom(app, 100); }  // the zoom is process-wide
  } zoomed{b.t.app()};
  app::apply_zoom(b.t.app(), 150);
  b.t.platform().windows.back()->resize({gui::px(1180), gui::px(800)});
  b.push(pull_feeds());
  EXPECT_FLOAT_EQ(b.w->bounds_of("list-head-0")->size.width.value, 144.f);
  EXPECT_LT(b.w->bounds_of("list-head-3")->size.width.value, 300.f) << "the branch gives way";
  EXPECT_NE(b.text("list-pr-https://github.com/demo/web/pull/41").find("Open"), std::string::npos);
}

// At 150 % in a page as narrow as a 760 px window leaves it, the table is wider than the page:
// the columns past the title are cut at its edge until the scrollbar under it brings them in.
TEST(ListingTable, AWideTableScrollsSidewaysToItsLastColumn) {
  struct Case {
    ListingKind kind;
    Feeds feeds;
    int last_head;
  };
  for (const Case& c : {Case{ListingKind::Agents, demo_feeds(), 7}, Case{ListingKind::PullRequests, pull_feeds(), 5}}) {
    Bench b(c.kind);
    struct Zoomed {
      gui::App& app;
      ~Zoomed() { app::apply_zoom(app, 100); }  // the zoom is process-wide
    } zoomed{b.t.app()};
    app::apply_zoom(b.t.app(), 150);
    b.t.platform().windows.back()->resize({gui::px(500), gui::px(800)});
    b.push(c.feeds);
    const std::string last = "list-head-" + std::to_string(c.last_head);
    auto right = [&] { return b.w->bounds_of(last)->right().value; };
    ASSERT_TRUE(b.shown(last));
    EXPECT_GT(right(), 500.f);
    EXPECT_GE(b.w->bounds_of(c.kind == ListingKind::Agents ? "list-head-2" : "list-head-1")->size.width.value, 240.f)
        << "the title keeps its room";
    const auto found = b.w->bounds_of("listing-scrollbar");
    ASSERT_TRUE(found) << last;
    const gui::Point<gui::Pixels> end{gui::px(found->right().value - 2), gui::px(found->top().value + found->size.height.value / 2)};
    b.w->simulate_mouse_down(end, gui::MouseButton::Left);
    b.w->simulate_mouse_up(end, gui::MouseButton::Left);
    b.redraw();
    EXPECT_LE(right(), 500.5f) << last;
  }
}

// The same wide table turns sideways under the wheel over its rows: a sideways wheel or a
// touchpad's sideways swipe, and a plain wheel with shift held, as in the program's other
// scrolling areas. A plain wheel still scrolls the rows up and down.
TEST(ListingTable, AWideTableScrollsSidewaysByTheWheel) {
  struct Case {
    ListingKind kind;
    Feeds feeds;
    int last_head;
  };
  for (const Case& c : {Case{ListingKind::Agents, demo_feeds(), 7}, Case{ListingKind::PullRequests, pull_feeds(), 5}}) {
    struct Wheel {
      const char* how;
      gui::ScrollDelta delta;
      gui::Modifiers modifiers;
    };
    for (const Wheel& wheel : {Wheel{"sideways", gui::ScrollDelta::of_lines(-20, 0), {}},
                               Wheel{"swipe", gui::ScrollDelta::of_pixels(gui::px(-2000), gui::px(0)), {}},
                               Wheel{"shift", gui::ScrollDelta::of_lines(0, -20), {.shift = true}}}) {
      SCOPED_TRACE(wheel.how);
      Bench b(c.kind);
      struct Zoomed {
        gui::App& app;
        ~Zoomed() { app::apply_zoom(app, 100); }  // the zoom is process-wide
      } zoomed{b.t.app()};
      app::apply_zoom(b.t.app(), 150);
      b.t.platform().windows.back()->resize({gui::px(500), gui::px(800)});
      b.push(c.feeds);
      const std::string last = "list-head-" + std::to_string(c.last_head);
      ASSERT_GT(b.w->bounds_of(last)->right().value, 500.f);
      const float top = b.w->bounds_of("list-head-0")->top().value;
      b.w->simulate_scroll("listing-scroll", wheel.delta, gui::TouchPhase::Moved, wheel.modifiers);
      b.redraw();
      EXPECT_LE(b.w->bounds_of(last)->right().value, 500.5f) << last;
      EXPECT_FLOAT_EQ(b.w->bounds_of("list-head-0")->top().value, top) << "the heads stay over the rows";
    }
  }
}

// In a page as narrow as a 760 px window leaves it, a header with a failure notice and the age of
// the data still shows the refresh button inside the page: the texts cut theirs first. The
// notice's tooltip names each failure.
TEST(PullListing, ANarrowHeaderKeepsTheRefreshButtonAndTheNoticeNamesEachFailure) {
  Bench b(ListingKind::PullRequests);
  b.t.platform().windows.back()->resize({gui::px(500), gui::px(800)});
  Feeds f = pull_feeds();
  f.scope_title = "Demo workspace";
  for (auto& g : f.pull_request_groups) g.error = "GitHub answered 502";
  b.push(f);
  auto button = b.w->bounds_of("pulls-page-refresh");
  ASSERT_TRUE(button);
  EXPECT_LE(button->origin.x.value + button->size.width.value, 500.f);
  EXPECT_GE(button->size.width.value, 24.f);
  ASSERT_TRUE(b.shown("pulls-failed"));
  EXPECT_EQ(b.text("pulls-failed").rfind(no_spaces("Could not refresh 2"), 0), 0u);
  // Its tooltip names each failure, one a line, in the groups' order.
  f.pull_request_groups[0].error = "rate limited";
  b.push(f);
  b.w->simulate_hover("pulls-failed");
  b.t.advance_clock(std::chrono::milliseconds(800));
  b.redraw();
  const std::string all = b.text();
  const auto first = all.find("\nratelimited\n"), second = all.find("\nGitHubanswered502\n");
  ASSERT_NE(first, std::string::npos) << all;
  ASSERT_NE(second, std::string::npos) << all;
  EXPECT_LT(first, second);
}

// The header says how old the list is by its oldest refresh, and nothing when a repository was
// never refreshed.
TEST(PullListing, TheHeaderSaysHowOldTheListIs) {
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  Bench b(ListingKind::PullRequests);
  Feeds f = pull_feeds();
  f.pull_request_groups[0].refreshed_at = now - 5'000;
  f.pull_request_groups[1].refreshed_at = now - 10'000;
  b.push(f);
  EXPECT_EQ(b.text("pulls-age"), no_spaces("Refreshed now"));
  f.pull_request_groups[1].refreshed_at = now - 3 * 60'000;
  b.push(f);
  EXPECT_EQ(b.text("pulls-age"), no_spaces("Refreshed 3m ago"));
  f.pull_request_groups[1].refreshed_at.reset();
  b.push(f);
  EXPECT_FALSE(b.shown("pulls-age"));
  // The refresh button's tooltip names the list by its forges: here a GitLab group beside a GitHub one.
  f.pull_request_groups[1].forge = api::Forge::GitLab;
  b.push(f);
  b.w->simulate_hover("pulls-page-refresh");
  b.t.advance_clock(std::chrono::milliseconds(800));
  b.redraw();
  EXPECT_NE(b.text().find(no_spaces("Refresh pull & merge requests")), std::string::npos) << b.text();
}
