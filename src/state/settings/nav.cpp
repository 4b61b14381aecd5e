#include "state/settings/nav.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "api/records/read.h"
#include "json/json.h"
#include "json/record.h"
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

bool for_client(const std::vector<std::string>& clients, std::string_view client) {
  for (const auto& c : clients)
    if (c == client) return true;
  return false;
}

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

}  // namespace settings_nav
