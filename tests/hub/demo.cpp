// The demo as a hub: its routes, answered from the model under one lock, and the change events
// each write raises.
#include "demo.h"

#include <algorithm>

#include "demo_core.h"
#include "terminal.h"

namespace fixture_hub {

using demo::Call;
using demo::Out;
using nlohmann::json;

namespace {

// The table is built once, on the first call, and is read-only afterwards. Order matters for ties:
// when two matching patterns are equally specific, `handle` takes the one added first.
const demo::Routes& routes() {
  static const demo::Routes all = [] {
    demo::Routes r;
    demo::add_read_routes(r);
    demo::add_work_routes(r);
    demo::add_item_routes(r);
    demo::add_agent_routes(r);
    return r;
  }();
  return all;
}

}  // namespace

Demo::Demo(const std::vector<RouteSpec>& data, const Params& builtins, int scale, DemoHooks hooks)
    : core_(std::make_shared<Core>()) {
  core_->self = core_;
  core_->builtins = builtins;
  // Zero or a negative scale counts as 1, which leaves the loaded data as it is.
  core_->scale = std::max(1, scale);
  core_->hooks = std::move(hooks);
  demo::load(core_->initial, demo::DataSource(data, builtins));
  if (core_->scale > 1) demo::scale_up(core_->initial, core_->scale);
  // The copy is made after scaling, so `reset` returns to the scaled data without loading it
  // again. Writes go to `m`; `initial` has to stay untouched for that to work.
  core_->m = core_->initial;
}

Demo::~Demo() { core_->end_agents(); }

void Demo::reset() {
  // Agents are ended before the lock is taken, and only then are the model and the agent table
  // replaced under it.
  core_->end_agents();
  std::lock_guard lock(core_->mutex);
  core_->m = core_->initial;
  core_->agents.clear();  // `runs` goes on, so no earlier program's late line is taken for a new one
}

// Points a pull request call on a worktree at the space it belongs to. With worktree `w` under
// parent `s`, `/api/spaces/w/pull-requests/7` becomes `/api/spaces/s/pull-requests/7`. Other
// requests are left unchanged. It goes up one level: a parent that is itself a worktree is not
// followed further.
void Demo::follow_worktree(Request& r) const {
  static const std::string kSpaces = "/api/spaces/", kPulls = "/pull-requests/";
  if (r.path.rfind(kSpaces, 0) != 0) return;
  const std::size_t slash = r.path.find('/', kSpaces.size());
  // `kPulls` ends in a slash, so a path that stops at `/pull-requests` is not rewritten.
  if (slash == std::string::npos || r.path.compare(slash, kPulls.size(), kPulls) != 0) return;
  // The model's keys are plain ids, so the path segment is decoded for the lookup and the parent's
  // id is encoded again when the path is rebuilt.
  const std::string id = percent_decode(r.path.substr(kSpaces.size(), slash - kSpaces.size()));
  std::string parent;
  {
    // The lock covers the lookup alone. The parent is copied out because the iterator must not be
    // used after the lock is released.
    std::lock_guard lock(core_->mutex);
    auto it = core_->m.spaces.find(id);
    if (it == core_->m.spaces.end() || it->second.record.value("kind", "") != "worktree") return;
    parent = it->second.parent;
  }
  if (parent.empty()) return;
  const std::string rest = r.path.substr(slash);
  r.path = kSpaces + percent_encode(parent) + rest;
  // `target` holds path and query together, so the old query is put back behind the new path.
  const std::size_t q = r.target.find('?');
  r.target = r.path + (q == std::string::npos ? "" : r.target.substr(q));
}

// Returns false when no route matches or the handler passes, in which case nothing has been sent
// and the caller can still answer.
bool Demo::handle(const Request& r, Reply& reply) {
  const demo::Route* best = nullptr;
  Params params;
  for (const auto& route : routes()) {
    auto m = route.pattern.match(r.method, r.path, r.query);
    // The comparison is strict, so the earlier route wins a tie. `/api/issues/search` is added
    // after `/api/issues/{id}` and matches both, so it depends on being the more specific one.
    if (m && (!best || route.pattern.specificity() > best->pattern.specificity())) {
      best = &route;
      params = *m;
    }
  }
  if (!best) return false;
  Call call{r, params, json()};
  if (!r.body.empty()) {
    call.body = json::parse(r.body, nullptr, false);
    // A body that is not valid JSON is treated like an empty one: handlers get null and not a
    // parse error.
    if (call.body.is_discarded()) call.body = json();
  }
  Out out;
  {
    // Held only while the handler runs. Handlers can therefore use the model freely, and sending
    // and publishing don't block other requests.
    std::lock_guard lock(core_->mutex);
    out = best->handler(*core_, call);
  }
  // Status 0 is the mark that `pass` sets.
  if (out.status == 0) return false;
  Response resp;
  resp.status = out.status;
  // A discarded value stands for a reply with no body at all, while a null one is sent as an empty
  // object.
  if (out.body.is_discarded()) {
    resp.empty = true;
  } else {
    resp.body = out.body.is_null() ? "{}" : out.body.dump();
  }
  // The answer goes first, as a hub answers before its change reaches the streams.
  reply.send(std::move(resp));
  core_->publish(out);
  return true;
}

// Topics all go to `/api/events`, so topic "inbox" is sent as type "changed" with that topic.
// Entries in `events` carry their own stream path and data, and follow after the topics. Without a
// publish hook both are dropped.
void Demo::Core::publish(const Out& out) {
  if (!hooks.publish) return;
  for (const auto& t : out.topics) hooks.publish("/api/events", json{{"type", "changed"}, {"topic", t}});
  for (const auto& [path, data] : out.events) hooks.publish(path, data);
}

// --- reads -----------------------------------------------------------------------------------

namespace demo {

namespace {

// Turns a null view into a 404 that names what was looked for, such as "no tab t1".
Out found(json v, const std::string& what) {
  if (v.is_null()) return Out::error(404, "no " + what);
  return Out::of(std::move(v));
}

// Declines the request: `handle` sees status 0 and returns false. A 404 from `Out::error`, by
// contrast, is a final answer.
Out pass() {
  Out o;
  o.status = 0;
  return o;
}

void add(Routes& r, const char* method, const std::string& path, Handler h, Params query = {}) {
  r.push_back({Pattern(method, path, std::move(query)), std::move(h)});
}

}  // namespace

// These handlers run with the core's lock held by `handle`, so they read the model directly and
// must not take that lock themselves.
void add_read_routes(Routes& r) {
  using C = Demo::Core;
  add(r, "GET", "/api/workspaces", [](C& c, const Call&) { return Out::of(c.m.workspaces_view()); });
  add(r, "GET", "/api/spaces", [](C& c, const Call& k) { return Out::of(c.m.listing_view(k.query("workspace"))); },
      {{"workspace", "*"}});
  add(r, "GET", "/api/spaces/{id}/tabs", [](C& c, const Call& k) {
    // Checked first, so that an unknown space gives an error and not an empty tab list.
    if (!c.m.spaces.count(k.param("id"))) return Out::error(404, "no space " + k.param("id"));
    return Out::of(c.m.tabs_view(k.param("id")));
  });
  add(r, "GET", "/api/tabs/{id}", [](C& c, const Call& k) { return found(c.m.tab_target(k.param("id")), "tab " + k.param("id")); });
  add(r, "GET", "/api/conversations", [](C& c, const Call& k) {
    return Out::of(c.m.conversations_view(k.query("archived") == "1"));
  });
  add(r, "GET", "/api/conversations/{id}/chat", [](C& c, const Call& k) {
    auto it = c.m.chats.find(k.param("id"));
    if (it == c.m.chats.end()) return pass();
    // A copy, because the messages are filtered below and the stored chat has to stay complete.
    json h = it->second;
    std::uint64_t after = 0;
    try {
      // `stoull` throws on text that is not a number or is too large. The exception is swallowed
      // and `after` stays 0.
      if (!k.query("after").empty()) after = std::stoull(k.query("after"));
    } catch (...) {
    }
    json kept = json::array();
    // Keeps messages numbered above `after`: with 2, messages 1 to 3 come down to the third. A
    // message without `seq` counts as 0 and is left out in every case.
    for (auto& msg : h["messages"])
      if (msg.value("seq", 0ull) > after) kept.push_back(msg);
    h["messages"] = kept;
    return Out::of(h);
  });
  add(r, "GET", "/api/conversations/{id}/context", [](C& c, const Call& k) {
    // A running agent's figures come first, then a context from the loaded data, then an all-zero
    // one for a known conversation. An unknown conversation is passed on.
    auto a = c.agents.find(k.param("id"));
    if (a == c.agents.end()) {
      auto x = c.m.contexts.find(k.param("id"));
      if (x != c.m.contexts.end()) return Out::of(x->second);
      // Every conversation a hub holds has a context; one no agent ran here has used nothing yet.
      const json* conv = c.m.conversation(k.param("id"));
      if (!conv) return pass();
      return Out::of({{"conversationId", k.param("id")},
                      {"tool", conv->value("tool", "claude")},
                      {"seat", conv->value("seat", "default")},
                      {"context", {{"usedPercent", 0}, {"usedTokens", 0}, {"windowSize", 200000}}},
                      {"limits", {{"fiveHour", nullptr}, {"weekly", nullptr}}}});
    }
    const json* conv = c.m.conversation(k.param("id"));
    json out = {{"conversationId", k.param("id")},
                {"tool", a->second.tool},
                {"seat", conv ? conv->value("seat", "default") : "default"},
                {"context", {{"usedPercent", 3}, {"usedTokens", 6000}, {"windowSize", 200000}}},
                {"limits", {{"fiveHour", nullptr}, {"weekly", nullptr}}}};
    // Copied only when present, so the key is absent when no seat change is waiting.
    if (conv && conv->contains("pendingSeat")) out["pendingSeat"] = (*conv)["pendingSeat"];
    return Out::of(out);
  });
  add(r, "GET", "/api/conversations/{id}/pages", [](C& c, const Call& k) {
    // An agent known here has an empty list of pages; other conversations are passed on.
    return c.agents.count(k.param("id")) ? Out::of(json::array()) : pass();
  });
  add(r, "GET", "/api/terminals", [](C& c, const Call&) { return Out::of(c.m.terminals); });
  add(r, "GET", "/api/shell-agents", [](C& c, const Call&) { return Out::of(c.m.shell_agents); });
  add(r, "GET", "/api/inbox", [](C& c, const Call&) { return Out::of(c.m.inbox); });
  add(r, "GET", "/api/hosts", [](C& c, const Call&) { return Out::of(c.m.hosts); });
  add(r, "GET", "/api/preferences", [](C& c, const Call&) { return Out::of(c.m.preferences); });
  add(r, "GET", "/api/runners", [](C& c, const Call&) { return Out::of(c.m.runners); });
  add(r, "GET", "/api/running", [](C& c, const Call&) { return Out::of(c.m.running); });
  add(r, "GET", "/api/heavy", [](C& c, const Call&) { return Out::of(c.m.heavy); });
  add(r, "GET", "/api/writing", [](C& c, const Call&) { return Out::of(c.m.writing); });
  add(r, "GET", "/api/updates", [](C& c, const Call&) { return Out::of(c.m.updates); });
  add(r, "GET", "/api/discovery", [](C& c, const Call& k) {
    // `value` returns a temporary, which the const reference keeps alive until the handler ends. A
    // workspace without an entry gives null and is passed on.
    const json& d = c.m.discovery.value(k.query("workspace"), json());
    return d.is_null() ? pass() : Out::of(d);
  }, {{"workspace", "*"}});
  add(r, "GET", "/api/issues", [](C& c, const Call& k) { return Out::of(c.m.issues_view(k.query("workspace"))); },
      {{"workspace", "*"}});
  add(r, "GET", "/api/issues/{id}", [](C& c, const Call& k) {
    const json* i = c.m.issue(k.param("id"));
    return i ? Out::of(*i) : Out::error(404, "no issue " + k.param("id"));
  });
  add(r, "GET", "/api/issues/search", [](C& c, const Call& k) {
    // Every word of the query, in any case, within the title or the identifier.
    auto lower = [](std::string s) {
      // The cast to unsigned char is needed because `tolower` is undefined for negative values,
      // which bytes beyond ASCII can have where char is signed.
      for (auto& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      return s;
    };
    const std::string q = lower(k.query("q"));
    json hits = json::array();
    for (const auto& i : c.m.issues) {
      if (i.value("workspaceId", "") != k.query("workspace")) continue;
      const std::string text = lower(i.value("title", "") + " " + i.value("identifier", ""));
      // Stays true when the query holds no words, so an empty search returns each issue of the
      // workspace.
      bool all = true;
      std::size_t start = 0;
      while (start < q.size()) {
        auto end = q.find(' ', start);
        if (end == std::string::npos) end = q.size();
        // `end > start` skips the empty word between two spaces: "fix  log" is tested as "fix" and
        // "log". One missing word rules the issue out.
        if (end > start && text.find(q.substr(start, end - start)) == std::string::npos) all = false;
        start = end + 1;
      }
      if (all) hits.push_back({{"id", i.value("id", "")}});
    }
    return Out::of(hits);
  }, {{"workspace", "*"}});
  add(r, "GET", "/api/issue-labels", [](C& c, const Call& k) {
    auto it = c.m.labels.find(k.query("workspace"));
    // A workspace without labels gets an empty list, not an error.
    return Out::of(it == c.m.labels.end() ? json::array() : it->second);
  }, {{"workspace", "*"}});
  add(r, "GET", "/api/documents", [](C& c, const Call& k) {
    json out = json::array();
    for (const auto& d : c.m.documents)
      if (d.value("workspaceId", "") == k.query("workspace")) out.push_back(d);
    return Out::of(out);
  }, {{"workspace", "*"}});
  add(r, "GET", "/api/documents/{id}", [](C& c, const Call& k) {
    const json* d = c.m.any_document(k.param("id"));
    return d ? Out::of(c.m.document_detail(*d)) : pass();
  });
  add(r, "GET", "/api/graph", [](C& c, const Call& k) { return Out::of(c.m.graph_view(k.query("workspace"))); },
      {{"workspace", "*"}});
  add(r, "GET", "/api/dashboards", [](C& c, const Call& k) {
    auto it = c.m.dashboards.find(k.query("workspace"));
    return Out::of(it == c.m.dashboards.end() ? json::array() : it->second);
  }, {{"workspace", "*"}});
  add(r, "GET", "/api/dashboards/{id}", [](C& c, const Call& k) {
    auto it = c.m.dashboard_details.find(k.param("id"));
    return it == c.m.dashboard_details.end() ? Out::error(404, "no dashboard " + k.param("id")) : Out::of(it->second);
  });
  add(r, "GET", "/api/pull-requests", [](C& c, const Call& k) {
    // With pull requests switched off in the model, the request is passed on and not answered with
    // an empty list.
    if (!c.m.serve_pulls) return pass();
    // `count` comes first because `[]` on a missing key would insert an entry, and a read must not
    // change the model.
    return Out::of(c.m.pulls.count(k.query("workspace")) ? c.m.pulls[k.query("workspace")] : json::array());
  });
  // Finds the workspace that holds an item. Spaces, issues and documents lead there directly, and
  // a conversation goes through its space.
  add(r, "GET", "/api/locate/{kind}/{id}", [](C& c, const Call& k) {
    const std::string kind = k.param("kind"), id = k.param("id");
    std::string ws;
    if (kind == "space") ws = c.m.workspace_of_space(id);
    else if (kind == "tab") {
      // A space lists its tabs, but nothing maps a tab back to its space here, so the spaces are
      // searched one by one.
      for (const auto& [sid, s] : c.m.spaces)
        if (std::find(s.tabs.begin(), s.tabs.end(), id) != s.tabs.end()) ws = s.workspace;
    } else if (kind == "conversation") {
      if (const json* conv = c.m.conversation(id)) ws = c.m.workspace_of_space(conv->value("spaceId", ""));
    } else if (kind == "issue") {
      if (const json* i = c.m.issue(id)) ws = i->value("workspaceId", "");
    } else if (kind == "document") {
      if (const json* d = c.m.document(id)) ws = d->value("workspaceId", "");
    }
    // An unknown kind, an unknown id and an item without a workspace all leave `ws` empty, and the
    // request is passed on.
    return ws.empty() ? pass() : Out::of({{"workspaceId", ws}});
  });
}

}  // namespace demo

}  // namespace fixture_hub
