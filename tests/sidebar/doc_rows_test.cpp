// The Documents view's tree: the order of a flat document list, where drops land, and the rows as
// the user meets them (open, fold, drag onto each other, menus).
#include <gtest/gtest.h>

#include "tree_support.h"
#include "../support/scene_text.h"
#include "../support/ui_fixture.h"
#include "views/ui/common.h"
#include "views/ui/tooltips.h"
#include "state/changes.h"
#include "state/documents/tree.h"
#include "views/sidebar/doc_rows.h"
#include "views/sidebar/drops.h"
#include "views/sidebar/tree_lists.h"

using namespace sidebar;
using namespace std::chrono_literals;

namespace {

api::DocumentEntry doc(std::string id, std::optional<std::string> parent, double position, bool folder = false,
                       std::int64_t created = 0) {
  api::DocumentEntry d;
  d.id = id;
  d.workspace_id = "w-demo";
  d.parent_id = std::move(parent);
  d.kind = folder ? api::DocumentKind::Folder : api::DocumentKind::Document;
  d.title = id;
  d.position = position;
  d.created_at = created;
  return d;
}

std::string order(const std::vector<const api::DocumentEntry*>& entries) {
  std::string out;
  for (const auto* e : entries) out += e->id + " ";
  return out;
}

TEST(DocumentTree, SiblingOrderAndDepthFirstRows) {
  std::vector<api::DocumentEntry> list = {
      doc("b", std::nullopt, 2),       doc("lost", std::string("gone"), 5),  // an unlisted folder: top level
      doc("f", std::nullopt, 1, true), doc("f2", std::string("f"), 1, false, 20),
      doc("f1", std::string("f"), 1, false, 10), doc("f3", std::string("f"), 1, false, 10),  // ties keep the list order
      doc("x", std::string("y"), 1),   doc("y", std::string("x"), 1),                       // a loop: never reached
  };
  EXPECT_EQ(order(::documents::children_of(list, std::nullopt)), "f b lost ");
  EXPECT_EQ(order(::documents::children_of(list, std::string("f"))), "f1 f3 f2 ");
  std::string rows;
  for (const auto& r : ::documents::flatten_tree(list)) rows += r.entry->id + ":" + std::to_string(r.depth) + " ";
  EXPECT_EQ(rows, "f:0 f1:1 f3:1 f2:1 b:0 lost:0 ");  // the loop x, y is left out
}

TEST(DocumentTree, DropPlacesAndTheirPositions) {
  const std::vector<api::DocumentEntry> list = {
      doc("a", std::nullopt, 1), doc("b", std::nullopt, 3), doc("f", std::nullopt, 4, true),
      doc("g", std::string("f"), 1, true), doc("empty", std::nullopt, 5, true),
  };
  struct Case {
    const char* dragged;
    const char* target;
    ::documents::Drop at;
    std::optional<::documents::Placement> place;
    double position;  // of the moved entry
  };
  using P = ::documents::Placement;
  const std::optional<std::string> none;
  const Case cases[] = {
      {"b", "a", ::documents::Drop::Before, P{none, "a"}, 0.5},        // before the first: p - 0.5
      {"f", "b", ::documents::Drop::Before, P{none, "b"}, 2},          // between a (1) and b (3)
      {"a", "empty", ::documents::Drop::After, P{none, none}, 6},      // after the last: last + 1
      {"a", "b", ::documents::Drop::After, P{none, "f"}, 3.5},         // after b: before its next sibling
      {"a", "empty", ::documents::Drop::Into, P{"empty", none}, 1},    // into an empty folder
      {"b", "f", ::documents::Drop::Into, P{"f", none}, 2},            // into a folder: after its last child
      {"a", "b", ::documents::Drop::Into, std::nullopt, 0},            // into a document
      {"f", "g", ::documents::Drop::Into, std::nullopt, 0},            // into its own descendant
      {"f", "f", ::documents::Drop::Into, std::nullopt, 0},            // into itself
      {"a", "missing", ::documents::Drop::Before, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dragged) + " on " + c.target);
    auto place = ::documents::drop_place(list, c.dragged, c.target, c.at);
    EXPECT_EQ(place, c.place);
    if (!place) continue;
    auto moved = list;
    ::documents::move_entry(moved, c.dragged, place->parent, place->before);
    for (const auto& d : moved) {
      if (d.id != c.dragged) continue;
      EXPECT_EQ(d.parent_id, place->parent);
      EXPECT_DOUBLE_EQ(d.position, c.position);
    }
  }
}

