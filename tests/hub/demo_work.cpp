// The demo's writes of the workbench: workspaces, groups, spaces, tabs, panes and their layouts,
// free terminals and icons.
#include <algorithm>

#include "demo_core.h"
#include "terminal.h"

namespace fixture_hub::demo {

namespace {

using C = Demo::Core;

// The topics most changes to tabs announce; routes that also touch conversations name them on top
// or give a list of their own.
const std::vector<std::string> kTabTopics = {"tabs", "spaces"};
const std::vector<std::string> kSpaceTopics = {"spaces", "workspaces"};

// Puts a route at the end of the list. The pattern's names in braces are what the handlers read
// back with k.param.
void add(Routes& r, const char* method, const std::string& path, Handler h, Params query = {}) {
  r.push_back({Pattern(method, path, std::move(query)), std::move(h)});
}

// Reads an optional place from a request. A negative number, a fraction or a text counts as none,
// so callers need no check of their own before using it; they still have to limit it to the length
// of their list.
std::optional<std::size_t> index_of(const json& body) {
  if (body.is_object() && body.contains("index") && body["index"].is_number_unsigned())
    return body["index"].get<std::size_t>();
  return std::nullopt;
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  // Must be tested before the cut: text of blanks alone has no first character to start from and
  // gives an empty string.
  if (first == std::string::npos) return "";
  // The length comes from both ends: in "  ab " the first is 2 and the last 3, which makes 2
  // characters.
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Why a chosen icon cannot be drawn, or nothing: the shape needs its type and the text of its
// variant, the colour a text or null, the fill one of its two words.
std::optional<std::string> icon_choice_fault(const json& choice) {
  // Reading by name needs an object, so the caller asks only for changes that are one. A missing
  // shape reads as null and fails the next test.
  const json shape = choice.value("shape", json());
  if (!shape.is_object() || !shape.contains("type") || !shape["type"].is_string()) return "An icon needs a shape";
  const std::string type = shape["type"];
  // The field that a type cannot do without. For any other type, such as "letter", there is none,
  // and the type alone is enough.
  const char* field = type == "glyph" ? "glyph" : type == "emoji" ? "emoji" : type == "image" ? "url" : nullptr;
  if (field && !(shape.contains(field) && shape[field].is_string())) return "A " + type + " icon needs its " + field;
  if (choice.contains("color") && !choice["color"].is_string() && !choice["color"].is_null()) return "An icon's color is a text";
  // A missing fill and a null one both pass; set_icon then stores no fill at all.
  if (choice.contains("fill") && !choice["fill"].is_null() && choice["fill"] != "icon" && choice["fill"] != "background")
    return "An icon's fill is icon or background";
  return std::nullopt;
}

// The look of a thing before a user picks an icon. The source "default" is what lets set_icon keep
// it aside and bring it back later.
json appearance(const std::string& glyph, const std::string& color) {
  return {{"custom", nullptr}, {"source", "default"}, {"draw", {{"type", "glyph"}, {"glyph", glyph}}}, {"color", color}};
}

// The plain pane the other kinds start from. A null conversation together with a null file is what
// makes it a shell for new_tab. The number is for a pane alone in its tab and is set again when
// panes are joined.
json shell_pane(const std::string& id) {
  return {{"id", id}, {"number", 1}, {"name", nullptr}, {"label", "shell"}, {"conversationId", nullptr},
          {"mode", nullptr}, {"activity", nullptr}, {"tool", nullptr}, {"title", "sh"}, {"file", nullptr},
          {"waiting", nullptr}};
}

// Keeps the shell's fields, so all panes have the same set, and fills in the file, which new_tab
// takes as the sign of a preview.
json file_pane(const std::string& id, const std::string& path) {
  json p = shell_pane(id);
  p["label"] = p["title"] = base_name(path);
  p["file"] = {{"path", path}, {"name", base_name(path)}};
  return p;
}

// Falls back to "agent" both when the preference is missing and when it is there but empty.
std::string tab_naming(const Model& m) {
  const std::string n = m.preferences.value("tabNaming", "agent");
  return n.empty() ? "agent" : n;
}

// A new tab at the end of `space`, holding `pane`.
json& new_tab(Model& m, const std::string& space, json pane) {
  // The caller has to make sure that the space exists, since looking up an unknown one would
  // create it. The returned reference is the stored tab and is good until that tab is erased.
  const std::string id = m.fresh("t");
  Space& s = m.spaces[space];
  // The number is taken before the tab joins the list, hence the plus one: the third tab of a
  // space sees two others and becomes 3. A shell's tab keeps this number as its label.
  json tab = {{"id", id}, {"spaceId", space}, {"number", s.tabs.size() + 1}, {"name", nullptr},
              {"label", std::to_string(s.tabs.size() + 1)}, {"labelSource", "number"}, {"naming", tab_naming(m)},
              {"panes", json::array({pane})}, {"layout", layout::leaf(pane.value("id", ""))}, {"activity", nullptr},
              {"parentTabId", nullptr}, {"preview", false}, {"createdBy", nullptr}};
  // An agent's or a file's tab is named after its pane instead of its number.
  if (pane.contains("conversationId") && pane["conversationId"].is_string()) {
    tab["label"] = pane.value("label", "");
    tab["labelSource"] = "agent";
  } else if (pane.contains("file") && pane["file"].is_object()) {
    tab["label"] = pane.value("label", "");
    tab["labelSource"] = "agent";
    // A file opens as a preview, which the pin route turns into a lasting tab.
    tab["preview"] = true;
  }
  s.tabs.push_back(id);
  // The list of the space and the map of tabs must name the same tabs; renumbering and the views
  // work from both.
  m.tabs[id] = std::move(tab);
  return m.tabs[id];
}

// Searches instead of indexing, so that asking for an unknown space adds nothing to the model; it
// then gives the home folder.
std::string folder_of(const Model& m, const std::string& space) {
  auto it = m.spaces.find(space);
  return it == m.spaces.end() ? std::string("/home/demo") : it->second.record.value("path", "/home/demo");
}

// An agent's pane and conversation in `space`, its program started.
json agent_pane(C& c, const std::string& space, const json& agent) {
  Model& m = c.m;
  // Two ids for two things: the pane is a place on screen, the conversation is the agent's work,
  // which the pane merely refers to.
  const std::string pane = m.fresh("p"), conversation = m.fresh("c");
  std::string seat = text_of(agent, "seat", "default");
  std::string tool = text_of(agent, "tool");
  // The tool is looked for in turn: the one asked for, the part of the seat before a colon, the
  // user's preference, and last "claude". A seat of "codex:work" gives "codex"; the seat "default"
  // has no colon and leaves it to the preference.
  if (tool.empty() && seat.find(':') != std::string::npos) tool = seat.substr(0, seat.find(':'));
  if (tool.empty()) {
    const json d = m.preferences.value("agentDefault", json());
    tool = d.is_string() ? d.get<std::string>() : "claude";
  }
  const bool chat = text_of(agent, "mode") == "chat";
  const std::string title = "New conversation";
  // The conversation goes straight into the model, whereas the pane is only returned: the caller
  // has to put it in a tab.
  m.conversations.push_back(
      {{"id", conversation}, {"seat", seat}, {"agentSessionId", "session-" + conversation},
       {"mode", chat ? "chat" : "terminal"}, {"permissionMode", "default"}, {"spaceId", space}, {"title", title},
       {"summary", nullptr}, {"summaryParagraphs", json::array()}, {"activity", "idle"}, {"attention", nullptr},
       {"steps", json::array()}, {"lastAction", nullptr}, {"lastCommand", nullptr}, {"writtenPaths", json::array()},
       {"writing", json::array()}, {"contextPercent", 3}, {"pullRequests", json::array()}, {"terminalOpen", true},
       {"tab", nullptr}, {"lastActivityAt", now_ms()}, {"seen", true}, {"ended", nullptr}, {"lostAt", nullptr},
       {"finishedAt", nullptr}, {"archived", false}, {"waiting", nullptr}, {"pendingRequest", nullptr}});
  // The program starts in the folder of the space, so a new worktree must be in the model before
  // this runs.
  c.start_agent(conversation, tool, folder_of(m, space), chat);
  json p = shell_pane(pane);
  p["label"] = p["title"] = title;
  p["conversationId"] = conversation;
  // Must match the mode of the conversation above; restarting the agent reads it from the pane.
  p["mode"] = chat ? "chat" : "terminal";
  p["activity"] = "idle";
  p["tool"] = tool;
  return p;
}

// The pane a tab or split asks for: shell, agent or file.
std::optional<json> make_pane(C& c, const std::string& space, const json& body) {
  // No kind means a shell, and an unknown one gives nothing, which the routes answer with 400.
  // Asking for an agent is more than building a record: its conversation is stored and its program
  // started on the way.
  const std::string kind = text_of(body, "kind", "shell");
  if (kind == "agent") return agent_pane(c, space, body.value("agent", json::object()));
  if (kind == "file") return file_pane(c.m.fresh("p"), text_of(body, "path"));
  if (kind == "shell") return shell_pane(c.m.fresh("p"));
  return std::nullopt;
}

// An unknown tab gives an empty string, which the routes take as their sign to answer 404.
std::string space_of_tab(const Model& m, const std::string& tab) {
  auto it = m.tabs.find(tab);
  return it == m.tabs.end() ? std::string() : it->second.value("spaceId", "");
}

// Ends what runs behind a pane that goes: its shell, or its agent's program.
void end_pane(C& c, const json& pane) {
  // Without terminals there is no program to end, and the conversation is left as it is too.
  if (!c.hooks.terminals) return;
  if (pane.contains("conversationId") && pane["conversationId"].is_string()) {
    const std::string id = pane["conversationId"].get<std::string>();
    // Counted first, as indexing would create an entry for an agent that was not started. The
    // program is ended by the key kept with the agent.
    if (c.agents.count(id)) c.hooks.terminals->end(c.agents[id].key);
    if (json* conv = c.m.conversation(id)) (*conv)["terminalOpen"] = false;
  } else {
    // Shells are known to the terminals by their pane's id with this word in front.
    c.hooks.terminals->end("panes/" + pane.value("id", ""));
  }
}

// Takes `pane` out of `tab`'s layout and list; the tab goes when it held nothing else.
std::optional<json> take_pane(C& c, const std::string& tab, const std::string& pane, bool end) {
  // A reference into the map of tabs. It stops being valid when the tab is erased below, so
  // whatever is needed later is copied out before that.
  json& t = c.m.tabs[tab];
  std::optional<json> taken;
  json kept = json::array();
  for (auto& p : t["panes"]) {
    if (p.value("id", "") == pane) taken = p;
    else kept.push_back(p);
  }
  // Leaves before the first change, so an unknown pane costs the tab nothing.
  if (!taken) return std::nullopt;
  // Ending is for a pane that closes. Routes that carry it to another tab pass false, and its
  // program runs on.
  if (end) end_pane(c, *taken);
  // A tab cannot be empty, so the last pane takes it along. It is put among the closed tabs with
  // its panes still listed, as the shortened list has not been written back.
  if (kept.empty()) {
    const std::string space = t.value("spaceId", "");
    auto& list = c.m.spaces[space].tabs;
    list.erase(std::remove(list.begin(), list.end(), tab), list.end());
    c.m.closed[tab] = ClosedTab{t, space, 0};
    c.m.tabs.erase(tab);
    // Closes the gap in the numbers, after the tab has left both the list and the map.
    c.m.renumber_tabs(space);
    return taken;
  }
  // List and layout must name the same panes, so both are changed before the panes are numbered
  // anew.
  t["panes"] = kept;
  layout::remove(t["layout"], pane);
  Model::renumber_panes(t);
  return taken;
}

// Where `pane` lands beside `target`: on its side, or in its place (center).
bool place_beside(json& tab, const std::string& target, const json& pane, const std::string& side, const std::string& split_id) {
  // Replaces the target's leaf by a split of two halves, one for each pane. The direction comes
  // from the side, and the order of the two leaves tells left from right and top from bottom:
  // "left" puts the pane first, "right" second. A word not named here works like "right".
  const std::string id = pane.value("id", "");
  json node;
  if (side == "left") node = layout::split(split_id, "right", 0.5, layout::leaf(id), layout::leaf(target));
  else if (side == "top") node = layout::split(split_id, "down", 0.5, layout::leaf(id), layout::leaf(target));
  else if (side == "bottom") node = layout::split(split_id, "down", 0.5, layout::leaf(target), layout::leaf(id));
  else node = layout::split(split_id, "right", 0.5, layout::leaf(target), layout::leaf(id));
  // Tried before the pane joins the list: when the layout does not hold the target, the tab stays
  // as it was.
  if (!layout::replace(tab["layout"], target, node)) return false;
  tab["panes"].push_back(pane);
  Model::renumber_panes(tab);
  return true;
}

// An ungrouped space stands in two lists: one says that it is ungrouped, the other gives its place
// among groups and spaces.
void add_space_to_listing(Model& m, const std::string& workspace, const std::string& id) {
  Listing& l = m.listings[workspace];
  l.ungrouped.push_back(id);
  l.order.push_back(id);
}

// Makes a space without tabs. With a parent it joins the parent's children and stays out of the
// workspace's listing; without one it is listed at the end. The parent must exist.
std::string new_space(Model& m, const std::string& workspace, const std::string& path, const std::string& kind,
                      const std::string& parent = {}) {
  const std::string id = m.fresh("s");
  Space s;
  s.workspace = workspace;
  s.parent = parent;
  // Git is left null, which suits a plain folder; the routes that make worktrees fill it in
  // afterwards.
  s.record = {{"id", id}, {"kind", kind}, {"name", base_name(path)}, {"path", path}, {"git", nullptr},
              {"icon", nullptr}, {"customIcon", false},
              {"appearance", appearance(kind == "worktree" ? "git-branch" : "folder", "#10b981")}};
  m.spaces[id] = std::move(s);
  if (parent.empty()) add_space_to_listing(m, workspace, id);
  else m.spaces[parent].children.push_back(id);
  return id;
}

// What routes fall back on when a request names no workspace; an empty string when there is none.
std::string first_workspace(const Model& m) {
  return m.workspaces.empty() ? std::string() : m.workspaces[0].value("id", "");
}

}  // namespace

// The handlers share a pattern: look up what the path names, answer 404 if it is not there, change
// the model in place, and return the answer with the topics that changed.
void add_work_routes(Routes& r) {
  // --- workspaces ---
  add(r, "POST", "/api/workspaces", [](C& c, const Call& k) {
    const std::string id = c.m.fresh("w");
    c.m.workspaces.push_back({{"id", id}, {"name", text_of(k.body, "name", "Workspace")}, {"spaceCount", 0},
                              {"icon", nullptr},
                              {"appearance", {{"custom", nullptr}, {"source", "default"}, {"draw", {{"type", "letter"}}}, {"color", "#8b5cf6"}}}});
    // Indexing creates the empty listing. Without it the workspace could not receive a group,
    // since that route accepts only workspaces with a listing.
    c.m.listings[id];
    return Out::of({{"id", id}}, {"workspaces"});
  });
  add(r, "PATCH", "/api/workspaces/{id}", [](C& c, const Call& k) {
    auto& list = c.m.workspaces;
    auto it = std::find_if(list.begin(), list.end(), [&](const json& w) { return w.value("id", "") == k.param("id"); });
    if (it == list.end()) return Out::error(404, "no workspace " + k.param("id"));
    if (k.body.contains("name") && k.body["name"].is_string()) (*it)["name"] = k.body["name"];
    // Moving is taking out and putting back. The copy is made before the erase, and the limit uses
    // the shortened list: of three workspaces, index 9 becomes 2, which is the last place.
    if (auto i = index_of(k.body)) {
      json w = *it;
      list.erase(it);
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(*i, list.size())), w);
    }
    return Out::none({"workspaces"});
  });
  add(r, "DELETE", "/api/workspaces/{id}", [](C& c, const Call& k) {
    const std::string id = k.param("id");
    // A workspace is deleted only when no space names it, so none is left pointing to one that is
    // gone. An id nobody knows is answered like a success.
    for (const auto& [sid, s] : c.m.spaces)
      if (s.workspace == id) return Out::error(409, "The workspace still holds spaces");
    auto& list = c.m.workspaces;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const json& w) { return w.value("id", "") == id; }), list.end());
    c.m.listings.erase(id);
    return Out::none({"workspaces"});
  });

  // --- groups ---
  add(r, "POST", "/api/groups", [](C& c, const Call& k) {
    std::string ws = text_of(k.body, "workspaceId", first_workspace(c.m));
    const std::string id = c.m.fresh("g");
    Group g;
    g.record = {{"id", id}, {"name", text_of(k.body, "name", "Group")}, {"appearance", appearance("box", "#6366f1")}};
    // Entries that are not text or name no space are passed over, and the group is made with the
    // rest.
    for (const auto& s : k.body.value("spaceIds", json::array())) {
      if (!s.is_string() || !c.m.spaces.count(s.get<std::string>())) continue;
      // Taken off its old place first, so that it does not stand in two at once.
      c.m.unlist_space(s.get<std::string>());
      g.spaces.push_back(s.get<std::string>());
    }
    // The group itself and its id go to two lists of the same listing; one without the other would
    // be a group with no place or a place with no group.
    c.m.listings[ws].groups.push_back(std::move(g));
    c.m.listings[ws].order.push_back(id);
    return Out::of({{"id", id}}, {"spaces"});
  });
  add(r, "PATCH", "/api/groups/{id}", [](C& c, const Call& k) {
    // Filled by the search below with the workspace that holds the group; the moves need its
    // listing.
    std::string ws;
    Group* g = c.m.group(k.param("id"), &ws);
    if (!g) return Out::error(404, "no group " + k.param("id"));
    if (k.body.contains("name") && k.body["name"].is_string()) g->record["name"] = k.body["name"];
    if (auto i = index_of(k.body)) move_to(c.m.listings[ws].order, k.param("id"), *i);
    const std::string to = text_of(k.body, "workspaceId");
    // A move needs a workspace that is known and not the present one; otherwise the request is
    // answered without it.
    if (!to.empty() && to != ws && c.m.listings.count(to)) {
      // A copy, because the pointer leads into the list from which the group is erased next. The
      // name set above comes along with it.
      Group moved = *g;
      auto& from = c.m.listings[ws];
      from.groups.erase(std::remove_if(from.groups.begin(), from.groups.end(),
                                       [&](const Group& x) { return x.record.value("id", "") == k.param("id"); }),
                        from.groups.end());
      from.order.erase(std::remove(from.order.begin(), from.order.end(), k.param("id")), from.order.end());
      // A space keeps its own note of its workspace, which has to follow the group.
      for (const auto& s : moved.spaces) c.m.spaces[s].workspace = to;
      c.m.listings[to].groups.push_back(std::move(moved));
      c.m.listings[to].order.push_back(k.param("id"));
    }
    return Out::none({"spaces", "workspaces"});
  });
  add(r, "DELETE", "/api/groups/{id}", [](C& c, const Call& k) {
    std::string ws;
    Group* g = c.m.group(k.param("id"), &ws);
    if (!g) return Out::error(404, "no group " + k.param("id"));
    Listing& l = c.m.listings[ws];
    // Its spaces stay, ungrouped, where the group stood.
    auto at = std::find(l.order.begin(), l.order.end(), k.param("id"));
    // Noted before the group leaves the order. If it is not found there, this is the end of the
    // list and its spaces go last.
    std::size_t pos = static_cast<std::size_t>(at - l.order.begin());
    // Copied out, since the group they belong to is erased before they are placed.
    std::vector<std::string> spaces = g->spaces;
    l.order.erase(std::remove(l.order.begin(), l.order.end(), k.param("id")), l.order.end());
    l.groups.erase(std::remove_if(l.groups.begin(), l.groups.end(), [&](const Group& x) { return x.record.value("id", "") == k.param("id"); }),
                   l.groups.end());
    for (const auto& s : spaces) {
      l.ungrouped.push_back(s);
      // Counting up keeps their order: in a, G, b with x and y in G, x goes to index 1 and y to 2,
      // which gives a, x, y, b.
      l.order.insert(l.order.begin() + static_cast<std::ptrdiff_t>(std::min(pos++, l.order.size())), s);
    }
    return Out::none({"spaces"});
  });

  // --- spaces ---
  add(r, "POST", "/api/spaces", [](C& c, const Call& k) {
    const std::string path = text_of(k.body, "path");
    if (path.empty()) return Out::error(400, "A space needs a folder");
    // A folder has one space: asking for it again answers with that space and no topics, because
    // nothing has changed.
    for (const auto& [id, s] : c.m.spaces)
      if (s.record.value("path", "") == path) return Out::of({{"id", id}});
    const std::string ws = text_of(k.body, "workspaceId", first_workspace(c.m));
    return Out::of({{"id", new_space(c.m, ws, path, "folder")}}, kSpaceTopics);
  });
  add(r, "PATCH", "/api/spaces/{id}", [](C& c, const Call& k) {
    auto it = c.m.spaces.find(k.param("id"));
    if (it == c.m.spaces.end()) return Out::error(404, "no space " + k.param("id"));
    if (k.body.contains("name") && k.body["name"].is_string()) it->second.record["name"] = k.body["name"];
    return Out::none({"spaces"});
  });
  add(r, "DELETE", "/api/spaces/{id}", [](C& c, const Call& k) {
    auto it = c.m.spaces.find(k.param("id"));
    if (it == c.m.spaces.end()) return Out::error(404, "no space " + k.param("id"));
    // Must come before the space is dropped, as its tabs are still needed to find the programs to
    // end.
    for (const auto& t : it->second.tabs)
      for (const auto& p : c.m.tabs[t]["panes"]) end_pane(c, p);
    c.m.drop_space(k.param("id"));
    return Out::none({"spaces", "workspaces", "tabs", "conversations"});
  });
  add(r, "POST", "/api/spaces/{id}/group", [](C& c, const Call& k) {
    const std::string id = k.param("id");
    if (!c.m.spaces.count(id)) return Out::error(404, "no space " + id);
    std::string ws = c.m.workspace_of_space(id);
    const json& b = k.body;
    // The request can name a workspace, a group's name or a group's id, looked at in this order;
    // the first one found decides.
    if (b.contains("workspaceId") && b["workspaceId"].is_string()) {
      const std::string to = b["workspaceId"].get<std::string>();
      c.m.unlist_space(id);
      std::vector<std::string> moving = {id};
      // Goes by index because the list grows while it is walked: the children of each space are
      // added at the end, so worktrees of worktrees move as well.
      for (std::size_t i = 0; i < moving.size(); ++i) {
        c.m.spaces[moving[i]].workspace = to;
        for (const auto& ch : c.m.spaces[moving[i]].children) moving.push_back(ch);
      }
      // Only the space itself is listed. Its children hang on their parent and need no place of
      // their own.
      add_space_to_listing(c.m, to, id);
      return Out::none(kSpaceTopics);
    }
    if (b.contains("groupName") && b["groupName"].is_string()) {
      // A name of one of the workspace's groups moves it there, another name makes that group, a
      // blank one takes it out of its group.
      const std::string name = trimmed(b["groupName"].get<std::string>());
      Listing& l = c.m.listings[ws];
      Group* to = nullptr;
      for (auto& g : l.groups)
        if (g.record.value("name", "") == name) to = &g;
      // Already in that group: leaves before the space is unlisted, so it keeps its place there
      // and does not go to the end.
      if (to && std::find(to->spaces.begin(), to->spaces.end(), id) != to->spaces.end()) return Out::none({"spaces"});
      c.m.unlist_space(id);
      if (name.empty()) {
        l.ungrouped.push_back(id);
        l.order.push_back(id);
      } else if (to) {
        to->spaces.push_back(id);
      } else {
        // A name that fits no group makes one, holding this space and standing last in the order.
        Group g;
        const std::string gid = c.m.fresh("g");
        g.record = {{"id", gid}, {"name", name}, {"appearance", appearance("box", "#6366f1")}};
        g.spaces.push_back(id);
        l.groups.push_back(std::move(g));
        l.order.push_back(gid);
      }
      return Out::none({"spaces"});
    }
    const json group = b.value("groupId", json());
    c.m.unlist_space(id);
    Listing& l = c.m.listings[ws];
    // A text names the group to join. Null or nothing takes the space out of its group, to the end
    // of the order unless an index is given.
    if (group.is_string()) {
      Group* g = c.m.group(group.get<std::string>());
      if (!g) return Out::error(404, "no group " + group.get<std::string>());
      g->spaces.push_back(id);
      // Added at the end first and then moved, so that without an index it simply stays last.
      if (auto i = index_of(b)) move_to(g->spaces, id, *i);
    } else {
      l.ungrouped.push_back(id);
      l.order.push_back(id);
      if (auto i = index_of(b)) move_to(l.order, id, *i);
    }
    return Out::none({"spaces"});
  });
  add(r, "POST", "/api/spaces/{id}/position", [](C& c, const Call& k) {
    auto it = c.m.spaces.find(k.param("id"));
    if (it == c.m.spaces.end()) return Out::error(404, "no space " + k.param("id"));
    // Without an index the space goes to the top.
    const std::size_t i = index_of(k.body).value_or(0);
    // What the index counts depends on where the space lives: among its parent's children, in the
    // workspace's order, or within its group.
    if (!it->second.parent.empty()) {
      move_to(c.m.spaces[it->second.parent].children, k.param("id"), i);
    } else if (Listing& l = c.m.listings[it->second.workspace];
               std::find(l.ungrouped.begin(), l.ungrouped.end(), k.param("id")) != l.ungrouped.end()) {
      // This order mixes groups and ungrouped spaces, so a group above the space takes up one
      // place, however many spaces it holds.
      move_to(l.order, k.param("id"), i);
    } else {
      for (auto& g : l.groups)
        if (std::find(g.spaces.begin(), g.spaces.end(), k.param("id")) != g.spaces.end()) move_to(g.spaces, k.param("id"), i);
    }
    return Out::none({"spaces"});
  });
  add(r, "POST", "/api/spaces/{id}/worktrees", [](C& c, const Call& k) {
    auto it = c.m.spaces.find(k.param("id"));
    if (it == c.m.spaces.end()) return Out::error(404, "no space " + k.param("id"));
    // Holds a temporary value; binding it to a const reference keeps it alive to the end of the
    // handler.
    const json& source = k.body.value("source", json::object());
    // The name comes before the branch; with neither, one is made from the model's counter, such
    // as "work-42" when that stands at 41.
    std::string branch = text_of(source, "name", text_of(source, "branch", "work-" + std::to_string(c.m.next + 1)));
    const std::string repo = it->second.record.value("name", "repo");
    const std::string ws = it->second.workspace;
    // The space in the path becomes the parent, so the worktree shows up under it and not in the
    // listing.
    const std::string id = new_space(c.m, ws, "/home/demo/worktrees/" + repo + "/" + branch, "worktree", k.param("id"));
    // Replaces the name taken from the folder, which would be the branch alone and say nothing of
    // the repository.
    c.m.spaces[id].record["name"] = repo + ": " + branch;
    c.m.spaces[id].record["git"] = {{"branch", branch}, {"repoName", repo}, {"isRoot", true}, {"linkedWorktree", true}, {"pullRequest", nullptr}};
    return Out::of({{"id", id}}, kSpaceTopics);
  });
  add(r, "PATCH", "/api/spaces/{id}/branch", [](C& c, const Call& k) {
    auto it = c.m.spaces.find(k.param("id"));
    if (it == c.m.spaces.end()) return Out::error(404, "no space " + k.param("id"));
    json& git = it->second.record["git"];
    // Without a name in the request the branch keeps its present one. A space without git is left
    // alone.
    if (git.is_object()) git["branch"] = text_of(k.body, "name", git.value("branch", "main"));
    return Out::none({"spaces"});
  });
  add(r, "POST", "/api/spaces/{id}/branch/switch", [](C& c, const Call& k) {
    auto it = c.m.spaces.find(k.param("id"));
    if (it == c.m.spaces.end()) return Out::error(404, "no space " + k.param("id"));
    json& git = it->second.record["git"];
    const json& source = k.body.value("source", json::object());
    const std::string branch = text_of(source, "name", text_of(source, "branch"));
    // With no branch named nothing is switched, yet the answer and the event are the same.
    if (git.is_object() && !branch.empty()) git["branch"] = branch;
    Out o = Out::none({"spaces"});
    // Goes out besides the topic, to tell listeners that the state of git may have changed.
    o.events.push_back({"/api/events", {{"type", "git"}}});
    return o;
  });
  add(r, "POST", "/api/spaces/{id}/remotes/{remote}/fetch", [](C& c, const Call& k) {
    if (!c.m.spaces.count(k.param("id"))) return Out::error(404, "no space " + k.param("id"));
    // Nothing in the model changes by a fetch, so there are no topics, just the event.
    Out o = Out::none();
    o.events.push_back({"/api/events", {{"type", "git"}}});
    return o;
  });
  add(r, "POST", "/api/draft-spaces", [](C& c, const Call& k) {
    const std::string ws = text_of(k.body, "workspaceId", first_workspace(c.m));
    const std::string folder = text_of(k.body, "folder", "/home/demo/drafts/draft-" + std::to_string(c.m.next + 1));
    const std::string id = new_space(c.m, ws, folder, "folder");
    // Marks the space as a draft. Keeping or adopting it erases this field, and from then on it is
    // a space like the others.
    c.m.spaces[id].record["draft"] = {{"followsName", true}, {"existingSpaceId", nullptr}};
    // A draft comes with a shell tab, which is sent along in the answer, so that the client needs
    // no second request to show it.
    json& tab = new_tab(c.m, id, shell_pane(c.m.fresh("p")));
    return Out::of({{"id", id}, {"tab", c.m.tab_view(tab.value("id", ""))}}, kSpaceTopics);
  });
  add(r, "POST", "/api/spaces/{id}/keep", [](C& c, const Call& k) {
    auto it = c.m.spaces.find(k.param("id"));
    if (it == c.m.spaces.end()) return Out::error(404, "no space " + k.param("id"));
    // Erasing a field that is not there does nothing, so keeping a space twice gives the same
    // answer.
    it->second.record.erase("draft");
    return Out::of({{"id", k.param("id")}}, {"spaces"});
  });
  add(r, "POST", "/api/spaces/{id}/draft/adopt", [](C& c, const Call& k) {
    auto it = c.m.spaces.find(k.param("id"));
    if (it == c.m.spaces.end()) return Out::error(404, "no space " + k.param("id"));
    it->second.record.erase("draft");
    return Out::of({{"id", k.param("id")}}, {"spaces"});
  });
  add(r, "DELETE", "/api/spaces/{id}/draft", [](C& c, const Call& k) {
    if (!c.m.spaces.count(k.param("id"))) return Out::error(404, "no space " + k.param("id"));
    // As when a space is deleted: the programs are ended while the tabs can still be read.
    for (const auto& t : c.m.spaces[k.param("id")].tabs)
      for (const auto& p : c.m.tabs[t]["panes"]) end_pane(c, p);
    c.m.drop_space(k.param("id"));
    return Out::none(kSpaceTopics);
  });
  add(r, "POST", "/api/spaces/{id}/files", [](C& c, const Call& k) {
    if (!c.m.spaces.count(k.param("id"))) return Out::error(404, "no space " + k.param("id"));
    const std::string path = text_of(k.body, "path");
    if (path.empty()) return Out::error(400, "A file tab needs a path");
    json& tab = new_tab(c.m, k.param("id"), file_pane(c.m.fresh("p"), path));
    return Out::of(c.m.tab_view(tab.value("id", "")), kTabTopics);
  });

  // --- tabs ---
  add(r, "POST", "/api/spaces/{id}/tabs", [](C& c, const Call& k) {
    const std::string space = k.param("id");
    if (!c.m.spaces.count(space)) return Out::error(404, "no space " + space);
    auto pane = make_pane(c, space, k.body);
    if (!pane) return Out::error(400, "A tab is a shell, an agent or a file");
    // Decides about the topics: a new agent has also added a conversation, while a shell or a file
    // has not.
    const bool agent = pane->contains("conversationId") && (*pane)["conversationId"].is_string();
    json& tab = new_tab(c.m, space, *pane);
    std::vector<std::string> topics = kTabTopics;
    if (agent) topics.push_back("conversations");
    return Out::of(c.m.tab_view(tab.value("id", "")), topics);
  });
  add(r, "PATCH", "/api/tabs/{id}", [](C& c, const Call& k) {
    auto it = c.m.tabs.find(k.param("id"));
    if (it == c.m.tabs.end()) return Out::error(404, "no tab " + k.param("id"));
    json& t = it->second;
    const std::string name = text_of(k.body, "name");
    if (name.empty()) {
      // An empty name gives the tab its automatic label back.
      t["name"] = nullptr;
      bool agent = false;
      // The first pane with an agent gives the label, even when shells stand before it. If there
      // is none, the tab goes back to its number.
      for (const auto& p : t["panes"]) {
        if (p.contains("conversationId") && p["conversationId"].is_string()) {
          t["label"] = p.value("label", "");
          agent = true;
          break;
        }
      }
      t["labelSource"] = agent ? "agent" : "number";
      if (!agent) t["label"] = std::to_string(t.value("number", 1));
    } else {
      // A given name sets the label too, and its source says so, which tells it from a label that
      // was made up.
      t["name"] = name;
      t["label"] = name;
      t["labelSource"] = "name";
    }
    return Out::of(c.m.tab_view(k.param("id")), {"tabs", "spaces", "conversations"});
  });
  add(r, "DELETE", "/api/tabs/{id}", [](C& c, const Call& k) {
    const std::string id = k.param("id");
    auto it = c.m.tabs.find(id);
    if (it == c.m.tabs.end()) return Out::error(404, "no tab " + id);
    const std::string space = it->second.value("spaceId", "");
    auto& list = c.m.spaces[space].tabs;
    const auto at = std::find(list.begin(), list.end(), id);
    // Kept with the closed tab, so that reopening can put it back where it was.
    const std::size_t index = static_cast<std::size_t>(at - list.begin());
    // The programs end here and not when the tab is finally forgotten, so reopening finds none of
    // them running.
    for (const auto& p : it->second["panes"]) end_pane(c, p);
    // A copy of the whole tab, made before the erase that ends the life of the original.
    c.m.closed[id] = ClosedTab{it->second, space, index};
    list.erase(std::remove(list.begin(), list.end(), id), list.end());
    c.m.tabs.erase(id);
    c.m.renumber_tabs(space);
    return Out::of({{"closed", {{"tabId", id}, {"spaceId", space}}}}, {"tabs", "spaces", "conversations"});
  });
  add(r, "POST", "/api/tabs/reopen", [](C& c, const Call& k) {
    const std::string id = text_of(k.body, "tabId");
    auto it = c.m.closed.find(id);
    // The space may have been deleted since the tab was closed, and then there is nowhere to put
    // it.
    if (it == c.m.closed.end() || !c.m.spaces.count(it->second.space)) return Out::error(404, "That tab cannot be reopened");
    ClosedTab closed = it->second;
    // The entry goes once it is copied, so a closed tab comes back a single time.
    c.m.closed.erase(it);
    auto& list = c.m.spaces[closed.space].tabs;
    // Other tabs may have been closed in the meantime, so the old index is limited to the present
    // length.
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(closed.index, list.size())), id);
    // Its shells start afresh; its agents' programs ended with the close.
    for (auto& p : closed.tab["panes"])
      if (!(p.contains("conversationId") && p["conversationId"].is_string())) p["id"] = c.m.fresh("p");
    json& t = c.m.tabs[id] = closed.tab;
    // Built anew, because the old layout still names the shells by the ids they had before. Splits
    // and ratios the user had set are not kept.
    json fresh_layout = json();
    std::vector<std::string> ids;
    for (const auto& p : t["panes"]) ids.push_back(p.value("id", ""));
    // Each further pane is put to the right of what is there. Three panes a, b and c become a and
    // b in the left half, a quarter each, and c in the right half.
    for (std::size_t i = 0; i < ids.size(); ++i)
      fresh_layout = i == 0 ? layout::leaf(ids[i]) : layout::split(c.m.fresh("split"), "right", 0.5, fresh_layout, layout::leaf(ids[i]));
    t["layout"] = fresh_layout;
    // The tabs behind it have moved up by one, so the numbers of the whole space are set again.
    c.m.renumber_tabs(closed.space);
    Model::renumber_panes(t);
    return Out::of(c.m.tab_view(id), {"tabs", "spaces", "conversations"});
  });
  add(r, "POST", "/api/tabs/{id}/pin", [](C& c, const Call& k) {
    auto it = c.m.tabs.find(k.param("id"));
    if (it == c.m.tabs.end()) return Out::error(404, "no tab " + k.param("id"));
    // A pinned tab is no longer a preview. Pinning it again changes nothing.
    it->second["preview"] = false;
    return Out::of(c.m.tab_view(k.param("id")), kTabTopics);
  });
  add(r, "PATCH", "/api/tabs/{id}/position", [](C& c, const Call& k) {
    const std::string space = space_of_tab(c.m, k.param("id"));
    if (space.empty()) return Out::error(404, "no tab " + k.param("id"));
    // No index means the front. The list gives the order, and the numbers are then derived from
    // it.
    move_to(c.m.spaces[space].tabs, k.param("id"), index_of(k.body).value_or(0));
    c.m.renumber_tabs(space);
    return Out::of(c.m.tabs_view(space), {"tabs", "spaces", "conversations"});
  });
  // The tab in the path goes into the target: its panes join the target's, beside them, and it
  // is gone; the answer is the target.
  add(r, "POST", "/api/tabs/{id}/merge", [](C& c, const Call& k) {
    const std::string dragged = k.param("id"), target = text_of(k.body, "tabId");
    // Merging a tab into itself is refused as well: its panes would be doubled and the tab then
    // erased.
    if (!c.m.tabs.count(dragged) || !c.m.tabs.count(target) || dragged == target) return Out::error(404, "no tab to merge");
    json& t = c.m.tabs[target];
    // A copy and not a reference, as its panes and its space are read around the erase further
    // down.
    const json d = c.m.tabs[dragged];
    // Both layouts are kept whole as halves of a new split, the target on the left and the other
    // on the right.
    t["layout"] = layout::split(c.m.fresh("split"), "right", 0.5, t["layout"], d["layout"]);
    for (const auto& p : d["panes"]) t["panes"].push_back(p);
    Model::renumber_panes(t);
    // The space of the tab that goes, which need not be the target's; this is the one whose
    // numbers now have a gap.
    const std::string space = d.value("spaceId", "");
    auto& list = c.m.spaces[space].tabs;
    list.erase(std::remove(list.begin(), list.end(), dragged), list.end());
    c.m.tabs.erase(dragged);
    c.m.renumber_tabs(space);
    return Out::of(c.m.tab_view(target), {"tabs", "spaces", "conversations"});
  });
  add(r, "PATCH", "/api/tabs/{id}/layout", [](C& c, const Call& k) {
    auto it = c.m.tabs.find(k.param("id"));
    if (it == c.m.tabs.end()) return Out::error(404, "no tab " + k.param("id"));
    // Points into the tab's own layout, so writing the ratio through it changes the stored tab.
    json* split = layout::find_split(it->second["layout"], text_of(k.body, "splitId"));
    if (!split) return Out::error(404, "no split " + text_of(k.body, "splitId"));
    // Limited so that neither half disappears: 1.4 becomes 0.95. Without a number the tab is
    // answered unchanged.
    if (k.body.contains("ratio") && k.body["ratio"].is_number())
      (*split)["ratio"] = std::clamp(k.body["ratio"].get<double>(), 0.05, 0.95);
    return Out::of(c.m.tab_view(k.param("id")), kTabTopics);
  });
  add(r, "POST", "/api/tabs/{id}/input", [](C& c, const Call& k) {
    std::string bytes = text_of(k.body, "text");
    const std::string key = text_of(k.body, "key");
    // A key takes the place of the text. Two names stand for control characters, and any other key
    // is sent just as it was written.
    if (key == "escape") bytes = "\x1b";
    else if (key == "enter") bytes = "\r";
    else if (!key.empty()) bytes = key;
    // Adds a carriage return, which is what the enter key sends, so that a text can be typed and
    // sent off in one request.
    if (k.body.value("submit", false)) bytes += "\r";
    if (!c.type_into(k.param("id"), bytes)) return Out::error(404, "no terminal behind " + k.param("id"));
    return Out::none();
  });

  // --- panes ---
  add(r, "POST", "/api/tabs/{id}/panes", [](C& c, const Call& k) {
    auto it = c.m.tabs.find(k.param("id"));
    if (it == c.m.tabs.end()) return Out::error(404, "no tab " + k.param("id"));
    const std::string space = it->second.value("spaceId", "");
    std::string target = text_of(k.body, "paneId");
    // Without a pane in the request the last one of the list is split.
    if (target.empty() && !it->second["panes"].empty()) target = it->second["panes"].back().value("id", "");
    auto pane = make_pane(c, space, k.body);
    if (!pane) return Out::error(400, "A pane is a shell, an agent or a file");
    json& t = c.m.tabs[k.param("id")];
    // Any direction but "down" puts the new pane to the right.
    const bool down = text_of(k.body, "direction") == "down";
    if (!place_beside(t, target, *pane, down ? "bottom" : "right", c.m.fresh("split")))
      return Out::error(404, "no pane " + target);
    std::vector<std::string> topics = kTabTopics;
    if (pane->contains("conversationId") && (*pane)["conversationId"].is_string()) topics.push_back("conversations");
    return Out::of(c.m.tab_view(k.param("id")), topics);
  });
  add(r, "PATCH", "/api/tabs/{id}/panes/{pane}", [](C& c, const Call& k) {
    auto it = c.m.tabs.find(k.param("id"));
    if (it == c.m.tabs.end()) return Out::error(404, "no tab " + k.param("id"));
    for (auto& p : it->second["panes"]) {
      if (p.value("id", "") != k.param("pane")) continue;
      const std::string name = text_of(k.body, "name");
      // An empty name is stored as null, which takes the given name away again.
      p["name"] = name.empty() ? json() : json(name);
      return Out::of(c.m.tab_view(k.param("id")), kTabTopics);
    }
    return Out::error(404, "no pane " + k.param("pane"));
  });
  add(r, "DELETE", "/api/tabs/{id}/panes/{pane}", [](C& c, const Call& k) {
    if (!c.m.tabs.count(k.param("id"))) return Out::error(404, "no tab " + k.param("id"));
    if (!take_pane(c, k.param("id"), k.param("pane"), true)) return Out::error(404, "no pane " + k.param("pane"));
    // Null tells the client that the tab went with its last pane; indexing without the test would
    // create an empty one.
    json tab = c.m.tabs.count(k.param("id")) ? c.m.tab_view(k.param("id")) : json();
    return Out::of({{"tab", tab}}, {"tabs", "spaces", "conversations"});
  });
  add(r, "POST", "/api/tabs/{id}/panes/{pane}/detach", [](C& c, const Call& k) {
    const std::string space = space_of_tab(c.m, k.param("id"));
    if (space.empty()) return Out::error(404, "no tab " + k.param("id"));
    // A pane alone in its tab has nothing to be detached from; the answer is the present state,
    // without topics.
    if (c.m.tabs[k.param("id")]["panes"].size() < 2) return Out::of(c.m.tabs_view(space));
    // The program is not ended, since the same pane goes on in a tab of its own.
    auto pane = take_pane(c, k.param("id"), k.param("pane"), false);
    if (!pane) return Out::error(404, "no pane " + k.param("pane"));
    new_tab(c.m, space, *pane);
    return Out::of(c.m.tabs_view(space), {"tabs", "spaces", "conversations"});
  });
  add(r, "POST", "/api/tabs/{id}/panes/{pane}/to-tab", [](C& c, const Call& k) {
    const std::string to = text_of(k.body, "tabId");
    if (!c.m.tabs.count(k.param("id")) || !c.m.tabs.count(to)) return Out::error(404, "no tab " + to);
    // The answer shows the tabs of the space the pane goes to, which can differ from the one it
    // left.
    const std::string space = space_of_tab(c.m, to);
    auto pane = take_pane(c, k.param("id"), k.param("pane"), false);
    if (!pane) return Out::error(404, "no pane " + k.param("pane"));
    json& t = c.m.tabs[to];
    // The last pane in the order of the layout, so the newcomer shares the space of that one and
    // leaves the others their size.
    const std::string last = layout::panes(t["layout"]).back();
    place_beside(t, last, *pane, "right", c.m.fresh("split"));
    return Out::of(c.m.tabs_view(space), {"tabs", "spaces", "conversations"});
  });
  add(r, "POST", "/api/tabs/{id}/panes/{pane}/move", [](C& c, const Call& k) {
    auto it = c.m.tabs.find(k.param("id"));
    if (it == c.m.tabs.end()) return Out::error(404, "no tab " + k.param("id"));
    const std::string target = text_of(k.body, "targetPaneId"), side = text_of(k.body, "side", "right");
    if (target == k.param("pane")) return Out::of(c.m.tab_view(k.param("id")));
    json& t = it->second;
    // A copy: the original is dropped from the list below before the pane is put back. It stays
    // null when the tab has no such pane.
    json pane;
    for (const auto& p : t["panes"])
      if (p.value("id", "") == k.param("pane")) pane = p;
    bool has_target = false;
    for (const auto& p : t["panes"]) has_target = has_target || p.value("id", "") == target;
    // Both panes are checked before the layout is touched, so a wrong id leaves the tab as it was.
    if (pane.is_null() || !has_target) return Out::error(404, "no pane to move");
    if (side == "center") {
      // The two panes trade places.
      layout::replace(t["layout"], target, layout::leaf("\x01"));
      layout::replace(t["layout"], k.param("pane"), layout::leaf(target));
      layout::replace(t["layout"], "\x01", layout::leaf(k.param("pane")));
      Model::renumber_panes(t);
    } else {
      json panes = json::array();
      for (const auto& p : t["panes"])
        if (p.value("id", "") != k.param("pane")) panes.push_back(p);
      t["panes"] = panes;
      // Taken out before it is placed again, so that the layout does not hold it twice. The target
      // remains, so the tab cannot become empty as it can in take_pane.
      layout::remove(t["layout"], k.param("pane"));
      place_beside(t, target, pane, side, c.m.fresh("split"));
    }
    return Out::of(c.m.tab_view(k.param("id")), kTabTopics);
  });
  add(r, "POST", "/api/tabs/{id}/panes/{pane}/space", [](C& c, const Call& k) {
    const std::string from = space_of_tab(c.m, k.param("id"));
    if (from.empty()) return Out::error(404, "no tab " + k.param("id"));
    auto pane = take_pane(c, k.param("id"), k.param("pane"), false);
    if (!pane) return Out::error(404, "no pane " + k.param("pane"));
    // The new folder's name is the old one with the model's counter behind it, which keeps it
    // apart from the space it came from.
    const std::string path = folder_of(c.m, from) + "-" + std::to_string(c.m.next + 1);
    const std::string id = new_space(c.m, c.m.workspace_of_space(from), path, "folder");
    // The pane arrives with its conversation and its id, so what runs behind it goes on under the
    // same key.
    new_tab(c.m, id, *pane);
    return Out::of({{"id", id}}, {"spaces", "workspaces", "tabs", "conversations"});
  });
  add(r, "POST", "/api/tabs/{id}/panes/{pane}/restart-agent", [](C& c, const Call& k) {
    json* t = c.m.tabs.count(k.param("id")) ? &c.m.tabs[k.param("id")] : nullptr;
    if (!t) return Out::error(404, "no tab " + k.param("id"));
    for (const auto& p : (*t)["panes"]) {
      // Panes with another id and panes without an agent are passed over alike, so asking for a
      // shell ends in the 404 below.
      if (p.value("id", "") != k.param("pane") || !p.contains("conversationId") || !p["conversationId"].is_string()) continue;
      const std::string id = p["conversationId"].get<std::string>();
      // The old program ends before the new one starts for the same conversation.
      if (c.agents.count(id) && c.hooks.terminals) c.hooks.terminals->end(c.agents[id].key);
      // Tool and mode come from the pane, so the agent returns as it was and keeps its
      // conversation.
      c.start_agent(id, p.value("tool", "claude"), folder_of(c.m, t->value("spaceId", "")), p.value("mode", "") == "chat");
      return Out::none({"conversations", "tabs"});
    }
    return Out::error(404, "no agent in pane " + k.param("pane"));
  });

  // --- an agent on an issue: a worktree of its branch, an agent there given the issue ---
  add(r, "POST", "/api/issues/{id}/start", [](C& c, const Call& k) {
    json* issue = c.m.issue(k.param("id"));
    if (!issue) return Out::error(404, "no issue " + k.param("id"));
    std::string space = text_of(k.body, "spaceId");
    auto it = c.m.spaces.find(space);
    if (it == c.m.spaces.end()) return Out::error(404, "no space " + space);
    const std::string branch = text_of(k.body, "branch");
    const json& git = it->second.record.value("git", json());
    // A worktree is made only if a branch is named, the space has git, and it is on another
    // branch. In the other cases the agent works in the space itself.
    if (!branch.empty() && git.is_object() && git.value("branch", json()) != json(branch)) {
      const std::string repo = it->second.record.value("name", "repo");
      const std::string child = new_space(c.m, it->second.workspace, "/home/demo/worktrees/" + repo + "/" + branch, "worktree", space);
      c.m.spaces[child].record["name"] = repo + ": " + branch;
      c.m.spaces[child].record["git"] = {{"branch", branch}, {"repoName", repo}, {"isRoot", true}, {"linkedWorktree", true}, {"pullRequest", nullptr}};
      // From here on the child takes the space's part: the agent starts in its folder and the tab
      // opens there.
      space = child;
    }
    // The order matters: the agent needs the space, the tab needs the pane, and typing needs the
    // tab.
    json pane = agent_pane(c, space, k.body.value("agent", json::object()));
    const std::string conversation = pane["conversationId"];
    json& tab = new_tab(c.m, space, pane);
    const std::string tab_id = tab.value("id", "");
    // The issue is given to the agent as if typed: identifier, title and a carriage return to send
    // it.
    c.type_into(tab_id, issue->value("identifier", "") + " " + issue->value("title", "") + "\r");
    (*issue)["status"] = "in_progress";
    (*issue)["updatedAt"] = now_ms();
    c.m.listed.erase(k.param("id"));
    // The entry is built after the status has changed, so the answer already shows the issue in
    // progress.
    return Out::of({{"issue", c.m.issue_entry(*issue)}, {"spaceId", space}, {"tabId", tab_id}, {"conversationId", conversation}},
                   {"issues", "spaces", "workspaces", "tabs", "conversations"});
  });

  // --- free terminals ---
  auto new_terminal = [](C& c, const Call& k) {
    // The folder asked for, else the home folder of the preferences, else a fixed one.
    const std::string folder = text_of(k.body, "folder", c.m.preferences.value("homeDir", std::string("/home/demo")));
    json t = {{"id", c.m.fresh("ft")}, {"folder", folder}, {"tool", nullptr}, {"title", base_name(folder)}, {"branch", nullptr}};
    c.m.terminals.push_back(t);
    return Out::of(t, {"terminals"});
  };
  add(r, "POST", "/api/terminals", new_terminal);
  add(r, "DELETE", "/api/terminals/{id}", [](C& c, const Call& k) {
    auto& list = c.m.terminals;
    // Comparing sizes tells whether anything was removed, which saves a search before the erase.
    const auto before = list.size();
    list.erase(std::remove_if(list.begin(), list.end(), [&](const json& t) { return t.value("id", "") == k.param("id"); }), list.end());
    if (list.size() == before) return Out::error(404, "no terminal " + k.param("id"));
    // A free terminal has no pane; the word "free:" in its key keeps it apart from the shells of
    // tabs.
    if (c.hooks.terminals) c.hooks.terminals->end("panes/free:" + k.param("id"));
    return Out::none({"terminals"});
  });
  add(r, "POST", "/api/terminals/{id}/space", [](C& c, const Call& k) {
    auto& list = c.m.terminals;
    auto it = std::find_if(list.begin(), list.end(), [&](const json& t) { return t.value("id", "") == k.param("id"); });
    if (it == list.end()) return Out::error(404, "no terminal " + k.param("id"));
    // Copied out, since the record it belongs to is erased in the next step.
    const std::string folder = it->value("folder", "/home/demo");
    list.erase(it);
    // Looks for a space that already has this folder. If several do, the last one met is taken; if
    // none does, a space is made for it.
    std::string space;
    for (const auto& [id, s] : c.m.spaces)
      if (s.record.value("path", "") == folder) space = id;
    if (space.empty()) space = new_space(c.m, text_of(k.body, "workspaceId", first_workspace(c.m)), folder, "folder");
    json& tab = new_tab(c.m, space, shell_pane(c.m.fresh("p")));
    return Out::of({{"spaceId", space}, {"tab", c.m.tab_view(tab.value("id", ""))}},
                   {"terminals", "spaces", "workspaces", "tabs"});
  });

  // --- icons of groups, spaces, workspaces and hosts ---
  // `change`: the user's choice (PATCH), true for an image of its own (PUT, a URL), null to drop
  // the choice. A choice is kept as "custom" and drawn as it is; the appearance it covers is kept
  // aside, so that dropping the choice brings it back.
  auto set_icon = [](C& c, const Call& k, const json& change) {
    const std::string kind = k.param("kind"), id = k.param("id");
    // Points to the record that carries the icon, wherever it lives, so that the rest need not
    // tell the kinds apart. It stays null for an unknown kind or id.
    json* target = nullptr;
    if (kind == "spaces" && c.m.spaces.count(id)) target = &c.m.spaces[id].record;
    else if (kind == "groups") {
      if (Group* g = c.m.group(id)) target = &g->record;
    } else if (kind == "workspaces" || kind == "hosts") {
      // Hosts and workspaces are kept in lists of the same type, so one loop serves both.
      for (auto& w : kind == "hosts" ? c.m.hosts : c.m.workspaces)
        if (w.value("id", "") == id) target = &w;
    }
    if (!target) return Out::error(404, "no " + kind + " " + id);
    // Checked before anything is written, so a faulty choice leaves the icon that was there.
    if (change.is_object())
      if (auto why = icon_choice_fault(change)) return Out::error(400, *why);
    // The kind is part of the key, as a group and a space could have the same id.
    const std::string key = kind + "/" + id;
    json& a = (*target)["appearance"];
    if (change.is_object()) {
      // Kept at the first choice only: at the second one the appearance is already custom, and
      // storing that would lose the icon to go back to.
      if (!c.m.icon_defaults.count(key))
        c.m.icon_defaults[key] = a.is_object() && a.value("source", "") != "custom" ? a : json();
      json custom = {{"shape", change["shape"]}, {"color", change.value("color", json())}};
      if (change.contains("fill") && change["fill"].is_string()) custom["fill"] = change["fill"];
      // The choice is stored twice in different roles: as "custom", to be remembered, and spread
      // over the fields for drawing. The whole value is replaced, so a fill from an earlier choice
      // does not linger.
      a = {{"custom", custom}, {"source", "custom"}, {"draw", custom["shape"]}, {"color", custom["color"]}};
      if (custom.contains("fill")) a["fill"] = custom["fill"];
      if (kind == "spaces") (*target)["customIcon"] = true;
    } else {
      // Null brings the kept appearance back and forgets it, so the next choice stores it afresh.
      // For true, an image of its own, the appearance is left untouched.
      if (change.is_null())
        if (auto kept = c.m.icon_defaults.find(key); kept != c.m.icon_defaults.end()) {
          a = kept->second;
          c.m.icon_defaults.erase(kept);
        }
      // Of the two values that get here, true means an own image and null that the choice was
      // dropped.
      if (kind == "spaces") (*target)["customIcon"] = change.is_boolean();
    }
    return Out::none({kind == "hosts" || kind == "workspaces" ? "workspaces" : "spaces"});
  };
  // A body that is not an object becomes an empty one, which has no shape and so ends in a 400
  // instead of passing for null or true. The helper is captured by copy, because the handler is
  // called after this function has returned.
  add(r, "PATCH", "/api/{kind}/{id}/icon", [set_icon](C& c, const Call& k) {
    return set_icon(c, k, k.body.is_object() ? k.body : json::object());
  });
  add(r, "PUT", "/api/{kind}/{id}/icon", [set_icon](C& c, const Call& k) { return set_icon(c, k, json(true)); });
  add(r, "POST", "/api/{kind}/{id}/icon/url", [set_icon](C& c, const Call& k) { return set_icon(c, k, json(true)); });
  // Null is the sign to drop the choice; it cannot come from a request's body by way of PATCH.
  add(r, "DELETE", "/api/{kind}/{id}/icon", [set_icon](C& c, const Call& k) { return set_icon(c, k, json()); });
}

}  // namespace fixture_hub::demo
