// The row menus as the user meets them: the entries each row state gets, in order, and what
// choosing one sends to the hub, asks first or reports when it fails.
#include <gtest/gtest.h>

#include <thread>

#include "state_support.h"
#include "views/chat/inbox.h"
#include "views/sidebar/menus.h"
#include "views/sidebar/queries.h"

using namespace sidebar;
using namespace sidebar_test;
using namespace std::chrono_literals;

namespace {

// Labels as shown, separators as "-", destructive entries marked with "!".
std::vector<std::string> shown(const Entries& entries) {
  std::vector<std::string> out;
  // The expected lists describe the entries after menu::extend_items, so a position in this result
  // need not be the same position in the raw entries.
  for (const menu::MenuEntry& e : menu::extend_items(entries))
    out.push_back(e.separator ? "-" : std::string(e.danger ? "!" : "") + std::string(std::string_view(e.label)));
  return out;
}

// Menus are built from the sidebar's present state and stay as they were built, so the tests build
// again after each change they want to see. A choice runs the entry's own click handler in the
// test window, and the tests then look at the request log, the questions asked, the notices and
// the emitted events.
class Menus : public SidebarTest {
 protected:
  // The menus get a weak handle, which lets a test drop the sidebar while a menu built from it is
  // still at hand.
  gui::WeakEntity<Sidebar> weak() { return sidebar->downgrade(); }
  Entries build(const std::function<Entries(const Sidebar&, const gui::WeakEntity<Sidebar>&)>& f) { return f(read(), weak()); }
  // Chooses the entry (a submenu's entry by "Parent/Child") in the test window.
  void choose(const Entries& entries, const std::string& label) {
    // Descends one level for each slash: "Move to workspace/Other work" first finds the parent
    // "Move to workspace", then searches its children for "Other work". Labels must match exactly
    // and the first match wins; a label that itself contains a slash cannot be chosen this way.
    const Entries* list = &entries;
    std::string rest = label;
    for (auto slash = rest.find('/'); slash != std::string::npos; slash = rest.find('/')) {
      auto parent = std::find_if(list->begin(), list->end(), [&](const menu::MenuEntry& e) { return std::string_view(e.label) == rest.substr(0, slash); });
      // A failed ASSERT leaves this helper, not the test that called it, so the caller's later
      // checks still run and may fail as a consequence.
      ASSERT_NE(parent, list->end()) << label;
      list = &parent->children;
      rest = rest.substr(slash + 1);
    }
    auto it = std::find_if(list->begin(), list->end(), [&](const menu::MenuEntry& e) { return std::string_view(e.label) == rest; });
    ASSERT_NE(it, list->end()) << label;
    // Checked before the handler is dereferenced below, so choosing an entry that has none is
    // reported as a failure with its label.
    ASSERT_TRUE(it->on_click) << label;
    t.app().update_window(window->id(), [&](gui::Window& w, gui::App& a) { (*it->on_click)(gui::ClickEvent{}, w, a); });
    // Lets the work the handler queued run, so callers can check requests and notices as soon as
    // choose returns. The held prompts test polls on top of this.
    t.run_until_parked();
  }
  void add_workspace() {
    // Changes the sidebar's own list and not the hub's, so a reload drops the added workspace and
    // a test that needs it afterwards has to call this again.
    with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) {
      api::WorkspaceSummary other;
      other.id = "w-other";
      other.name = "Other work";
      s.workspaces.push_back(other);
    });
  }
  // The flags add empty git or draft data: no branch, no existing space. Tests fill in more where
  // a case needs it. The fixed id "s-x" is the one the request paths below repeat, and the name
  // "x" turns up in questions and notices.
  static api::SpaceSummary space(api::SpaceKind kind, bool git = false, bool draft = false, bool custom = false) {
    api::SpaceSummary s;
    s.id = "s-x";
    s.name = "x";
    s.path = "/home/me/x";
    s.kind = kind;
    if (git) s.git = api::GitInfo{};
    if (draft) s.draft = api::DraftInfo{};
    s.custom_icon = custom;
    return s;
  }
};

