// The demo's documents graph, drawn from the model on every read: a document written or moved
// through the demo shows in the graph as a hub's own would.
#include <map>
#include <set>
#include <tuple>

#include "demo_core.h"

namespace fixture_hub::demo {

namespace {

// The targets of "[[Title]]", "[[Title|shown]]" and "[[Title#part]]" in `text`.
std::vector<std::string> wiki_targets(const std::string& text) {
  // A title ends at the first "|" or "#", so "[[Plan|the plan]]" and "[[Plan#goals]]" both give
  // "Plan". Repeats stay in the result; graph_view drops the double edges.
  std::vector<std::string> out;
  for (std::size_t at = text.find("[["); at != std::string::npos; at = text.find("[[", at)) {
    const std::size_t end = text.find("]]", at + 2);
    // Without a closing "]]" after this point no later link can be closed either, so the scan
    // ends.
    if (end == std::string::npos) break;
    std::string title = text.substr(at + 2, end - at - 2);
    title = title.substr(0, title.find_first_of("|#"));
    // "[[#part]]" leaves an empty title and is dropped, as is a pair of brackets that spans lines.
    if (!title.empty() && title.find('\n') == std::string::npos) out.push_back(title);
    at = end + 2;
  }
  return out;
}

// The ids of mentions "@[shown](KIND:ID)" in `text`.
std::vector<std::string> mentions(const std::string& text, const std::string& kind) {
  std::vector<std::string> out;
  // For the kind "issue" the mark is "](issue:", so "@[Fix](issue:i3)" gives "i3". The "@" and the
  // shown text are not looked at.
  const std::string mark = "](" + kind + ":";
  for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
    at += mark.size();
    const std::size_t end = text.find(')', at);
    if (end == std::string::npos) break;
    out.push_back(text.substr(at, end - at));
  }
  return out;
}

}  // namespace

