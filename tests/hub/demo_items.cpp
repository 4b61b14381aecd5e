// The demo's writes of everything beside the workbench: issues with their labels and comments,
// documents, dashboards, preferences and the settings pages, hosts, runners, running processes,
// the inbox, pull requests and pane files.
#include <algorithm>
#include <cmath>

#include "demo_core.h"

namespace fixture_hub::demo {

namespace {

using C = Demo::Core;

// The optional query is the part of the pattern that names query parameters, as the discovery
// routes do with {"workspace", "*"}.
void add(Routes& r, const char* method, const std::string& path, Handler h, Params query = {}) {
  r.push_back({Pattern(method, path, std::move(query)), std::move(h)});
}

// The pointer leads into the list itself, so a change through it changes the model. Adding to or
// erasing from the list can leave it dangling. Entries that are not objects are passed over.
json* by_id(json& list, const std::string& id) {
  for (auto& e : list)
    if (e.is_object() && e.value("id", "") == id) return &e;
  return nullptr;
}

// Tells whether something was removed, which the routes turn into a 404 when it was not. `list`
// has to be an array, as erase throws on a null value. Another `key` serves entries that go by
// something else than an id, such as runners by their name.
bool erase_id(json& list, const std::string& id, const char* key = "id") {
  const auto before = list.size();
  list.erase(std::remove_if(list.begin(), list.end(), [&](const json& e) { return e.is_object() && e.value(key, "") == id; }),
             list.end());
  return list.size() != before;
}

// --- issues ---

const char* kIssueStatuses[] = {"backlog", "todo", "in_progress", "in_review", "done", "canceled"};
const char* kPriorities[] = {"none", "urgent", "high", "medium", "low"};

// `n` must be the length of `words`: 6 for the statuses and 5 for the priorities. A word added to
// a list needs its count raised at the calls in patch_issue and in the route for new issues. A
// value that is not text is refused without a throw.
bool one_of(const json& v, const char* const* words, std::size_t n) {
  if (!v.is_string()) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (v.get<std::string>() == words[i]) return true;
  return false;
}

// Appends to the issue's history. `from` and `to` stay null for events that have no old and new
// value, such as "created" or "content".
void activity(C& c, json& issue, const std::string& type, json from = nullptr, json to = nullptr) {
  issue["activity"].push_back({{"id", c.m.fresh("a")}, {"issueId", issue.value("id", "")}, {"actor", "owner"},
                               {"type", type}, {"from", std::move(from)}, {"to", std::move(to)}, {"at", now_ms()}});
}

// The identifier's letters of a workspace's issues ("DEMO" of "DEMO-3").
std::string issue_prefix(const Model& m, const std::string& workspace) {
  // The letters come from the first issue here whose identifier has a dash, cut at the last one:
  // "MY-APP-12" gives "MY-APP". This keeps new identifiers in line with those already there.
  for (const auto& i : m.issues)
    if (i.value("workspaceId", "") == workspace) {
      const std::string id = i.value("identifier", "");
      if (auto dash = id.rfind('-'); dash != std::string::npos) return id.substr(0, dash);
    }
  // With no issue to go by, the first four letters of the workspace's name are taken in upper
  // case, passing over digits and blanks: "Web shop 2" gives "WEBS". A name without letters gives
  // "WS".
  std::string p;
  for (const auto& w : m.workspaces)
    if (w.value("id", "") == workspace)
      for (char ch : w.value("name", std::string("WS")))
        if (std::isalpha(static_cast<unsigned char>(ch)) && p.size() < 4) p.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
  return p.empty() ? "WS" : p;
}

// Applies an issue change; the fields that fail their type are refused.
std::optional<std::string> patch_issue(C& c, json& issue, const json& b) {
  if (!b.is_object()) return "An issue change is an object";
  // The listed entry is a second view of the issue that graph_view prefers to the record. It has
  // to go, or the graph would keep showing the title and status from before the change.
  c.m.listed.erase(issue.value("id", ""));
  // The checks that can refuse come before the first assignment, so a refused change leaves the
  // issue's fields as they were. Keep new checks in this part.
  if (b.contains("status") && !one_of(b["status"], kIssueStatuses, 6)) return "unknown status";
  if (b.contains("priority") && !one_of(b["priority"], kPriorities, 5)) return "unknown priority";
  for (const char* k : {"title", "content"})
    if (b.contains(k) && !b[k].is_string()) return std::string(k) + " is text";
  const std::int64_t now = now_ms();
  if (b.contains("title")) issue["title"] = b["title"];
  if (b.contains("content")) {
    issue["content"] = b["content"];
    activity(c, issue, "content");
  }
  // Setting the status it already has is no change: no activity is written and completedAt keeps
  // its time.
  if (b.contains("status") && b["status"] != issue["status"]) {
    // The activity is written before the assignment, while the issue still holds the old status
    // for `from`.
    activity(c, issue, "status", issue["status"], b["status"]);
    issue["status"] = b["status"];
    const std::string s = b["status"].get<std::string>();
    issue["completedAt"] = s == "done" || s == "canceled" ? json(now) : json();
  }
  if (b.contains("priority") && b["priority"] != issue["priority"]) {
    activity(c, issue, "priority", issue["priority"], b["priority"]);
    issue["priority"] = b["priority"];
  }
  // Labels that are not a list are ignored rather than refused. The given list replaces the old
  // one whole; it is not merged.
  if (b.contains("labelIds") && b["labelIds"].is_array()) issue["labelIds"] = b["labelIds"];
  // Text sets the parent and anything else, null included, takes it away. dueDate below follows
  // the same rule.
  if (b.contains("parentId")) issue["parentId"] = b["parentId"].is_string() ? b["parentId"] : json();
  if (b.contains("links") && b["links"].is_array()) {
    // The old and new lists are compared by length alone, and before the old one is replaced.
    // Going from two links to three writes an activity; swapping one link for another does not.
    if (b["links"].size() > issue.value("links", json::array()).size()) activity(c, issue, "link-added");
    issue["links"] = b["links"];
  }
  if (b.contains("dueDate")) issue["dueDate"] = b["dueDate"].is_string() ? b["dueDate"] : json();
  // The request carries a yes or no while the issue holds a time: true stamps it with now, false
  // sets it back to null.
  if (b.contains("archived") && b["archived"].is_boolean()) issue["archivedAt"] = b["archived"].get<bool>() ? json(now) : json();
  issue["updatedAt"] = now;
  return std::nullopt;
}

// --- documents ---

double next_position(const json& list, const std::string& workspace, const json& parent) {
  // Positions are compared among siblings, that is entries of the same workspace and parent. An
  // entry without a parentId counts as having null.
  double top = 0;
  for (const auto& e : list)
    if (e.value("workspaceId", "") == workspace && e.value("parentId", json()) == parent)
      top = std::max(top, e.value("position", 0.0));
  // Rounding down first brings the end back to whole numbers after halving has made fractions: a
  // top of 3.5 gives 4, and a list without siblings gives 1.
  return std::floor(top) + 1;
}

// A position just before `before` among the siblings under `parent` (at the end without it).
double position_before(const json& list, const std::string& workspace, const json& parent, const json& before,
                       const std::string& self) {
  if (!before.is_string()) return next_position(list, workspace, parent);
  // -1e300 stands for "no sibling below the target", far under the positions these functions hand
  // out.
  double target = 0, below = -1e300;
  bool found = false;
  for (const auto& e : list) {
    if (e.value("id", "") == before.get<std::string>()) {
      target = e.value("position", 0.0);
      found = true;
    }
  }
  // An id that is not in the list is treated like no id: the entry goes to the end instead of the
  // request failing.
  if (!found) return next_position(list, workspace, parent);
  // Finds the nearest sibling below the target. The moved entry itself is left out, or its old
  // place could count as the neighbour and the middle be taken against itself. A new document's id
  // is not in the list yet, so there this has no effect.
  for (const auto& e : list)
    if (e.value("id", "") != self && e.value("workspaceId", "") == workspace && e.value("parentId", json()) == parent &&
        e.value("position", 0.0) < target)
      below = std::max(below, e.value("position", 0.0));
  // The middle of the gap lets one entry move without renumbering the others: between 2 and 4 it
  // gets 3, and the next one put before 4 gets 3.5. Before a first entry at 1 it gets 0.
  return below == -1e300 ? target - 1 : (below + target) / 2;
}

// A re-run's jobs wait this long in the queue before they start, as on a forge.
constexpr std::int64_t kQueuedMs = 1000;
// The time at which a queued run is due to start, kept inside the run itself. start_rerun_jobs
// removes it once used, and the checks route strips it from its answer.
constexpr const char* kRunningAt = "demoRunningAt";

// Serves jobs, runs and the other checks alike. Since a cancelled one counts as failed, it can be
// run again and adds to the page's failed count.
bool failed_state(const json& x) {
  const std::string state = x.value("state", "");
  return state == "failed" || state == "cancelled";
}

// The run's failed and cancelled jobs go back to the queue with their steps; the run with them.
bool rerun_failed_jobs(json& run, std::int64_t now) {
  // Jobs that passed or were skipped keep their state and times; just the failed and cancelled
  // ones start over.
  bool any = false;
  for (auto& job : run["jobs"]) {
    if (!failed_state(job)) continue;
    any = true;
    job["state"] = "queued";
    // The old times are erased rather than set to null, so a job in the queue looks like one that
    // has not run yet.
    job.erase("startedAt");
    job.erase("completedAt");
    for (auto& step : job["steps"]) {
      step["state"] = "queued";
      step.erase("startedAt");
      step.erase("completedAt");
    }
  }
  // A run that is itself marked failed may be run again even when none of its jobs are. False
  // means neither was the case, nothing was changed, and the route answers 409.
  if (!any && !failed_state(run)) return false;
  run["state"] = "queued";
  // A run without an attempt number counts as its first, so its first re-run becomes attempt 2.
  run["attempt"] = run.value("attempt", 1) + 1;
  run["updatedAt"] = now;
  // No timer is set. The due time is stored here and start_rerun_jobs acts on it at the next read
  // of the pull request or its checks.
  run[kRunningAt] = now + kQueuedMs;
  return true;
}

// The page's checks, counted and listed from its checks view (every run's jobs, then the other
// checks), so that its indicator, the indicator's card and the checks tab tell the same.
void count_checks(json& page, const json& view) {
  std::uint32_t passed = 0, failed = 0, pending = 0, skipped = 0;
  json list = json::array();
  auto add_check = [&](const json& x, const json& workflow) {
    // A check without a state counts as queued and so falls under pending, as does "running" or
    // another state not named below. Together the four counts therefore equal the length of the
    // list.
    const std::string state = x.value("state", "queued");
    if (state == "passed") ++passed;
    else if (failed_state(x)) ++failed;
    else if (state == "skipped") ++skipped;
    else ++pending;
    list.push_back({{"name", x.value("name", "")}, {"workflow", workflow}, {"state", state},
                    {"url", x.value("url", json())}, {"description", x.value("description", json())}});
  };
  // A job takes the workflow name of its run, while the other checks bring their own. Missing
  // lists read as empty, which gives zero counts and an empty checkList.
  for (const auto& run : view.value("runs", json::array()))
    for (const auto& job : run.value("jobs", json::array())) add_check(job, run.value("workflow", json()));
  for (const auto& other : view.value("others", json::array())) add_check(other, other.value("workflow", json()));
  page["checks"] = {{"passed", passed}, {"failed", failed}, {"pending", pending}, {"skipped", skipped}};
  page["checkList"] = std::move(list);
}

// Once its wait is over a queued run is running: its queued jobs start on their first step.
void start_rerun_jobs(json& view, std::int64_t now) {
  for (auto& run : view["runs"]) {
    // Runs without the mark were not re-run or have already started, and those whose time is still
    // ahead stay queued. Calling this again is therefore harmless.
    if (!run.contains(kRunningAt) || run[kRunningAt].get<std::int64_t>() > now) continue;
    // The start is recorded as the time it was due, not the time of this read. A re-run at 5000 is
    // due at 6000: a read at 5500 still shows it queued, and one at 9000 shows it running since
    // 6000.
    const std::int64_t at = run[kRunningAt].get<std::int64_t>();
    // Removing the mark is what makes the start happen once; otherwise later reads would set the
    // run back to running with the same time.
    run.erase(kRunningAt);
    run["state"] = "running";
    run["updatedAt"] = at;
    for (auto& job : run["jobs"]) {
      // The run may also hold jobs that passed in the earlier attempt; they are not queued and
      // stay as they are.
      if (job.value("state", "") != "queued") continue;
      job["state"] = "running";
      job["startedAt"] = at;
      // The empty check must come first, since indexing an empty or missing list with [0] would
      // add a null step to it.
      if (!job["steps"].empty()) {
        job["steps"][0]["state"] = "running";
        job["steps"][0]["startedAt"] = at;
      }
    }
  }
}

}  // namespace

// The handlers are stored in `r` and run after this function has returned, so they must not hold
// references to its locals. Helpers shared by several routes are captured by value for that
// reason.
void add_item_routes(Routes& r) {
  // --- issues ---
  add(r, "POST", "/api/issues", [](C& c, const Call& k) {
    const json& b = k.body;
    const std::string ws = text_of(b, "workspaceId");
    const std::string title = text_of(b, "title");
    if (ws.empty() || title.empty()) return Out::error(400, "A new issue needs a workspace and a title");
    // Checked here because a new issue does not go through patch_issue. A status or priority left
    // out becomes "backlog" or "none" further down.
    if (b.contains("status") && !one_of(b["status"], kIssueStatuses, 6)) return Out::error(400, "unknown status");
    if (b.contains("priority") && !one_of(b["priority"], kPriorities, 5)) return Out::error(400, "unknown priority");
    // Numbers and positions run per workspace. The highest number in use is taken, not the count
    // of issues, so a gap in the numbering does not lead to a number that is already taken.
    std::uint64_t number = 0;
    double position = 0;
    for (const auto& i : c.m.issues)
      if (i.value("workspaceId", "") == ws) {
        number = std::max(number, i.value("number", std::uint64_t{0}));
        position = std::max(position, i.value("position", 0.0));
      }
    const std::int64_t now = now_ms();
    const std::string id = c.m.fresh("i");
    // With DEMO-3 as the highest in the workspace, the new issue gets number 4 and the identifier
    // "DEMO-4". The new position is one past the highest, rounded down, which puts the issue at
    // the end.
    json issue = {{"id", id}, {"identifier", issue_prefix(c.m, ws) + "-" + std::to_string(number + 1)},
                  {"workspaceId", ws}, {"number", number + 1}, {"title", title},
                  {"status", b.value("status", json("backlog"))}, {"priority", b.value("priority", json("none"))},
                  {"labelIds", json::array()}, {"parentId", b.value("parentId", json())}, {"links", json::array()},
                  {"position", std::floor(position) + 1}, {"dueDate", nullptr}, {"estimate", nullptr},
                  {"createdBy", "owner"}, {"reviewedAt", nullptr}, {"createdAt", now}, {"updatedAt", now},
                  {"completedAt", nullptr}, {"archivedAt", nullptr}, {"content", text_of(b, "content")},
                  {"comments", json::array()}, {"activity", json::array()}};
    // The activity has to be written before the push, because push_back stores a copy and a later
    // change to `issue` would not reach the model.
    activity(c, issue, "created");
    c.m.issues.push_back(issue);
    return Out::of(c.m.issue_entry(issue), {"issues"});
  });
  add(r, "PATCH", "/api/issues/{id}", [](C& c, const Call& k) {
    json* issue = c.m.issue(k.param("id"));
    if (!issue) return Out::error(404, "no issue " + k.param("id"));
    // patch_issue returns the reason when it refuses, and that text becomes the body of the 400.
    // Without a reason the change has been applied.
    if (auto err = patch_issue(c, *issue, k.body)) return Out::error(400, *err);
    return Out::of(c.m.issue_entry(*issue), {"issues"});
  });
  add(r, "POST", "/api/issues/{id}/move", [](C& c, const Call& k) {
    json* issue = c.m.issue(k.param("id"));
    if (!issue) return Out::error(404, "no issue " + k.param("id"));
    // A move to another column is a status change as well. It goes through patch_issue so that it
    // is checked, written to the activity and reflected in completedAt. An unknown status ends the
    // request before the position is touched.
    if (k.body.contains("status")) {
      if (auto err = patch_issue(c, *issue, {{"status", k.body["status"]}})) return Out::error(400, *err);
    }
    const json before = k.body.value("beforeId", json());
    (*issue)["position"] = position_before(c.m.issues, issue->value("workspaceId", ""), json(), before, k.param("id"));
    // Issues sit under no parent in this ordering: compare by workspace only.
    if (before.is_string()) {
      double target = 0, below = -1e300;
      // The same halving as in position_before but without regard to parents, so subissues count
      // as neighbours too. With a target at 5 and the nearest one below at 3, the issue lands at
      // 4.
      for (const auto& i : c.m.issues)
        if (i.value("id", "") == before.get<std::string>()) target = i.value("position", 0.0);
      for (const auto& i : c.m.issues)
        if (i.value("id", "") != k.param("id") && i.value("workspaceId", "") == issue->value("workspaceId", "") &&
            i.value("position", 0.0) < target)
          below = std::max(below, i.value("position", 0.0));
      (*issue)["position"] = below == -1e300 ? target - 1 : (below + target) / 2;
    }
    (*issue)["updatedAt"] = now_ms();
    return Out::of(c.m.issue_entry(*issue), {"issues"});
  });
  add(r, "POST", "/api/issues/{id}/review", [](C& c, const Call& k) {
    json* issue = c.m.issue(k.param("id"));
    // The time of the review is set on its own: neither updatedAt nor the activity changes.
    if (!issue) return Out::error(404, "no issue " + k.param("id"));
    (*issue)["reviewedAt"] = now_ms();
    return Out::none({"issues"});
  });
  add(r, "POST", "/api/issues/{id}/comments", [](C& c, const Call& k) {
    json* issue = c.m.issue(k.param("id"));
    if (!issue) return Out::error(404, "no issue " + k.param("id"));
    const std::string content = text_of(k.body, "content");
    // The text is checked before the comment gets an id, so a refused comment leaves the issue
    // untouched.
    if (content.empty()) return Out::error(400, "A comment needs some text");
    (*issue)["comments"].push_back({{"id", c.m.fresh("cm")}, {"issueId", k.param("id")}, {"author", "owner"},
                                    {"content", content}, {"createdAt", now_ms()}, {"editedAt", nullptr}});
    (*issue)["updatedAt"] = now_ms();
    return Out::none({"issues"});
  });
  add(r, "POST", "/api/issue-labels", [](C& c, const Call& k) {
    const std::string ws = text_of(k.body, "workspaceId"), name = text_of(k.body, "name");
    if (ws.empty() || name.empty()) return Out::error(400, "A label needs a workspace and a name");
    json& labels = c.m.labels[ws];
    // Looking up a workspace that has no labels yet creates a null entry, which is made into a
    // list here.
    if (!labels.is_array()) labels = json::array();
    // Names are unique within a workspace and compared exactly, so "Bug" and "bug" can both exist.
    // The same name in another workspace does not matter.
    for (const auto& l : labels)
      if (l.value("name", "") == name) return Out::error(409, "A label of that name exists");
    json label = {{"id", c.m.fresh("l")}, {"workspaceId", ws}, {"name", name}, {"color", text_of(k.body, "color", "#64748b")},
                  {"isGroup", false}, {"groupId", k.body.value("groupId", json())}};
    labels.push_back(label);
    return Out::of(label, {"issues"});
  });

  // --- documents ---
  add(r, "POST", "/api/documents", [](C& c, const Call& k) {
    const std::string ws = text_of(k.body, "workspaceId");
    if (ws.empty()) return Out::error(400, "A document needs a workspace");
    const json parent = k.body.value("parentId", json());
    const std::int64_t now = now_ms();
    const std::string id = c.m.fresh("d");
    // Just the word "folder" makes a folder; another kind or none gives a document. The default
    // title follows from it.
    const bool folder = text_of(k.body, "kind") == "folder";
    // The position is worked out while the entry is still outside the list, so it does not count
    // among its own siblings. A parent that is not text is stored as null, which puts the entry at
    // the top level.
    json entry = {{"id", id}, {"workspaceId", ws}, {"parentId", parent.is_string() ? parent : json()},
                  {"kind", folder ? "folder" : "document"}, {"title", text_of(k.body, "title", folder ? "New folder" : "Untitled")},
                  {"links", json::array()}, {"position", position_before(c.m.documents, ws, parent, k.body.value("beforeId", json()), id)},
                  {"createdAt", now}, {"updatedAt", now}};
    // `entry` goes in as a copy. The answer is built from the local one, which is the same at this
    // point.
    c.m.documents.push_back(entry);
    return Out::of(c.m.document_detail(entry), {"documents"});
  });
  add(r, "PATCH", "/api/documents/{id}", [](C& c, const Call& k) {
    json* d = c.m.any_document(k.param("id"));
    if (!d) return Out::error(404, "no document " + k.param("id"));
    // Fields of the wrong type are passed over without an error, unlike those of an issue. The
    // parent and the position are not changed here; the move route does that.
    if (k.body.contains("title") && k.body["title"].is_string()) (*d)["title"] = k.body["title"];
    if (k.body.contains("links") && k.body["links"].is_array()) (*d)["links"] = k.body["links"];
    // The text is kept apart from the entry, in `contents` under the document's id. graph_view
    // reads mentions and wiki links from there, so new text shows in the graph at its next read.
    if (k.body.contains("content") && k.body["content"].is_string()) c.m.contents[k.param("id")] = k.body["content"];
    (*d)["updatedAt"] = now_ms();
    return Out::of(c.m.document_detail(*d), {"documents"});
  });
  add(r, "DELETE", "/api/documents/{id}", [](C& c, const Call& k) {
    if (!c.m.any_document(k.param("id"))) return Out::error(404, "no document " + k.param("id"));
    erase_id(c.m.documents_apart, k.param("id"));
    // A folder goes with everything under it.
    std::vector<std::string> gone = {k.param("id")};
    // `gone` grows while it is walked, which takes in deeper levels: deleting d1 with the folder
    // d2 inside finds d2 first, then d3 under d2. It goes by index because push_back may move the
    // vector's storage. Nothing is erased until the whole set is known.
    for (std::size_t i = 0; i < gone.size(); ++i)
      for (const auto& d : c.m.documents)
        if (d.value("parentId", json()) == gone[i]) gone.push_back(d.value("id", ""));
    // The text goes along with the entry, so `contents` keeps nothing under an id that no longer
    // exists.
    for (const auto& id : gone) {
      erase_id(c.m.documents, id);
      c.m.contents.erase(id);
    }
    return Out::none({"documents"});
  });
  add(r, "POST", "/api/documents/{id}/move", [](C& c, const Call& k) {
    json* d = c.m.document(k.param("id"));
    if (!d) return Out::error(404, "no document " + k.param("id"));
    // Leaving parentId out means the top level, not the present folder. The new parent is stored
    // first and then read back for the position, so that the neighbours are those of the new
    // folder.
    const json parent = k.body.value("parentId", json());
    (*d)["parentId"] = parent.is_string() ? parent : json();
    (*d)["position"] = position_before(c.m.documents, d->value("workspaceId", ""), (*d)["parentId"],
                                       k.body.value("beforeId", json()), k.param("id"));
    (*d)["updatedAt"] = now_ms();
    return Out::none({"documents"});
  });
  add(r, "POST", "/api/documents/{id}/attachments", [](C& c, const Call& k) {
    if (!c.m.any_document(k.param("id"))) return Out::error(404, "no document " + k.param("id"));
    // The name comes from the query because the request's body is the file itself.
    const std::string name = k.query("name").empty() ? "attachment" : k.query("name");
    const std::string id = c.m.fresh("a");
    std::string lower = name;
    for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // An image is told by the ending of its name, in lower or upper case; the content is not
    // looked at.
    const bool image = lower.ends_with(".png") || lower.ends_with(".jpg") || lower.ends_with(".jpeg") || lower.ends_with(".gif");
    // The body is measured for its size and not stored by this route. The embed is the text to put
    // into the document: "![plan.png](attachment:a5)" for an image, and the same without the "!"
    // for another file.
    return Out::of({{"id", id}, {"documentId", k.param("id")}, {"name", name}, {"size", k.request.body.size()},
                    {"mime", image ? "image/png" : "application/octet-stream"}, {"kind", image ? "image" : "file"},
                    {"url", "/api/documents/" + percent_encode(k.param("id")) + "/attachments/" + id},
                    {"embed", (image ? "![" : "[") + name + "](attachment:" + id + ")"}},
                   {"documents"});
  });

  // --- dashboards ---
  add(r, "POST", "/api/dashboards", [](C& c, const Call& k) {
    const std::string conversation = text_of(k.body, "conversationId"), page = text_of(k.body, "path");
    const json* conv = c.m.conversation(conversation);
    if (!conv || page.empty()) return Out::error(400, "A dashboard needs a conversation and a page");
    // The workspace is not part of the request; it follows from the space that the conversation
    // belongs to.
    const std::string ws = c.m.workspace_of_space(conv->value("spaceId", ""));
    const std::int64_t now = now_ms();
    json d = {{"id", c.m.fresh("db")}, {"workspaceId", ws}, {"title", base_name(page)}, {"icon", nullptr},
              {"conversationId", conversation}, {"sourcePath", page}, {"refreshRequestedAt", nullptr},
              {"createdAt", now}, {"updatedAt", now}};
    // A dashboard is held twice, in its workspace's list and by id in the details. Changes have to
    // reach both copies, which is what dashboard_change below is for.
    c.m.dashboards[ws].push_back(d);
    c.m.dashboard_details[d["id"]] = d;
    return Out::of(d, {"dashboards"});
  });
  // Applies one change to both copies of a dashboard and returns a copy of the detail, or nothing
  // for an unknown id. `change` runs once on the detail and again on the list entry, so it should
  // give the same result each time and not, say, add to a list or count up.
  auto dashboard_change = [](C& c, const std::string& id, const std::function<void(json&)>& change) -> std::optional<json> {
    auto it = c.m.dashboard_details.find(id);
    if (it == c.m.dashboard_details.end()) return std::nullopt;
    change(it->second);
    for (auto& [ws, list] : c.m.dashboards)
      if (json* e = by_id(list, id)) change(*e);
    return it->second;
  };
  // dashboard_change is captured by value, as the handler outlives the local variable.
  add(r, "PATCH", "/api/dashboards/{id}", [dashboard_change](C& c, const Call& k) {
    auto d = dashboard_change(c, k.param("id"), [&](json& x) {
      if (k.body.contains("title") && k.body["title"].is_string()) x["title"] = k.body["title"];
      x["updatedAt"] = now_ms();
    });
    return d ? Out::of(*d, {"dashboards"}) : Out::error(404, "no dashboard " + k.param("id"));
  });
  add(r, "POST", "/api/dashboards/{id}/refresh", [dashboard_change](C& c, const Call& k) {
    auto d = dashboard_change(c, k.param("id"), [](json& x) { x["refreshRequestedAt"] = now_ms(); });
    return d ? Out::of(*d, {"dashboards"}) : Out::error(404, "no dashboard " + k.param("id"));
  });
  add(r, "DELETE", "/api/dashboards/{id}", [](C& c, const Call& k) {
    // The details decide whether the dashboard exists. The lists are then cleared without a lookup
    // of its workspace, since the id is found in whichever list holds it.
    if (!c.m.dashboard_details.erase(k.param("id"))) return Out::error(404, "no dashboard " + k.param("id"));
    for (auto& [ws, list] : c.m.dashboards) erase_id(list, k.param("id"));
    return Out::none({"dashboards"});
  });

  // --- preferences and the settings pages ---
  add(r, "PATCH", "/api/preferences", [](C& c, const Call& k) {
    if (!k.body.is_object()) return Out::error(400, "A preference change is an object");
    json& p = c.m.preferences;
    for (auto& [key, v] : k.body.items()) {
      // Merged tool by tool, so that switching one tool leaves the settings of the others in
      // place. Other preferences are replaced whole.
      if (key == "agentRtk" && v.is_object()) {
        if (!p["agentRtk"].is_object()) p["agentRtk"] = json::object();
        for (auto& [tool, on] : v.items()) p["agentRtk"][tool] = on;
        continue;
      }
      p[key] = v;
      // A value set by hand is no longer the default; null takes the default back.
      for (const char* k2 : {"storageDir", "agentLimit", "agentDefault"}) {
        if (key != k2) continue;
        // The names are built from the key: "storageDir" gives "customStorageDir" and
        // "defaultStorageDir". "agentDefault" is the exception, with "customAgentDefault" and the
        // fallback "hostAgentDefault".
        std::string custom = std::string("custom") + static_cast<char>(std::toupper(key[0])) + key.substr(1);
        std::string fallback = key == "agentDefault" ? "hostAgentDefault"
                                                    : std::string("default") + static_cast<char>(std::toupper(key[0])) + key.substr(1);
        // Preferences that carry no such flag are left without one; the value set above simply
        // stands.
        if (!p.contains(custom)) continue;
        p[custom] = !v.is_null();
        // The null written above is replaced by the default, so a reader sees the value in force.
        // Without a stored default the null stays.
        if (v.is_null() && p.contains(fallback)) p[key] = p[fallback];
      }
    }
    return Out::of(p, {"workspaces"});
  });
  add(r, "PATCH", "/api/writing", [](C& c, const Call& k) {
    if (!k.body.is_object()) return Out::error(400, "A change is an object");
    json& s = c.m.writing["settings"];
    if (!s.is_object()) s = json::object();
    // The change may come wrapped in "settings" or bare as the body itself. Either way its keys
    // are merged into the stored settings, and keys it does not name keep their values.
    const json& change = k.body.contains("settings") && k.body["settings"].is_object() ? k.body["settings"] : k.body;
    for (auto& [key, v] : change.items()) s[key] = v;
    return Out::of(c.m.writing);
  });
  add(r, "PUT", "/api/writing/key", [](C& c, const Call& k) {
    const std::string provider = text_of(k.body, "provider", "anthropic");
    const std::string key = text_of(k.body, "key");
    json& keys = c.m.writing["keys"];
    if (!keys.is_object()) keys = json::object();
    // An empty or missing key is how a provider's key is removed: its entry stays, marked as not
    // configured.
    if (key.empty()) {
      keys[provider] = {{"configured", false}};
    } else {
      // Only a hint of the key is kept and shown.
      keys[provider] = {{"configured", true}, {"hint", key.substr(0, std::min<std::size_t>(3, key.size())) + "…" +
                                                          key.substr(key.size() > 4 ? key.size() - 4 : 0)}};
    }
    return Out::of(c.m.writing);
  });
  add(r, "PUT", "/api/discovery", [](C& c, const Call& k) {
    json& d = c.m.discovery[k.query("workspace")];
    // The first change for a workspace creates its discovery with empty lists. The hide route does
    // not do this and answers 404 until a discovery exists.
    if (!d.is_object()) d = {{"config", json::object()}, {"roots", json::array()}, {"repositories", json::array()}};
    if (k.body.is_object())
      for (auto& [key, v] : k.body.items()) d["config"][key] = v;
    // The defaults are filled in after the merge, so they apply just to keys that neither this
    // request nor an earlier one has set.
    for (const char* key : {"roots", "hidden"})
      if (!d["config"].contains(key)) d["config"][key] = json::array();
    if (!d["config"].contains("depth")) d["config"]["depth"] = 2;
    if (!d["config"].contains("mode")) d["config"]["mode"] = "both";
    return Out::of(d["config"], {"spaces"});
  }, {{"workspace", "*"}});
  add(r, "POST", "/api/discovery/hide", [](C& c, const Call& k) {
    json& d = c.m.discovery[k.query("workspace")];
    if (!d.is_object() || !d["config"].is_object()) return Out::error(404, "no discovery for that workspace");
    const std::string path = text_of(k.body, "path");
    json& hidden = d["config"]["hidden"];
    if (!hidden.is_array()) hidden = json::array();
    // The path is taken out first and then put back if it is to be hidden, so hiding it twice
    // still lists it once. Showing it again is the removal alone.
    hidden.erase(std::remove(hidden.begin(), hidden.end(), json(path)), hidden.end());
    if (k.body.value("hidden", true)) hidden.push_back(path);
    // The repository entries carry their own flag, which has to agree with the list in the config.
    for (auto& repo : d["repositories"])
      if (repo.value("path", "") == path) repo["hidden"] = k.body.value("hidden", true);
    return Out::of(d["config"], {"spaces"});
  }, {{"workspace", "*"}});
  add(r, "POST", "/api/discovery/open", [](C& c, const Call& k) {
    const std::string path = text_of(k.body, "path"), ws = k.query("workspace");
    if (path.empty()) return Out::error(400, "Which repository?");
    // Opening a path that already has a space gives that space's id and changes nothing, so a
    // second click makes no second space. The spaces of other workspaces are searched as well.
    for (const auto& [id, s] : c.m.spaces)
      if (s.record.value("path", "") == path) return Out::of({{"id", id}});
    const std::string id = c.m.fresh("s");
    Space s;
    s.workspace = ws;
    s.record = {{"id", id}, {"kind", "folder"}, {"name", base_name(path)}, {"path", path},
                {"git", {{"branch", "main"}, {"repoName", base_name(path)}, {"isRoot", true}, {"linkedWorktree", false}, {"pullRequest", nullptr}}},
                {"icon", nullptr}, {"customIcon", false},
                {"appearance", {{"custom", nullptr}, {"source", "default"}, {"draw", {{"type", "glyph"}, {"glyph", "folder"}}}, {"color", "#10b981"}}}};
    // A space must be known in three places: the record by id, the ungrouped list and the order of
    // its workspace. graph_view, for one, reaches a space without a group through the ungrouped
    // list.
    c.m.spaces[id] = std::move(s);
    c.m.listings[ws].ungrouped.push_back(id);
    c.m.listings[ws].order.push_back(id);
    json& d = c.m.discovery[ws];
    // The discovery's entry for the repository learns the id of its new space. A workspace without
    // a discovery is skipped.
    if (d.is_object())
      for (auto& repo : d["repositories"])
        if (repo.value("path", "") == path) repo["spaceId"] = id;
    return Out::of({{"id", id}}, {"spaces", "workspaces"});
  }, {{"workspace", "*"}});
  add(r, "POST", "/api/updates/check", [](C& c, const Call&) {
    c.m.updates["checkedAt"] = now_ms();
    return Out::of(c.m.updates);
  });
  add(r, "POST", "/api/updates/install", [](C& c, const Call& k) {
    const std::string version = text_of(k.body, "version");
    if (version.empty()) return Out::error(400, "Which version?");
    // Nothing is installed. The state just tells that the version is in place and waits for a
    // restart, and that no further update is on offer.
    c.m.updates["installed"] = version;
    c.m.updates["restartRequired"] = true;
    c.m.updates["updateAvailable"] = false;
    return Out::of(c.m.updates);
  });
  // The answer is a plain success: the process keeps running and the model keeps its state.
  add(r, "POST", "/api/server/restart", [](C&, const Call&) { return Out::none(); });

  // --- hosts of the local hub ---
  add(r, "POST", "/api/hosts", [](C& c, const Call& k) {
    const std::string id = text_of(k.body, "id");
    if (id.empty()) return Out::error(400, "A host needs an id");
    json host = {{"id", id}, {"name", text_of(k.body, "name", id)}, {"local", false}, {"defaultName", text_of(k.body, "name", id)},
                 {"icon", nullptr}, {"appearance", nullptr}, {"urls", k.body.value("urls", json::array())},
                 {"publicKey", k.body.value("publicKey", json())}, {"relayUrl", k.body.value("relayUrl", json())},
                 {"lastUrl", nullptr}};
    // Adding a host under an id already in use replaces the old entry, which keeps ids unique. The
    // new one goes to the end of the list.
    erase_id(c.m.hosts, id);
    c.m.hosts.push_back(host);
    return Out::none({"workspaces"});
  });
  add(r, "POST", "/api/hosts/pair", [](C& c, const Call& k) {
    // Pairing takes the id the other side gives, so pairing the same server again replaces its
    // entry. Without one the host gets a fresh id.
    const std::string id = text_of(k.body, "serverId", c.m.fresh("host"));
    json host = {{"id", id}, {"name", text_of(k.body, "name", "Paired host")}, {"local", false},
                 {"defaultName", text_of(k.body, "name", "Paired host")}, {"icon", nullptr}, {"appearance", nullptr},
                 {"urls", k.body.value("urls", json::array())}, {"publicKey", k.body.value("publicKey", json())},
                 {"relayUrl", k.body.value("relayUrl", json())}, {"lastUrl", nullptr}};
    erase_id(c.m.hosts, id);
    c.m.hosts.push_back(host);
    return Out::of(host, {"workspaces"});
  });
  add(r, "PATCH", "/api/hosts/{id}", [](C& c, const Call& k) {
    json* h = by_id(c.m.hosts, k.param("id"));
    if (!h) return Out::error(404, "no host " + k.param("id"));
    // An empty or missing name takes back the default one, so renaming to nothing undoes an
    // earlier rename.
    const std::string name = text_of(k.body, "name");
    (*h)["name"] = name.empty() ? h->value("defaultName", k.param("id")) : name;
    return Out::of(json::object(), {"workspaces"});
  });
  add(r, "DELETE", "/api/hosts/{id}", [](C& c, const Call& k) {
    json* h = by_id(c.m.hosts, k.param("id"));
    if (!h) return Out::error(404, "no host " + k.param("id"));
    // The hub's own host is marked "local" and is refused with 409 before anything is erased.
    if (h->value("local", false)) return Out::error(409, "The hub's own host stays");
    erase_id(c.m.hosts, k.param("id"));
    return Out::none({"workspaces"});
  });

  // --- runners ---
  auto hosts_of = [](C& c) -> json& {
    // The reference leads into the model, so the runner routes change the stored list through it.
    // A missing list is created here, which spares them the check.
    json& h = c.m.runners["hosts"];
    if (!h.is_array()) h = json::array();
    return h;
  };
  add(r, "POST", "/api/runners", [hosts_of](C& c, const Call& k) {
    json& hosts = hosts_of(c);
    // Without a hostId the first host is taken. When there are no hosts the name "local" finds
    // nothing in the loop, and the request ends in the 404.
    const std::string host = text_of(k.body, "hostId", hosts.empty() ? "local" : hosts[0]["host"].value("id", "local"));
    for (auto& h : hosts) {
      if (h["host"].value("id", "") != host) continue;
      const std::string repo = text_of(k.body, "repo", "demo/web");
      std::string name = text_of(k.body, "name");
      // The number is one more than the runners the host has now: with two of them and the base
      // name "web" this gives "web-runner-3".
      if (name.empty()) name = base_name(repo) + "-runner-" + std::to_string(h.value("runners", json::array()).size() + 1);
      h["runners"].push_back({{"hostId", host}, {"name", name}, {"repo", repo},
                              {"labels", k.body.value("labels", json::array({"self-hosted", "linux"}))}, {"arch", "x64"},
                              {"ephemeral", k.body.value("ephemeral", false)}, {"state", "idle"}, {"currentJob", nullptr}});
      return Out::of({{"name", name}, {"warnings", json::array()}}, {"runners"});
    }
    return Out::error(404, "no runner host " + host);
  });
  add(r, "POST", "/api/runners/hosts", [hosts_of](C& c, const Call& k) {
    json& hosts = hosts_of(c);
    const bool ssh = text_of(k.body, "transport") == "ssh";
    const std::string target = ssh ? text_of(k.body, "ssh", "runner-host") : "local";
    // The local host has the fixed id "local", so a second one meets the 409 below. Hosts over ssh
    // get a fresh id, so several can be set up.
    const std::string id = ssh ? c.m.fresh("rh") : "local";
    for (const auto& h : hosts)
      if (h["host"].value("id", "") == id) return Out::error(409, "That host is already set up");
    hosts.push_back({{"host", {{"id", id}, {"name", ssh ? target : "this computer"}, {"transport", ssh ? "ssh" : "local"},
                               {"runAs", k.body.value("runAs", json())}}},
                     {"status", nullptr}, {"stale", false}, {"runners", json::array()}});
    return Out::none({"runners"});
  });
  add(r, "DELETE", "/api/runners/hosts/{id}", [hosts_of](C& c, const Call& k) {
    json& hosts = hosts_of(c);
    const auto before = hosts.size();
    // erase_id does not fit here, because a runner host keeps its id one level down, under "host".
    // Its runners go with it.
    hosts.erase(std::remove_if(hosts.begin(), hosts.end(), [&](const json& h) { return h["host"].value("id", "") == k.param("id"); }),
                hosts.end());
    if (hosts.size() == before) return Out::error(404, "no runner host " + k.param("id"));
    return Out::none({"runners"});
  });
  add(r, "PUT", "/api/runners/manager", [](C& c, const Call& k) {
    // A request that does not say otherwise switches the manager on.
    c.m.runners["manager"] = k.body.value("manager", true);
    return Out::none({"runners"});
  });
  add(r, "POST", "/api/runners/{host}/{name}/{action}", [hosts_of](C& c, const Call& k) {
    const std::string action = k.param("action");
    // The action is checked before the runner is looked up, so an unknown word gives 400 even when
    // the runner does not exist.
    if (action != "start" && action != "stop" && action != "restart" && action != "take-over")
      return Out::error(400, "unknown action " + action);
    for (auto& h : hosts_of(c)) {
      if (h["host"].value("id", "") != k.param("host")) continue;
      for (auto& runner : h["runners"])
        if (runner.value("name", "") == k.param("name")) {
          // "start", "restart" and "take-over" end in the same state, idle. Stopping also clears
          // the current job, so that an offline runner shows none.
          runner["state"] = action == "stop" ? "offline" : "idle";
          if (action == "stop") runner["currentJob"] = nullptr;
          return Out::none({"runners"});
        }
    }
    return Out::error(404, "no runner " + k.param("name"));
  });
  add(r, "DELETE", "/api/runners/{host}/{name}", [hosts_of](C& c, const Call& k) {
    for (auto& h : hosts_of(c)) {
      if (h["host"].value("id", "") != k.param("host")) continue;
      // Runners have no id of their own; they are found by name within their host.
      if (erase_id(h["runners"], k.param("name"), "name")) return Out::none({"runners"});
    }
    return Out::error(404, "no runner " + k.param("name"));
  });

  // --- running processes and the heavy queue ---
  add(r, "POST", "/api/running/processes/{pid}/stop", [](C& c, const Call& k) {
    for (auto& s : c.m.running["spaces"]) {
      json& list = s["processes"];
      const auto before = list.size();
      // The pid is compared as text, since the path gives it as text, and one that is not a number
      // then simply matches nothing.
      list.erase(std::remove_if(list.begin(), list.end(), [&](const json& p) { return std::to_string(p.value("pid", 0)) == k.param("pid"); }),
                 list.end());
      // The first space that held the process settles the request; the spaces after it are not
      // searched.
      if (list.size() != before) return Out::none({"heavy"});
    }
    return Out::error(404, "no process " + k.param("pid"));
  });
  add(r, "POST", "/api/running/builds/{id}/stop", [](C& c, const Call& k) {
    bool found = false;
    for (auto& s : c.m.running["spaces"]) {
      json& list = s["builds"];
      const auto before = list.size();
      // A build can be named by its id or by its pid. Unlike with processes the loop goes on
      // through the other spaces, so a build listed under several is gone from them all.
      list.erase(std::remove_if(list.begin(), list.end(), [&](const json& b) {
                   return b.value("id", "") == k.param("id") || std::to_string(b.value("pid", 0)) == k.param("id");
                 }), list.end());
      found = found || list.size() != before;
    }
    if (c.m.heavy.contains("commands"))
      found = erase_id(c.m.heavy["commands"], k.param("id")) || found;
    return found ? Out::none({"heavy"}) : Out::error(404, "no build " + k.param("id"));
  });
  add(r, "POST", "/api/running/containers/{id}/{action}", [](C& c, const Call& k) {
    const std::string action = k.param("action");
    if (action != "start" && action != "stop" && action != "restart") return Out::error(400, "unknown action " + action);
    for (auto& s : c.m.running["spaces"])
      for (auto& ct : s["containers"])
        if (ct.value("id", "") == k.param("id")) {
          // Nothing is removed here: a stopped container stays in the list as "exited" and can be
          // started again. Starting and restarting both renew its start time.
          ct["state"] = action == "stop" ? "exited" : "running";
          if (action != "stop") ct["startedAt"] = now_ms();
          return Out::none({"heavy"});
        }
    return Out::error(404, "no container " + k.param("id"));
  });
  add(r, "POST", "/api/heavy/{id}/stop", [](C& c, const Call& k) {
    // A command may show in the queue, in the running listing or in both, and is cleared from
    // each. In the loop below the single "|" runs both erases, where "||" would skip the second
    // once the first had removed something.
    bool found = c.m.heavy.contains("commands") && erase_id(c.m.heavy["commands"], k.param("id"));
    // The running listing names a build the queue started "queue:{command id}".
    for (auto& s : c.m.running["spaces"])
      found = (erase_id(s["builds"], k.param("id")) | erase_id(s["builds"], "queue:" + k.param("id"))) || found;
    return found ? Out::none({"heavy"}) : Out::error(404, "no command " + k.param("id"));
  });

  // --- the inbox ---
  add(r, "POST", "/api/inbox/{id}/deliver", [](C& c, const Call& k) {
    json* e = by_id(c.m.inbox, k.param("id"));
    if (!e) return Out::error(404, "no inbox entry " + k.param("id"));
    // What it held goes to the agent as typed text; the entry is then gone.
    std::string text;
    // A line break follows each message, so "a" and "b" are typed as two complete lines.
    for (const auto& msg : e->value("messages", json::array())) text += msg.value("text", "") + "\n";
    if (e->contains("conversationId") && (*e)["conversationId"].is_string()) c.type_into((*e)["conversationId"].get<std::string>(), text);
    // This must come after the typing, since `e` points into the inbox and does not survive the
    // erase.
    erase_id(c.m.inbox, k.param("id"));
    return Out::none({"inbox"});
  });
  add(r, "DELETE", "/api/inbox/{id}", [](C& c, const Call& k) {
    if (!erase_id(c.m.inbox, k.param("id"))) return Out::error(404, "no inbox entry " + k.param("id"));
    return Out::none({"inbox"});
  });
  add(r, "DELETE", "/api/inbox/{id}/messages/{message}", [](C& c, const Call& k) {
    json* e = by_id(c.m.inbox, k.param("id"));
    // The missing entry is tested first, which keeps the null pointer from being followed. An
    // unknown entry and an unknown message give the same 404.
    if (!e || !erase_id((*e)["messages"], k.param("message"))) return Out::error(404, "no message " + k.param("message"));
    // An entry without messages has nothing left to deliver, so it goes with its last message.
    if ((*e)["messages"].empty()) erase_id(c.m.inbox, k.param("id"));
    return Out::none({"inbox"});
  });

  // --- pull requests ---
  add(r, "POST", "/api/spaces/{id}/pull-requests/refresh", [](C& c, const Call& k) {
    if (!c.m.spaces.count(k.param("id"))) return Out::error(404, "no space " + k.param("id"));
    Out o = Out::of({{"error", nullptr}, {"refreshedAt", now_ms()}});
    // The event is added by hand because it goes out on "/api/events" with a type of its own.
    o.events.push_back({"/api/events", {{"type", "pull-requests"}}});
    return o;
  });
  add(r, "PUT", "/api/spaces/{id}/pull-requests/{number}/viewed", [](C& c, const Call& k) {
    if (!c.m.spaces.count(k.param("id"))) return Out::error(404, "no space " + k.param("id"));
    // The viewed mark is accepted for a space that exists but not stored, so a later read does not
    // show it.
    return Out::none();
  });
  add(r, "GET", "/api/spaces/{id}/pull-requests/{number}", [](C& c, const Call& k) {
    const std::string key = k.param("id") + "/" + k.param("number");
    auto d = c.m.pull_details.find(key);
    if (d == c.m.pull_details.end()) return Out{0, json(), {}, {}};  // the route files answer
    // The counts are written into a copy; the stored detail keeps its own and they are worked out
    // afresh at the next read.
    json view = d->second;
    if (auto it = c.m.checks.find(key); it != c.m.checks.end()) {
      // The start is made on the stored checks and must come before the counting, so that the
      // page's counts and the checks tab agree whichever is read first.
      start_rerun_jobs(it->second, now_ms());
      count_checks(view, it->second);
    }
    return Out::of(std::move(view));
  });
  add(r, "GET", "/api/spaces/{id}/pull-requests/{number}/checks", [](C& c, const Call& k) {
    auto it = c.m.checks.find(k.param("id") + "/" + k.param("number"));
    if (it == c.m.checks.end()) return Out{0, json(), {}, {}};  // the route files answer
    start_rerun_jobs(it->second, now_ms());
    json view = it->second;
    // The mark is erased from the copy that is sent. Erasing it from the stored run would leave a
    // queued run that never starts.
    for (auto& run : view["runs"]) run.erase(kRunningAt);
    return Out::of(std::move(view));
  });
  add(r, "POST", "/api/spaces/{id}/pull-requests/{number}/checks/runs/{run}/rerun-failed", [](C& c, const Call& k) {
    if (!c.m.spaces.count(k.param("id"))) return Out::error(404, "no space " + k.param("id"));
    auto it = c.m.checks.find(k.param("id") + "/" + k.param("number"));
    // A pull request without stored checks has no run to change; the request still succeeds and
    // sends its event.
    if (it != c.m.checks.end()) {
      json* run = nullptr;
      for (auto& x : it->second["runs"])
        if (std::to_string(x.value("id", std::uint64_t{0})) == k.param("run")) run = &x;
      if (!run) return Out::error(404, "no run " + k.param("run"));
      if (!rerun_failed_jobs(*run, now_ms())) return Out::error(409, "the run has no failed jobs");
    }
    Out o = Out::none();
    // Tells the open pages to read the pull requests again, and such a read is also what later
    // moves the run from queued to running.
    o.events.push_back({"/api/events", {{"type", "pull-requests"}}});
    return o;
  });

  // --- pane files ---
  add(r, "PUT", "/api/panes/{id}/file", [](C& c, const Call& k) {
    if (!c.m.tab_of_pane(k.param("id"))) return Out::error(404, "no pane " + k.param("id"));
    // The text is not kept. The answer gives its size in bytes and the present time, as if the
    // file had just been written.
    return Out::of({{"size", text_of(k.body, "text").size()}, {"mtimeMs", now_ms()}});
  });
  // Answers with an empty list whatever paths are asked for, without checking that the pane
  // exists.
  add(r, "POST", "/api/panes/{id}/paths", [](C&, const Call&) { return Out::of(json::array()); });
}

}  // namespace fixture_hub::demo
