// The demo's model: loading it from the route files, and the views its reads answer with.
#include <algorithm>
#include <chrono>

#include "demo_core.h"

namespace fixture_hub::demo {

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A missing key, a null or a number gives the fallback, as does a body that is not an object, so a
// caller can read an optional field without checking it first.
std::string text_of(const json& body, const char* key, const std::string& fallback) {
  if (body.is_object() && body.contains(key) && body[key].is_string()) return body[key].get<std::string>();
  return fallback;
}

// Trailing slashes go first, so "/srv/app/" and "/srv/app" both give "app". The loop leaves at
// least one character, so "/" alone reaches the search and ends as an empty string.
std::string base_name(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The index counts places in the list after the id has been taken out: moving a to 1 in [a, b, c]
// gives [b, a, c]. An index past the end appends, and an id that was not in the list is simply
// inserted.
void move_to(std::vector<std::string>& list, const std::string& id, std::size_t index) {
  list.erase(std::remove(list.begin(), list.end(), id), list.end());
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(index, list.size())), id);
}

// Finds the bodies that literal GET routes give directly below the prefix, by reading the route
// patterns rather than a list endpoint. With "/api/documents/", a route ending in "d1" counts,
// while "{id}" or "d1/history" does not.
std::vector<json> DataSource::bodies_under(const std::string& prefix) const {
  std::vector<json> out;
  const std::string head = "GET " + prefix;
  for (const auto& r : routes_) {
    const std::string& text = r.pattern.text();
    if (!text.starts_with(head)) continue;
    const std::string rest = text.substr(head.size());
    if (rest.empty() || rest.find_first_of("/{") != std::string::npos) continue;
    // Asked through get() rather than read off the route, so the best matching route, the status
    // check and the substitution apply here as for a direct request.
    if (auto body = get(prefix + rest)) out.push_back(std::move(*body));
  }
  return out;
}

// Answers as the fixture's GET would, or with nullopt when no route matches, the status is not 200
// or the route has no body. A route that names no status counts as 200.
std::optional<json> DataSource::get(const std::string& target) const {
  const auto qm = target.find('?');
  const std::string path = target.substr(0, qm);
  const Params query = qm == std::string::npos ? Params{} : parse_query(target.substr(qm + 1));
  Params params;
  const RouteSpec* r = best_route(routes_, "GET", path, query, params);
  if (!r || r->spec.value("status", 200) != 200 || !r->spec.contains("body")) return std::nullopt;
  // The built-in values join those captured from the path and query, so that one substitution pass
  // sees both.
  for (auto& p : builtins_) params.push_back(p);
  return substitute(r->spec["body"], params);
}

// --- layout trees -----------------------------------------------------------------------------

namespace layout {

// A layout is a binary tree: leaves name a pane by id, and inner nodes are splits with a first and
// a second side. The functions below tell the two apart by "kind".
json leaf(const std::string& pane) { return {{"kind", "pane"}, {"paneId", pane}}; }

json split(const std::string& id, const std::string& direction, double ratio, json first, json second) {
  return {{"kind", "split"}, {"id", id}, {"direction", direction}, {"ratio", ratio},
          {"first", std::move(first)}, {"second", std::move(second)}};
}

static void collect(const json& node, std::vector<std::string>& out) {
  if (!node.is_object()) return;
  if (node.value("kind", "") == "pane") {
    out.push_back(node.value("paneId", ""));
    return;
  }
  // First side before second gives the reading order of the panes, which renumber_panes turns into
  // their numbers.
  collect(node.value("first", json()), out);
  collect(node.value("second", json()), out);
}

std::vector<std::string> panes(const json& node) {
  std::vector<std::string> out;
  collect(node, out);
  return out;
}

// Overwrites the leaf of the pane with another subtree and reports whether it was found. Splitting
// a pane can thus put a split holding the old leaf and a new one in its place; the search stops
// there and does not enter the new subtree.
bool replace(json& node, const std::string& pane, const json& with) {
  if (!node.is_object()) return false;
  if (node.value("kind", "") == "pane") {
    if (node.value("paneId", "") != pane) return false;
    node = with;
    return true;
  }
  return replace(node["first"], pane, with) || replace(node["second"], pane, with);
}

// Takes out a pane's leaf and lets its sibling take the place of the split. Removing p2 from
// split(p1, split(p2, p3)) leaves split(p1, p3). A tree that is a single leaf is left alone and
// gives false, since there is no sibling to put in its place.
bool remove(json& node, const std::string& pane) {
  if (!node.is_object() || node.value("kind", "") != "split") return false;
  for (const char* side : {"first", "second"}) {
    json& child = node[side];
    if (child.value("kind", "") == "pane" && child.value("paneId", "") == pane) {
      // The sibling lives inside the node about to be overwritten, so it is copied out before the
      // assignment.
      json other = node[std::string(side) == "first" ? "second" : "first"];
      node = std::move(other);
      return true;
    }
  }
  return remove(node["first"], pane) || remove(node["second"], pane);
}

// The pointer leads into the given tree, so a change made through it alters the layout in place.
// It must not be kept across a replace or remove on the same tree.
json* find_split(json& node, const std::string& id) {
  if (!node.is_object() || node.value("kind", "") != "split") return nullptr;
  if (node.value("id", "") == id) return &node;
  if (json* f = find_split(node["first"], id)) return f;
  return find_split(node["second"], id);
}

}  // namespace layout

