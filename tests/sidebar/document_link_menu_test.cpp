// The link menu of a document's editor page: the workspace's groups, then its spaces, each checked
// while the document links it; a choice links or unlinks it.
#include <gtest/gtest.h>

#include <algorithm>

#include "state_support.h"
#include "../support/ui_fixture.h"
#include "kit/kit.h"
#include "kit/menu.h"
#include "views/block_editor/rich_field.h"
#include "views/documents/editor_page.h"

namespace {

using sidebar_test::hub;

const std::vector<std::string> kLabels = {"Product", "Shared group", "Shared space", "Web", "No groups or spaces in this workspace yet"};

// Each item as the user sees it, top to bottom: "-" for a separator, else its icon, "*" when it
// carries the check mark, "~" when it cannot be chosen, then the label.
std::vector<std::string> shown_items(gui::TestWindow& w, const kit::PopupMenu& menu) {
  std::vector<std::pair<float, std::string>> rows;
  for (const auto& l : kLabels)
    if (auto b = w.bounds_of("menu-row-" + l)) rows.push_back({b->origin.y.value, l});
  std::sort(rows.begin(), rows.end());
  auto drawn_in = [&](const gui::Bounds<gui::Pixels>& row, const char* icon) {
    for (const auto& s : views_test::svgs(w.scene(), std::string("icons/") + icon + ".svg"))
      if (row.contains({gui::px(s.bounds.origin.x + s.bounds.size.width / 2), gui::px(s.bounds.origin.y + s.bounds.size.height / 2)}))
        return true;
    return false;
  };
  std::vector<std::string> out;
  std::size_t next = 0;
  for (const kit::MenuItem& i : menu.items()) {
    if (i.kind == kit::MenuItem::Kind::Separator) {
      out.push_back("-");
      continue;
    }
    if (next >= rows.size()) {
      out.push_back("?");
      continue;
    }
    const std::string& label = rows[next++].second;
    const auto row = *w.bounds_of("menu-row-" + label);
    std::string text;
    for (const char* icon : {"folder", "branch"})
      if (drawn_in(row, icon)) text += std::string(icon) + " ";
    if (drawn_in(row, "check")) text += "*";
    if (i.disabled || !i.selectable()) text += "~";
    out.push_back(text + label);
  }
  return out;
}

class DocumentLinkMenu : public sidebar_test::SidebarTest {
 protected:
  // Opens d-arch (linked to the group g-product) with `scope`, and its menu under the Link button.
  std::vector<std::string> open(WorkspaceDocuments scope) {
    route(R"({"method":"GET","path":"/api/documents/d-arch","body":{"id":"d-arch","workspaceId":"w-demo","parentId":null,)"
          R"("kind":"document","title":"Architecture","links":[{"kind":"group","id":"g-product"}],"position":2,)"
          R"("createdAt":1,"updatedAt":2,"content":"x"}})");
    views::RichField::register_keys(t.app());
    page = EditorPage::make(t.app(), std::make_shared<const api::ApiClient>(client()), "d-arch", std::move(scope));
    root = kit::Root::make(t.app(), gui::AnyView(*page));
    auto r = *root;
    window.emplace(t.open_window([r](gui::Window&, gui::App&) { return gui::AnyView(r); }));
    t.run_until_parked();
    window->draw();
    window->simulate_click("link-add");
    t.run_until_parked();
    auto menu = kit::open_menu_of("editor-link-menu", t.app());
    if (!menu) return {"no menu"};
    window->draw();
    return shown_items(*window, menu->read(t.app()));
  }
  std::optional<gui::Entity<EditorPage>> page;
};

TEST_F(DocumentLinkMenu, GroupsThenSpacesWithTheLinkedOnesChecked) {
  struct Case {
    const char* name;
    WorkspaceDocuments scope;
    std::vector<std::string> items;
  };
  WorkspaceDocuments both;
  // A group and a space may share an id: the kind tells them apart.
  both.groups = {{"g-product", "Product"}, {"same", "Shared group"}};
  both.spaces = {{"same", "Shared space"}, {"s-web", "Web"}};
  WorkspaceDocuments groups_only;
  groups_only.groups = {{"g-product", "Product"}};
  WorkspaceDocuments spaces_only;
  spaces_only.spaces = {{"s-web", "Web"}};
  const Case cases[] = {
      {"both", both, {"folder *Product", "folder Shared group", "-", "branch Shared space", "branch Web"}},
      {"groups only", groups_only, {"folder *Product"}},
      {"spaces only", spaces_only, {"branch Web"}},
      {"neither", {}, {"~No groups or spaces in this workspace yet"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(open(c.scope), c.items);
    t.app().close_window(window->id());
    window.reset();
  }
}


// A choice toggles its own kind and id: the space that shares the group's id is linked, the group
// not, and choosing the linked group unlinks it. Each choice is saved.
TEST_F(DocumentLinkMenu, AChoiceLinksOrUnlinksThatTargetAndSavesIt) {
  route(R"({"method":"PATCH","path":"/api/documents/d-arch","body":{"id":"d-arch","workspaceId":"w-demo","parentId":null,)"
        R"("kind":"document","title":"Architecture","links":[],"position":2,"createdAt":1,"updatedAt":2,"content":"x"}})");
  WorkspaceDocuments both;
  both.groups = {{"g-product", "Product"}, {"same", "Shared group"}};
  both.spaces = {{"same", "Shared space"}};
  open(both);
  clear_log();
  window->simulate_click("menu-row-Shared space");
  t.run_until_parked();
  auto links = [&] { return page->read(t.app()).document()->entry.links; };
  EXPECT_EQ(links(), (std::vector<api::DocumentLink>{{api::DocumentLinkKind::Group, "g-product"}, {api::DocumentLinkKind::Space, "same"}}));
  t.advance_clock(std::chrono::seconds(1));  // past the guard against a second click on the button
  window->simulate_click("link-add");
  t.run_until_parked();
  window->draw();
  auto menu = kit::open_menu_of("editor-link-menu", t.app());
  ASSERT_TRUE(menu);
  EXPECT_EQ(shown_items(*window, menu->read(t.app())), (std::vector<std::string>{"folder *Product", "folder Shared group", "-", "branch *Shared space"}));
  window->simulate_click("menu-row-Product");
  t.run_until_parked();
  EXPECT_EQ(links(), (std::vector<api::DocumentLink>{{api::DocumentLinkKind::Space, "same"}}));
  auto saved = seen("PATCH", "/api/documents/d-arch");
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_NE(saved[0].body.find(R"({"kind":"space","id":"same"})"), std::string::npos) << saved[0].body;
  EXPECT_EQ(saved[1].body.find("g-product"), std::string::npos) << saved[1].body;
}

// A link the hub refuses goes back, also when the document cannot be read again.
TEST_F(DocumentLinkMenu, ARefusedLinkGoesBackWhenTheDocumentCannotBeReloaded) {
  WorkspaceDocuments both;
  both.groups = {{"g-product", "Product"}};
  both.spaces = {{"s-web", "Web"}};
  open(both);
  route(R"([{"method":"PATCH","path":"/api/documents/d-arch","status":409,"body":{"error":"locked"}},)"
        R"({"method":"GET","path":"/api/documents/d-arch","status":503,"body":{"error":"down"}}])");
  window->simulate_click("menu-row-Web");
  t.run_until_parked();
  EXPECT_EQ(page->read(t.app()).document()->entry.links, (std::vector<api::DocumentLink>{{api::DocumentLinkKind::Group, "g-product"}}));
  EXPECT_EQ(notices(), (std::vector<std::string>{"locked"}));
}

}  // namespace