TEST_F(Menus, SpaceMenuEntriesFollowTheRowState) {
  start();
  // Without a second workspace there would be no "Move to workspace" entry, and the movable cases
  // below expect one.
  add_workspace();
  // A draft with an existing space id is offered "Open existing space", where a draft without one
  // gets "Keep this folder".
  api::SpaceSummary adopt = space(api::SpaceKind::Folder, false, true);
  adopt.draft->existing_space_id = "s-web";
  // Next to the plain git folder, these two fields together bring "New worktree…" and "Rename
  // branch…". The table does not show which field brings which entry.
  api::SpaceSummary checkout = space(api::SpaceKind::Folder, true);
  checkout.git->is_root = true;
  checkout.git->branch = "main";
  struct Case {
    const char* name;
    api::SpaceSummary space;
    bool movable;
    std::vector<std::string> entries;
  };
  // The flags combine. A row that is not movable loses both move entries even though another
  // workspace exists. A brain has no rename, icon or remove entries, so its custom icon brings no
  // "Reset icon"; a draft lacks the icon entries too, custom icon or not.
  const Case cases[] = {
      {"folder", space(api::SpaceKind::Folder), true,
       {"New conversation", "New terminal", "-", "Move to group…", "Move to workspace", "Rename…", "Change icon…", "Copy path", "-",
        "!Remove from sidebar"}},
      {"git folder with custom icon", space(api::SpaceKind::Folder, true, false, true), true,
       {"New conversation", "New terminal", "Switch branch…", "Refresh pull requests", "-", "Move to group…", "Move to workspace", "Rename…", "Change icon…",
        "Reset icon", "Copy path", "-", "!Remove from sidebar"}},
      {"checkout on a branch", checkout, false,
       {"New conversation", "New terminal", "New worktree…", "Switch branch…", "Rename branch…", "Refresh pull requests", "-", "Rename…",
        "Change icon…", "Copy path", "-", "!Remove from sidebar"}},
      {"git brain", space(api::SpaceKind::Brain, true), false, {"New conversation", "New terminal", "-", "Copy path"}},
      {"nested folder", space(api::SpaceKind::Folder), false,
       {"New conversation", "New terminal", "-", "Rename…", "Change icon…", "Copy path", "-", "!Remove from sidebar"}},
      {"brain", space(api::SpaceKind::Brain, false, false, true), true,
       {"New conversation", "New terminal", "-", "Move to group…", "Move to workspace", "Copy path"}},
      {"new draft", space(api::SpaceKind::Folder, false, true, true), true,
       {"Keep this folder", "!Discard draft", "-", "New conversation", "New terminal", "-", "Move to group…", "Move to workspace", "Rename…",
        "Copy path", "-", "!Remove from sidebar"}},
      {"draft of a known folder", adopt, false,
       {"Open existing space", "!Discard draft", "-", "New conversation", "New terminal", "-", "Rename…", "Copy path", "-",
        "!Remove from sidebar"}},
  };
  // The sidebar itself stays the same for all rows; what differs is the space and the movable flag
  // passed in.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shown(build([&](const Sidebar& s, const auto& w) { return space_menu_entries(s, c.space, c.movable, std::nullopt, w); })),
              c.entries);
  }
}

TEST_F(Menus, MoveToWorkspaceNeedsAnotherWorkspace) {
  start();
  // At this point the sidebar knows just the workspace that holds the group, so there is no target
  // and the entry is left out instead of opening an empty submenu.
  Entries alone = build([](const Sidebar& s, const auto& w) { return group_menu_entries(s, "g-product", "Product", w); });
  EXPECT_EQ(shown(alone), (std::vector<std::string>{"New space in this group…", "-", "Rename…", "Change icon…", "-", "!Delete group"}));
  add_workspace();
  Entries group = build([](const Sidebar& s, const auto& w) { return group_menu_entries(s, "g-product", "Product", w); });
  EXPECT_EQ(shown(group), (std::vector<std::string>{"New space in this group…", "Move to workspace", "-", "Rename…", "Change icon…", "-",
                                                    "!Delete group"}));
  EXPECT_EQ(shown(group[1].children), (std::vector<std::string>{"Other work"}));  // the holding workspace is left out

  clear_log();
  choose(group, "Move to workspace/Other work");
  auto sent = seen("PATCH", "/api/groups/g-product");
  ASSERT_EQ(sent.size(), 1u);
  // Both sides are parsed, so spacing does not matter, while an extra field in the body would fail
  // the comparison.
  EXPECT_EQ(json::parse(sent[0].body).value(), json::parse(R"({"workspaceId": "w-other"})").value());

  add_workspace();  // the reload after the move brought the hub's one workspace back
  Entries sp = build([&](const Sidebar& s, const auto& w) { return space_menu_entries(s, space(api::SpaceKind::Folder), true, "g-product", w); });
  choose(sp, "Move to workspace/Other work");
  // A space is moved through its group route, unlike the group above, which is patched directly.
  // The ASSERT also guards the index into the log on the next line.
  ASSERT_EQ(count("POST", "/api/spaces/s-x/group"), 1u);
  // Looks just for the quoted workspace id in the body, so the other fields of this request are
  // not pinned down here.
  EXPECT_NE(seen("POST", "/api/spaces/s-x/group")[0].body.find("\"w-other\""), std::string::npos);
}

TEST_F(Menus, ResetIconOnlyForACustomIconAndSendsTheOwnersPath) {
  start();
  // Position 4 is where "Reset icon" would stand: after the new space entry (0), a separator (1),
  // "Rename…" (2) and "Change icon…" (3). A separator there shows that it is absent.
  EXPECT_EQ(shown(build([](const Sidebar& s, const auto& w) { return group_menu_entries(s, "g-product", "Product", w); }))[4], "-");
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) {
    // The menu call receives just the group's id and name, so the icon state has to come from the
    // listing. This relies on the first group being g-product and on its having an appearance.
    s.listing->groups[0].appearance->custom = api::IconCustom{};
  });
  Entries group = build([](const Sidebar& s, const auto& w) { return group_menu_entries(s, "g-product", "Product", w); });
  ASSERT_EQ(shown(group), (std::vector<std::string>{"New space in this group…", "-", "Rename…", "Change icon…", "Reset icon", "-",
                                                    "!Delete group"}));
  clear_log();
  choose(group, "Reset icon");
  // The path names the group, since the group is the icon's owner here.
  EXPECT_EQ(count("DELETE", "/api/groups/g-product/icon"), 1u);
}