// --- finding ---------------------------------------------------------------------------------

static json* by_id(json& list, const std::string& id) {
  if (!list.is_array()) return nullptr;
  for (auto& e : list)
    if (e.is_object() && e.value("id", "") == id) return &e;
  return nullptr;
}

// Open conversations are searched before archived ones. The result points into the model's own
// array, so adding or erasing entries there can leave it dangling; look it up again after such a
// change.
json* Model::conversation(const std::string& id) {
  if (json* c = by_id(conversations, id)) return c;
  return by_id(archived, id);
}
json* Model::issue(const std::string& id) { return by_id(issues, id); }
json* Model::document(const std::string& id) { return by_id(documents, id); }
// Also covers documents that can be read by id but that the workspace's list does not name. load()
// relies on this to avoid taking a document twice.
json* Model::any_document(const std::string& id) {
  json* d = by_id(documents, id);
  return d ? d : by_id(documents_apart, id);
}

// The workspace is written only on a hit, so a caller must test the returned pointer before using
// it. Passing null skips that output.
Group* Model::group(const std::string& id, std::string* workspace) {
  for (auto& [w, l] : listings)
    for (auto& g : l.groups)
      if (g.record.value("id", "") == id) {
        if (workspace) *workspace = w;
        return &g;
      }
  return nullptr;
}

json* Model::tab_of_pane(const std::string& pane, std::string* tab_id) {
  for (auto& [id, t] : tabs)
    for (auto& p : t["panes"])
      if (p.value("id", "") == pane) {
        if (tab_id) *tab_id = id;
        return &t;
      }
  return nullptr;
}

json* Model::tab_of_conversation(const std::string& conversation, std::string* tab_id) {
  for (auto& [id, t] : tabs)
    for (auto& p : t["panes"])
      if (p.contains("conversationId") && p["conversationId"] == conversation) {
        if (tab_id) *tab_id = id;
        return &t;
      }
  return nullptr;
}

// An unknown space gives an empty string, not an error.
std::string Model::workspace_of_space(const std::string& id) const {
  auto it = spaces.find(id);
  return it == spaces.end() ? std::string() : it->second.workspace;
}

// --- views -----------------------------------------------------------------------------------

namespace {

// The counts of a space's agents as its conversations stand: an idle agent that finished its turn
// counts as done.
json counted_agents(const Model& m, const std::string& space) {
  // The four keys start at zero and are always present; space_view and the end of load() walk over
  // them to add or subtract the base counts.
  json counts = {{"working", 0}, {"idle", 0}, {"blocked", 0}, {"done", 0}};
  for (const auto& c : m.conversations) {
    if (c.value("spaceId", "") != space || c.value("archived", false)) continue;
    const std::string a = c.value("activity", "idle");
    // Working and blocked win over finishedAt. An idle conversation with a finishedAt time counts
    // as done, and one where it is null or absent counts as idle.
    if (a == "working" || a == "blocked") counts[a] = counts[a].get<int>() + 1;
    else if (c.contains("finishedAt") && !c["finishedAt"].is_null()) counts["done"] = counts["done"].get<int>() + 1;
    else counts["idle"] = counts["idle"].get<int>() + 1;
  }
  return counts;
}

// Orders activities for tab_view, blocked above working above idle. Null and other strings rank 0,
// so they never displace a known activity.
int rank(const json& activity) {
  if (!activity.is_string()) return 0;
  const std::string a = activity.get<std::string>();
  return a == "blocked" ? 3 : a == "working" ? 2 : a == "idle" ? 1 : 0;
}

}  // namespace