TEST(DocumentTree, SpacePairsSkipBrainSpacesWithTheirChildren) {
  auto brain = tree_test::space("brain", "Notes", {}, api::SpaceKind::Brain);
  brain.children = {tree_test::space("under", "under brain", {}, api::SpaceKind::Worktree)};
  auto web = tree_test::space("web", "web");
  web.children = {tree_test::space("w1", "fix", {}, api::SpaceKind::Worktree), tree_test::space("w2", "feat", {}, api::SpaceKind::Worktree)};
  NamePairs out;
  collect_space_pairs({brain, web}, out);
  EXPECT_EQ(out, (NamePairs{{"web", "web"}, {"w1", "fix"}, {"w2", "feat"}}));
}

// The whole sidebar in a 300 px column with the Documents view open, on the demo hub (the folder
// Guides holding "Setting up the web app", and "Architecture" beside it).
struct Column {
  gui::Entity<sidebar::Sidebar> sidebar;
  gui::AnyElement render(gui::Window&, gui::Context<Column>&) {
    return gui::div().w(gui::px(300)).h(gui::px(900)).flex().flex_col().child(gui::AnyView(sidebar));
  }
};

class DocumentRows : public tree_test::TreeTest {
 protected:
  void show_documents(std::string workspace = "w-demo") {
    start(std::move(workspace));
    auto sb = *sidebar;
    auto column = t.app().new_entity<Column>([sb](auto&) { return Column{sb}; });
    root = kit::Root::make(t.app(), gui::AnyView(column));
    auto r = *root;
    gui::WindowOptions options;
    options.bounds = gui::Bounds<gui::Pixels>{{gui::px(0), gui::px(0)}, {gui::px(1000), gui::px(900)}};
    window.emplace(t.open_window([r](gui::Window&, gui::App&) { return gui::AnyView(r); }, options));
    with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>& c) {
      s.brain_open = true;
      c.notify();
    });
    t.run_until_parked();
    window->draw();
  }
  // The General view over the demo and two more workspaces: "Empty" without documents, and
  // "Second" holding the document Plan and the folder Notes.
  void show_general() {
  route(R"([{"method": "GET", "path": "/api/workspaces", "body": [
              {"id": "w-demo", "name": "Demo workspace", "spaceCount": 4}, {"id": "w-empty", "name": "Empty", "spaceCount": 0},
              {"id": "w-two", "name": "Second", "spaceCount": 0}]},
            {"method": "GET", "path": "/api/spaces", "query": {"workspace": "w-two"}, "body": {"groups": [], "ungrouped": [], "order": []}},
            {"method": "GET", "path": "/api/spaces", "query": {"workspace": "w-empty"}, "body": {"groups": [], "ungrouped": [], "order": []}},
            {"method": "GET", "path": "/api/documents", "query": {"workspace": "w-empty"}, "body": []},
            {"method": "GET", "path": "/api/documents", "query": {"workspace": "w-two"}, "body": [
              {"id": "d-two", "workspaceId": "w-two", "parentId": null, "kind": "document", "title": "Plan", "links": [{"kind": "group", "id": "s-web"}],
               "position": 1, "createdAt": 1, "updatedAt": 1},
              {"id": "f-two", "workspaceId": "w-two", "parentId": null, "kind": "folder", "title": "", "links": [{"kind": "space", "id": "s-web"}, {"kind": "group", "id": "s-web"}],
               "position": 2, "createdAt": 1, "updatedAt": 1}]}])");
    show_documents("general");
    t.advance_clock(250ms);  // the workspace list arrived: the feeds ask every workspace
    t.run_until_parked();
  }
  void click(std::string_view id, gui::MouseButton button = gui::MouseButton::Left) {
    window->draw();
    window->simulate_click(id, button);
    t.run_until_parked();
    window->draw();
  }
  template <class E>
  std::vector<E> events_of() const {
    std::vector<E> out;
    for (const auto& e : events)
      if (const E* v = std::get_if<E>(&e)) out.push_back(*v);
    return out;
  }
  std::vector<api::DocumentEntry> held() {
    for (const auto& wd : read().documents)
      if (wd.workspace_id == "w-demo") return wd.documents;
    return {};
  }
};

