#include "state/app/session_writes.h"

#include "base/object_writes.h"
#include "json/json.h"

namespace state {

namespace {
using Merge = ObjectWrites::Merge;

// A page is one record. The sets and lists merge by their elements: a workspace's folded groups
// and open folders, one group's pins, the muted agents, and the app tabs and a workspace's saved
// issue views by their ids (each tab, each view one record). The closed entries and closed app
// tabs are kept oldest first: what this process closed goes after what the file holds.
Merge session_rule(const ObjectWrites::Path& path) {
  const std::string& top = path.front();
  if (top == "folds") {
    if (path.size() <= 2 || (path.size() == 3 && path[2] == "tab_pins")) return Merge::Members;
    return Merge::Elements;
  }
  if (top == "app_tabs") {
    if (path.size() == 1) return Merge::Members;
    if (path[1] == "tabs") return path.size() == 2 ? Merge::ById : Merge::Whole;
    if (path[1] == "closed") return Merge::Appended;
    return Merge::Whole;
  }
  if (top == "issue_views") {
    // A workspace's saved views by their ids, each view one record; the edits of each view apart,
    // choice by choice (layout, grouping, ...), so that two processes changing two choices of one
    // view keep both; a list choice (the filters, the properties) is one record.
    if (path.size() <= 2) return Merge::Members;
    if (path[2] == "saved") return path.size() == 3 ? Merge::ById : Merge::Whole;
    if (path[2] == "states") return path.size() <= 4 ? Merge::Members : Merge::Whole;
    return Merge::Whole;
  }
  if (top == "closed_tabs") return Merge::Appended;
  if (top == "muted_agents") return Merge::Elements;
  return path.size() >= 2 ? Merge::Whole : Merge::Members;
}

// The merged object as the session record writes it; none for an object that is no session (the
// file then counts as unread, and its values as nobody's).
std::optional<std::string> session_text(const json::Value& merged) {
  auto session = json::from_value<Session>(merged);
  if (!session) return std::nullopt;
  // Two processes' closes together may pass the limit the file keeps: the newest stay.
  session->app_tabs.normalize();
  session->closed_tabs = app_tabs::last_closed_entries(session->closed_tabs);
  return json::to_pretty(*session);
}
}  // namespace

SessionWrites::SessionWrites(const Session& loaded)
    : writes_(std::make_unique<ObjectWrites>(json::to_value(loaded), session_rule)) {}

SessionWrites::~SessionWrites() = default;

void SessionWrites::write(const std::filesystem::path& path, const Session& session) {
  (void)writes_->write(path, json::to_value(session), FileMode::Default, &session_text);
}

void SessionWrites::reread_issue_views(const Session& read) {
  json::Value whole = json::to_value(read);
  if (const json::Value* views = whole.find("issue_views")) writes_->reread_member("issue_views", *views);
}

}  // namespace state