// Works on a copy, so the activity and waiting state filled in here do not reach the stored tab.
// An unknown id gives null, which tab_target uses as its test.
json Model::tab_view(const std::string& id) const {
  auto it = tabs.find(id);
  if (it == tabs.end()) return json();
  json t = it->second;
  // An agent pane shows its conversation as it now stands.
  json best;
  // Stays false for a tab with no conversation found, and such a tab keeps the activity it was
  // stored with.
  bool followed = false;
  for (auto& p : t["panes"]) {
    if (p.contains("conversationId") && p["conversationId"].is_string()) {
      for (const auto* list : {&conversations, &archived})
        for (const auto& c : *list)
          if (c.value("id", "") == p["conversationId"].get<std::string>()) {
            p["activity"] = c.value("activity", "idle");
            p["waiting"] = c.contains("waiting") ? c["waiting"] : json();
            followed = true;
          }
    }
    // Panes that are idle, blocked and working rank 1, 3 and 2, so best ends as "blocked". It
    // remains null when no pane ranks above 0.
    if (rank(p.value("activity", json())) > rank(best)) best = p["activity"];
  }
  // The tab's activity is its busiest pane's, once a pane follows a conversation.
  if (followed) t["activity"] = best;
  return t;
}

json Model::tabs_view(const std::string& space) const {
  json out = json::array();
  auto it = spaces.find(space);
  if (it == spaces.end()) return out;
  for (const auto& id : it->second.tabs) out.push_back(tab_view(id));
  return out;
}

json Model::tab_target(const std::string& id) const {
  // A tab by its own id (its first pane), or the tab that holds a pane.
  json t = tab_view(id);
  std::string pane = id;
  // A null view means the id is not a tab's, so it is tried as a pane id and pane keeps it. If no
  // tab holds that pane, the null is returned to the caller.
  if (t.is_null()) {
    for (const auto& [tid, tab] : tabs)
      for (const auto& p : tab["panes"])
        if (p.value("id", "") == id) t = tab_view(tid);
    if (t.is_null()) return t;
  } else {
    pane = t["panes"].empty() ? std::string() : t["panes"][0].value("id", "");
  }
  // The kind belongs to the chosen pane, not to the tab. A conversation takes precedence over a
  // file, and a pane with neither is a shell.
  std::string kind = "shell";
  for (const auto& p : t["panes"]) {
    if (p.value("id", "") != pane) continue;
    if (p.contains("conversationId") && p["conversationId"].is_string()) kind = "agent";
    else if (p.contains("file") && p["file"].is_object()) kind = "file";
  }
  return {{"tab", t}, {"paneId", pane}, {"kind", kind}};
}

json Model::space_view(const std::string& id) const {
  auto it = spaces.find(id);
  if (it == spaces.end()) return json();
  const Space& s = it->second;
  json v = s.record;
  v["tabs"] = tabs_view(id);
  v["tabCount"] = s.tabs.size();
  json counts = counted_agents(*this, id);
  // The base is what the data wrote minus what its conversations gave at load. Written 3 working
  // with 1 counted leaves a base of 2, so a second working conversation shows 4. A negative base,
  // such as 0 written with 1 counted, could bring the sum below zero, hence the clamp.
  for (auto& [k, n] : counts.items()) n = std::max(0, n.get<int>() + s.base_agents.value(k, 0));
  v["agents"] = counts;
  v["children"] = json::array();
  // Children are rendered in full by the same method, so the parent links must not form a cycle.
  for (const auto& c : s.children) v["children"].push_back(space_view(c));
  return v;
}

json Model::listing_view(const std::string& workspace) const {
  // The three arrays are there even for an unknown workspace, so a reader gets the same shape with
  // nothing in it.
  json out = {{"groups", json::array()}, {"ungrouped", json::array()}, {"order", json::array()}};
  auto it = listings.find(workspace);
  if (it == listings.end()) return out;
  for (const auto& g : it->second.groups) {
    json v = g.record;
    v["spaces"] = json::array();
    for (const auto& s : g.spaces) v["spaces"].push_back(space_view(s));
    out["groups"].push_back(v);
  }
  for (const auto& s : it->second.ungrouped) out["ungrouped"].push_back(space_view(s));
  out["order"] = it->second.order;
  return out;
}

