// The create menus, the conversation, host and document menus: their entries for each state,
// and what choosing an entry sends.
#include <gtest/gtest.h>

#include "state_support.h"
#include "../support/scene_text.h"
#include "remote/host.h"
#include "kit/menu.h"
#include "state/changes.h"
#include "state/shell_prefs.h"
#include "views/sidebar/actions.h"
#include "views/sidebar/menu_create.h"
#include "views/sidebar/menu_rows.h"
#include "views/sidebar/menus.h"

using namespace sidebar;
using namespace sidebar_test;

namespace {

// Turns a menu into one string per entry, so that a test can compare a whole menu at once. A
// separator becomes "-", and a label gets one mark at most: "!" for danger, else "#" for a header,
// else "*" for a checked entry. So a checked "web" reads "*web". An entry whose check is off reads
// the same as one without a check.
std::vector<std::string> shown(const Entries& entries) {
  std::vector<std::string> out;
  for (const menu::MenuEntry& e : menu::extend_items(entries)) {
    std::string mark = e.danger ? "!" : e.header ? "#" : e.checked.value_or(false) ? "*" : "";
    out.push_back(e.separator ? "-" : mark + std::string(std::string_view(e.label)));
  }
  return out;
}

// Adds to the sidebar fixture what the menu tests share: entries are built with a weak handle to
// the sidebar, choose() runs one as a click would, and find() and last_event() read what the
// sidebar holds and emitted. The listing must be loaded by start() before find() is used.
class Create : public SidebarTest {
 protected:
  gui::WeakEntity<Sidebar> weak() { return sidebar->downgrade(); }
  // Runs the first entry with exactly this label. The label is the plain one, without the marks
  // that shown() adds: "Archive", not "!Archive". Submenus are not searched, so a test passes the
  // children list itself. A failed ASSERT here leaves only this function; the calling test goes on
  // with its next line.
  void choose(const Entries& entries, const std::string& label) {
    auto it = std::find_if(entries.begin(), entries.end(), [&](const menu::MenuEntry& e) { return std::string_view(e.label) == label; });
    ASSERT_NE(it, entries.end()) << label;
    ASSERT_TRUE(it->on_click) << label;
    // The handler wants a window and an app, so it runs inside a window update, as a real click
    // does.
    t.app().update_window(window->id(), [&](gui::Window& w, gui::App& a) { (*it->on_click)(gui::ClickEvent{}, w, a); });
    // Callers look at requests and events as soon as this returns, so the work that the click
    // started has to run first.
    t.run_until_parked();
  }
  // Looks through the groups' spaces and then the ungrouped ones, and returns a copy, which stays
  // usable when the sidebar's listing changes later. Empty when no space has the id. The search
  // does not stop at a match, so the last one would win.
  std::optional<api::SpaceSummary> find(const std::string& id) {
    std::optional<api::SpaceSummary> out;
    for (const api::GroupListing& g : read().listing->groups)
      for (const api::SpaceSummary& s : g.spaces)
        if (s.id == id) out = s;
    for (const api::SpaceSummary& s : read().listing->ungrouped)
      if (s.id == id) out = s;
    return out;
  }
  // The newest event of type E, with newer events of other types skipped, or null when there is
  // none. The pointer leads into `events` and is good only until that list changes. An event from
  // an earlier step also counts, so tests clear `events` before the step they check.
  template <class E>
  const E* last_event() {
    for (auto it = events.rbegin(); it != events.rend(); ++it)
      if (const E* e = std::get_if<E>(&*it)) return e;
    return nullptr;
  }
};

TEST_F(Create, ListsByPlaceAndMode) {
  start();
  const Entries dev = header_create_entries(api::AppMode::Dev, weak());
  EXPECT_EQ(shown(dev), (std::vector<std::string>{"New conversation", "New terminal", "-", "New document", "New folder", "-",
                                                  "New space", "Choose folder…", "New group…"}));
  // The studio's list has neither a terminal nor the entries that make spaces and groups, and no
  // separator is left at its end.
  EXPECT_EQ(shown(header_create_entries(api::AppMode::Studio, weak())),
            (std::vector<std::string>{"New conversation", "-", "New document", "New folder"}));
  struct Case {
    const char* key;
    std::vector<std::string> entries;
  };
  // "studio-today" gives a conversation and nothing else. "Documents" with a capital is not the
  // key "documents" and gets the same list as "spaces".
  const Case sections[] = {
      {"spaces", {"New terminal", "New space", "Choose folder…", "New group…"}},
      {"conversations", {"New conversation"}},
      {"documents", {"New document", "New folder"}},
      {"studio-today", {"New conversation"}},
      {"Documents", {"New terminal", "New space", "Choose folder…", "New group…"}},  // keys are case-sensitive
  };
  for (const Case& c : sections) EXPECT_EQ(shown(section_create_entries(c.key, weak())), c.entries) << c.key;

  // A workspace's own list has its brain's entries only while every workspace is shown.
  EXPECT_EQ(shown(workspace_create_entries_for(read(), "w-demo", weak())),
            (std::vector<std::string>{"New space", "Choose folder…", "New group…"}));
  // Giving the sidebar a listing per workspace is what the next check depends on: with w-demo's
  // listing there, the entries for a conversation and a terminal come first, followed by a
  // separator.
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) {
    s.workspace_listings.push_back(WorkspaceListing{"w-demo", *s.listing});
  });
  EXPECT_EQ(shown(workspace_create_entries_for(read(), "w-demo", weak())),
            (std::vector<std::string>{"New conversation", "New terminal", "-", "New space", "Choose folder…", "New group…"}));
  // Without a brain among its ungrouped spaces there is nowhere to start a conversation.
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) {
    // A copy of the listing whose ungrouped part holds just one space, taken from a group. The
    // groups stay, so the check shows that a space of another kind does not stand in for the
    // brain.
    api::SpaceListing folders = *s.listing;
    folders.ungrouped = {s.listing->groups.at(0).spaces.at(0)};
    // Guards the premise: if the fixture's first grouped space were a brain, the shorter list
    // expected below would be wrong. Inside a lambda the ASSERT returns from the lambda, not from
    // the test.
    ASSERT_NE(folders.ungrouped[0].kind, api::SpaceKind::Brain);
    s.workspace_listings = {WorkspaceListing{"w-demo", folders}};
  });
  EXPECT_EQ(shown(workspace_create_entries_for(read(), "w-demo", weak())),
            (std::vector<std::string>{"New space", "Choose folder…", "New group…"}));
  // Puts the full listing back, so that the right-click menus below are asked for a workspace the
  // sidebar knows (w-demo) and one it does not (w-gone). The unknown one still gets the create
  // entries, but no "Change icon…".
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) { s.workspace_listings = {WorkspaceListing{"w-demo", *s.listing}}; });
  EXPECT_EQ(shown(workspace_context_menu("w-demo")(read(), weak())).back(), "Change icon…");
  EXPECT_EQ(shown(workspace_context_menu("w-gone")(read(), weak())).back(), "New group…");
}

