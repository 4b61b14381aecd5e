// The demo's inside: its model of the hub's data, the views the reads answer with, and the
// helpers its write routes share. Included by the demo's own files only.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "demo.h"

namespace fixture_hub::demo {

using nlohmann::json;

// What one route did: its answer, and the change topics and events it raises once answered.
struct Out {
  int status = 200;
  json body;         // discarded: nothing (204), null: {}
  std::vector<std::string> topics;
  std::vector<std::pair<std::string, json>> events;  // path of the stream, data

  static Out of(json body, std::vector<std::string> topics = {}) {
    Out o;
    o.body = std::move(body);
    o.topics = std::move(topics);
    return o;
  }
  static Out none(std::vector<std::string> topics = {}) {
    Out o;
    o.status = 204;
    o.body = json(json::value_t::discarded);
    o.topics = std::move(topics);
    return o;
  }
  static Out error(int status, const std::string& text) {
    Out o;
    o.status = status;
    o.body = json{{"error", text}};
    return o;
  }
};

struct Space {
  json record;  // the space's own members: no tabs, tabCount, agents or children
  std::string workspace;
  std::string parent;  // empty at the top of its workspace
  std::vector<std::string> children;
  std::vector<std::string> tabs;
  json base_agents = json::object();  // what the data's counts hold beyond the counted conversations
};

struct Group {
  json record;  // id, name, appearance
  std::vector<std::string> spaces;
};

// The top of one workspace: its groups and ungrouped spaces, and their order.
struct Listing {
  std::vector<Group> groups;
  std::vector<std::string> ungrouped;
  std::vector<std::string> order;  // ids of groups and ungrouped spaces
};

struct ClosedTab {
  json tab;
  std::string space;
  std::size_t index = 0;
};

struct Model {
  json workspaces = json::array();
  std::map<std::string, Listing> listings;  // by workspace
  std::map<std::string, Space> spaces;
  std::map<std::string, json> tabs;
  std::map<std::string, ClosedTab> closed;  // closed tabs by id, for a reopen
  json conversations = json::array();
  json archived = json::array();
  std::map<std::string, json> chats;  // chat histories the demo keeps (its own agents)
  std::map<std::string, json> contexts;  // the data's agent contexts, by conversation
  json seats = json::array();
  json terminals = json::array();
  json shell_agents = json::array();
  json inbox = json::array();
  json hosts = json::array();
  json preferences = json::object();
  json runners = json::object();
  json running = json::object();
  json heavy = json::object();
  json writing = json::object();
  json updates = json::object();
  json discovery = json::object();  // by workspace: the discovery answer
  json issues = json::array();  // the details: an entry's members with content, comments, activity
  // The list's own entries, where the data's list and details disagree, until the issue changes.
  std::map<std::string, json> listed;
  std::map<std::string, json> labels;  // by workspace
  json documents = json::array();  // entries
  // Documents no list shows (the data serves them by id alone), still read and written by id.
  json documents_apart = json::array();
  std::map<std::string, std::string> contents;  // document text by id
  // The appearance an icon choice covers, by "kind/id", brought back when the choice is dropped.
  std::map<std::string, json> icon_defaults;
  std::map<std::string, json> dashboards;  // by workspace
  std::map<std::string, json> dashboard_details;  // by id
  std::map<std::string, json> pulls;  // pull request groups by workspace ("" for all)
  std::map<std::string, json> checks;  // a pull request's checks view by "space/number"
  std::map<std::string, json> pull_details;  // a pull request's page by "space/number"
  bool serve_pulls = false;
  std::uint64_t next = 1000;

  std::string fresh(const std::string& prefix) { return prefix + "-" + std::to_string(++next); }

  // --- finding ---
  json* conversation(const std::string& id);
  json* issue(const std::string& id);
  json* document(const std::string& id);  // one of the tree
  json* any_document(const std::string& id);  // one of the tree or one apart
  Group* group(const std::string& id, std::string* workspace = nullptr);
  // The tab holding `pane`, or null.
  json* tab_of_pane(const std::string& pane, std::string* tab_id = nullptr);
  // The tab showing conversation `id`, or null.
  json* tab_of_conversation(const std::string& id, std::string* tab_id = nullptr);
  std::string workspace_of_space(const std::string& id) const;

  // --- views: what the reads answer with ---
  json space_view(const std::string& id) const;
  json listing_view(const std::string& workspace) const;
  json workspaces_view() const;
  json tab_view(const std::string& id) const;
  json tabs_view(const std::string& space) const;
  json tab_target(const std::string& id) const;
  json conversation_view(const json& c) const;
  json conversations_view(bool archived) const;
  json issue_entry(const json& detail) const;
  json issues_view(const std::string& workspace) const;
  json document_detail(const json& entry) const;
  // The documents graph of a workspace: its groups, spaces, folders and documents, the issues its
  // documents mention, and what joins them, all found in the documents as they now stand.
  json graph_view(const std::string& workspace) const;