json Model::workspaces_view() const {
  json out = workspaces;
  for (auto& w : out) {
    const std::string id = w.value("id", "");
    std::size_t n = 0;
    // Nested spaces count too, since load_space puts children in the same map under the workspace
    // of their parent.
    for (const auto& [sid, s] : spaces) n += s.workspace == id ? 1 : 0;
    w["spaceCount"] = n;
  }
  return out;
}

// The tab summary is rebuilt from the tab that shows the conversation now, so renumbering or
// relabelling a tab needs no change to the conversation record.
json Model::conversation_view(const json& c) const {
  json v = c;
  const std::string id = c.value("id", "");
  for (const auto& [tid, t] : tabs) {
    for (const auto& p : t["panes"]) {
      if (!p.contains("conversationId") || p["conversationId"] != id) continue;
      v["tab"] = {{"id", tid}, {"number", t.value("number", 0)}, {"label", t.value("label", "")},
                  {"labelSource", t.value("labelSource", "number")}, {"pane", p.value("number", 1)}};
      return v;
    }
  }
  // The tab it named is gone (closed); a tab the data never held stays as written.
  if (v.contains("tab") && v["tab"].is_object()) {
    const std::string tid = v["tab"].value("id", "");
    bool known_tab = false;
    for (const auto& [sid, s] : spaces) known_tab = known_tab || std::find(s.tabs.begin(), s.tabs.end(), tid) != s.tabs.end();
    // Null needs both conditions: no space lists the tab, and its id is among the closed ones.
    if (!known_tab && closed.count(tid)) v["tab"] = nullptr;
  }
  return v;
}

json Model::conversations_view(bool archived_ones) const {
  json out = json::array();
  for (const auto& c : archived_ones ? archived : conversations) out.push_back(conversation_view(c));
  return out;
}

// Derives the short list form of an issue from its detail by leaving out the long parts.
json Model::issue_entry(const json& detail) const {
  json e = detail;
  for (const char* k : {"content", "comments", "activity"}) e.erase(k);
  return e;
}

json Model::issues_view(const std::string& workspace) const {
  json out = json::array();
  for (const auto& i : issues) {
    if (i.value("workspaceId", "") != workspace) continue;
    auto l = listed.find(i.value("id", ""));
    // A stored list entry wins over the derived one. A change to an issue must therefore also
    // update or erase its entry in listed, or the list goes on showing the old values.
    out.push_back(l != listed.end() ? l->second : issue_entry(i));
  }
  return out;
}

json Model::document_detail(const json& entry) const {
  json d = entry;
  auto it = contents.find(entry.value("id", ""));
  d["content"] = it == contents.end() ? "" : it->second;
  return d;
}

// --- shared changes --------------------------------------------------------------------------

void Model::renumber_tabs(const std::string& space) {
  auto it = spaces.find(space);
  if (it == spaces.end()) return;
  std::uint32_t n = 0;
  for (const auto& id : it->second.tabs) {
    auto t = tabs.find(id);
    if (t == tabs.end()) continue;
    t->second["number"] = ++n;
    // Labels chosen by other means survive. With tabs "1", "build" and "3", closing the first
    // leaves "build" as number 1, and the last becomes number 2 with label "2".
    if (t->second.value("labelSource", "") == "number") t->second["label"] = std::to_string(n);
  }
}

void Model::renumber_panes(json& tab) {
  // The layout decides both order and membership: a pane without a leaf in it is dropped from the
  // tab. Update the layout before calling this.
  const auto order = layout::panes(tab["layout"]);
  json panes = json::array();
  std::uint32_t n = 0;
  for (const auto& id : order)
    for (auto& p : tab["panes"])
      if (p.value("id", "") == id) {
        p["number"] = ++n;
        panes.push_back(p);
      }
  tab["panes"] = panes;
}