// Walks a table of entries: each round empties the logs, chooses one entry and compares the
// request it sent and, where the row names one, the tab or terminal that opened.
TEST_F(Create, EntriesSendWhatTheyStart) {
  start();
  const api::SpaceSummary web = *find("s-web");
  const std::string tab = R"({"id": "t-new", "spaceId": "s-web", "number": 9, "name": null, "label": "9", "labelSource": "number",
      "naming": "agent", "panes": [{"id": "p-new", "number": 1, "name": null, "label": "1", "conversationId": null, "mode": null,
      "activity": null, "tool": null, "title": null, "file": null, "waiting": null}], "layout": {"kind": "pane", "paneId": "p-new"},
      "activity": null, "parentTabId": null, "preview": false, "createdBy": null})";
  // This route has no "times", unlike the two after it, because it is used again and again: by
  // three rows of the table and by both studio lists further down. The {id} in its path lets it
  // answer for s-web and for the brain s-notes.
  route(R"({"method": "POST", "path": "/api/spaces/{id}/tabs", "status": 200, "body": )" + tab + "}");
  route(R"({"method": "POST", "path": "/api/draft-spaces", "times": 1, "status": 200, "body": {"id": "s-draft", "tab": )" + tab + "}}");
  route(R"({"method": "POST", "path": "/api/terminals", "times": 1, "status": 200, "body": {"id": "ft-9", "folder": "/home/demo"}})");
  struct Case {
    const char* name;
    Entries entries;
    const char* label;
    const char* path;
    const char* body;  // nullptr: no body at all
    const char* opens_tab = nullptr;  // the tab of the space the answer opens
    const char* opens_terminal = nullptr;  // the free terminal the answer opens
  };
  // The entries of all rows are built here, before the first one is chosen. The draft space has to
  // stay the last row, because the check after the loop reads the event it leaves behind.
  const Case cases[] = {
      {"space's terminal is a shell tab", space_create_entries(web, weak()), "New terminal", "/api/spaces/s-web/tabs", R"({"kind": "shell"})",
       "t-new"},
      {"space's conversation", space_create_entries(web, weak()), "New conversation", "/api/spaces/s-web/tabs", R"({"kind": "agent"})"},
      {"conversation without a space goes to the brain", general_create_entries(weak()), "New conversation", "/api/spaces/s-notes/tabs",
       R"({"kind": "agent"})"},
      {"free terminal", general_create_entries(weak()), "New terminal", "/api/terminals", nullptr, nullptr, "ft-9"},
      {"draft space", workspace_create_entries(weak()), "New space", "/api/draft-spaces", R"({"workspaceId": "w-demo", "folder": null})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both logs are emptied in each round. Several rows post to the same path, so without this the
    // count of one request would fail and last_event() could find the tab of an earlier row.
    clear_log();
    events.clear();
    choose(c.entries, c.label);
    auto sent = seen("POST", c.path);
    ASSERT_EQ(sent.size(), 1u);
    // Bodies are compared as parsed JSON, so spacing does not matter. A row with nullptr demands
    // an empty body, which is not the same as an empty object.
    if (c.body) EXPECT_EQ(json::parse(sent[0].body).value(), json::parse(c.body).value());
    else EXPECT_TRUE(sent[0].body.empty()) << sent[0].body;
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(notices().empty()) << notices().front();
    if (c.opens_tab) {
      ASSERT_TRUE(last_event<OpenSpace>());
      EXPECT_EQ(last_event<OpenSpace>()->space_id, "s-web");
      EXPECT_EQ(last_event<OpenSpace>()->tab_id, std::optional<std::string>(c.opens_tab));
    }
    if (c.opens_terminal) {
      ASSERT_TRUE(last_event<OpenTarget>());
      EXPECT_EQ(last_event<OpenTarget>()->target, SidebarTarget(state::page::FreeTerminal{c.opens_terminal}));
    }
  }
  // The draft opened at once, before the reload knew it.
  ASSERT_TRUE(last_event<OpenSpace>());
  // Each round clears `events`, so this event comes from the last row, the draft space. A row
  // added after it would wipe the event and break this check.
  EXPECT_EQ(last_event<OpenSpace>()->space_id, "s-draft");
  // The free terminal from the hub's answer stands at the end of the sidebar's own list, and the
  // rounds after it left it there.
  EXPECT_EQ(read().terminals.back().id, "ft-9");

  // The studio's "New conversation" starts by the studio's mode: a chat while its agent has one.
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) { s.studio.chat_agent = 1; });
  // Both places in the studio must send the same request. It goes to the brain's space and carries
  // an agent part with the mode, where the general list above sends the kind alone.
  for (const Entries& studio : {header_create_entries(api::AppMode::Studio, weak()), section_create_entries("studio-today", weak())}) {
    clear_log();
    choose(studio, "New conversation");
    auto sent = seen("POST", "/api/spaces/s-notes/tabs");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(json::to_text(json::parse(sent[0].body).value()), json::to_text(json::parse(R"({"kind": "agent", "agent": {"mode": "chat"}})").value())) << sent[0].body;
  }

  // A failed start is shown in the hub's own words.
  route(R"({"method": "POST", "path": "/api/terminals", "times": 1, "status": 503, "body": {"error": "Too many terminals"}})");
  // The first answer set for /api/terminals was meant for one request, which the table's free
  // terminal used, so this choice meets the 503.
  choose(general_create_entries(weak()), "New terminal");
  EXPECT_EQ(notices().back(), "Too many terminals");
}