TEST_F(DocumentRows, FoldersOpenAndCloseAndDocumentsOpenTheirPage) {
  show_documents();
  auto links_tooltip = [&] {
    window->simulate_mouse_move({gui::px(900), gui::px(800)});
    t.advance_clock(std::chrono::seconds(1));
    window->simulate_hover("doc-d-arch.links");
    t.advance_clock(std::chrono::seconds(1));
    window->window().refresh();
    window->draw();
    return scene_text(*window, "kit-tooltip");  // the letters alone, no spaces
  };
  ASSERT_TRUE(shown("doc-d-guides"));
  EXPECT_EQ(text("doc-d-arch.links"), "1");  // linked to one group
  EXPECT_EQ(links_tooltip(), "Linkedto1group/space");
  EXPECT_FALSE(shown("doc-d-guides.links"));
  EXPECT_FALSE(shown("doc-d-setup"));

  events.clear();
  click("doc-d-guides");
  EXPECT_TRUE(shown("doc-d-setup"));
  EXPECT_GT(window->bounds_of("doc-d-setup")->origin.x, window->bounds_of("doc-d-guides")->origin.x);
  EXPECT_TRUE(read().open_folders.count("d-guides"));
  click("doc-d-guides");
  EXPECT_FALSE(shown("doc-d-setup"));
  EXPECT_FALSE(read().open_folders.count("d-guides"));
  EXPECT_EQ(events_of<FoldsChanged>().size(), 2u);
  EXPECT_TRUE(events_of<OpenTarget>().empty());

  click("doc-d-arch");
  click("doc-d-arch");  // within 1.5 s: the second open
  ASSERT_EQ(events_of<OpenTarget>().size(), 1u);
  EXPECT_EQ(events_of<OpenTarget>()[0].target, SidebarTarget(state::page::Document{"d-arch"}));
  ASSERT_EQ(events_of<OpenTargetAgain>().size(), 1u);
  EXPECT_EQ(read().open_target, SidebarTarget(state::page::Document{"d-arch"}));

  // An untitled document reads "Untitled", in its row and in what it drags.
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>& c) {
    for (auto& wd : s.documents)
      for (auto& d : wd.documents)
        if (d.id == "d-arch") {
          d.title.clear();
          d.links.push_back({api::DocumentLinkKind::Space, "s-web"});
          d.links.push_back({api::DocumentLinkKind::Space, "s-api"});
        }
    c.notify();
  });
  window->draw();
  EXPECT_NE(text("doc-d-arch").find("Untitled"), std::string::npos);
  EXPECT_EQ(text("doc-d-arch.links"), "3");
  EXPECT_EQ(links_tooltip(), "Linkedto3groups/spaces");
  drag("doc-d-arch", "doc-d-guides", 0.1f, false);
  ASSERT_TRUE(read().drag);
  EXPECT_EQ(read().drag->name, "Untitled");
  clear_log();
  window->simulate_mouse_move(window->center_of("doc-d-arch"), gui::MouseButton::Left);
  window->simulate_mouse_up(window->center_of("doc-d-arch"));  // on itself: nothing moves
  t.run_until_parked();
  EXPECT_EQ(writes(), "");
}

TEST_F(DocumentRows, DraggingARowMovesItAndTellsTheHub) {
  show_documents();
  route(R"({"method": "POST", "path": "/api/documents/{id}/move", "status": 204})");
  clear_log();

  // Over a folder's top edge a drop goes before it (a bar, no tint); over its middle into it.
  drag("doc-d-arch", "doc-d-guides", 0.1f, false);
  EXPECT_EQ(read().drop_target, (DropTarget{"doc:d-guides", DropPosition::Before}));
  EXPECT_TRUE(shown("doc:d-guides.drop-above"));
  window->simulate_mouse_move(window->center_of("doc-d-guides"), gui::MouseButton::Left);
  t.run_until_parked();
  EXPECT_EQ(read().drop_target, (DropTarget{"doc:d-guides", DropPosition::Into}));
  EXPECT_FALSE(shown("doc:d-guides.drop-above"));
  window->simulate_mouse_up(window->center_of("doc-d-guides"));
  t.run_until_parked();
  auto moves = seen("POST", "/api/documents/d-arch/move");
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(json::parse(moves[0].body).value(), json::parse(R"({"parentId": "d-guides", "beforeId": null})").value());
  EXPECT_EQ(count("GET", "/api/documents"), 1u);  // read again after the move
  EXPECT_TRUE(read().open_folders.count("d-guides"));  // the folder it went into opened
  EXPECT_EQ(read().document_changes_pending, 0u);

  // Only documents drop on document rows.
  clear_log();
  bool taken = true;
  with_sidebar([&](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& c) {
    taken = dispatch_drop(s, "doc:d-guides", DragPayload{DragPayload::Kind::Space, "s-web", "web"}, DropPosition::Into, w, c);
  });
  t.run_until_parked();
  EXPECT_FALSE(taken);
  EXPECT_EQ(writes(), "");
}

