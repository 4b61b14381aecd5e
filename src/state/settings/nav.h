#pragma once
// The settings pages' navigation contract (settings-nav.json, compiled in): the groups of
// settings pages, each page's title, icon, scope and search words, and the single settings the
// search can find. Read once; never changed at run time.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/fwd.h"
#include "result.h"

namespace settings_nav {

// This program's client key.
inline constexpr std::string_view kDesktop = "desktop";

// Where a page's settings are kept.
enum class Scope : std::uint8_t { Workspace, Host, Computer };

struct Group {
  std::string id;
  std::string label;
};
struct Page {
  std::string id;
  std::string group;
  std::string label;
  std::string icon;
  Scope scope = Scope::Host;
  std::string description;
  std::string keywords;
  std::vector<std::string> clients;
};
struct Entry {
  std::string id;
  std::string page;
  std::string section;
  std::string label;
  std::optional<std::string> target;  // the row or group to highlight instead of `label`
  std::string keywords;
  std::vector<std::string> clients;
};
struct Nav {
  std::vector<Group> groups;
  std::vector<Page> pages;
  std::vector<Entry> settings;
};

// Reads a contract document (unknown keys are skipped; a missing or mistyped one is an error).
corvex::Result<Nav> parse(std::string_view text);
// The compiled-in contract, read on first use. An unreadable one ends the program.
const Nav& nav();

bool for_client(const std::vector<std::string>& clients, std::string_view client);
// The groups in order, each with its pages for `client` in order; groups without any left out.
std::vector<std::pair<const Group*, std::vector<const Page*>>> pages_by_group(const Nav& nav, std::string_view client);
const Page* find_page(const Nav& nav, std::string_view id);
// The page's settings `client` finds, in order.
std::vector<const Entry*> entries_of(const Nav& nav, std::string_view page_id, std::string_view client);
// What a search hit on the entry highlights: its target, else its label.
const std::string& highlight_key(const Entry& entry);

// One search hit: a page, its group, and the setting of that page the hit is on (none: the page).
struct Hit {
  const Page* page = nullptr;
  const Group* group = nullptr;
  const Entry* entry = nullptr;
};
// The pages and settings `client` finds for the query's words, best first. Every word must occur
// in the candidate's words (label, keywords, group or page); the title then ranks it: equal to the
// query, beginning with it, every word starting a title word, containing it. A page ranks above a
// setting of the same rank; equal ranks keep the navigation's order. No words: no hits.
std::vector<Hit> search_pages(const Nav& nav, std::string_view query, std::string_view client);

JSON_TYPE(Scope);
JSON_TYPE(Group);
JSON_TYPE(Page);
JSON_TYPE(Entry);
JSON_TYPE(Nav);

}  // namespace settings_nav