TEST_F(Menus, DestructiveEntriesAskFirstAndNameWhatGoes) {
  start();
  struct Case {
    const char* name;
    // A function and not a finished menu: each menu is built when its case runs, from the state
    // the sidebar has after the earlier confirmed deletes.
    std::function<Entries(const Sidebar&, const gui::WeakEntity<Sidebar>&)> entries;
    const char* label;
    Confirmation question;
    const char* method;
    const char* path;
  };
  api::Dashboard board;
  board.id = "d-1";
  board.title = "Weekly load";
  // Each case pairs the exact question with the request that a yes must send. The label on the
  // confirming button can be shorter than the menu entry: "Remove from sidebar" is confirmed with
  // "Remove".
  const Case cases[] = {
      {"group", [](const Sidebar& s, const auto& w) { return group_menu_entries(s, "g-product", "Product", w); }, "Delete group",
       {"Delete the group Product?", "Its spaces stay, ungrouped.", "Delete group"}, "DELETE", "/api/groups/g-product"},
      {"space", [](const Sidebar& s, const auto& w) { return space_menu_entries(s, space(api::SpaceKind::Folder), true, std::nullopt, w); },
       "Remove from sidebar", {"Remove x from the sidebar?", "Files on disk are not touched.", "Remove"}, "DELETE", "/api/spaces/s-x"},
      {"dashboard", [board](const Sidebar& s, const auto& w) { return dashboard_menu_entries(s, board, w); }, "Delete",
       {"Delete “Weekly load”?", "The saved page goes with it. The conversation it came from stays.", "Delete"}, "DELETE",
       "/api/dashboards/d-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case left. With an old callback still in confirm, the check that
    // this entry asked would pass without a new question.
    questions.clear();
    confirm = nullptr;
    clear_log();
    choose(build(c.entries), c.label);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], c.question);
    EXPECT_EQ(count(c.method, c.path), 0u);  // nothing goes before the answer
    ASSERT_TRUE(confirm);
    // Running the stored callback stands for the user's yes; it needs the window and app, hence
    // update_window.
    t.app().update_window(window->id(), [&](gui::Window& w, gui::App& a) { confirm(w, a); });
    t.run_until_parked();
    // The log was cleared at the start of the case, so the count of one covers the whole exchange:
    // nothing before the answer, a single request after it.
    EXPECT_EQ(count(c.method, c.path), 1u);
  }
}

TEST_F(Menus, FailedRequestSaysWhyAndLeavesTheRow) {
  start();
  route(R"({"method": "POST", "path": "/api/spaces/{id}/keep", "times": 1, "status": 409, "body": {"error": "Folder is gone"}})");
  // Kept from before the click, for the comparison at the end: a refused keep must leave the
  // listing equal to this.
  const auto before = read().listing;
  choose(build([](const Sidebar& s, const auto& w) { return space_menu_entries(s, space(api::SpaceKind::Folder, false, true), false, std::nullopt, w); }),
         "Keep this folder");
  EXPECT_EQ(count("POST", "/api/spaces/s-x/keep"), 1u);
  // The notice joins the action's own wording, "Not kept", with the error text from the hub's
  // reply.
  EXPECT_EQ(notices(), (std::vector<std::string>{"Not kept: Folder is gone"}));
  EXPECT_EQ(read().listing, before);
}

TEST_F(Menus, RefreshAsksTheHubForTheSpacesReviews) {
  start();
  // A null error in the reply means the refresh worked; the cases further down use the same status
  // with an error text.
  route(R"({"method": "POST", "path": "/api/spaces/{id}/pull-requests/refresh", "times": 1, "status": 200, "body": {"error": null, "refreshedAt": 1}})");
  clear_log();
  choose(build([](const Sidebar& s, const auto& w) { return space_menu_entries(s, space(api::SpaceKind::Folder, true), false, std::nullopt, w); }),
         "Refresh pull requests");
  EXPECT_EQ(count("POST", "/api/spaces/s-x/pull-requests/refresh"), 1u);
  EXPECT_EQ(count("GET", "/api/pull-requests"), 1u);  // the section reloads
  EXPECT_TRUE(notices().empty());

  struct Case {
    const char* route;
    const char* notice;
  };
  // Two forms of failure: an error status, and a 200 whose body still carries an error. The second
  // would pass for a success if just the status were looked at.
  const Case cases[] = {
      {R"({"method": "POST", "path": "/api/spaces/{id}/pull-requests/refresh", "times": 1, "status": 502, "body": {"error": "x"}})",
       "Could not refresh x: x"},  // the error's own text
      {R"({"method": "POST", "path": "/api/spaces/{id}/pull-requests/refresh", "times": 1, "status": 200, "body": {"error": "token expired", "refreshedAt": null}})",
       "Could not refresh x: token expired"},
  };
  for (const Case& c : cases) {
    // Each route answers one request, so it is set inside the loop, right before the choice that
    // uses it up.
    route(c.route);
    clear_log();
    choose(build([](const Sidebar& s, const auto& w) { return space_menu_entries(s, space(api::SpaceKind::Folder, true), false, std::nullopt, w); }),
           "Refresh pull requests");
    // The last notice is compared because the one from the previous case may still be in the list.
    EXPECT_EQ(notices().back(), c.notice);
    EXPECT_EQ(count("GET", "/api/pull-requests"), 1u);  // after a failure too
  }
}

TEST_F(Menus, RefreshNamesTheSpacesOwnForge) {
  start();
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) {
    // The feed is set directly, without a request. It holds a GitLab group for s-x and, for
    // s-other, a group whose forge is left at its default, which reads as "pull requests" below.
    api::PullRequestGroup lab;
    lab.space_id = "s-x";
    lab.forge = api::Forge::GitLab;
    api::PullRequestGroup hub;
    hub.space_id = "s-other";
    s.pull_requests.set_loaded({lab, hub});
  });
  // Gives the first label that starts with "Refresh ", or an empty string when there is none,
  // which then fails the comparison instead of stopping the test.
  auto refresh_label = [&](const std::string& id) {
    api::SpaceSummary sp = space(api::SpaceKind::Folder, true);
    // The menu finds the wording by the space's id in the feed, so changing the id is enough to
    // move between the three cases.
    sp.id = id;
    for (const std::string& l : shown(build([&](const Sidebar& s, const auto& w) { return space_menu_entries(s, sp, false, std::nullopt, w); })))
      if (l.rfind("Refresh ", 0) == 0) return l;
    return std::string();
  };
  EXPECT_EQ(refresh_label("s-x"), "Refresh merge requests");
  EXPECT_EQ(refresh_label("s-other"), "Refresh pull requests");
  EXPECT_EQ(refresh_label("s-unknown"), "Refresh " + std::string(review_wording::kMixed.noun_plural));  // both forges in the feed
}

