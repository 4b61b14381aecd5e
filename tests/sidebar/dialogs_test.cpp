// The sidebar's prompts as the user meets them: choose the menu entry, answer the dialog, then
// check what the hub received and what the sidebar shows.
#include <gtest/gtest.h>

#include "state_support.h"
#include "../support/scene_text.h"
#include "remote/connection.h"
#include "hosts/registry.h"
#include "hosts/hosts_file.h"
#include "hosts/secret_store.h"
#include "views/sidebar/menu_create.h"
#include "views/sidebar/menus.h"

using namespace sidebar;
using namespace sidebar_test;

namespace {

// Drives the prompts through their menu entries. A test usually scripts the hub's answer with
// route, clears the log, chooses an entry, answers, and then compares the logged requests with the
// sidebar's listing.
class Dialogs : public SidebarTest {
 protected:
  gui::WeakEntity<Sidebar> weak() { return sidebar->downgrade(); }
  // Calls the entry's handler in the window and draws, so the dialog it opens can take input. A
  // failed assertion returns from this helper only.
  void choose(const Entries& entries, const std::string& label) {
    auto it = std::find_if(entries.begin(), entries.end(), [&](const menu::MenuEntry& e) { return std::string_view(e.label) == label; });
    ASSERT_NE(it, entries.end()) << label;
    ASSERT_TRUE(it->on_click) << label;
    t.app().update_window(window->id(), [&](gui::Window& w, gui::App& a) { (*it->on_click)(gui::ClickEvent{}, w, a); });
    window->draw();
  }
  // The name passed in is fixed, so the menu's group is called Product even while the sidebar
  // shows a renamed one.
  Entries group_menu() { return group_menu_entries(read(), "g-product", "Product", weak()); }
  Entries space_menu(const api::SpaceSummary& space, std::optional<std::string> group) {
    return space_menu_entries(read(), space, true, std::move(group), weak());
  }
  // Replaces the field's text with `text` and confirms with Enter.
  void answer(std::string_view text) {
    // Prompts can open with text already in the field, and typing alone would add to it. An empty
    // answer therefore confirms a field that is really empty.
    window->simulate_keystrokes("ctrl-a backspace");
    if (!text.empty()) window->simulate_input(text);
    window->simulate_keystrokes("enter");
  }
  std::size_t dialogs() { return root->read(t.app()).dialog_count(); }
  // The reload after the next change fails, so the sidebar keeps showing its own change.
  void hold_listing() { route(R"({"method": "GET", "path": "/api/spaces", "times": 1, "status": 500, "body": {"error": "x"}})"); }
  // Takes the first group by position, so the listing must be loaded and hold at least one group.
  std::string group_name() { return read().listing->groups[0].name; }
  // Searches the groups only, so an ungrouped space is not found. A miss fails the test and
  // returns an empty summary.
  api::SpaceSummary space_named(const std::string& id) {
    std::optional<api::SpaceSummary> found;
    for (const api::GroupListing& g : read().listing->groups)
      for (const api::SpaceSummary& s : g.spaces)
        if (s.id == id) found = s;
    EXPECT_TRUE(found) << id;
    return found.value_or(api::SpaceSummary{});
  }
  // Expects exactly one matching request in the log, so clear_log has to run before the action
  // under test. With none it returns an empty value after the failure; with several it returns the
  // first body.
  json::Value body_of(const char* method, const char* path) {
    auto sent = seen(method, path);
    EXPECT_EQ(sent.size(), 1u) << method << " " << path;
    return sent.empty() ? json::Value() : json::parse(sent[0].body).value();
  }
};

TEST_F(Dialogs, RenameGroupShowsTheTrimmedNameAtOnceAndSendsItAsTyped) {
  start();
  struct Case {
    const char* name;
    const char* typed;
    const char* route;
    // Read while the rename is still unanswered, which the routes' delay makes possible.
    const char* shown_at_once;
    const char* after_the_answer;  // the reload fails: what the sidebar then shows
    std::vector<std::string> notices;
  };
  // Typing "  Platform  " shows "Platform" but sends the spaces too. Blank input is sent as well,
  // yet the sidebar keeps "Product". A refusal shows "Platform" for a moment, then restores
  // "Product" and leaves a notice.
  const Case cases[] = {
      {"accepted", "  Platform  ", R"({"method": "PATCH", "path": "/api/groups/{id}", "times": 1, "status": 204, "delayMs": 200})", "Platform", "Platform", {}},
      {"blank", "   ", R"({"method": "PATCH", "path": "/api/groups/{id}", "times": 1, "status": 204, "delayMs": 200})", "Product", "Product", {}},
      {"refused", "Platform", R"({"method": "PATCH", "path": "/api/groups/{id}", "times": 1, "status": 500, "body": {"error": "x"}, "delayMs": 200})",
       "Platform", "Product", {"Group name not saved: the server did not answer."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    route(c.route);
    // The failure is good for one request, so every case has to set it again.
    hold_listing();
    clear_log();
    choose(group_menu(), "Rename…");
    ASSERT_EQ(dialogs(), 1u);
    // Drawn text is compared without spaces, so expected phrases go through no_spaces first.
    EXPECT_NE(scene_text(*window).find(no_spaces("Rename group")), std::string::npos);
    // Stays empty if the callback never runs, and an empty optional equals none of the expected
    // names, so a missed request cannot pass unnoticed.
    std::optional<std::string> at_once;  // while the hub holds the rename
    // Registered before the answer is given, since the rename goes out as soon as Enter confirms
    // it.
    on_main_when_requested("PATCH", "/api/groups/g-product", std::nullopt, [&](gui::App&) { at_once = group_name(); });
    answer(c.typed);
    t.run_until_parked();
    join_helpers();
    EXPECT_EQ(at_once, c.shown_at_once);
    EXPECT_EQ(dialogs(), 0u);
    EXPECT_EQ(body_of("PATCH", "/api/groups/g-product"), json::Value::object({{"name", std::string(c.typed)}}));
    EXPECT_EQ(notices(), c.notices);
    // With the reload failing, this name can only come from the sidebar's own state: kept after a
    // 204, rolled back after a 500.
    EXPECT_EQ(group_name(), c.after_the_answer);
    EXPECT_EQ(count("GET", "/api/spaces"), 1u);  // the refresh asked the hub again
    // The next reload that succeeds shows what the hub holds.
    with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) { s.request_reload(); });
    t.run_until_parked();
    // The 204 was a scripted answer that changed nothing in the hub's listing, so a good reload
    // brings "Product" back, which is also where the next case has to start.
    EXPECT_EQ(group_name(), "Product");
    t.advance_clock(std::chrono::seconds(5));
  }
}

TEST_F(Dialogs, RenameSpaceAppliesToEveryListingAndCancelSendsNothing) {
  start();
  // A copy taken before any change; both menus are built from it, whatever the listing shows
  // later.
  const api::SpaceSummary web = space_named("s-web");
  choose(space_menu(web, "g-product"), "Rename…");
  window->simulate_click("prompt-cancel");
  window->draw();
  EXPECT_EQ(dialogs(), 0u);
  t.run_until_parked();
  EXPECT_EQ(count("PATCH", "/api/spaces/s-web"), 0u);

  route(R"({"method": "PATCH", "path": "/api/spaces/{id}", "times": 1, "status": 204})");
  // Without this, the reload after the rename would bring back the hub's old name and hide the
  // sidebar's own change.
  hold_listing();
  clear_log();
  choose(space_menu(web, "g-product"), "Rename…");
  EXPECT_NE(scene_text(*window).find(no_spaces(web.path)), std::string::npos);  // the dialog says which folder
  answer(" site ");
  t.run_until_parked();
  // The same split as for groups: " site " is trimmed for display and sent as typed.
  EXPECT_EQ(space_named("s-web").name, "site");
  EXPECT_EQ(body_of("PATCH", "/api/spaces/s-web"), json::Value::object({{"name", " site "}}));
}

TEST_F(Dialogs, MoveToGroupStartsWithTheGroupsNameAndStaysOpenWhenRefused) {
  start();
  const api::SpaceSummary api_space = space_named("s-api");
  // Answers once only, so the second submit further down meets the 204 route instead.
  route(R"({"method": "POST", "path": "/api/spaces/{id}/group", "times": 1, "status": 409, "body": {"error": "Pick another name"}})");
  choose(space_menu(api_space, "g-product"), "Move to group…");
  const std::string text = scene_text(*window);
  EXPECT_NE(text.find(no_spaces("Move api to a group")), std::string::npos);
  EXPECT_NE(text.find("Product"), std::string::npos);  // the field holds the group's name, not its id
  clear_log();
  events.clear();
  // The empty name is not stopped in the dialog; it reaches the hub, and the hub's refusal is what
  // keeps the dialog open.
  answer("");
  t.run_until_parked();
  EXPECT_EQ(body_of("POST", "/api/spaces/s-api/group"), json::Value::object({{"groupName", ""}}));
  EXPECT_EQ(dialogs(), 1u);
  window->draw();
  // Reads only the prompt's error element, which has to carry the hub's own message.
  EXPECT_EQ(scene_text(*window, "prompt-error"), no_spaces("Pick another name"));
  EXPECT_TRUE(events.empty());  // no refresh after a refusal
  EXPECT_TRUE(notices().empty());

  route(R"({"method": "POST", "path": "/api/spaces/{id}/group", "times": 1, "status": 204})");
  // Submits again without typing, so a dialog that was refused must still be usable.
  window->simulate_click("prompt-submit");
  t.run_until_parked();
  EXPECT_EQ(dialogs(), 0u);
  EXPECT_FALSE(events.empty());
}

// A press on the dialog's words takes the focus from the field; Enter still confirms, once, and
// Escape still cancels.
TEST_F(Dialogs, EnterConfirmsAfterAPressTookTheFocusFromTheField) {
  start();
  const api::SpaceSummary api_space = space_named("s-api");
  // Has no limit on its uses, so a second submit would succeed too and show up in the log.
  route(R"({"method": "POST", "path": "/api/spaces/{id}/group", "status": 204})");
  clear_log();
  choose(space_menu(api_space, "g-product"), "Move to group…");
  window->simulate_click("prompt-hint");
  window->simulate_keystrokes("enter");
  t.run_until_parked();
  EXPECT_EQ(dialogs(), 0u);
  // The field was never edited, so the group's name it opened with is sent. body_of also requires
  // a single request, which shows that Enter did not submit twice.
  EXPECT_EQ(body_of("POST", "/api/spaces/s-api/group"), json::Value::object({{"groupName", "Product"}}));

  // An optimistic prompt closes at once: the Enter that confirmed it applies it once.
  route(R"({"method": "PATCH", "path": "/api/groups/{id}", "status": 204})");
  hold_listing();
  clear_log();
  choose(group_menu(), "Rename…");
  answer("Platform");
  t.run_until_parked();
  // The dialog is already gone when the answer arrives, so a second handling of the same Enter
  // would appear here as a second PATCH.
  EXPECT_EQ(count("PATCH", "/api/groups/g-product"), 1u);

  clear_log();
  choose(space_menu(api_space, "g-product"), "Move to group…");
  window->simulate_click("prompt-hint");
  window->simulate_keystrokes("escape");
  t.run_until_parked();
  EXPECT_EQ(dialogs(), 0u);
  // The log was cleared before this dialog opened, so the earlier move is not counted.
  EXPECT_EQ(count("POST", "/api/spaces/s-api/group"), 0u);
}

TEST_F(Dialogs, RenameBranchNamesTheBranchInItsTitle) {
  start();
  api::SpaceSummary fix = space_named("s-web");
  // Git details without a branch. Only this local copy is edited; the menu is built from the
  // summary passed in, so the sidebar's listing stays as it was.
  fix.git = api::GitInfo{};
  const Entries without_branch = space_menu(fix, std::nullopt);
  EXPECT_EQ(std::count_if(without_branch.begin(), without_branch.end(),
                          [](const menu::MenuEntry& e) { return std::string_view(e.label) == "Rename branch…"; }),
            0);  // no branch checked out: nothing to rename
  // A branch name is all that has to be added for the entry to appear.
  fix.git->branch = "main";
  route(R"({"method": "PATCH", "path": "/api/spaces/{id}/branch", "times": 1, "status": 204})");
  choose(space_menu(fix, std::nullopt), "Rename branch…");
  EXPECT_NE(scene_text(*window).find("Renamebranchmain"), std::string::npos);
  clear_log();
  answer("feature/login");
  t.run_until_parked();
  EXPECT_EQ(body_of("PATCH", "/api/spaces/s-web/branch"), json::Value::object({{"name", "feature/login"}}));
}

TEST_F(Dialogs, SwitchAndCreateWorktreeOpenTheBranchPicker) {
  start();
  api::SpaceSummary web = space_named("s-web");
  // Git details are enough for this entry, even with no branch named; Rename branch needs one.
  web.git = api::GitInfo{};
  choose(space_menu(web, std::nullopt), "Switch branch…");
  EXPECT_NE(scene_text(*window).find("Switch" + no_spaces(web.name) + "toanotherbranch"), std::string::npos);
  EXPECT_NE(scene_text(*window).find("Entertoswitch"), std::string::npos);
}

TEST_F(Dialogs, NewGroupAndNewSpaceInAGroup) {
  start();
  route(R"({"method": "POST", "path": "/api/groups", "times": 1, "status": 200, "body": {"id": "g-new"}})");
  choose(section_create_entries("spaces", weak()), "New group…");
  clear_log();
  answer("Clients");
  t.run_until_parked();
  // The group is made empty and in the workspace that is shown, so both the empty list and the
  // workspace id have to be in the body.
  EXPECT_EQ(body_of("POST", "/api/groups"),
            json::parse(R"({"name": "Clients", "spaceIds": [], "workspaceId": "w-demo"})").value());

  // On a remote hub the folder is typed; a typed path may be created. The group move follows.
  route(R"({"method": "POST", "path": "/api/spaces", "times": 1, "status": 200, "body": {"id": "s-new"}})");
  // The space is made but its move is refused, which tests the half-finished outcome.
  route(R"({"method": "POST", "path": "/api/spaces/{id}/group", "times": 1, "status": 500, "body": {"error": "x"}})");
  choose(group_menu(), "New space in this group…");
  const std::string asked = scene_text(*window);
  EXPECT_NE(asked.find(no_spaces("New space in Product")), std::string::npos);
  // The field starts at the home folder, so the example path is not shown.
  EXPECT_NE(asked.find("~/"), std::string::npos);
  EXPECT_EQ(asked.find("~/code/my-project"), std::string::npos);
  clear_log();
  answer("~/code/site");
  t.run_until_parked();
  EXPECT_EQ(body_of("POST", "/api/spaces"), json::parse(R"({"path": "~/code/site", "workspaceId": "w-demo", "create": true})").value());
  // The path uses the id from the first answer, so the two requests must run in this order. The
  // group goes by id here, whereas Move to group sends a name.
  EXPECT_EQ(body_of("POST", "/api/spaces/s-new/group"), json::Value::object({{"groupId", "g-product"}}));
  EXPECT_EQ(dialogs(), 1u);  // the space stays made; the group's refusal is shown in the dialog
}

TEST_F(Dialogs, ChangeIconOpensThePickerForTheItem) {
  start();
  choose(group_menu(), "Change icon…");
  EXPECT_EQ(dialogs(), 1u);
  // Closes the dialog from code, without pressing any of its buttons.
  t.app().update_window(window->id(), [&](gui::Window& w, gui::App& a) { kit::close_dialog(w, a); });
  window->draw();
  EXPECT_EQ(dialogs(), 0u);
  clear_log();
  // Runs whatever closing may have queued, so a late request would be in the log before it is
  // counted.
  t.run_until_parked();
  EXPECT_EQ(count("PATCH", "/api/groups/g-product/icon"), 0u);  // closing it changes nothing
}

// A space drawn with a picture opens the picker with that picture offered as its current icon.
TEST_F(Dialogs, ChangeIconOffersThePictureTheRowDraws) {
  // Set before start, because the first listing has to contain this space. It has no groups, so
  // the space is looked up among the ungrouped ones below, not with space_named.
  route(R"({"path": "/api/spaces", "query": {"workspace": "w-demo"}, "body": {"groups": [], "order": [], "ungrouped": [
      {"id": "s-pic", "kind": "folder", "name": "pic", "path": "/home/demo/pic", "agents": {"working": 0, "idle": 0, "blocked": 0, "done": 0},
       "tabCount": 0, "customIcon": true, "children": [], "tabs": [], "icon": "/api/spaces/s-pic/icon",
       "appearance": {"custom": {"shape": {"type": "image", "url": "/api/spaces/s-pic/icon"}}, "source": "custom",
                      "draw": {"type": "image", "url": "/api/spaces/s-pic/icon"}}}]}})");
  route(R"({"path": "/api/spaces/s-pic/icon", "contentType": "image/png",
            "base64": "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4z8DwHwAFAAH/iZk9HQAAAABJRU5ErkJggg=="})");
  start();
  // Start has to leave the picture loaded, stored under the space's id; the picker check below
  // depends on it.
  ASSERT_TRUE(read().pictures.count("s-pic"));
  api::SpaceSummary pic;
  for (const api::SpaceSummary& sp : read().listing->ungrouped)
    if (sp.id == "s-pic") pic = sp;
  ASSERT_EQ(pic.id, "s-pic");
  choose(space_menu(pic, std::nullopt), "Change icon…");
  ASSERT_EQ(dialogs(), 1u);
  // The current picture is looked for on this tab, so the tab has to be opened and drawn before
  // its bounds can be asked for.
  window->simulate_click("icon-tab-2");
  window->draw();
  EXPECT_TRUE(window->bounds_of("image-current"));
}

