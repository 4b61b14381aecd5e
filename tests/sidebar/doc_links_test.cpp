// The "Link to" submenu of a document row: the groups and spaces of its workspace it can link to.
#include <gtest/gtest.h>

#include "state_support.h"
#include "json/json.h"
#include "kit/menu.h"
#include "views/sidebar/menus.h"

using namespace sidebar;
using namespace sidebar_test;

namespace {

std::vector<std::string> labels(const Entries& entries) {
  std::vector<std::string> out;
  for (const menu::MenuEntry& e : menu::extend_items(entries))
    out.push_back(e.separator ? "-" : (e.checked.value_or(false) ? "*" : "") + std::string(std::string_view(e.label)));
  return out;
}

class DocLinks : public SidebarTest {};

// The demo workspace: the group Product holds web (with its worktree "web: fix-login") and api; the
// brain space notes stands ungrouped.
TEST_F(DocLinks, WorktreesAreOfferedAndTheBrainSpaceIsNot) {
  start();
  ASSERT_FALSE(read().documents.empty());
  std::optional<api::DocumentEntry> doc;
  for (const api::DocumentEntry& d : read().documents[0].documents)
    if (d.id == "d-setup") doc = d;
  ASSERT_TRUE(doc);
  const Entries menu = document_menu_entries(read(), *doc, sidebar->downgrade());
  ASSERT_GE(menu.size(), 2u);
  EXPECT_EQ(labels(menu[1].children), (std::vector<std::string>{"Product", "-", "*web", "web: fix-login", "api"}));

  // The worktree is linked like any space: its id joins the document's links.
  clear_log();
  auto it = std::find_if(menu[1].children.begin(), menu[1].children.end(),
                         [](const menu::MenuEntry& e) { return std::string_view(e.label) == "web: fix-login"; });
  ASSERT_NE(it, menu[1].children.end());
  ASSERT_TRUE(it->on_click);
  t.app().update_window(window->id(), [&](gui::Window& w, gui::App& a) { (*it->on_click)(gui::ClickEvent{}, w, a); });
  t.run_until_parked();
  auto sent = seen("PATCH", "/api/documents/d-setup");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].body.find("\"s-web-fix\""), std::string::npos) << sent[0].body;
}

}  // namespace