TEST_F(Menus, OpenExistingSpaceThatFailsKeepsTheDraftSettled) {
  start();
  route(R"({"method": "POST", "path": "/api/spaces/{id}/draft/adopt", "times": 1, "status": 404, "body": {"error": "No such draft"}})");
  api::SpaceSummary draft = space(api::SpaceKind::Folder, false, true);
  // This id is what makes the menu offer "Open existing space"; without it the entry could not be
  // chosen.
  draft.draft->existing_space_id = "s-web";
  choose(build([&](const Sidebar& s, const auto& w) { return space_menu_entries(s, draft, false, std::nullopt, w); }), "Open existing space");
  EXPECT_EQ(count("POST", "/api/spaces/s-x/draft/adopt"), 1u);
  EXPECT_EQ(notices(), (std::vector<std::string>{"Not opened: No such draft"}));
  EXPECT_EQ(read().draft_space_ids.count("s-x"), 1u);  // settled before the request, and it stays so
}

TEST_F(Menus, TabAndPaneRowsCloseWhatTheyNameAskingWhileAnAgentWorks) {
  start();
  api::TabSummary tab;
  tab.id = "t-9";
  tab.panes.resize(2);
  tab.panes[0].id = "p-1";
  tab.panes[0].label = "Claude";
  // One pane works and the other is idle, so the same tab serves both for closing at once and for
  // asking first.
  tab.panes[0].activity = api::AgentActivity::Working;
  tab.panes[1].id = "p-2";
  // The tab's own entries go in and come back with "Close pane" added when the tab has more than
  // one pane. With a single pane they come back unchanged, leaving "Close tab" to do the job.
  auto menu_of = [&](const api::TabSummary& tb, std::size_t pane) {
    return build([&](const Sidebar&, const auto& w) { return close_pane_entry(tb, tb.panes[pane], tab_menu_entries(tb, w), w); });
  };
  EXPECT_EQ(shown(menu_of(tab, 1)), (std::vector<std::string>{"Open", "Copy ID", "!Close tab", "!Close pane"}));
  api::TabSummary single = tab;
  single.panes.resize(1);
  EXPECT_EQ(shown(menu_of(single, 0)), (std::vector<std::string>{"Open", "Copy ID", "!Close tab"}));

  choose(menu_of(tab, 0), "Copy ID");
  // The id copied is the tab's, although the menu was built for pane p-1.
  EXPECT_EQ(t.platform().clipboard, std::optional<std::string>("t-9"));

  clear_log();
  choose(menu_of(tab, 1), "Close pane");  // an idle pane goes at once
  EXPECT_TRUE(questions.empty());
  EXPECT_EQ(count("DELETE", "/api/tabs/t-9/panes/p-2"), 1u);
  // One working pane is enough for the whole tab to be asked about. The question is left
  // unanswered, so no DELETE may be in the log.
  choose(menu_of(tab, 0), "Close tab");  // a working agent: asked first
  EXPECT_EQ(questions.size(), 1u);
  EXPECT_EQ(count("DELETE", "/api/tabs/t-9"), 0u);
}

TEST_F(Menus, CopyPathPutsThePathOnTheClipboard) {
  start();
  // A brain has the fewest entries of the space kinds tried above, and it still offers its path.
  choose(build([](const Sidebar& s, const auto& w) { return space_menu_entries(s, space(api::SpaceKind::Brain), false, std::nullopt, w); }),
         "Copy path");
  EXPECT_EQ(t.platform().clipboard, std::optional<std::string>("/home/me/x"));
}

TEST_F(Menus, AgentAndDashboardPinsFollowTheCurrentHost) {
  start();
  api::ConversationSummary agent;
  agent.id = "c-1";
  agent.space_id = "s-web";
  api::Dashboard board;
  board.id = "d-1";
  board.title = "Weekly load";
  // Both helpers build a new menu at each call, so the label shows the pins as they are then. They
  // capture the agent by reference, which is why changing its space further down takes effect.
  auto agent_menu = [&] { return build([&](const Sidebar& s, const auto& w) { return agent_menu_entries(s, agent, w); }); };
  auto board_menu = [&] { return build([&](const Sidebar& s, const auto& w) { return dashboard_menu_entries(s, board, w); }); };
  EXPECT_EQ(shown(agent_menu()), (std::vector<std::string>{"Open", "Pin", "-", "!Archive"}));
  EXPECT_EQ(shown(board_menu()), (std::vector<std::string>{"Open", "Pin", "Rename", "-", "!Delete"}));

  choose(agent_menu(), "Pin");
  EXPECT_EQ(shown(agent_menu())[1], "Unpin");
  EXPECT_EQ(shown(board_menu())[1], "Pin");  // the two pin lists are apart
  choose(agent_menu(), "Unpin");
  // pinned(false) holds the conversations and pinned(true) the dashboards, as the two checks after
  // pinning the board show.
  EXPECT_TRUE(read().pinned(false).empty());
  choose(board_menu(), "Pin");
  EXPECT_EQ(shown(board_menu())[1], "Unpin");
  EXPECT_EQ(read().pinned(true), std::vector<std::string>{"d-1"});
  EXPECT_TRUE(read().pinned(false).empty());

  // "Open" shows the agent in its space; an agent of a space no longer shown opens nothing.
  auto opened = [&] {
    // Reduces the events to the ones that open a space, written as "space conversation", with "-"
    // where no conversation is named.
    std::vector<std::string> out;
    for (const auto& e : events)
      if (const auto* o = std::get_if<OpenSpace>(&e)) out.push_back(o->space_id + " " + o->conversation_id.value_or("-"));
    return out;
  };
  events.clear();
  choose(agent_menu(), "Open");
  EXPECT_EQ(opened(), std::vector<std::string>{"s-web c-1"});
  // No space with this id is in the sidebar, so there is no place in which to show the agent.
  agent.space_id = "s-gone";
  events.clear();
  choose(agent_menu(), "Open");
  EXPECT_TRUE(opened().empty());
  agent.space_id = "s-web";

  clear_log();
  // Marked as destructive in the menu, yet the request goes out at once: no confirm callback is
  // run here and the DELETE is already counted.
  choose(agent_menu(), "Archive");
  EXPECT_EQ(count("DELETE", "/api/conversations/c-1"), 1u);
}