// A folder's lower half takes a document into it, tinted while the pointer is there; a document's
// lower half places it after.
TEST_F(DocumentRows, TheLowerHalfOfAFolderTakesADocumentIntoIt) {
  show_documents();
  const gui::Hsla tint = ui::pal().accent.opacity(0.15f);
  drag("doc-d-arch", "doc-d-guides", 0.8f, false);
  EXPECT_EQ(read().drop_target, (DropTarget{"doc:d-guides", DropPosition::Into}));
  EXPECT_TRUE(views_test::has_fill_in(window->scene(), *window->bounds_of("doc-d-guides"), tint));
  const auto guides = *window->bounds_of("doc-d-guides");
  window->simulate_mouse_move({guides.origin.x + gui::px(40), guides.origin.y + guides.size.height * 0.4f}, gui::MouseButton::Left);
  t.run_until_parked();
  EXPECT_EQ(read().drop_target, (DropTarget{"doc:d-guides", DropPosition::Before}));
  window->simulate_mouse_up(window->center_of("doc-d-arch"));
  t.run_until_parked();
}

// A folder never goes into itself or below itself: over its own rows a dragged folder shows no
// line and a release there sends nothing.
TEST_F(DocumentRows, AFolderDraggedOverItsOwnDocumentsShowsNoPlaceToDrop) {
  show_documents();
  route(R"({"method": "POST", "path": "/api/documents/{id}/move", "status": 204})");
  click("doc-d-guides");
  ASSERT_TRUE(shown("doc-d-setup"));
  clear_log();
  for (float at : {0.2f, 0.8f}) {
    SCOPED_TRACE(at);
    drag("doc-d-guides", "doc-d-setup", at, false);
    EXPECT_FALSE(read().drop_target);
    EXPECT_FALSE(shown("doc:d-setup.drop-above"));
    EXPECT_FALSE(shown("doc:d-setup.drop-below"));
    window->simulate_mouse_up(window->center_of("doc-d-setup"));
    t.run_until_parked();
  }
  EXPECT_EQ(writes(), "");
  // Beside another row it still moves.
  drag("doc-d-guides", "doc-d-arch", 0.8f, false);
  EXPECT_EQ(read().drop_target, (DropTarget{"doc:d-arch", DropPosition::After}));
  window->simulate_mouse_up(window->center_of("doc-d-arch"));
  t.run_until_parked();
  EXPECT_EQ(seen("POST", "/api/documents/d-guides/move").size(), 1u);
}

TEST_F(DocumentRows, AMoveTheHubRefusesIsUndoneByTheReload) {
  show_documents();
  route(R"({"method": "POST", "path": "/api/documents/{id}/move", "status": 409, "body": {"error": "locked"}})");
  const auto before = held();
  with_sidebar([](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& c) {
    sidebar::documents::apply_tree_change(s, "d-arch", std::string("d-guides"), DropPosition::Before, w, c);
    // Shown at once, before the hub answers.
    for (const auto& wd : s.documents) {
      for (const auto& d : wd.documents) {
        if (d.id == "d-arch") {
          EXPECT_LT(d.position, 1);
        }
      }
    }
  });
  t.run_until_parked();
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_EQ(notices()[0], "Document change not saved: locked");
  EXPECT_EQ(held(), before);

  // A drop onto a document of another workspace does nothing.
  clear_log();
  with_sidebar([](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& c) {
    auto other = doc("o1", std::nullopt, 1);
    other.workspace_id = "w-other";
    s.documents.push_back(WorkspaceDocuments{"w-other", {other}});
    sidebar::documents::apply_tree_change(s, "d-arch", std::string("o1"), DropPosition::Before, w, c);
  });
  t.run_until_parked();
  EXPECT_EQ(writes(), "");
}

// A list the hub cannot give says so: "No documents yet." would tell the user they have none.
TEST_F(DocumentRows, AListThatFailsSaysSoUntilOneIsRead) {
  route(R"({"method": "GET", "path": "/api/documents", "status": 503, "body": {"error": "down"}})");
  show_documents();
  std::string shown = scene_text(*window, "brain-documents");
  std::erase(shown, '\n');
  EXPECT_NE(shown.find("Couldnotloadthedocuments:theserverdidnotanswer."), std::string::npos) << shown;
  EXPECT_EQ(shown.find("Nodocumentsyet."), std::string::npos) << shown;

  sidebar_test::hub().control("DELETE", "/__fixture/routes");
  changes::bump(changes::ChangeTopic::Documents);
  t.advance_clock(250ms);
  t.run_until_parked();
  window->draw();
  EXPECT_TRUE(window->bounds_of("doc-d-guides"));
  EXPECT_EQ(scene_text(*window, "brain-documents").find("Couldnotload"), std::string::npos);
}