// Detaches a space from the listings and from its parent but keeps the space itself, its tabs and
// its own children.
void Model::unlist_space(const std::string& id) {
  for (auto& [w, l] : listings) {
    for (auto& g : l.groups) g.spaces.erase(std::remove(g.spaces.begin(), g.spaces.end(), id), g.spaces.end());
    l.ungrouped.erase(std::remove(l.ungrouped.begin(), l.ungrouped.end(), id), l.ungrouped.end());
    l.order.erase(std::remove(l.order.begin(), l.order.end(), id), l.order.end());
  }
  auto it = spaces.find(id);
  if (it != spaces.end() && !it->second.parent.empty()) {
    auto p = spaces.find(it->second.parent);
    if (p != spaces.end()) p->second.children.erase(std::remove(p->second.children.begin(), p->second.children.end(), id), p->second.children.end());
    it->second.parent.clear();
  }
}

void Model::drop_space(const std::string& id) {
  auto it = spaces.find(id);
  if (it == spaces.end()) return;
  // Iterates over a copy because each nested call reaches unlist_space, which erases the child
  // from this very list.
  for (const auto& c : std::vector<std::string>(it->second.children)) drop_space(c);
  unlist_space(id);
  it = spaces.find(id);
  for (const auto& t : it->second.tabs) tabs.erase(t);
  spaces.erase(it);
}

// --- loading ---------------------------------------------------------------------------------

namespace {

json array_or_empty(const std::optional<json>& v) { return v && v->is_array() ? *v : json::array(); }

void load_space(Model& m, const DataSource& data, const json& s, const std::string& workspace, const std::string& parent) {
  const std::string id = s.value("id", "");
  Space space;
  space.workspace = workspace;
  space.parent = parent;
  space.record = s;
  // These four are computed by space_view from live state, so a stored copy would only go stale.
  for (const char* k : {"tabs", "tabCount", "agents", "children"}) space.record.erase(k);
  json tabs = s.value("tabs", json::array());
  // The space's own tabs route takes precedence over the tabs written inline, provided it answers
  // with an array.
  if (auto listed = data.get("/api/spaces/" + percent_encode(id) + "/tabs"); listed && listed->is_array()) tabs = *listed;
  for (const auto& t : tabs) {
    const std::string tid = t.value("id", "");
    space.tabs.push_back(tid);
    m.tabs[tid] = t;
  }
  // Holds the written counts for now; the last step of load() turns them into differences.
  if (s.contains("agents") && s["agents"].is_object()) space.base_agents = s["agents"];
  for (const auto& c : s.value("children", json::array())) {
    space.children.push_back(c.value("id", ""));
    load_space(m, data, c, workspace, id);
  }
  m.spaces[id] = std::move(space);
}

}  // namespace