TEST_F(Menus, OpenInNewTabLeadsOnceAndOpensInANewTab) {
  start();
  // Covers each kind of tidying at once: a separator at either end, two in a row, the entry to be
  // added already present, and the same words in another case. The seven entries come out as five:
  // the exact duplicate goes, the lower-case one stays, the double separator becomes one and the
  // last one disappears.
  Entries own;
  own.push_back(menu::MenuEntry::sep());
  own.push_back(menu::MenuEntry::item("Open in new tab"));
  own.push_back(menu::MenuEntry::item("open in new tab"));
  own.push_back(menu::MenuEntry::sep());
  own.push_back(menu::MenuEntry::sep());
  own.push_back(menu::MenuEntry::item("Copy path"));
  own.push_back(menu::MenuEntry::sep());
  OpenRequest request = SidebarTarget{state::page::Dashboard{"d-1"}};
  Entries menu = open_in_new_tab_menu(request, weak(), own);
  EXPECT_EQ(shown(menu), (std::vector<std::string>{"Open in new tab", "-", "open in new tab", "-", "Copy path"}));
  // With no entries of its own, a row gets the added entry alone, without a separator after it.
  EXPECT_EQ(shown(open_in_new_tab_menu(request, weak(), {})), (std::vector<std::string>{"Open in new tab"}));

  events.clear();
  choose(menu, "Open in new tab");
  ASSERT_EQ(events.size(), 1u);
  ASSERT_TRUE(std::holds_alternative<OpenTargetAgain>(events[0]));
  // The event carries the whole target the menu was built with, so the page opened is the row's
  // own and not the one on show.
  EXPECT_EQ(std::get<OpenTargetAgain>(events[0]).target, SidebarTarget{state::page::Dashboard{"d-1"}});

  events.clear();
  // A space request takes the other path: the same entry emits OpenSpaceAgain with the space's id
  // instead of OpenTargetAgain.
  choose(open_in_new_tab_menu(SpaceRequest{"web", "s-web", "/w"}, weak(), {}), "Open in new tab");
  ASSERT_EQ(events.size(), 1u);
  ASSERT_TRUE(std::holds_alternative<OpenSpaceAgain>(events[0]));
  EXPECT_EQ(std::get<OpenSpaceAgain>(events[0]).space_id, "s-web");
}

TEST_F(Menus, ActionsDoNothingOnceTheSidebarIsGone) {
  start();
  // Must be built before the sidebar is dropped, because build() reads the sidebar and takes a
  // weak handle from it.
  Entries menu = build([](const Sidebar& s, const auto& w) { return group_menu_entries(s, "g-product", "Product", w); });
  sidebar.reset();
  clear_log();
  // The window still exists, so the click really runs. With the sidebar alive this entry would ask
  // a question; here the handler finds its weak handle empty and stops.
  choose(menu, "Delete group");
  EXPECT_TRUE(questions.empty());
  EXPECT_EQ(count("DELETE", "/api/groups/g-product"), 0u);
}