TEST_F(Create, ButtonMenusOpenBelowTheButtonAtItsZoom) {
  start();
  const gui::Bounds<gui::Pixels> button{{gui::px(40), gui::px(100)}, {gui::px(24), gui::px(24)}};
  // The button's top is 100 and its height 24, and the menu keeps a gap of 4: 100 + 24 + 4 = 128.
  // The left edge is the button's own, 40.
  EXPECT_EQ(below_button(button).y, gui::px(128));
  EXPECT_EQ(below_button(button).x, gui::px(40));
  // The ids of the items in the open button menu, or an empty list when no such menu is open.
  auto open_items = [&] {
    std::vector<std::string> out;
    if (auto m = kit::open_menu_of("sidebar-button-menu", t.app()))
      for (const kit::MenuItem& item : m->read(t.app()).items()) out.push_back(std::string(item.id.view()));
    return out;
  };
  with_sidebar([&](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& c) { open_section_create_menu(s, "spaces", button, w, c); });
  t.run_until_parked();
  EXPECT_TRUE(read().open_menu);
  const auto first = open_items();
  // Without this check an empty first list would let the comparison below pass for whatever menu
  // came next.
  ASSERT_FALSE(first.empty());
  // Another "+" replaces it.
  with_sidebar([&](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& c) { open_documents_create_menu(s, button, w, c); });
  t.run_until_parked();
  // A menu that had merely closed would also differ from the first list, so the next line checks
  // that one is still open.
  EXPECT_NE(open_items(), first);
  EXPECT_TRUE(read().open_menu);
}