// A dropped document takes its new place before the hub answers; when the hub refuses the move and
// cannot list the documents either, the row goes back by itself beside the notice.
TEST_F(DocumentRows, ARefusedMoveGoesBackWhenTheHubCannotBeReloaded) {
  show_documents();
  route(R"({"method": "POST", "path": "/api/documents/{id}/move", "status": 409, "body": {"error": "locked"}, "delayMs": 300})");
  route(R"({"method": "GET", "path": "/api/documents", "status": 503, "body": {"error": "down"}})");
  auto top = [&](const char* id) { return window->bounds_of(id)->origin.y; };
  ASSERT_LT(top("doc-d-guides"), top("doc-d-arch"));
  drag("doc-d-arch", "doc-d-guides", 0.1f, false);
  const auto guides = *window->bounds_of("doc-d-guides");
  const gui::Point<gui::Pixels> above{guides.origin.x + gui::px(40), guides.origin.y + guides.size.height * 0.2f};
  window->simulate_mouse_move(above, gui::MouseButton::Left);
  // While the hub holds the move, the row is already in its new place.
  std::optional<bool> moved_at_once;
  on_main_when_requested("POST", "/api/documents/d-arch/move", std::nullopt, [&](gui::App&) {
    window->draw();
    moved_at_once = top("doc-d-arch") < top("doc-d-guides");
  });
  window->simulate_mouse_up(above);
  t.run_until_parked();
  join_helpers();
  EXPECT_EQ(moved_at_once, true);
  window->draw();
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_EQ(notices()[0], "Document change not saved: locked");
  EXPECT_LT(top("doc-d-guides"), top("doc-d-arch")) << "the refused move stays";
  EXPECT_EQ(read().document_changes_pending, 0u);
}

// A link chosen in a row's "Link to" menu counts at once; when the hub refuses it and cannot list
// the documents either, the count goes back beside the notice.
TEST_F(DocumentRows, ARefusedLinkGoesBackWhenTheHubCannotBeReloaded) {
  show_documents();
  route(R"({"method": "PATCH", "path": "/api/documents/{id}", "status": 409, "body": {"error": "locked"}, "delayMs": 300})");
  route(R"({"method": "GET", "path": "/api/documents", "status": 503, "body": {"error": "down"}})");
  ASSERT_EQ(text("doc-d-arch.links"), "1");
  click("context-menu-doc-d-arch", gui::MouseButton::Right);
  window->simulate_hover("menu-row-Link to");
  t.advance_clock(400ms);
  window->window().refresh();
  window->draw();
  ASSERT_TRUE(shown("menu-row-api"));
  std::optional<std::string> count_at_once;
  on_main_when_requested("PATCH", "/api/documents/d-arch", std::nullopt, [&](gui::App&) {
    window->draw();
    count_at_once = text("doc-d-arch.links");
  });
  click("menu-row-api");
  join_helpers();
  window->draw();
  EXPECT_EQ(count_at_once, "2");
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_EQ(notices()[0], "Document change not saved: locked");
  EXPECT_EQ(text("doc-d-arch.links"), "1") << "the refused link stays";
  EXPECT_EQ(read().document_changes_pending, 0u);
}

// A closed folder hides what it holds, but the document open from the sidebar stays in sight right
// under it, however deep inside it lies; once another page opens, it goes with the rest.
TEST_F(DocumentRows, AClosedFolderKeepsTheOpenDocumentUnderIt) {
  show_documents();
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>& c) {
    for (auto& wd : s.documents) {
      if (wd.workspace_id != "w-demo") continue;
      wd.documents.push_back(doc("sub", std::string("d-guides"), 50, true));
      wd.documents.push_back(doc("deep", std::string("sub"), 1));
    }
    s.open_folders.insert("sub");
    c.notify();
  });
  click("doc-d-guides");
  click("doc-deep");
  click("doc-d-guides");  // closed again
  EXPECT_FALSE(shown("doc-d-setup"));
  EXPECT_FALSE(shown("doc-sub"));
  ASSERT_TRUE(shown("doc-deep"));
  const auto folder = *window->bounds_of("doc-d-guides");
  const auto kept = *window->bounds_of("doc-deep");
  EXPECT_GT(kept.origin.x, folder.origin.x);  // a child of the folder
  EXPECT_GE(kept.origin.y, folder.origin.y + folder.size.height);
  EXPECT_LT(kept.origin.y, window->bounds_of("doc-d-arch")->origin.y);

  click("doc-d-arch");
  EXPECT_FALSE(shown("doc-deep"));
}