TEST_F(Menus, RepositoryMenuHidesOrShowsAgainAndSaysWhyItFailed) {
  start();
  api::DiscoveredRepository repo;
  repo.name = "tools";
  repo.path = "/home/me/tools";
  auto menu_of = [&](bool hidden) {
    // The flag is set on the one shared repository just before the menu is built, so each call
    // gives the menu for the state asked for.
    repo.hidden = hidden;
    return build([&](const Sidebar&, const auto& w) { return repository_menu_entries(repo, w); });
  };
  EXPECT_EQ(shown(menu_of(false)), (std::vector<std::string>{"Open", "Hide", "-", "Copy path"}));
  EXPECT_EQ(shown(menu_of(true)), (std::vector<std::string>{"Open", "Show again", "-", "Copy path"}));

  // Two answers, one for each pass of the loop below. The listing route after it has no limit,
  // since the listing is fetched again after each action.
  route(R"({"method": "POST", "path": "/api/discovery/hide", "times": 2, "status": 200, "body": {"roots": ["/home/me"], "depth": 2, "mode": "curated", "hidden": []}})");
  route(R"({"method": "GET", "path": "/api/discovery", "status": 200, "body": {"repositories": []}})");
  for (bool hidden : {false, true}) {
    SCOPED_TRACE(hidden);
    clear_log();
    choose(menu_of(hidden), hidden ? "Show again" : "Hide");
    auto sent = seen("POST", "/api/discovery/hide");
    ASSERT_EQ(sent.size(), 1u);
    json::Value body = json::parse(sent[0].body).value();
    ASSERT_TRUE(body.find("hidden"));
    // The request sends the state wanted, the opposite of the present one: "Hide" on a visible
    // repository (hidden = false) sends true, "Show again" sends false.
    EXPECT_EQ(*body.find("hidden"), json::Value(!hidden));
    // The workspace travels in the query and not in the body; the pointer is checked before it is
    // read.
    ASSERT_TRUE(sent[0].query.find("workspace"));
    EXPECT_EQ(sent[0].query.find("workspace")->as_string(), "w-demo");
    EXPECT_TRUE(notices().empty());
  }

  // Unlike the failed refresh of a space, the notice expected below does not quote the "x" of this
  // reply but gives a fixed sentence.
  route(R"({"method": "POST", "path": "/api/discovery/open", "times": 1, "status": 500, "body": {"error": "x"}})");
  clear_log();
  choose(menu_of(false), "Open");
  auto sent = seen("POST", "/api/discovery/open");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].body.find("/home/me/tools"), std::string::npos);
  EXPECT_EQ(notices(), (std::vector<std::string>{"Could not open the repository: the server did not answer."}));
  EXPECT_EQ(count("GET", "/api/discovery"), 1u);  // the hub's listing comes back after a refusal too
}

TEST_F(Menus, BranchRowsNeverLeadWithOpenInNewTab) {
  start();
  // The menu is made from the worktree's path alone and takes nothing from the sidebar's state.
  EXPECT_EQ(shown(build([](const Sidebar&, const auto& w) { return branch_menu_entries("/home/me/web-fix", w); })),
            (std::vector<std::string>{"Open", "Copy path"}));
}

TEST_F(Menus, FreeTerminalOffersItsSpaceByFolder) {
  start();
  // Takes the path of the first space that has one, so the test does not depend on particular
  // folder names. The walk visits the remaining spaces too; the check for an empty string keeps
  // the first.
  std::string shown_folder;
  for_each_space(read(), [&](const api::SpaceSummary& sp) {
    if (shown_folder.empty() && !sp.path.empty()) shown_folder = sp.path;
  });
  ASSERT_FALSE(shown_folder.empty());
  api::FreeTerminal term;
  term.id = "t-1";
  term.title = "zsh";
  // The terminal's folder decides the first entry: equal to the path of a space on show, it leads
  // to that space; otherwise the folder can be made into one.
  auto menu_in = [&](std::string folder) {
    term.folder = std::move(folder);
    return build([&](const Sidebar& s, const auto& w) { return terminal_menu_entries(s, term, w); });
  };
  EXPECT_EQ(shown(menu_in(shown_folder)), (std::vector<std::string>{"Open in space", "!Close terminal"}));
  EXPECT_EQ(shown(menu_in("/tmp/elsewhere")), (std::vector<std::string>{"Make this folder a space", "!Close terminal"}));

  route(R"({"method": "POST", "path": "/api/terminals/{id}/space", "times": 1, "status": 400, "body": {"error": "Not a folder"}})");
  clear_log();
  choose(menu_in("/tmp/elsewhere"), "Make this folder a space");
  auto sent = seen("POST", "/api/terminals/t-1/space");
  ASSERT_EQ(sent.size(), 1u);
  // The new space goes into the workspace on show, w-demo, and the folder is not sent: the hub
  // gets the terminal's id in the path.
  EXPECT_EQ(json::parse(sent[0].body).value(), json::parse(R"({"workspaceId": "w-demo"})").value());
  EXPECT_EQ(notices(), (std::vector<std::string>{"Not made a space: Not a folder"}));

  // Made: the new space opens on the terminal's tab.
  route(R"({"method": "POST", "path": "/api/terminals/{id}/space", "times": 1, "status": 200, "body": {"spaceId": "s-made",
      "tab": {"id": "t-made", "spaceId": "s-made", "number": 1, "name": null, "label": "1", "labelSource": "number", "naming": "agent",
      "panes": [{"id": "p-made", "number": 1, "name": null, "label": "1", "conversationId": null, "mode": null, "activity": null,
      "tool": null, "title": null, "file": null, "waiting": null}], "layout": {"kind": "pane", "paneId": "p-made"},
      "activity": null, "parentTabId": null, "preview": false, "createdBy": null}}})");
  events.clear();
  choose(menu_in("/tmp/elsewhere"), "Make this folder a space");
  // Points into events, so it holds just as long as that list is not changed. If several such
  // events were there, the last would be kept.
  const OpenSpace* opened = nullptr;
  for (const auto& e : events)
    if (const auto* o = std::get_if<OpenSpace>(&e)) opened = o;
  // Prints the latest notice on failure, as a refused request would have left its reason there.
  ASSERT_TRUE(opened) << (notices().empty() ? std::string() : notices().back());
  EXPECT_EQ(opened->space_id, "s-made");
  EXPECT_EQ(opened->tab_id, std::optional<std::string>("t-made"));
}

