// The pull request hover cards: cached and fallback content, check rows and their actions.
#include "../support/ui_fixture.h"
#include "views/menu/menu.h"
#include "views/ui/common.h"
#include "views/ui/extras.h"
#include "views/ui/forge.h"
#include "views/ui/pr_hover.h"
#include "views/ui/tooltips.h"
#include "views/app/actions.h"

namespace {

using gui::px;
using views_test::Fixture;
using namespace ui;

// Builds a summary with `failing` failing checks, named "test 0", "test 1" and so on. The first
// gets an Actions job address, the second a file: address and the rest no address, so a count of
// three or more covers all three kinds of check row.
api::PullRequestSummary summary(std::string url, std::uint32_t number, std::size_t failing) {
  api::PullRequestSummary p;
  p.number = number;
  p.title = "Fix login";
  p.url = std::move(url);
  p.branch = "fix-login";
  p.base_branch = "main";
  p.author = "ana";
  for (std::size_t i = 0; i < failing; ++i) {
    api::FailingCheck c;
    c.name = "test " + std::to_string(i);
    if (i == 0) c.url = "https://github.com/o/r/actions/runs/12/job/34";
    if (i == 1) c.url = "file:///etc/passwd";
    p.failing_checks.push_back(c);
  }
  return p;
}

// Puts the summaries in one group under space "s1", the same space the tests hand to the cards.
// The cache outlives the test, so a remembered address stays known to the tests that run after it.
void remember(std::vector<api::PullRequestSummary> prs) {
  api::PullRequestGroup g;
  g.space_id = "s1";
  g.pull_requests = std::move(prs);
  pr_card::remember_all({g});
}

// Records what the cards dispatch, in order of arrival. It is held by shared_ptr because the app's
// handlers keep their own reference next to the test's.
struct Actions {
  std::vector<corvex::OpenChecks> checks;
  std::vector<corvex::OpenPullRequest> pulls;
};

// The card drawn in the page (the hover itself is the kit's), with the window taking the actions.
std::unique_ptr<Fixture> card_page(std::function<gui::AnyView(gui::App&)> make, std::shared_ptr<Actions> seen) {
  // The page function runs on every draw, but the view must be made once, or each redraw would
  // start with a fresh card. The lambda is not mutable, so the shared cell is what lets it store
  // the view.
  auto view = std::make_shared<std::optional<gui::AnyView>>();
  auto f = std::make_unique<Fixture>([view, make](gui::Window&, gui::App& cx) {
    if (!*view) *view = make(cx);
    return gui::AnyElement(gui::div().p(px(20)).child(gui::AnyElement(**view)));
  });
  // The handlers sit on the app, outside the card, so a test sees what a click really dispatches.
  // They are added after the first draw but before the caller can click anything.
  f->t.app().on_action<corvex::OpenChecks>([seen](const corvex::OpenChecks& a, gui::App&) { seen->checks.push_back(a); });
  f->t.app().on_action<corvex::OpenPullRequest>([seen](const corvex::OpenPullRequest& a, gui::App&) { seen->pulls.push_back(a); });
  return f;
}

// With no summary to show, the card builds its text from the entry alone. The address picks the
// noun and the number sign ("#" for GitHub, "!" for GitLab), a draft shows "Draft" in place of its
// state, and the studio flag swaps the noun but keeps the sign.
TEST(PullRequestCard, FallbackWithoutACacheEntry) {
  // The cache lives as long as the program and is only ever added to: addresses no other test
  // remembers, whatever order the tests run in.
  struct Case {
    PullRequestEntry entry;
    bool studio;
    // Written without blanks, since all_text gives the drawn text without them.
    const char* want;
  } cases[] = {
      {{"https://github.com/o/uncached/pull/42", "OPEN", 42, false}, false, "Pullrequest#42\u00b7OPEN"},
      {{"https://gitlab.com/o/r/-/merge_requests/7", "OPEN", 7, true}, false, "Mergerequest!7\u00b7Draft"},
      {{"https://gitlab.example.org/o/r/-/merge_requests/7", "MERGED", 7, false}, true, "Updatetoreview!7\u00b7MERGED"},
  };
  for (const Case& c : cases) {
    auto f = card_page([&](gui::App& cx) { return pull_request_card_tooltip(cx, c.entry, "s1", c.studio, 0); }, std::make_shared<Actions>());
    // The test text system draws "·" by its first byte.
    std::string want = c.want;
    auto dot = want.find("\u00b7");
    // In UTF-8 the dot is the two bytes C2 B7. Drawn by its first byte it appears as U+00C2,
    // itself two bytes long, so two bytes are swapped for two. Every `want` must contain a dot, or
    // replace throws on npos.
    want.replace(dot, 2, "\u00c2");
    EXPECT_EQ(views_test::all_text(f->w->scene()), want);
    EXPECT_TRUE(views_test::svgs(f->w->scene(), "icons/pull-request.svg").empty());
  }
}

TEST(PullRequestCard, FailingChecksAndTheirActions) {
  // Five failing checks against three drawn rows: rows 0 to 2 appear and the other two are folded
  // into "+2 more".
  remember({summary("https://github.com/o/r/pull/42", 42, 5)});
  auto seen = std::make_shared<Actions>();
  auto f = card_page([](gui::App& cx) {
    return pull_request_card_tooltip(cx, {"https://github.com/o/r/pull/42", "OPEN", 42, false}, "s1", false, 0);
  }, seen);
  std::string text = views_test::all_text(f->w->scene());
  EXPECT_NE(text.find("#42Fixlogin"), std::string::npos) << text;
  EXPECT_NE(text.find("+2more"), std::string::npos) << text;
  EXPECT_NE(text.find("Clicktoopenthereview"), std::string::npos) << text;
  EXPECT_TRUE(f->w->bounds_of("pr-card-check.2"));
  EXPECT_FALSE(f->w->bounds_of("pr-card-check.3"));
  // Only checks with an address have the open button, shown while the row is hovered.
  EXPECT_TRUE(f->w->bounds_of("pr-card-check.0.open"));
  EXPECT_FALSE(f->w->bounds_of("pr-card-check.2.open"));
  // The button is laid out even while it is hidden, so finding its bounds proves nothing about
  // visibility; the opacity does.
  EXPECT_FLOAT_EQ(views_test::svgs(f->w->scene(), "icons/open.svg").at(0).opacity, 0);
  f->w->simulate_hover("pr-card-check.0");
  // Hovering alone does not change the recorded scene, so a redraw must come before the opacity is
  // read again.
  f->redraw();
  EXPECT_FLOAT_EQ(views_test::svgs(f->w->scene(), "icons/open.svg").at(0).opacity, 1);
  f->w->simulate_click("pr-card-check.0");
  f->w->simulate_click("pr-card-check.1");
  ASSERT_EQ(seen->checks.size(), 2u);
  // Both numbers are read from the check's address: ".../runs/12/job/34" gives {12, 34}.
  EXPECT_EQ(seen->checks[0].run, (checks::CheckRunRef{12, 34}));
  EXPECT_EQ(seen->checks[0].number, 42u);
  EXPECT_EQ(seen->checks[0].space, "s1");
  EXPECT_FALSE(seen->checks[1].run);  // no run number in its address: the checks view without a run
  // The open button opens the check's page and keeps the click from the row.
  f->w->simulate_click("pr-card-check.0.open");
  EXPECT_EQ(f->t.platform().opened_urls, std::vector<std::string>{"https://github.com/o/r/actions/runs/12/job/34"});
  // Still the two row clicks from before: the click on the button added no third.
  EXPECT_EQ(seen->checks.size(), 2u);
  // An address of another scheme from the hub is not handed to the desktop.
  f->w->simulate_hover("pr-card-check.1");
  f->w->simulate_click("pr-card-check.1.open");
  EXPECT_EQ(f->t.platform().opened_urls.size(), 1u);
}

TEST(PullRequestsCard, RowsOpenTheirPullRequests) {
  // Only 42 is remembered, so the card mixes one cached row with one that falls back to its entry.
  remember({summary("https://github.com/o/r/pull/42", 42, 0)});
  auto seen = std::make_shared<Actions>();
  auto f = card_page([](gui::App& cx) {
    return pull_requests_card_tooltip(cx, {{"https://github.com/o/r/pull/42", "OPEN", 42, false}, {"https://github.com/o/r/pull/43", "open", 43, false}},
                                      "s1", false, 0);
  }, seen);
  EXPECT_EQ(f->bounds("pr-cards").size.width, px(360));
  std::string text = views_test::all_text(f->w->scene());
  EXPECT_NE(text.find("#43Pullrequest#43open"), std::string::npos) << text;  // the fallback row
  EXPECT_NE(text.find("Clickarowtoopenitsreview"), std::string::npos) << text;
  // The fallback row's icon follows the state text exactly: lower-case "open" is neutral.
  auto icons = views_test::svgs(f->w->scene(), "icons/pull-request.svg");
  ASSERT_EQ(icons.size(), 2u);
  int neutral = 0;
  // Each comparison adds 0 or 1. The cached row's icon has another colour, so exactly one of the
  // two counts.
  for (const auto& s : icons) neutral += views_test::same_color(s.color, pal().fg_subtle);
  EXPECT_EQ(neutral, 1);
  // Row ids count from zero, so row 1 is the second entry, number 43.
  f->w->simulate_click("pr-card-row.1");
  ASSERT_EQ(seen->pulls.size(), 1u);
  EXPECT_EQ(seen->pulls[0].number, 43u);
  EXPECT_EQ(seen->pulls[0].space, "s1");
}

// While the query says a menu is open, neither kind of tooltip may appear, however long the
// pointer rests. Once it says no, a new hover shows the tooltip again.
TEST(Tooltips, HiddenWhileAMenuIsOpen) {
  bool open = true;
  // The query is set outside the fixture and refers to the local `open`, so it has to be cleared
  // before this function returns. The checks are EXPECTs, which do not return early and so always
  // reach that reset.
  set_menu_open_query([&] { return open; });
  Fixture f([](gui::Window&, gui::App&) {
    return gui::AnyElement(gui::div().p(px(40)).flex().gap(px(40))
                               .child(gui::div().id("tipped").size(px(40)).tooltip(text_tooltip("Text", "Detail", gui::SharedString("Title"))))
                               .child(gui::div().id("row").size(px(40)).tooltip(sidebar_tooltip("Row"))));
  });
  for (const char* id : {"row", "tipped"}) {
    f.w->simulate_hover(id);
    // Two seconds is past the tooltip's delay, so an empty scene means it was held back and not
    // merely late.
    f.t.advance_clock(std::chrono::seconds(2));
    f.redraw();
    EXPECT_EQ(views_test::all_text(f.w->scene()), "") << id;
  }
  open = false;
  // "tipped" was hovered last. Moving to an empty spot first makes the next hover a new entry,
  // which starts the delay again.
  f.w->simulate_mouse_move({px(300), px(300)});
  f.w->simulate_hover("tipped");
  f.t.advance_clock(std::chrono::seconds(2));
  f.redraw();
  // The title is the last argument of text_tooltip but is drawn first.
  EXPECT_EQ(views_test::all_text(f.w->scene()), "TitleTextDetail");
  set_menu_open_query(nullptr);
}

// An empty detail must not leave a blank second line: one line is 18 px high, two are 36 px.
TEST(Tooltips, ATextWithoutADetailTakesOneLine) {
  Fixture f([](gui::Window&, gui::App&) {
    return gui::AnyElement(gui::div().flex().flex_col().items_start()
                               .child(tooltip_content("Only", "", std::nullopt).id("one"))
                               .child(tooltip_content("Text", "Detail", std::nullopt).id("two")));
  });
  f.redraw();
  EXPECT_FLOAT_EQ(f.w->bounds_of("one")->size.height.value, 18);
  EXPECT_FLOAT_EQ(f.w->bounds_of("two")->size.height.value, 36);
}

TEST(Tooltips, ARealPopupMenuHidesThemUntilDismissed) {
  Fixture f([](gui::Window&, gui::App&) {
    return gui::AnyElement(gui::div().p(px(40)).child(gui::div().id("tipped").size(px(40)).tooltip(text_tooltip("Text", "Detail"))));
  });
  // Here a real menu hides the tooltips, with no query set by the test. The handle is kept because
  // the menu is dismissed through it later.
  auto m = menu::popup_menu({menu::MenuEntry::item("A")}, f.window(), f.t.app());
  f.w->simulate_hover("tipped");
  f.t.advance_clock(std::chrono::seconds(2));
  f.redraw();
  EXPECT_EQ(views_test::all_text(f.w->scene()), "");
  m.update(f.t.app(), [](kit::PopupMenu& pm, gui::Context<kit::PopupMenu>& c) { pm.dismiss(false, c); });
  f.w->simulate_mouse_move({px(300), px(300)});
  f.w->simulate_hover("tipped");
  f.t.advance_clock(std::chrono::seconds(2));
  f.redraw();
  EXPECT_EQ(views_test::all_text(f.w->scene()), "TextDetail");
}

}  // namespace