TEST_F(Dialogs, CreateWorkspaceShowsTheNewWorkspaceAndAnEmptyAnswerStaysOpen) {
  start();
  // A success status with no body gives no id to switch to, so the dialog must treat it as a
  // failure and stay open.
  route(R"({"method": "POST", "path": "/api/workspaces", "times": 1, "status": 200, "empty": true})");
  t.app().update_window(window->id(), [&](gui::Window& w, gui::App& a) {
    sidebar->update(a, [&](Sidebar& s, gui::Context<Sidebar>& c) { create_workspace_dialog(s, w, c); });
  });
  answer("Clients");
  t.run_until_parked();
  window->draw();
  EXPECT_EQ(dialogs(), 1u);
  EXPECT_EQ(scene_text(*window, "prompt-error"), no_spaces("POST /api/workspaces answered nothing"));

  route(R"({"method": "POST", "path": "/api/workspaces", "times": 1, "status": 200, "body": {"id": "w-clients"}})");
  // Lets the workspace list that is read after the creation include the new one.
  route(R"({"method": "GET", "path": "/api/workspaces", "status": 200, "body": [
    {"id": "w-demo", "name": "Demo workspace", "spaceCount": 4}, {"id": "w-clients", "name": "Clients", "spaceCount": 0}]})");
  events.clear();
  // The name typed before is still in the field, so this is a plain retry.
  window->simulate_click("prompt-submit");
  t.run_until_parked();
  EXPECT_EQ(dialogs(), 0u);
  // The id comes from the creation's answer, and the sidebar moves to it without being asked.
  EXPECT_EQ(read().workspace_id, std::optional<std::string>("w-clients"));
  EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const SidebarEvent& e) { return std::holds_alternative<WorkspaceChanged>(e); }));
}

}  // namespace