TEST_F(Menus, HeldPromptsMenuNamesTheWaitAndSendsDeliverOrDiscard) {
  start();
  const inbox::InboxStore store;
  api::InboxEntry entry;
  entry.id = "in-1";
  api::InboxMessage m;
  // Runs of spaces and a line break, so that the expected "run the linter" also shows the text
  // being put on one line.
  m.text = "run   the\nlinter";
  m.created_at = 5;
  m.from.name = "reviewer";
  entry.messages = {m};
  struct Case {
    bool draft;
    std::size_t messages;
    const char* delivery;
    std::vector<std::string> entries;
  };
  // Three inputs act apart from each other. The delivery value picks the first line, as the two
  // rows with a draft show; the draft adds "(types into your draft)"; more than one message turns
  // "Discard" into "Discard all".
  const Case cases[] = {
      {false, 1, "at-stop", {"Delivered when the agent can take it", "run the linter", "-", "Deliver now", "!Discard"}},
      // No account has room: nothing goes until the user acts, draft or not.
      {true, 1, "needs-you", {"Needs you: no account has room", "run the linter", "-", "Deliver now (types into your draft)", "!Discard"}},
      {true, 2, "at-prompt", {"Held: the prompt has your draft", "run the linter", "run the linter", "-", "Deliver now (types into your draft)", "!Discard all"}},
  };
  for (const Case& c : cases) {
    entry.draft = c.draft;
    entry.delivery = c.delivery;
    entry.messages.assign(c.messages, m);
    EXPECT_EQ(shown(held_prompts_menu(entry, client(), store)), c.entries) << c.delivery;
  }
  // The entry keeps the last case's draft and its two messages, which is why the choices below use
  // "Discard all" and the deliver label that mentions the draft.
  entry.delivery.clear();
  // Each message says who sent it: a name the inbox cannot place stands as it is, none "an agent".
  Entries menu = held_prompts_menu(entry, client(), store);
  // Row 0 says what the wait is for, so row 1 is the first message.
  ASSERT_TRUE(menu[1].detail);
  EXPECT_EQ(std::string_view(*menu[1].detail), "from reviewer");
  entry.messages[0].from.name.reset();
  // The view looks into a temporary menu that lives until the comparison is over; storing the view
  // for later would leave it dangling.
  EXPECT_EQ(std::string_view(*held_prompts_menu(entry, client(), store)[1].detail), "from an agent");
  auto wait_for = [&](const char* method, const char* path) {
    // These actions go through the client handed to the menu, and their request may not be logged
    // yet when choose returns. Waits at most 200 × 10 ms, about two seconds, and then returns the
    // count as it stands, so a missing request shows as 0.
    for (int i = 0; i < 200 && count(method, path) == 0; ++i) {
      std::this_thread::sleep_for(10ms);
      t.run_until_parked();
    }
    return count(method, path);
  };
  route(R"({"method": "DELETE", "path": "/api/inbox/{id}", "status": 204})");
  route(R"({"method": "POST", "path": "/api/inbox/{id}/deliver", "status": 204})");
  clear_log();
  choose(held_prompts_menu(entry, client(), store), "Discard all");
  EXPECT_EQ(wait_for("DELETE", "/api/inbox/in-1"), 1u);
  choose(held_prompts_menu(entry, client(), store), "Deliver now (types into your draft)");
  EXPECT_EQ(wait_for("POST", "/api/inbox/in-1/deliver"), 1u);
  // Lets the replies be handled first; otherwise the check for no notices could pass merely
  // because none had arrived yet.
  t.run_until_parked();
  EXPECT_TRUE(notices().empty());
  // A refusal is said, not swallowed.
  route(R"({"method": "DELETE", "path": "/api/inbox/{id}", "times": 1, "status": 409, "body": {"error": "already delivered"}})");
  // Relies on the 409 route just added answering ahead of the 204 route that still stands for the
  // same path.
  choose(held_prompts_menu(entry, client(), store), "Discard all");
  // Waits for the notice and not for the request, because the refusal is reported some time after
  // the request is in the log.
  for (int i = 0; i < 200 && notices().empty(); ++i) {
    std::this_thread::sleep_for(10ms);
    t.run_until_parked();
  }
  ASSERT_FALSE(notices().empty());
  EXPECT_EQ(notices().back(), "Not discarded: already delivered");
}

TEST(HeldPrompts, ExcerptIsOneLineOfAtMostEightyCharacters) {
  const std::string eighty(80, 'a');
  const std::string eighty_one = eighty + "b";
  EXPECT_EQ(one_line_excerpt(eighty), eighty);
  // The ellipsis counts towards the limit: 81 characters become 79 plus "…", which is 80 again,
  // while exactly 80 stay whole.
  EXPECT_EQ(one_line_excerpt(eighty_one), std::string(79, 'a') + "…");
  EXPECT_EQ(one_line_excerpt("  fix\n\nthe   tests\t now "), "fix the tests now");
  std::string wide;
  // Each "é" takes two bytes, so 81 of them are 162 bytes. The cut keeps 79 characters, 158 bytes;
  // a cut by bytes would keep fewer and could split a character.
  for (int i = 0; i < 81; ++i) wide += "é";
  EXPECT_EQ(one_line_excerpt(wide), wide.substr(0, 79 * 2) + "…");  // characters, not bytes
}

TEST(HeldPrompts, MessagesOldestFirstEqualTimesKeepTheirOrder) {
  // Given out of order, with two equal times: 30, 10, 10. The two tens have to come first and in
  // the order given, which a sort that is not stable would not promise.
  std::vector<api::InboxMessage> m(3);
  m[0].id = "late";
  m[0].created_at = 30;
  m[1].id = "first-of-two";
  m[1].created_at = 10;
  m[2].id = "second-of-two";
  m[2].created_at = 10;
  std::vector<std::string> ids;
  // The result holds pointers into m, so m must stay alive and must not grow while they are in
  // use.
  for (const api::InboxMessage* p : held_messages_by_time(m)) ids.push_back(p->id);
  EXPECT_EQ(ids, (std::vector<std::string>{"first-of-two", "second-of-two", "late"}));
}

}  // namespace