TEST_F(Create, ConversationMenuFollowsTheAgentAndItsTab) {
  start();
  api::ConversationSummary c;
  c.id = "c-1";
  c.space_id = "s-web";
  c.seat = "claude:work";
  c.agent_session_id = "abc";
  // Holds `c` by reference, so each change made to the conversation below shows in the menu built
  // by the next call.
  auto menu_of = [&](const std::set<std::string>& muted) { return conversation_menu_entries(read(), c, muted, weak()); };
  EXPECT_EQ(shown(menu_of({})), (std::vector<std::string>{"Open", "-", "Mute notifications", "Copy resume command", "Copy conversation ID",
                                                        "-", "!Archive"}));
  // With a terminal open, "Restart agent" takes index 1, where the separator stood, and the entry
  // for notifications moves from index 2 to 3. It reads "Unmute" because c-1 is in the muted set.
  c.terminal_open = true;
  EXPECT_EQ(shown(menu_of({"c-1"}))[1], "Restart agent");
  EXPECT_EQ(shown(menu_of({"c-1"}))[3], "Unmute notifications");
  // terminal_open is still true here, so this shows that an ended conversation offers "Resume
  // agent" even then.
  c.ended = api::ConversationEnded{};
  EXPECT_EQ(shown(menu_of({}))[1], "Resume agent");

  // Open in a tab: the tab section comes first, then the conversation's entries.
  const api::TabSummary tab = find("s-web")->tabs.at(0);
  c.tab = api::ConversationTab{};
  c.tab->id = tab.id;
  const auto with_tab = shown(menu_of({}));
  ASSERT_GE(with_tab.size(), 3u);
  // The section's header is the tab's name, or its label when the tab has no name. "#" is the mark
  // shown() gives to headers.
  EXPECT_EQ(with_tab[0], "#" + (tab.name ? *tab.name : tab.label));
  EXPECT_NE(std::find(with_tab.begin(), with_tab.end(), "Rename tab…"), with_tab.end());
  EXPECT_NE(std::find(with_tab.begin(), with_tab.end(), "#Conversation"), with_tab.end());
  EXPECT_EQ(with_tab.back(), "!Archive");
  // c.tab is still set, yet the menu starts with "Open" again: an archived conversation gets no
  // tab section.
  c.archived = true;
  EXPECT_EQ(shown(menu_of({}))[0], "Open");

  clear_log();
  choose(menu_of({}), "Archive");
  EXPECT_EQ(count("DELETE", "/api/conversations/c-1"), 1u);
  choose(menu_of({}), "Copy conversation ID");
  EXPECT_EQ(t.platform().clipboard, std::optional<std::string>("c-1"));
}

// Needs no start(), as the command is made from the conversation's own fields and the flag. With
// true it calls claude directly and leaves the seat out; with false it goes through "seats run"
// with the seat.
TEST_F(Create, ResumeCommandQuotesWhatTheHubSends) {
  api::ConversationSummary c;
  c.seat = "claude:work";
  c.agent_session_id = "9f2c-11";
  EXPECT_EQ(conversation::resume_command(c, true), "claude --resume 9f2c-11");
  EXPECT_EQ(conversation::resume_command(c, false), "seats run claude:work --resume 9f2c-11");
  c.agent_session_id = "x; rm -rf ~";
  c.seat = "it's";
  // Plain values such as claude:work stay bare, others are put in single quotes. A quote inside
  // closes the string, adds an escaped quote and opens it again, so it's becomes 'it'\''s'. The
  // session id stays one argument: the shell neither ends the command at the semicolon nor expands
  // the ~.
  EXPECT_EQ(conversation::resume_command(c, false), R"(seats run 'it'\''s' --resume 'x; rm -rf ~')");
}

TEST_F(Create, ResumeCommandUsesTheLauncherFormWhenTheHubCannotSay) {
  start();
  api::ConversationSummary c;
  c.id = "c-1";
  c.seat = "claude:work";
  c.agent_session_id = "abc";
  // The choice reads the hub's preferences to pick the form of the command. When that read fails,
  // the "seats run" form is copied all the same and no notice appears.
  route(R"({"method": "GET", "path": "/api/preferences", "times": 1, "status": 500, "body": {"error": "x"}})");
  choose(conversation_menu_entries(read(), c, {}, weak()), "Copy resume command");
  EXPECT_EQ(t.platform().clipboard, std::optional<std::string>("seats run claude:work --resume abc"));
  EXPECT_TRUE(notices().empty());
}

TEST_F(Create, HostMenuListsHostsAndKeepsThisComputerOutOfRemove) {
  start();
  corvex::remote::Host local;
  local.id = "local";
  local.name = "This computer";
  local.urls = {"http://127.0.0.1:4780"};
  corvex::remote::Host shown_host = host();
  corvex::remote::Host other;
  other.id = "h-2";
  other.name = "Build box";
  other.urls = {"http://10.0.0.2:4780"};
  other.token = "t";
  // Three hosts go in: this computer, the one the sidebar shows and one more. The counts below
  // rest on that.
  auto labels = shown(host_menu_entries(read(), {local, shown_host, other}, weak()));
  ASSERT_GE(labels.size(), 6u);
  EXPECT_EQ(labels[0], "Settings");
  EXPECT_EQ(labels.back(), "Remove host");
  EXPECT_EQ(std::count_if(labels.begin(), labels.end(), [](const std::string& l) { return l.front() == '*'; }), 1);  // the shown host
  Entries menu = host_menu_entries(read(), {local, shown_host, other}, weak());
  // "Remove host" is a submenu with a child per host that can go: three hosts less this computer
  // makes two.
  EXPECT_EQ(menu.back().children.size(), 2u);  // not this computer
  // With this computer as the sole host there is nothing to remove, so the entry is left out and
  // "Add host…" ends the menu.
  EXPECT_EQ(shown(host_menu_entries(read(), {local}, weak())).back(), "Add host…");

  // Removing a host asks first and names what it forgets.
  with_sidebar([](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& c) { confirm_remove_host(s, "h-2", "Build box", false, w, c); });
  // The question is recorded by the fixture and left unanswered here; the test checks its words,
  // not the removal.
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], (Confirmation{"Remove Build box?", "This computer forgets its token; pair again to reach it.", "Remove host"}));
}