// The General view groups the documents by workspace: each group folds under its header (keeping
// the open document in sight) and makes documents in its own workspace, as does a folder's menu.
TEST_F(DocumentRows, TheGeneralViewGroupsThemByWorkspace) {
  show_general();
  ASSERT_TRUE(shown("docs.workspace.w-demo"));
  ASSERT_TRUE(shown("docs.workspace.w-two"));
  EXPECT_FALSE(shown("docs.workspace.w-empty"));  // no documents, no group
  EXPECT_NE(text("docs.workspace.w-two").find("Second"), std::string::npos);
  auto top = [&](std::string_view id) { return window->bounds_of(id)->origin.y; };
  EXPECT_LT(top("doc-d-arch"), top("docs.workspace.w-two"));
  EXPECT_GT(top("doc-d-two"), top("docs.workspace.w-two"));

  route(R"({"method": "POST", "path": "/api/documents", "status": 422, "body": {"error": "read-only"}})");
  clear_log();
  click("create-w-two");
  click("menu-row-New document");
  auto made = seen("POST", "/api/documents");
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(json::parse(made[0].body)->find("workspaceId")->as_string(), "w-two");

  clear_log();
  click("context-menu-doc-f-two", gui::MouseButton::Right);  // in the folder's own workspace
  click("menu-row-New document");
  made = seen("POST", "/api/documents");
  ASSERT_EQ(made.size(), 1u);
  const auto body = json::parse(made[0].body).value();
  EXPECT_EQ(body.find("workspaceId")->as_string(), "w-two");
  EXPECT_EQ(body.find("parentId")->as_string(), "f-two");

  click("doc-d-two");
  click("docs.workspace.w-two");
  click("docs.workspace.w-demo");
  EXPECT_TRUE(read().folded.count("docs.workspace.w-two"));
  EXPECT_FALSE(shown("doc-d-arch"));
  EXPECT_TRUE(shown("doc-d-two"));  // the open one stays
  click("docs.workspace.w-demo");  // open again
  EXPECT_TRUE(shown("doc-d-arch"));
}

// What the editor of a document and a space's workbench take from the sidebar: the document's own
// workspace whichever one is shown (its documents, link targets without the brain, its name), and
// the documents linked to a space by a space link, once each.
TEST_F(DocumentRows, ExtractsFollowTheDocumentsOwnWorkspace) {
  show_general();
  using sidebar::documents::document_scope;
  const sidebar::documents::DocumentScope two = document_scope(read(), "d-two");
  EXPECT_EQ(two.workspace_id, "w-two");
  EXPECT_EQ(two.documents.size(), 2u);
  EXPECT_TRUE(two.groups.empty());
  EXPECT_TRUE(two.spaces.empty());
  EXPECT_EQ(two.workspace_name, "Second");
  const sidebar::documents::DocumentScope demo = document_scope(read(), "d-arch");
  EXPECT_EQ(demo.workspace_id, "w-demo");
  EXPECT_EQ(demo.groups, (NamePairs{{"g-product", "Product"}}));
  EXPECT_EQ(demo.spaces, (NamePairs{{"s-web", "web"}, {"s-web-fix", "web: fix-login"}, {"s-api", "api"}}));
  EXPECT_EQ(demo.workspace_name, "Demo workspace");

  EXPECT_EQ(sidebar::documents::linked_to_space(read(), "s-web"), (NamePairs{{"d-setup", "Setting up the web app"}, {"f-two", "Untitled"}}));
}

