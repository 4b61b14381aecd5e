// The settings pages' navigation contract: what the desktop shows of it, what its search finds,
// what a hit highlights, and the reading rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/settings/nav.h"

namespace {

using namespace settings_nav;

// Filters on the clients of the entry itself, not on those of its page, and keeps the document's
// order.
std::vector<std::string> desktop_entry_ids() {
  std::vector<std::string> out;
  for (const Entry& e : nav().settings)
    if (for_client(e.clients, kDesktop)) out.push_back(e.id);
  return out;
}

bool has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

TEST(SettingsNav, TheDesktopsGroupsAndPagesInOrder) {
  // Holds labels rather than ids, in order, so moving a page or a group fails the comparison.
  // Labels are not unique: "General" names both a group and the page under Workspace.
  std::vector<std::pair<std::string, std::vector<std::string>>> got;
  for (const auto& [group, pages] : pages_by_group(nav(), kDesktop)) {
    std::vector<std::string> labels;
    for (const Page* p : pages) labels.push_back(p->label);
    got.emplace_back(group->label, labels);
  }
  const std::vector<std::pair<std::string, std::vector<std::string>>> want = {
      {"General", {"Basics", "Updates", "Hosts", "Runners", "Import"}},
      {"Agents", {"Agents", "Providers", "Corvex", "Optimization", "Writing assistant"}},
      {"This computer", {"Appearance", "Keyboard shortcuts", "Notifications"}},
      {"Workspace", {"General"}},
  };
  EXPECT_EQ(got, want);
  // These totals cover the whole document, not the desktop's share: the list above has 5 + 5 + 3 +
  // 1 = 14 of the 18 pages. Adding an entry for another client changes them too.
  EXPECT_EQ(nav().groups.size(), 4u);
  EXPECT_EQ(nav().pages.size(), 18u);
  EXPECT_EQ(nav().settings.size(), 39u);

  const Page* hosts = find_page(nav(), "hosts");
  ASSERT_TRUE(hosts);
  // This is the group's id; the same group is listed above under its label, "General".
  EXPECT_EQ(hosts->group, "host");
  EXPECT_EQ(hosts->scope, Scope::Computer);
  ASSERT_TRUE(find_page(nav(), "workspace"));
  EXPECT_EQ(find_page(nav(), "workspace")->scope, Scope::Workspace);
  // Every section of the app settings page finds its page, and every entry and page its parent.
  for (const char* key : {"general", "agents", "providers", "corvex", "optimization", "writing", "appearance", "shortcuts",
                          "notifications", "updates", "hosts", "runners", "import"})
    EXPECT_TRUE(find_page(nav(), key)) << key;
  for (const Entry& e : nav().settings) EXPECT_TRUE(find_page(nav(), e.page)) << e.id;
}

TEST(SettingsNav, WhatTheDesktopsSearchFindsAndWhatAHitHighlights) {
  auto ids = desktop_entry_ids();
  for (const char* web_only : {"heavy-commands", "add-skill", "pair-device", "paired-devices", "reach-host"})
    EXPECT_FALSE(has(ids, web_only)) << web_only;
  EXPECT_TRUE(has(ids, "interface-zoom"));
  EXPECT_TRUE(has(ids, "welcome-tour"));
  EXPECT_EQ(entries_of(nav(), "corvex", kDesktop).size(), 1u);  // its page shows, "heavy-commands" does not

  struct Case {
    const char* id;
    const char* highlight;
  };
  for (const Case& c : std::vector<Case>{{"custom-theme", "Theme"},
                                         {"runner-hosts", "Hosts"},
                                         {"runner-add-host", "Add a host"},
                                         {"provider-list", "Providers"},
                                         {"agent-limit", "Agents at once"}}) {
    const Entry* hit = nullptr;
    for (const Entry& e : nav().settings)
      if (e.id == c.id) hit = &e;
    // Stops the test here, since the next line would otherwise dereference a null pointer.
    ASSERT_TRUE(hit) << c.id;
    EXPECT_EQ(highlight_key(*hit), c.highlight) << c.id;
  }
}

TEST(SettingsNav, ReadingRules) {
  // The %s is filled by a string replace, not by printf, and the scope is passed with its JSON
  // quotes. The capital in "Desktop" is deliberate: a check below relies on it.
  const std::string page =
      R"({"id":"p","group":"g","label":"P","icon":"settings","scope":%s,"description":"d","keywords":"k","clients":["Desktop","web"]})";
  // The extra text goes in front of "groups", so it has to bring its own trailing comma.
  auto doc = [&](const std::string& scope, const std::string& extra = "") {
    std::string p = page;
    p.replace(p.find("%s"), 2, scope);
    return R"({"version":1,)" + extra + R"("groups":[{"id":"g","label":"G"}],"pages":[)" + p +
           R"(],"settings":[{"id":"e","page":"p","section":"S","label":"L","target":null,"keywords":"","clients":["desktop"]}]})";
  };
  // A key the reader does not know is skipped, not refused.
  auto ok = parse(doc(R"("host")", R"("unknown":{"x":1},)"));
  ASSERT_TRUE(ok.ok()) << ok.error().message;
  EXPECT_FALSE(ok->settings[0].target);  // null is no target
  EXPECT_EQ(highlight_key(ok->settings[0]), "L");
  // A group left with no pages is dropped from the result, not returned empty.
  EXPECT_TRUE(pages_by_group(*ok, kDesktop).empty());  // "Desktop" is not "desktop"
  // An unknown scope is refused, not replaced by a default.
  EXPECT_FALSE(parse(doc(R"("galaxy")")).ok());
  std::string no_scope = doc(R"("host")");
  // The searched text must match the template exactly, comma included. If the template changes,
  // find returns npos and erase throws.
  no_scope.erase(no_scope.find(R"("scope":"host",)"), std::string(R"("scope":"host",)").size());
  EXPECT_FALSE(parse(no_scope).ok());
  // Here "settings" is missing; the same document with an empty list reads fine below, so the
  // missing key is what fails.
  EXPECT_FALSE(parse(R"({"groups":[],"pages":[]})").ok());
  // A key given twice, and text after the document, do not read either.
  EXPECT_TRUE(parse(R"({"groups":[],"pages":[],"settings":[]})").ok());
  EXPECT_FALSE(parse(R"({"groups":[],"pages":[],"settings":[],"pages":[]})").ok());
  EXPECT_FALSE(parse(R"({"groups":[],"pages":[],"settings":[]} x)").ok());
}

}  // namespace