TEST_F(Create, DocumentMenuOffersWhatTheRowCanDo) {
  start();
  const auto& docs = read().documents;
  ASSERT_FALSE(docs.empty());
  const api::DocumentEntry* folder = nullptr;
  const api::DocumentEntry* doc = nullptr;
  for (const api::DocumentEntry& d : docs[0].documents) {
    if (d.id == "d-guides") folder = &d;
    if (d.id == "d-setup") doc = &d;
  }
  ASSERT_TRUE(folder && doc);
  // A folder offers to create inside it and has no "Open" or "Link to"; for a document it is the
  // other way round.
  EXPECT_EQ(shown(document_menu_entries(read(), *folder, weak())),
            (std::vector<std::string>{"New document", "New folder", "-", "Rename…", "!Delete…"}));
  const Entries menu = document_menu_entries(read(), *doc, weak());
  EXPECT_EQ(shown(menu), (std::vector<std::string>{"Open", "Link to", "-", "Rename…", "!Delete…"}));
  const auto links = shown(menu[1].children);
  EXPECT_EQ(links.front(), "Product");
  EXPECT_NE(std::find(links.begin(), links.end(), "*web"), links.end());  // linked already
  EXPECT_NE(std::find(links.begin(), links.end(), "-"), links.end());
  // A document of a workspace the sidebar does not show has nothing to link to.
  api::DocumentEntry elsewhere = *doc;
  // Only the copy's workspace is changed, so the empty submenu below comes from the workspace and
  // not from the document's links. A disabled line fills the submenu in place of targets.
  elsewhere.workspace_id = "w-elsewhere";
  const Entries far = document_menu_entries(read(), elsewhere, weak());
  ASSERT_EQ(shown(far[1].children), (std::vector<std::string>{"No groups or spaces yet"}));
  EXPECT_TRUE(far[1].children[0].disabled);

  // Choosing a checked link removes it and sends the whole new list.
  const api::DocumentEntry setup = *doc;
  route(R"({"method": "PATCH", "path": "/api/documents/{id}", "times": 1, "status": 200, "body": {"id": "d-setup", "workspaceId": "w-demo", "parentId": "d-guides", "kind": "document", "title": "Setting up the web app", "links": [], "position": 1, "createdAt": 1, "updatedAt": 2, "content": ""}})");
  clear_log();
  const Entries again = document_menu_entries(read(), setup, weak());
  // Passes the submenu's own list, because choose() does not look into children. The label is
  // "web", although shown() writes it "*web".
  choose(again[1].children, "web");
  auto sent = seen("PATCH", "/api/documents/d-setup");
  ASSERT_EQ(sent.size(), 1u);
  const json::Value body = json::parse(sent[0].body).value();
  ASSERT_TRUE(body.find("links"));
  // The request carries the full list that remains, one shorter than before, rather than naming
  // the link to drop.
  EXPECT_EQ(body.find("links")->as_array().size(), setup.links.size() - 1);
  // After the write the documents are read from the hub once. The conditional keeps front() away
  // from an empty list if this check fails without a notice.
  EXPECT_EQ(count("GET", "/api/documents"), 1u) << (notices().empty() ? "" : notices().front());

  // A new document in a closed folder opens the folder and asks for an untitled document in it.
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) { s.open_folders.erase("d-guides"); });
  clear_log();
  choose(document_menu_entries(read(), *folder, weak()), "New document");
  // The folder was taken out of the open ones just above, so finding it here means that the choice
  // opened it.
  EXPECT_EQ(read().open_folders.count("d-guides"), 1u);
  auto made = seen("POST", "/api/documents");
  ASSERT_EQ(made.size(), 1u);
  const json::Value asked = json::parse(made[0].body).value();
  // find() gives a pointer that the next lines follow, so a missing field has to stop the test
  // here.
  ASSERT_TRUE(asked.find("parentId") && asked.find("title"));
  EXPECT_EQ(asked.find("parentId")->as_string(), "d-guides");
  EXPECT_EQ(asked.find("title")->as_string(), "");

  // Deleting a folder names how much goes with it.
  choose(document_menu_entries(read(), *folder, weak()), "Delete…");
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].title, "Delete the folder “Guides”?");
  EXPECT_NE(questions[0].message.find("inside"), std::string::npos);
}