// The prompts of the rows' menus: a rename starts from the stored title and sends only the title; a
// new folder is named in its own prompt and made inside the folder. Both read the list again.
TEST_F(DocumentRows, RenameAndNewFolderPromptsSendWhatIsTyped) {
  show_documents();
  auto answer = [&](std::string_view text) {
    window->simulate_keystrokes("ctrl-a backspace");
    window->simulate_input(text);
    window->simulate_keystrokes("enter");
    t.run_until_parked();
  };
  auto prompt = [&] { return scene_text(*window, "prompt-input"); };
  route(R"({"method": "PATCH", "path": "/api/documents/{id}", "times": 2, "status": 200, "body": {"id": "d-arch", "workspaceId": "w-demo",
           "parentId": null, "kind": "document", "title": "Overview", "links": [], "position": 2, "createdAt": 1, "updatedAt": 2, "content": ""}})");
  struct Case {
    const char* row;
    const char* title;
    const char* stored;
  };
  for (const Case& c : {Case{"doc-d-arch", "Rename document", "Architecture"}, Case{"doc-d-guides", "Rename folder", "Guides"}}) {
    SCOPED_TRACE(c.row);
    clear_log();
    click("context-menu-" + std::string(c.row), gui::MouseButton::Right);
    click("menu-row-Rename…");
    EXPECT_NE(scene_text(*window).find(no_spaces(c.title)), std::string::npos);
    EXPECT_EQ(prompt(), no_spaces(c.stored));
    EXPECT_NE(text("prompt-submit").find("Rename"), std::string::npos);
    answer("Overview");
    const std::string id = std::string(c.row).substr(4);
    auto sent = seen("PATCH", "/api/documents/" + id);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(json::parse(sent[0].body).value(), json::parse(R"({"title": "Overview"})").value());
    EXPECT_EQ(count("GET", "/api/documents"), 1u);
  }

  route(R"({"method": "POST", "path": "/api/documents", "times": 1, "status": 200, "body": {"id": "d-plans", "workspaceId": "w-demo",
           "parentId": "d-guides", "kind": "folder", "title": "Plans", "links": [], "position": 9, "createdAt": 3, "updatedAt": 3, "content": ""}})");
  clear_log();
  click("context-menu-doc-d-guides", gui::MouseButton::Right);
  click("menu-row-New folder");
  EXPECT_NE(scene_text(*window).find(no_spaces("New folder")), std::string::npos);
  EXPECT_EQ(prompt(), no_spaces("Folder name"));  // the placeholder of an empty field
  EXPECT_NE(text("prompt-submit").find("Create"), std::string::npos);
  answer("Plans");
  auto made = seen("POST", "/api/documents");
  ASSERT_EQ(made.size(), 1u);
  const auto body = json::parse(made[0].body).value();
  EXPECT_EQ(body.find("kind")->as_string(), "folder");
  EXPECT_EQ(body.find("title")->as_string(), "Plans");
  EXPECT_EQ(body.find("parentId")->as_string(), "d-guides");
  EXPECT_EQ(root->read(t.app()).dialog_count(), 0u);
  EXPECT_GE(count("GET", "/api/documents"), 1u);
  EXPECT_TRUE(read().open_folders.count("d-guides"));
}

// Another program deletes the document whose menu is open: the reload takes its row, and its menu
// goes with it, so the tooltips of the rows left show again.
TEST_F(DocumentRows, AMenuWhoseRowGoesInAReloadCloses) {
  show_documents();
  click("doc-d-guides");
  click("context-menu-doc-d-arch", gui::MouseButton::Right);
  ASSERT_TRUE(shown("menu-row-Link to"));
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>& c) {
    for (auto& wd : s.documents) std::erase_if(wd.documents, [](const api::DocumentEntry& d) { return d.id == "d-arch"; });
    c.notify();
  });
  window->draw();
  t.run_until_parked();
  window->draw();
  EXPECT_FALSE(shown("doc-d-arch"));
  EXPECT_FALSE(ui::menu_open());
  window->simulate_mouse_move({gui::px(900), gui::px(800)});
  t.advance_clock(std::chrono::seconds(1));
  window->simulate_hover("doc-d-setup.links");
  t.advance_clock(std::chrono::seconds(1));
  window->window().refresh();
  window->draw();
  EXPECT_EQ(scene_text(*window, "kit-tooltip"), "Linkedto1group/space");
}

TEST_F(DocumentRows, MenusAndTheMiddleButton) {
  show_documents();
  click("context-menu-doc-d-arch", gui::MouseButton::Right);
  EXPECT_TRUE(shown("menu-row-Open in new tab"));
  EXPECT_TRUE(shown("menu-row-Link to"));
  EXPECT_LT(window->bounds_of("menu-row-Open in new tab")->origin.y, window->bounds_of("menu-row-Open")->origin.y);
  window->simulate_keystrokes("escape");
  t.run_until_parked();

  click("context-menu-doc-d-guides", gui::MouseButton::Right);
  EXPECT_TRUE(shown("menu-row-New document"));
  EXPECT_FALSE(shown("menu-row-Open in new tab"));
  window->simulate_keystrokes("escape");
  t.run_until_parked();

  events.clear();
  for (const char* row : {"doc-d-arch", "doc-d-guides"}) {
    window->draw();
    window->simulate_mouse_down(window->center_of(row), gui::MouseButton::Middle);
    window->simulate_mouse_up(window->center_of(row), gui::MouseButton::Middle);
    t.run_until_parked();
  }
  ASSERT_EQ(events_of<OpenTargetAgain>().size(), 1u);  // a folder has no middle-button action
  EXPECT_EQ(events_of<OpenTargetAgain>()[0].target, SidebarTarget(state::page::Document{"d-arch"}));
  EXPECT_EQ(read().open_target, SidebarTarget(state::page::Home{}));
}