namespace {

// Deleting from the documents section names what goes with a folder and says it is for good.
TEST_F(Menus, DeletingADocumentOrFolderSaysWhatGoesAndThatItCannotBeUndone) {
  start();
  // Searches the documents of each workspace and returns a copy. ADD_FAILURE is used because a
  // lambda that returns a value cannot use ASSERT; an unknown id fails the test but still yields
  // an empty entry.
  auto entry = [&](const std::string& id) {
    for (const auto& wd : read().documents)
      for (const auto& d : wd.documents)
        if (d.id == id) return d;
    ADD_FAILURE() << "no document " << id;
    return api::DocumentEntry{};
  };
  const auto folder = entry("d-guides"), doc = entry("d-arch");
  const auto nested = entry("d-setup");
  // Neither question is answered, so nothing is deleted and both stay in the list, in the order
  // they were asked.
  choose(build([&](const Sidebar& s, const auto& w) { return document_menu_entries(s, folder, w); }), "Delete…");
  choose(build([&](const Sidebar& s, const auto& w) { return document_menu_entries(s, doc, w); }), "Delete…");
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_EQ(questions[0], (Confirmation{"Delete the folder “Guides”?", "The 1 item inside it goes too. This cannot be undone.", "Delete"}));
  EXPECT_EQ(questions[1], (Confirmation{"Delete “Architecture”?", "This cannot be undone.", "Delete"}));
  // Confirms the starting point for "1 item": d-setup is the entry inside the folder.
  EXPECT_EQ(nested.parent_id, std::optional<std::string>("d-guides"));
  // Two inside: the plural.
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) {
    // Moves a second document into the folder in the sidebar's copy alone. The count in the
    // question comes from there: d-setup and d-arch make two, and the verb changes to "go" as
    // well.
    for (auto& wd : s.documents)
      for (auto& d : wd.documents)
        if (d.id == "d-arch") d.parent_id = "d-guides";
  });
  questions.clear();
  choose(build([&](const Sidebar& s, const auto& w) { return document_menu_entries(s, folder, w); }), "Delete…");
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].message, "The 2 items inside it go too. This cannot be undone.");
  // Takes d-arch out again, since the check after the delete expects it to survive.
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) {
    for (auto& wd : s.documents)
      for (auto& d : wd.documents)
        if (d.id == "d-arch") d.parent_id.reset();
  });

  // Confirmed, the folder and what is inside leave the tree at once, before the hub answers; a
  // document open inside gives way to home.
  questions.clear();
  // The open page is the document inside the folder and not the folder itself, so the sidebar has
  // to notice that it goes along with its parent.
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) { s.open_target = state::page::Document{"d-setup"}; });
  choose(build([&](const Sidebar& s, const auto& w) { return document_menu_entries(s, folder, w); }), "Delete…");
  ASSERT_TRUE(confirm);
  clear_log();
  // There is deliberately no run_until_parked before the tree is read: the entries must be gone as
  // a direct result of the yes, not of a reply.
  t.app().update_window(window->id(), [&](gui::Window& w, gui::App& a) { confirm(w, a); });
  std::vector<std::string> left;
  for (const auto& wd : read().documents)
    for (const auto& d : wd.documents) left.push_back(d.id);
  EXPECT_EQ(std::find(left.begin(), left.end(), "d-guides"), left.end());
  EXPECT_EQ(std::find(left.begin(), left.end(), "d-setup"), left.end());
  EXPECT_NE(std::find(left.begin(), left.end(), "d-arch"), left.end());
  EXPECT_EQ(read().open_target, sidebar::SidebarTarget(state::page::Home{}));
  // Now the queued work runs, and the request for the folder is counted.
  t.run_until_parked();
  EXPECT_EQ(count("DELETE", "/api/documents/d-guides"), 1u);
}

// A delete the hub refuses while it cannot list the documents either gives the entries back.
TEST_F(Menus, ARefusedDeleteGivesTheEntriesBackWhenTheHubCannotBeReloaded) {
  start();
  // Both routes have no limit and are set after start(), which still needs a working listing. With
  // the reload failing as well, the entries can come back only from what the sidebar kept.
  route(R"({"method": "DELETE", "path": "/api/documents/{id}", "status": 409, "body": {"error": "locked"}})");
  route(R"({"method": "GET", "path": "/api/documents", "status": 503, "body": {"error": "down"}})");
  // Lists the ids in tree order, so the last comparison also demands that the entries return to
  // their old places.
  auto ids = [&] {
    std::vector<std::string> out;
    for (const auto& wd : read().documents)
      for (const auto& d : wd.documents) out.push_back(d.id);
    return out;
  };
  const auto before = ids();
  api::DocumentEntry folder;
  for (const auto& wd : read().documents)
    for (const auto& d : wd.documents)
      if (d.id == "d-guides") folder = d;
  // Stops here if the folder was not found, since the menu would otherwise be built for an empty
  // entry.
  ASSERT_EQ(folder.id, "d-guides");
  choose(build([&](const Sidebar& s, const auto& w) { return document_menu_entries(s, folder, w); }), "Delete…");
  ASSERT_TRUE(confirm);
  t.app().update_window(window->id(), [&](gui::Window& w, gui::App& a) { confirm(w, a); });
  EXPECT_NE(ids(), before);  // gone at once
  t.run_until_parked();
  // Exactly one notice: the refused delete is reported, and the failed reload adds none of its
  // own.
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_EQ(notices()[0], "Document change not saved: locked");
  EXPECT_EQ(ids(), before);
}

}  // namespace
