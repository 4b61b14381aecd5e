/*
 * Loads the settings navigation from the compiled-in JSON once and answers lookups and searches
 * over it. nav() parses the document on first use; the lookups take a Nav and return pointers into
 * it, so that Nav must outlive their results. search_pages builds on the rest: pages_by_group and
 * entries_of pick what the client may see, rank scores each candidate, and a stable sort puts the
 * best first.
 */
#include "state/settings/nav.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "api/records/read.h"
#include "json/json.h"
#include "json/record.h"
#include "base/unicode_text.h"
#include "theme_data.h"

namespace settings_nav {

JSON_TYPE(Scope) {
  static const json::Enum<Scope> e("Scope",
                                   {{"workspace", Scope::Workspace}, {"host", Scope::Host}, {"computer", Scope::Computer}});
  return e;
}

JSON_TYPE(Group) {
  static const auto r = json::Record<Group>("Group").required("id", &Group::id).required("label", &Group::label);
  return r;
}

JSON_TYPE(Page) {
  // Every key is required, scope included, so the struct's default of Host never stands in for a
  // missing one.
  static const auto r = json::Record<Page>("Page")
                            .required("id", &Page::id)
                            .required("group", &Page::group)
                            .required("label", &Page::label)
                            .required("icon", &Page::icon)
                            .required("scope", &Page::scope)
                            .required("description", &Page::description)
                            .required("keywords", &Page::keywords)
                            .required("clients", &Page::clients);
  return r;
}

JSON_TYPE(Entry) {
  static const auto r = json::Record<Entry>("Entry")
                            .required("id", &Entry::id)
                            .required("page", &Entry::page)
                            .required("section", &Entry::section)
                            .required("label", &Entry::label)
                            .optional_default("target", &Entry::target)
                            .required("keywords", &Entry::keywords)
                            .required("clients", &Entry::clients);
  return r;
}

JSON_TYPE(Nav) {
  static const auto r = json::Record<Nav>("Nav")
                            .required("groups", &Nav::groups)
                            .required("pages", &Nav::pages)
                            .required("settings", &Nav::settings);
  return r;
}

corvex::Result<Nav> parse(std::string_view text) { return api::records::read_text<Nav>(text); }

const Nav& nav() {
  // A function-local static is initialised once even when threads race for the first call, and it
  // lives until program exit, so pointers into it can be kept.
  static const Nav loaded = [] {
    const theme_data::File* f = theme_data::find("settings-nav.json");
    corvex::Result<Nav> r = f ? parse(f->text()) : corvex::Result<Nav>(corvex::Error("the file is not compiled in"));
    if (!r) {
      // Every settings page and the sidebar depend on it: there is no sensible way on.
      std::fprintf(stderr, "settings-nav.json does not read: %s\n", r.error().message.c_str());
      std::abort();
    }
    return std::move(*r);
  }();
  return loaded;
}

// An empty list matches no client, so a page or setting without clients is hidden from every
// lookup that filters.
bool for_client(const std::vector<std::string>& clients, std::string_view client) {
  for (const auto& c : clients)
    if (c == client) return true;
  return false;
}

// The groups set the outer order and the document's page order the inner one. A page whose group
// id matches no group is left out.
std::vector<std::pair<const Group*, std::vector<const Page*>>> pages_by_group(const Nav& n, std::string_view client) {
  std::vector<std::pair<const Group*, std::vector<const Page*>>> out;
  for (const Group& g : n.groups) {
    std::vector<const Page*> pages;
    for (const Page& p : n.pages)
      if (p.group == g.id && for_client(p.clients, client)) pages.push_back(&p);
    if (!pages.empty()) out.emplace_back(&g, std::move(pages));
  }
  return out;
}

// The client list is not consulted here: a page is found even if it is not offered to this client.
const Page* find_page(const Nav& n, std::string_view id) {
  for (const Page& p : n.pages)
    if (p.id == id) return &p;
  return nullptr;
}

std::vector<const Entry*> entries_of(const Nav& n, std::string_view page_id, std::string_view client) {
  std::vector<const Entry*> out;
  for (const Entry& e : n.settings)
    if (e.page == page_id && for_client(e.clients, client)) out.push_back(&e);
  return out;
}

const std::string& highlight_key(const Entry& e) { return e.target ? *e.target : e.label; }

namespace {

// The rank of one candidate for the query's words; none when a word is missing from the haystack.
std::optional<int> rank(const std::vector<std::string>& words, const std::string& phrase, std::string_view haystack,
                        std::string_view title) {
  // For the title "Dark mode", the query "dark mo" begins it and gives 6, "mo da" starts a title
  // word with each part and gives 4, and "ode" only occurs inside and gives 2. A query found only
  // in the keywords gives 0, which is still a hit, unlike none.
  const std::string hay = unicode_text::to_lower(haystack);
  for (const auto& w : words)
    if (hay.find(w) == std::string::npos) return std::nullopt;
  const std::string t = unicode_text::to_lower(title);
  if (t == phrase) return 8;
  if (t.starts_with(phrase)) return 6;
  const auto title_words = unicode_text::split_white_space(t);
  bool all_start = true;
  for (const auto& w : words) {
    bool starts = false;
    for (std::string_view tw : title_words) starts = starts || tw.starts_with(w);
    all_start = all_start && starts;
  }
  if (all_start) return 4;
  if (t.find(phrase) != std::string::npos) return 2;
  return 0;
}

}  // namespace

std::vector<Hit> search_pages(const Nav& n, std::string_view query, std::string_view client) {
  std::vector<std::string> words;
  const std::string lowered = unicode_text::to_lower(query);
  for (std::string_view w : unicode_text::split_white_space(lowered)) words.emplace_back(w);
  if (words.empty()) return {};
  std::string phrase;
  // Rejoining with one space drops extra white space, so "  Dark   MODE " is compared with titles
  // as "dark mode".
  for (const auto& w : words) phrase += (phrase.empty() ? "" : " ") + w;

  std::vector<std::pair<int, Hit>> scored;
  // Settings are reached through their page, so one whose page the client does not have cannot be
  // a hit.
  for (const auto& [group, pages] : pages_by_group(n, client)) {
    for (const Page* page : pages) {
      // The ranks are even, so adding 1 lifts a page over a setting of the same rank but not over
      // the next: a page at 6 scores 7, below a setting at 8.
      if (auto r = rank(words, phrase, page->label + " " + page->keywords + " " + group->label, page->label))
        scored.push_back({*r + 1, Hit{page, group, nullptr}});
      for (const Entry* e : entries_of(n, page->id, client))
        if (auto r = rank(words, phrase, e->label + " " + e->section + " " + page->label + " " + e->keywords, e->label))
          scored.push_back({*r, Hit{page, group, e}});
    }
  }
  std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<Hit> out;
  out.reserve(scored.size());
  for (auto& [score, hit] : scored) out.push_back(hit);
  return out;
}

}  // namespace settings_nav