// The guides of an open folder's children: an elbow to each child, and a line running on from
// every child but the last across the gap to the next one. At every zoom a line and its elbow are
// one stroke: the same whole pixels wide, on the same pixels, so neither reads fainter.
TEST_F(DocumentRows, GuidesJoinEachChildAndStopAtTheLast) {
  show_documents();
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>& c) {
    for (auto& wd : s.documents) {
      if (wd.workspace_id != "w-demo") continue;
      wd.documents.push_back(doc("g2", std::string("d-guides"), 50));
      wd.documents.push_back(doc("g3", std::string("d-guides"), 60));
    }
    s.open_folders.insert("d-guides");
    c.notify();
  });
  const std::string kids[] = {"doc-d-setup", "doc-g2", "doc-g3"};
  auto whole = [](float v) { return std::abs(v - std::round(v)) < 0.01f; };
  for (std::uint32_t zoom : {50u, 100u, 150u}) {
    SCOPED_TRACE(zoom);
    views_test::ZoomScope scope(zoom);
    with_sidebar([](Sidebar&, gui::Window&, gui::Context<Sidebar>& c) { c.notify(); });
    t.run_until_parked();
    window->draw();
    const float z = float(zoom) / 100;
    const float stroke = std::max(1.0f, std::round(z));
    const gui::Hsla guide = ui::pal().tree_guide;
    std::vector<gui::Bounds<float>> lines, elbows;
    for (const auto& q : window->scene().quads()) {
      if (!q.background.is_transparent() && views_test::same_color(q.background.solid, guide)) lines.push_back(q.bounds);
      if (q.border_widths.left > 0 && q.border_widths.bottom > 0 && views_test::same_color(q.border_colors.left, guide)) {
        EXPECT_GT(q.corner_radii.bottom_left, 4 * z);  // rounded
        EXPECT_FLOAT_EQ(q.border_widths.left, stroke);
        EXPECT_FLOAT_EQ(q.border_widths.bottom, stroke);
        elbows.push_back(q.bounds);
      }
    }
    // Found within a pixel of where the guide belongs: its strokes sit on whole pixels.
    auto at = [](const std::vector<gui::Bounds<float>>& found, float x, float y) -> std::optional<gui::Bounds<float>> {
      for (const auto& b : found)
        if (std::abs(b.origin.x - x) <= 0.51f && std::abs(b.origin.y - y) <= 0.51f) return b;
      return std::nullopt;
    };
    for (std::size_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(kids[i]);
      auto row = window->bounds_of(kids[i]);
      ASSERT_TRUE(row);
      const float x = row->origin.x.value - 12 * z, top = row->origin.y.value;
      auto elbow = at(elbows, x, top);
      ASSERT_TRUE(elbow);
      EXPECT_TRUE(whole(elbow->origin.x) && whole(elbow->origin.y)) << elbow->origin.x << ", " << elbow->origin.y;
      EXPECT_NEAR(elbow->size.width, 10 * z, 1.0f);
      EXPECT_NEAR(elbow->size.height, 14.5f * z, 1.0f);
      auto line = at(lines, x, top);
      if (i == 2) {
        EXPECT_FALSE(line) << "the last child's line runs on";
        continue;
      }
      ASSERT_TRUE(line);
      EXPECT_FLOAT_EQ(line->origin.x, elbow->origin.x);
      EXPECT_FLOAT_EQ(line->origin.y, elbow->origin.y);
      EXPECT_FLOAT_EQ(line->size.width, stroke);
      EXPECT_TRUE(whole(line->origin.y + line->size.height));
      // It reaches the next child's elbow, with no gap between them.
      EXPECT_GE(line->origin.y + line->size.height, window->bounds_of(kids[i + 1])->origin.y.value - 0.51f);
    }
  }
}

}  // namespace