TEST_F(Create, ALinkTheHubRefusesGoesBackToTheHubsList) {
  start();
  const api::DocumentEntry* doc = nullptr;
  for (const api::DocumentEntry& d : read().documents[0].documents)
    if (d.id == "d-setup") doc = &d;
  ASSERT_TRUE(doc);
  // The links before the attempt, against which the sidebar's list is compared at the end.
  const api::DocumentEntry setup = *doc;
  route(R"({"method": "PATCH", "path": "/api/documents/{id}", "times": 1, "status": 500, "body": {"error": "disk full"}})");
  clear_log();
  choose(document_menu_entries(read(), setup, weak())[1].children, "web");
  EXPECT_EQ(seen("PATCH", "/api/documents/d-setup").size(), 1u);
  EXPECT_EQ(count("GET", "/api/documents"), 1u);  // read again although the write failed
  ASSERT_EQ(notices().size(), 1u);
  // rfind with position 0 looks at the start of the text alone, so this checks the beginning of
  // the notice and leaves the rest of its wording open.
  EXPECT_EQ(notices().front().rfind("Document change not saved", 0), 0u) << notices().front();
  for (const api::DocumentEntry& d : read().documents[0].documents)
    if (d.id == "d-setup") {
      EXPECT_EQ(d.links, setup.links);  // the link is shown as the hub has it
    }
}

}  // namespace

namespace {

// Drives start_agent() itself. A test first sets the new tab's answer with new_tab_answers(), then
// calls start(), then reads the chat request or typed(). The start() here hides the fixture's own,
// so tests call SidebarTest::start() by its full name to load the sidebar.
class StartAgent : public Create {
 protected:
  // The new tab's answer, its first pane holding `conversation`.
  void new_tab_answers(const char* conversation) {
    // `conversation` goes into the JSON as it is, so a caller passes an id with its quotes, or
    // null without them. The answer is meant for one request; a test sets a new one before each
    // start.
    route(std::string(R"({"method": "POST", "path": "/api/spaces/{id}/tabs", "times": 1, "status": 200, "body": {"id": "t-a", "spaceId": "s-web",
      "number": 2, "name": null, "label": "2", "labelSource": "number", "naming": "agent", "panes": [{"id": "p-a", "number": 1, "name": null,
      "label": "1", "conversationId": )") + conversation + R"(, "mode": null, "activity": null, "tool": null, "title": null, "file": null,
      "waiting": null}], "layout": {"kind": "pane", "paneId": "p-a"}, "activity": null, "parentTabId": null, "preview": false, "createdBy": null}})");
  }
  // The log is emptied first, so that the requests read afterwards belong to this start alone.
  void start(AgentInput input, std::optional<json::Value> options) {
    clear_log();
    const api::SpaceSummary web = *find("s-web");
    with_sidebar([&](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& c) { start_agent(s, web, input, true, options, w, c); });
    t.run_until_parked();
  }
  // What was typed into the new tab, in order, with " ⏎" after a text that was also submitted. It
  // reads the input of t-a, the id that new_tab_answers() gives the tab.
  std::vector<std::string> typed() {
    std::vector<std::string> out;
    for (const Seen& s : seen("POST", "/api/tabs/t-a/input")) {
      const json::Value b = json::parse(s.body).value();
      out.push_back(b.find("text")->as_string() + (b.find("submit")->as_bool() ? " ⏎" : ""));
    }
    return out;
  }
};