// Expects an empty model, since issues and documents are appended. Conversations must be in place
// before the final step, which counts them per space.
void load(Model& m, const DataSource& data) {
  m.workspaces = array_or_empty(data.get("/api/workspaces"));
  for (const auto& w : m.workspaces) {
    const std::string ws = w.value("id", "");
    const std::string q = "?workspace=" + percent_encode(ws);
    Listing listing;
    if (auto l = data.get("/api/spaces" + q); l && l->is_object()) {
      for (const auto& g : l->value("groups", json::array())) {
        Group group;
        group.record = g;
        group.record.erase("spaces");
        for (const auto& s : g.value("spaces", json::array())) {
          group.spaces.push_back(s.value("id", ""));
          load_space(m, data, s, ws, "");
        }
        listing.groups.push_back(std::move(group));
      }
      for (const auto& s : l->value("ungrouped", json::array())) {
        listing.ungrouped.push_back(s.value("id", ""));
        load_space(m, data, s, ws, "");
      }
      for (const auto& o : l->value("order", json::array()))
        if (o.is_string()) listing.order.push_back(o.get<std::string>());
    }
    m.listings[ws] = std::move(listing);
    for (const auto& e : array_or_empty(data.get("/api/issues" + q))) {
      json detail = data.get("/api/issues/" + percent_encode(e.value("id", ""))).value_or(json());
      // An issue without a usable detail route falls back to its list entry, and the lines below
      // fill in the missing parts so that each detail has the same keys.
      if (!detail.is_object()) detail = e;
      for (const char* k : {"comments", "activity"})
        if (!detail.contains(k)) detail[k] = json::array();
      if (!detail.contains("content")) detail["content"] = "";
      // Kept apart only where the written entry differs from the one derived from the detail, so
      // that the list still answers as the data has it.
      if (m.issue_entry(detail) != e) m.listed[e.value("id", "")] = e;
      m.issues.push_back(detail);
    }
    m.labels[ws] = array_or_empty(data.get("/api/issue-labels" + q));
    for (const auto& d : array_or_empty(data.get("/api/documents" + q))) {
      m.documents.push_back(d);
      if (auto detail = data.get("/api/documents/" + percent_encode(d.value("id", "")));
          detail && detail->is_object() && detail->contains("content") && (*detail)["content"].is_string())
        m.contents[d.value("id", "")] = (*detail)["content"].get<std::string>();
    }
    for (json d : data.bodies_under("/api/documents/")) {
      if (!d.is_object() || d.value("workspaceId", "") != ws || !d.contains("id") || !d["id"].is_string()) continue;
      const std::string id = d["id"].get<std::string>();
      // Has to come after the listed documents are loaded; otherwise they too would be taken for
      // documents outside the list.
      if (m.any_document(id)) continue;
      if (d.contains("content") && d["content"].is_string()) m.contents[id] = d["content"].get<std::string>();
      // The text is held in contents, and document_detail puts it back.
      d.erase("content");
      m.documents_apart.push_back(std::move(d));
    }
    m.dashboards[ws] = array_or_empty(data.get("/api/dashboards" + q));
    for (const auto& d : m.dashboards[ws]) {
      const std::string id = d.value("id", "");
      m.dashboard_details[id] = data.get("/api/dashboards/" + percent_encode(id)).value_or(d);
    }
    m.discovery[ws] = data.get("/api/discovery" + q).value_or(json());
    m.pulls[ws] = array_or_empty(data.get("/api/pull-requests" + q));
  }
  // The empty key holds the answer to a request that names no workspace, and the loop below takes
  // its pull requests from there.
  m.pulls[""] = array_or_empty(data.get("/api/pull-requests"));
  // The checks of every listed pull request, so that a re-run can change them.
  for (const auto& g : m.pulls[""]) {
    const std::string space = g.value("spaceId", "");
    for (const auto& pr : g.value("pullRequests", json::array())) {
      const std::string number = std::to_string(pr.value("number", 0));
      const std::string path = "/api/spaces/" + percent_encode(space) + "/pull-requests/" + number;
      // Keyed by space and number, such as "s1/12", because the number alone may repeat between
      // spaces.
      if (auto v = data.get(path + "/checks"); v && v->is_object()) m.checks[space + "/" + number] = *v;
      if (auto v = data.get(path); v && v->is_object()) m.pull_details[space + "/" + number] = *v;
    }
  }
  m.conversations = array_or_empty(data.get("/api/conversations"));
  m.archived = array_or_empty(data.get("/api/conversations?archived=1"));
  for (const auto* list : {&m.conversations, &m.archived})
    for (const auto& conv : *list) {
      const std::string id = conv.value("id", "");
      if (auto x = data.get("/api/conversations/" + percent_encode(id) + "/context"); x && x->is_object()) m.contexts[id] = *x;
    }
  m.seats = array_or_empty(data.get("/api/seats"));
  m.terminals = array_or_empty(data.get("/api/terminals"));
  m.shell_agents = array_or_empty(data.get("/api/shell-agents"));
  m.inbox = array_or_empty(data.get("/api/inbox"));
  m.hosts = array_or_empty(data.get("/api/hosts"));
  m.preferences = data.get("/api/preferences").value_or(json::object());
  m.runners = data.get("/api/runners").value_or(json::object());
  m.running = data.get("/api/running").value_or(json::object());
  m.heavy = data.get("/api/heavy").value_or(json::object());
  m.writing = data.get("/api/writing").value_or(json::object());
  m.updates = data.get("/api/updates").value_or(json::object());
  // What the data's counts hold beyond its conversations stays as written.
  for (auto& [id, s] : m.spaces) {
    json counted = counted_agents(m, id);
    json base = json::object();
    // Subtracting the loaded conversations here makes the first space_view add up to the written
    // count again: 3 written and 1 counted store 2, and 2 + 1 gives 3.
    for (auto& [k, n] : counted.items()) base[k] = s.base_agents.value(k, 0) - n.get<int>();
    s.base_agents = base;
  }
}

}  // namespace fixture_hub::demo