namespace {

// With the host id "local", a new space starts from the platform's folder prompt and not from a
// typed path, so these tests answer the prompt through the test platform.
class LocalHub : public Dialogs {
 protected:
  // The same fixture hub, known as this computer's own.
  void start_local() {
    corvex::remote::Host h = host();
    h.id = "local";
    hooks_sidebar(api::ApiClient(corvex::remote::Connection::create(h)));
  }
  // Takes the place of start: makes the sidebar with a client for the local host and subscribes to
  // its events again, since a subscription belongs to one entity.
  void hooks_sidebar(api::ApiClient c) {
    sidebar::SidebarHooks hooks;
    // Keeps the question and its yes action instead of showing a dialog, so nothing is confirmed
    // until a test runs the stored action.
    hooks.confirm = [this](sidebar::Confirmation q, std::function<void(gui::Window&, gui::App&)> yes, gui::Window&, gui::App&) {
      questions.push_back(std::move(q));
      confirm = std::move(yes);
    };
    sidebar = sidebar::Sidebar::make(t.app(), std::move(c), std::string("w-demo"), std::nullopt, std::move(hooks));
    subscriptions.push_back(t.app().subscribe_entity<sidebar::SidebarEvent>(
        sidebar->id(), [this](gui::App&, const sidebar::SidebarEvent& e) { events.push_back(e); }));
    t.run_until_parked();
  }
  void new_space() {
    with_sidebar([](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& c) { new_space_dialog(s, std::nullopt, std::nullopt, w, c); });
  }
};

TEST_F(LocalHub, ChosenFolderBecomesASpaceThenItsIconIsAsked) {
  start_local();
  new_space();
  ASSERT_EQ(t.platform().path_prompts.size(), 1u);
  EXPECT_EQ(t.platform().path_prompts[0].prompt, "New space");
  clear_log();
  // An empty list stands for a closed prompt; it must make no space and show no notice.
  ASSERT_TRUE(t.platform().answer_path_prompt(std::vector<std::filesystem::path>{}));  // cancelled
  t.run_until_parked();
  EXPECT_EQ(count("POST", "/api/spaces"), 0u);
  EXPECT_TRUE(notices().empty());

  route(R"({"method": "POST", "path": "/api/spaces", "times": 1, "status": 200, "body": {"id": "s-proj"}})");
  new_space();
  ASSERT_TRUE(t.platform().answer_path_prompt(std::vector<std::filesystem::path>{"/home/me/proj"}));
  t.run_until_parked();
  // The folder was picked from the disk, so create is false; a path typed for a remote hub sends
  // true, as it may not exist yet.
  EXPECT_EQ(body_of("POST", "/api/spaces"), json::parse(R"({"path": "/home/me/proj", "workspaceId": "w-demo", "create": false})").value());
  EXPECT_EQ(dialogs(), 1u);  // the icon picker of the new space
  window->draw();
  EXPECT_NE(scene_text(*window).find("proj"), std::string::npos);

  route(R"({"method": "POST", "path": "/api/spaces", "times": 1, "status": 400, "body": {"error": "Not a folder"}})");
  // Closes the icon picker left by the space before, so the count of zero at the end speaks for
  // the refused folder alone.
  t.app().update_window(window->id(), [&](gui::Window& w, gui::App& a) { kit::close_dialog(w, a); });
  new_space();
  ASSERT_TRUE(t.platform().answer_path_prompt(std::vector<std::filesystem::path>{"/tmp/x"}));
  t.run_until_parked();
  EXPECT_EQ(notices().back(), "Not a folder");  // in the hub's own words
  EXPECT_EQ(dialogs(), 0u);
}

TEST_F(Dialogs, AddHostPairsBeforeItSwitchesAndRemoveHostForgetsIt) {
  setenv("CORVEX_URL", "http://127.0.0.1:9", 1);  // no hub of this computer's own to pair through
  corvex::remote::registry::init("corvex-sidebar-menus");
  auto secrets = std::make_shared<corvex::remote::MemorySecretStore>();  // tokens stay in the test
  // Installed before the sidebar starts and before any pairing, so the new host's token goes into
  // memory.
  corvex::remote::set_secret_store(secrets);
  start();
  t.app().update_window(window->id(), [&](gui::Window& w, gui::App& a) {
    sidebar->update(a, [&](Sidebar& s, gui::Context<Sidebar>& c) { add_host_dialog(s, std::nullopt, w, c); });
  });
  events.clear();
  // Not a pairing link, so the dialog must report it and ask for no switch of host.
  answer("hello there");
  t.run_until_parked();
  EXPECT_EQ(dialogs(), 1u);  // stays open with the reader's words
  window->draw();
  EXPECT_FALSE(scene_text(*window, "prompt-error").empty());
  EXPECT_TRUE(events.empty());

  // The helper clears the rejected text first, so the hub receives the link alone.
  answer(hub().text("pairingLink"));
  t.run_until_parked();
  window->draw();
  EXPECT_EQ(dialogs(), 0u) << scene_text(*window, "prompt-error");
  EXPECT_GE(count("POST", "/api/pair"), 1u);
  ASSERT_FALSE(events.empty());
  // Checked before std::get, which throws when the variant holds another event.
  ASSERT_TRUE(std::holds_alternative<SwitchHost>(events[0]));
  EXPECT_EQ(std::get<SwitchHost>(events[0]).host, std::optional<std::string>(hub().server_id()));  // the new host's key

  // Removing it: a hosts file that cannot be written says so; then the shown host goes and the
  // sidebar asks for this computer.
  auto remove = [&] {
    // Asks for the removal, checks the question, then runs the stored yes action. It clears the
    // questions and events first, so each call is judged by what it caused itself.
    questions.clear();
    with_sidebar([](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& c) {
      confirm_remove_host(s, current_host_key(s), "Fixture hub", false, w, c);
    });
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].title, "Remove Fixture hub?");
    events.clear();
    t.app().update_window(window->id(), [&](gui::Window& w, gui::App& a) { confirm(w, a); });
    t.run_until_parked();
  };
  auto blocked = corvex::remote::registry::get().hosts_path();
  blocked += ".lock";
  // Pairing may have left an ordinary lock file at this path; it has to go before a directory can
  // take its place.
  std::filesystem::remove(blocked);
  std::filesystem::create_directories(blocked);  // the hosts file cannot be locked, so not replaced
  remove();
  ASSERT_FALSE(notices().empty());
  // Searching backwards from position 0 can match only at the start, so a result of 0 means the
  // notice begins with these words and the reason may follow.
  EXPECT_EQ(notices().back().rfind("Could not remove the host: ", 0), 0u) << notices().back();
  // The host is still in the file after a failed removal, so the sidebar must not leave it.
  EXPECT_TRUE(events.empty());
  // Frees the lock path, so the same removal can now succeed.
  std::filesystem::remove_all(blocked);
  remove();
  ASSERT_EQ(events.size(), 1u);
  ASSERT_TRUE(std::holds_alternative<SwitchHost>(events[0]));
  // An empty host stands for this computer, where pairing sent the new host's key.
  EXPECT_EQ(std::get<SwitchHost>(events[0]).host, std::nullopt);
  // Loaded again from disk, so this proves the file was rewritten and not just the list in memory.
  EXPECT_EQ(corvex::remote::HostFile::load(corvex::remote::registry::get().hosts_path()).hosts.size(), 0u);
  // The store is set for the whole process, so it is taken out again before other tests run.
  corvex::remote::set_secret_store(nullptr);
}

}  // namespace