TEST_F(StartAgent, FirstPromptGoesToTheChatOrIsTypedIntoTheTerminal) {
  SidebarTest::start();
  route(R"({"method": "POST", "path": "/api/tabs/{id}/input", "status": 204})");
  route(R"({"method": "POST", "path": "/api/conversations/{id}/chat/messages", "status": 204})");
  const json::Value chat = json::Value::object({{"mode", "chat"}, {"model", "fast"}});
  new_tab_answers(R"("c-a")");
  start(AgentInput{"  fix the tests  ", {"/tmp/a.png", "/tmp/b.png", "notes.txt"}}, chat);
  auto sent = seen("POST", "/api/conversations/c-a/chat/messages");
  ASSERT_EQ(sent.size(), 1u);
  const json::Value body = json::parse(sent[0].body).value();
  // The spaces around the prompt are trimmed. The three files travel as attachments and do not
  // appear in the text.
  EXPECT_EQ(body.find("text")->as_string(), "fix the tests");
  EXPECT_EQ(body.find("attachments")->as_array().size(), 3u);
  EXPECT_TRUE(typed().empty());
  ASSERT_TRUE(last_event<OpenSpace>());
  EXPECT_EQ(last_event<OpenSpace>()->conversation_id, std::optional<std::string>("c-a"));

  // No text with several images: the sentence names them all.
  new_tab_answers(R"("c-i")");
  // A prompt of one space counts as no text, so a sentence is sent in its place; two images give
  // the plural form.
  start(AgentInput{" ", {"/tmp/a.png", "/tmp/b.png"}}, chat);
  sent = seen("POST", "/api/conversations/c-i/chat/messages");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(json::parse(sent[0].body).value().find("text")->as_string(), "Look at the attached images.");

  // Chat asked for, but the tab has no conversation: typed instead; one image and no text.
  new_tab_answers("null");
  start(AgentInput{"", {"/tmp/a.png"}}, chat);
  // In a terminal the image goes first, as a path that is typed but not submitted. The sentence
  // follows and submits both together.
  EXPECT_EQ(typed(), (std::vector<std::string>{"/tmp/a.png", "Look at the attached image. ⏎"}));

  // Other modes are terminal delivery.
  new_tab_answers(R"("c-b")");
  // This tab does have a conversation, c-b, so it is the mode that sends the prompt to the
  // terminal.
  start(AgentInput{"go", {}}, json::Value::object({{"mode", "terminal"}}));
  EXPECT_EQ(typed(), (std::vector<std::string>{"go ⏎"}));
  EXPECT_EQ(count("POST", "/api/conversations/c-b/chat/messages"), 0u);
  EXPECT_TRUE(notices().empty());
}

TEST_F(StartAgent, WithoutASpaceTheBrainTakesItAndWithoutABrainNothingGoes) {
  SidebarTest::start();
  new_tab_answers(R"("c-a")");
  clear_log();
  with_sidebar([](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& c) {
    start_agent(s, std::nullopt, AgentInput{"hello", {}}, true, json::Value::object({{"mode", "chat"}}), w, c);
  });
  t.run_until_parked();
  ASSERT_EQ(count("POST", "/api/spaces/s-notes/tabs"), 1u);
  // The body holds the kind and the options and nothing else: the prompt "hello" is not part of
  // the request that makes the tab.
  EXPECT_EQ(json::parse(seen("POST", "/api/spaces/s-notes/tabs")[0].body).value(),
            json::parse(R"({"kind": "agent", "agent": {"mode": "chat"}})").value());

  // The brain is one of the ungrouped spaces, so clearing them leaves the sidebar without one,
  // while the grouped spaces remain.
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) { s.listing->ungrouped.clear(); });
  clear_log();
  choose(general_create_entries(weak()), "New conversation");
  json::Value log = hub().requests();
  std::size_t tabs = 0;
  // seen() and count() take an exact path. This scan counts a POST to the tabs of whatever space,
  // so a conversation started in a wrong space would show too.
  for (const json::Value& e : log.as_array())
    if (e.find("method")->as_string() == "POST" && e.find("path")->as_string().find("/tabs") != std::string::npos) ++tabs;
  EXPECT_EQ(tabs, 0u);
  EXPECT_TRUE(notices().empty());
}

}  // namespace