  // --- changes shared by routes ---
  // Renumbers the space's tabs 1..n in order; number-named tabs take their new number.
  void renumber_tabs(const std::string& space);
  // Renumbers a tab's panes in layout order.
  static void renumber_panes(json& tab);
  // Removes a space, its children and their tabs from every list.
  void drop_space(const std::string& id);
  // Takes a space out of its group or the ungrouped list (not its children).
  void unlist_space(const std::string& id);
};

// Layout trees of tabs.
namespace layout {
json leaf(const std::string& pane);
json split(const std::string& id, const std::string& direction, double ratio, json first, json second);
// The pane ids in order, first before second.
std::vector<std::string> panes(const json& node);
// Replaces the leaf of `pane` with `with`; false when it is not there.
bool replace(json& node, const std::string& pane, const json& with);
// Removes the leaf of `pane`, its sibling taking the split's place; false when it is not there.
bool remove(json& node, const std::string& pane);
json* find_split(json& node, const std::string& id);
}  // namespace layout

std::int64_t now_ms();
std::string text_of(const json& body, const char* key, const std::string& fallback = {});
// The last part of a path, without trailing slashes.
std::string base_name(std::string path);
// Moves `id` in `list` to `index` of the list without it (at the end when past it).
void move_to(std::vector<std::string>& list, const std::string& id, std::size_t index);

// One request as a route sees it.
struct Call {
  const Request& request;
  Params params;
  json body;  // the parsed body; null when empty or not JSON
  std::string param(const std::string& name) const {
    for (auto& [k, v] : params)
      if (k == name) return v;
    return {};
  }
  std::string query(const std::string& name) const { return request.query_value(name); }
};

// A route gives an Out; status 0 leaves the request to the route files.
using Handler = std::function<Out(Demo::Core&, const Call&)>;
struct Route {
  Pattern pattern;
  Handler handler;
};
using Routes = std::vector<Route>;
void add_read_routes(Routes& routes);
void add_work_routes(Routes& routes);
void add_item_routes(Routes& routes);
void add_agent_routes(Routes& routes);

// Fills `m` from the route files; `scale` adds generated spaces, agents, issues, pull requests,
// documents and messages.
class DataSource;
void load(Model& m, const DataSource& data);
void scale_up(Model& m, int scale);

// The route files as the demo reads them: GET answers by path.
class DataSource {
 public:
  DataSource(const std::vector<RouteSpec>& routes, const Params& builtins) : routes_(routes), builtins_(builtins) {}
  // The body a GET of `path` (with its query) answers with status 200, when a route file has one.
  std::optional<json> get(const std::string& path) const;
  // The bodies of the GET routes of `prefix` followed by one literal segment ("/api/documents/"
  // gives every document's detail), in the files' order.
  std::vector<json> bodies_under(const std::string& prefix) const;

 private:
  const std::vector<RouteSpec>& routes_;
  const Params& builtins_;
};

}  // namespace fixture_hub::demo

namespace fixture_hub {

struct Demo::Core {
  Params builtins;
  int scale = 1;
  DemoHooks hooks;
  demo::Model initial;
  std::mutex mutex;  // guards `m` and `agents`
  demo::Model m;
  // The demo's agents: conversation id to what its program said last.
  struct Agent {
    std::string key;  // terminal session
    std::uint64_t run = 0;  // which start of its program: a late line of an earlier one is ignored
    std::string tool;
    bool chat = false;
    int turns = 0;
    std::string request;  // the pending permission's id
    std::string message;  // the assistant message of the current turn
    bool prompted = false;  // a prompt came in through the hub before the program reported it
    bool ready = false;     // the program waits at its prompt; what is typed before waits here
    std::string typed;
  };
  std::map<std::string, Agent> agents;
  std::uint64_t runs = 0;
  std::weak_ptr<Core> self;

  // Runs the program of conversation `id` in a pty; with the lock held.
  void start_agent(const std::string& id, const std::string& tool, const std::string& folder, bool chat);
  // A line the program of start `run` wrote on descriptor 3.
  void agent_status(const std::string& id, std::uint64_t run, const std::string& line);
  // Types into the terminal that tab, pane or conversation `target` stands for; with the lock held.
  bool type_into(const std::string& target, const std::string& bytes);
  // Publishes what a change raised; without the lock.
  void publish(const demo::Out& out);
  // Ends every agent program.
  void end_agents();
};

}  // namespace fixture_hub