json Model::graph_view(const std::string& workspace) const {
  json nodes = json::array(), edges = json::array();
  std::map<std::string, std::size_t> index;  // node id to its place in `nodes`
  auto node = [&](const std::string& id, const char* kind, const std::string& label) -> json& {
    // The place is taken before the push, so it is the new node's own. The returned reference
    // points into the array and holds only until the next node is added.
    index[id] = nodes.size();
    nodes.push_back({{"id", id}, {"kind", kind}, {"label", label}, {"workspaceId", workspace}, {"degree", 0}});
    return nodes.back();
  };
  std::set<std::tuple<std::string, std::string, std::string>> seen;
  auto edge = [&](const std::string& source, const std::string& target, const char* kind) {
    // An edge needs both ends in `index`, so the nodes must be in place before the first edge is
    // drawn. A link to something outside this workspace's graph falls away here.
    if (source == target || !index.count(source) || !index.count(target)) return;
    // The kind is part of the key: a "link" and a "wiki" edge between the same two documents both
    // stay, while a second mention of one document adds nothing.
    if (!seen.emplace(source, target, kind).second) return;
    edges.push_back({{"source", source}, {"target", target}, {"kind", kind}});
  };

  auto it = listings.find(workspace);
  if (it == listings.end()) return {{"nodes", nodes}, {"edges", edges}};
  const Listing& listing = it->second;

  // Groups and spaces, children under their parents.
  for (const auto& g : listing.groups) node(g.record.value("id", ""), "group", g.record.value("name", ""));
  std::vector<std::string> spaces_in_order;
  for (const auto& g : listing.groups) spaces_in_order.insert(spaces_in_order.end(), g.spaces.begin(), g.spaces.end());
  spaces_in_order.insert(spaces_in_order.end(), listing.ungrouped.begin(), listing.ungrouped.end());
  // The list grows while it is walked, which puts children behind their parents. It goes by index
  // because an insert may move the vector's storage. The walk ends because children form a tree.
  for (std::size_t i = 0; i < spaces_in_order.size(); ++i) {
    auto s = spaces.find(spaces_in_order[i]);
    if (s == spaces.end()) continue;
    node(s->first, "space", s->second.record.value("name", ""));
    spaces_in_order.insert(spaces_in_order.end(), s->second.children.begin(), s->second.children.end());
  }

  // Folders and documents; a title names the first document that holds it, one in the same folder
  // before any other.
  std::vector<const json*> docs;
  std::map<std::string, std::string> by_title;
  std::map<std::pair<std::string, std::string>, std::string> by_folder_title;
  for (const auto& d : documents) {
    if (d.value("workspaceId", "") != workspace) continue;
    const std::string id = d.value("id", ""), title = d.value("title", "");
    node(id, d.value("kind", "document") == "folder" ? "folder" : "document", title);
    docs.push_back(&d);
    // emplace keeps the entry that is already there, which is what lets the first holder of a
    // title win. Folders are entered too. A document at the top level is filed under the folder
    // "".
    by_title.emplace(title, id);
    const json parent = d.value("parentId", json());
    by_folder_title.emplace(std::make_pair(parent.is_string() ? parent.get<std::string>() : "", title), id);
  }

  // Issues only as far as a document mentions them, as a hub's graph holds them.
  std::vector<std::pair<std::string, std::string>> issue_links;
  // The mentions are gathered before the issues are walked, since they decide which issues become
  // nodes. The same pairs give the edges further down.
  for (const json* d : docs) {
    auto c = contents.find(d->value("id", ""));
    if (c == contents.end()) continue;
    for (const auto& id : mentions(c->second, "issue")) issue_links.emplace_back(d->value("id", ""), id);
  }
  for (const auto& i : issues) {
    const std::string id = i.value("id", "");
    if (i.value("workspaceId", "") != workspace) continue;
    bool mentioned = false;
    for (const auto& [from, to] : issue_links) mentioned = mentioned || to == id;
    if (!mentioned) continue;
    auto listed_entry = listed.find(id);
    // The listed entry goes before the issue's own record. patch_issue drops that entry, so a
    // changed issue shows its new title and status.
    const json& shown = listed_entry != listed.end() ? listed_entry->second : i;
    node(id, "issue", shown.value("identifier", "") + " " + shown.value("title", ""))["status"] = shown.value("status", "");
  }

  for (const auto& g : listing.groups)
    for (const auto& s : g.spaces) edge(g.record.value("id", ""), s, "contains");
  // This walks the spaces of other workspaces as well; their ids are not in `index`, so edge()
  // refuses them.
  for (const auto& [id, s] : spaces)
    for (const auto& c : s.children) edge(id, c, "contains");
  for (const json* d : docs) {
    const std::string id = d->value("id", "");
    const json parent = d->value("parentId", json());
    if (parent.is_string()) edge(parent.get<std::string>(), id, "contains");
    for (const auto& l : d->value("links", json::array())) edge(id, l.value("id", ""), "link");
    auto c = contents.find(id);
    if (c == contents.end()) continue;
    for (const auto& to : mentions(c->second, "document")) edge(id, to, "link");
    for (const auto& [from, to] : issue_links)
      if (from == id) edge(id, to, "link");
    for (const auto& title : wiki_targets(c->second)) {
      auto near = by_folder_title.find({parent.is_string() ? parent.get<std::string>() : "", title});
      auto far = by_title.find(title);
      if (near != by_folder_title.end()) edge(id, near->second, "wiki");
      else if (far != by_title.end()) edge(id, far->second, "wiki");
    }
  }

  // Degrees are counted from the finished edges, after doubles and dangling ends are gone. An edge
  // adds one at both of its ends; a node without edges keeps 0.
  for (const auto& e : edges)
    for (const char* end : {"source", "target"}) {
      json& n = nodes[index[e[end].get<std::string>()]];
      n["degree"] = n["degree"].get<std::uint32_t>() + 1;
    }
  return {{"nodes", nodes}, {"edges", edges}};
}

}  // namespace fixture_hub::demo