namespace {

TEST_F(Create, ClosingATerminalAsksOnlyWhileAToolRunsAndNamesItsFolder) {
  start();
  api::FreeTerminal term;
  term.id = "ft-1";
  term.title = "zsh";
  struct Case {
    const char* folder;
    std::optional<std::string> tool;
    std::optional<std::string> title;  // none: no question
  };
  // The question names the last part of the folder: "/home/me/web/" and "/home/me/web" both give
  // "web", and "/" stays "/". The last row has no tool, so it expects no question.
  const Case cases[] = {
      {"/home/me/web/", "claude", "Close terminal web · claude?"},
      {"/home/me/web", "claude", "Close terminal web · claude?"},
      {"/", "vim", "Close terminal / · vim?"},
      {"/home/me/web", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    term.folder = c.folder;
    term.tool = c.tool;
    questions.clear();
    // Cleared with the questions, so that a round cannot run the callback left by the row before
    // it.
    confirm = nullptr;
    clear_log();
    // The counter is not reset between rounds, so its value before the choice is kept and only the
    // growth is checked.
    const std::uint64_t before = changes::counter(changes::ChangeTopic::Terminals);
    choose(terminal_menu_entries(read(), term, weak()), "Close terminal");
    if (c.title) {
      ASSERT_EQ(questions.size(), 1u);
      EXPECT_EQ(questions[0].title, *c.title);
      EXPECT_EQ(questions[0].message, *c.tool + " is running in it. Closing the terminal stops it.");
      // While the question is open nothing has been sent. The DELETE goes out once `confirm` runs,
      // which stands for a yes.
      EXPECT_EQ(count("DELETE", "/api/terminals/ft-1"), 0u);
      t.app().update_window(window->id(), [&](gui::Window& w, gui::App& a) { confirm(w, a); });
      t.run_until_parked();
    }
    // Both ways end here with one DELETE: after the yes when a tool runs, at once when none does.
    EXPECT_EQ(count("DELETE", "/api/terminals/ft-1"), 1u);
    EXPECT_GT(changes::counter(changes::ChangeTopic::Terminals), before);  // the terminal list reloads
  }
}

}  // namespace

namespace {

TEST_F(Create, ASpaceRowThatStandsForAnOpenTabGetsTheTabSection) {
  start();
  api::TabSummary tab;
  tab.id = "t-9";
  tab.label = "agent";
  // The tab is built by hand and needs a pane, because the pane is handed over beside its tab
  // below.
  tab.panes.resize(1);
  tab.panes[0].id = "p-1";
  // A space row that stands for an open tab: the tab section titled with the space's name.
  const api::SpaceSummary web = *find("s-web");
  const auto section = shown(space_row_entries(read(), web, true, "g-product", OpenTab{tab, tab.panes[0]}, weak()));
  // The tab has no name, so its label is the header. The space's own entries follow under "#web",
  // which keeps the two sections apart.
  EXPECT_EQ(section.front(), "#agent");
  EXPECT_NE(std::find(section.begin(), section.end(), "#web"), section.end());
  // Without an open tab there is no header at all and the menu begins with what can be created in
  // the space.
  EXPECT_EQ(shown(space_row_entries(read(), web, true, "g-product", std::nullopt, weak())).front(), "New conversation");
}

}  // namespace

namespace {

TEST_F(Create, SplitFromTheTabSectionOpensTheNewPane) {
  start();
  // The answer is the whole tab after the split, with the old pane first and the new one, p-new,
  // second.
  route(R"({"method": "POST", "path": "/api/tabs/{id}/panes", "times": 1, "status": 200, "body": {"id": "t-web-1", "spaceId": "s-web",
    "number": 1, "name": null, "label": "shell", "labelSource": "number", "naming": "agent", "panes": [
      {"id": "p-web-shell", "number": 1, "name": null, "label": "shell", "conversationId": null, "mode": null, "activity": null, "tool": null,
       "title": "zsh", "file": null, "waiting": null},
      {"id": "p-new", "number": 2, "name": null, "label": "2", "conversationId": null, "mode": null, "activity": null, "tool": null,
       "title": null, "file": null, "waiting": null}],
    "layout": {"kind": "pane", "paneId": "p-web-shell"}, "activity": null, "parentTabId": null, "preview": false, "createdBy": null}})");
  const api::TabSummary tab = find("s-web")->tabs.at(0);
  // The route's answer and the paths below use this id, so a change in the fixture's first tab
  // should stop the test here.
  ASSERT_EQ(tab.id, "t-web-1");
  const Entries menu = tab_section_entries(tab, tab.panes.at(0), "web", {}, weak());
  clear_log();
  events.clear();
  choose(menu, "Split tab down");
  auto sent = seen("POST", "/api/tabs/t-web-1/panes");
  ASSERT_EQ(sent.size(), 1u);
  const json::Value body = json::parse(sent[0].body).value();
  // The request names the pane to split, while the event below must name the new one.
  EXPECT_EQ(body.find("paneId")->as_string(), "p-web-shell");
  ASSERT_TRUE(last_event<OpenSpace>());
  EXPECT_EQ(last_event<OpenSpace>()->pane_id, std::optional<std::string>("p-new"));
  EXPECT_TRUE(notices().empty());
}

}  // namespace

namespace {

// A refused split says so in the hub's words, or in words of ours when the hub gave none: never as
// the request line it refused.
TEST_F(Create, RefusedSplitSaysSoInWords) {
  start();
  const api::TabSummary tab = find("s-web")->tabs.at(0);
  const Entries menu = tab_section_entries(tab, tab.panes.at(0), "web", {}, weak());
  struct Case {
    const char* route;
    const char* notice;
  };
  // The first answer has an empty body, so the sidebar's own sentence is expected. The second has
  // an error text, which is shown alone, with nothing put before it.
  const Case cases[] = {
      {R"({"method": "POST", "path": "/api/tabs/{id}/panes", "times": 1, "status": 404, "body": ""})",
       "Pane not split: the tab or pane is no longer there."},
      {R"({"method": "POST", "path": "/api/tabs/{id}/panes", "times": 1, "status": 409, "body": {"error": "too many panes"}})",
       "too many panes"},
  };
  for (const auto& c : cases) {
    route(c.route);
    events.clear();
    // Notices add up over the rounds, so the count before the choice is what shows that one
    // refusal gives exactly one notice.
    const std::size_t before = notices().size();
    choose(menu, "Split tab down");
    const std::vector<std::string> now = notices();
    ASSERT_EQ(now.size(), before + 1) << c.route;
    EXPECT_EQ(now.back(), c.notice);
    EXPECT_FALSE(last_event<OpenSpace>());
  }
}

}  // namespace