namespace {

// Goes through the real hover, unlike the tests that draw a card in the page: the pointer rests on
// the pill, the card opens, and a row in it is clicked.
TEST(PullRequestHover, RestingOnThePillOpensTheCardOnce) {
  remember({summary("https://github.com/o/r/pull/42", 42, 0)});
  auto seen = std::make_shared<Actions>();
  Fixture f([](gui::Window&, gui::App& cx) {
    return gui::AnyElement(gui::div().p(px(40)).child(pull_request_hover(
        cx, "pr-pill-s1", ui::pull_request_icon(ui::pal().done).id("pill").child("42"),
        {{"https://github.com/o/r/pull/42", "OPEN", 42, false}, {"https://github.com/o/r/pull/43", "OPEN", 43, false}}, "s1", false)));
  });
  f.t.app().on_action<corvex::OpenPullRequest>([seen](const corvex::OpenPullRequest& a, gui::App&) { seen->pulls.push_back(a); });
  f.w->simulate_hover("pill");
  f.t.advance_clock(std::chrono::milliseconds(600));
  f.redraw();
  ASSERT_TRUE(f.w->bounds_of("pr-cards")) << views_test::all_text(f.w->scene());
  f.w->simulate_hover("pr-card-row.0");  // moving into the card keeps it open
  // Gives a close that began when the pointer left the pill 300 ms to take effect; the row must
  // still be there afterwards.
  f.t.advance_clock(std::chrono::milliseconds(300));
  f.redraw();
  ASSERT_TRUE(f.w->bounds_of("pr-card-row.0"));
  f.w->simulate_click("pr-card-row.0");
  ASSERT_EQ(seen->pulls.size(), 1u);
  EXPECT_EQ(seen->pulls[0].number, 42u);
}

// The window's registry and the cards speak one action type, with its data.
TEST(PullRequestActions, TheRegisteredActionsCarryTheirData) {
  gui::TestApp t;
  views::register_actions(t.app());
  for (std::string_view name : {corvex::OpenPullRequest::kName, corvex::OpenChecks::kName}) {
    auto built = t.app().actions().build(name);
    ASSERT_TRUE(built) << name;
    // Compares the concrete type behind each name, so two names registered with each other's
    // action would fail.
    EXPECT_EQ((*built)->type(), name == corvex::OpenChecks::kName ? std::type_index(typeid(corvex::OpenChecks))
                                                                   : std::type_index(typeid(corvex::OpenPullRequest)));
  }
  corvex::OpenChecks open;
  open.run = checks::CheckRunRef{12, 34};
  open.space = "s1";
  open.number = 42;
  // The clone comes back as the base action type. It is therefore compared through equals, and
  // cast down to read a field of its own.
  auto copy = open.clone();
  EXPECT_TRUE(copy->equals(open));
  EXPECT_EQ(static_cast<const corvex::OpenChecks&>(*copy).space, "s1");
}

}  // namespace
