#include "views/sidebar/load.h"

#include "views/sidebar/state_helpers.h"

#include <algorithm>
#include <set>

#include "remote/connection.h"
#include "state/changes.h"
#include "state/lookups.h"
#include "views/sidebar/open.h"
#include "views/sidebar/queries.h"
#include "views/sidebar/render_parts.h"

namespace sidebar {

namespace {

std::optional<std::vector<std::string>> general_ids(const std::optional<NamePairs>& pairs) {
  if (!pairs) return std::nullopt;
  std::vector<std::string> ids;
  ids.reserve(pairs->size());
  for (const auto& p : *pairs) ids.push_back(p.first);
  return ids;
}

void for_each_space_mut(std::vector<api::SpaceSummary>& spaces, const std::function<void(api::SpaceSummary&)>& f) {
  for (auto& s : spaces) {
    f(s);
    for_each_space_mut(s.children, f);
  }
}

void for_each_space_mut(api::SpaceListing& listing, const std::function<void(api::SpaceSummary&)>& f) {
  for (auto& g : listing.groups) for_each_space_mut(g.spaces, f);
  for_each_space_mut(listing.ungrouped, f);
}

// The health gate's refusal of a GET to a host that failed a moment ago: it says nothing of why.
bool refused_by_gate(const api::ApiClient& client, const api::Failure& failure) {
  const auto& connection = client.connection();
  return connection && !failure.api && failure.message == connection->host().name + " is not answering";
}

}  // namespace

ListLoadRequest list_load_start(const Sidebar& s, bool fetch_workspaces) {
  return {s.client, s.workspace_id, s.all_workspaces, feed_scope(s).general_pairs, fetch_workspaces};
}

ListLoadAnswer list_load_fetch(const ListLoadRequest& req) {
  ListLoadAnswer a;
  a.requested_workspace = req.workspace_id;
  a.requested_all = req.all_workspaces;
  std::optional<api::Failure> unreached;  // why the hub could not be reached this time
  if (req.fetch_workspaces) {
    if (auto r = req.client.get_workspaces()) {
      a.workspaces = std::move(*r);
    } else {
      unreached = r.error();
      a.workspaces_unreadable = r.error().unreadable;
    }
  }
  if (a.workspaces) {
    const auto& list = *a.workspaces;
    bool known = req.workspace_id && std::any_of(list.begin(), list.end(), [&](const auto& w) { return w.id == *req.workspace_id; });
    if (known) {
      a.workspace_id = req.workspace_id;
    } else if (!list.empty()) {
      a.workspace_id = list.front().id;
    }
  } else {
    a.workspace_id = req.workspace_id;
  }
  if (a.workspace_id) {
    a.listing = req.client.get_spaces(*a.workspace_id);
    // What happened (a refused handshake, say) rather than that the host is not answering since.
    if (!a.listing && unreached && refused_by_gate(req.client, a.listing.error())) a.listing = *unreached;
  } else if (unreached) {
    a.listing = *unreached;  // no workspace to list because their list failed: that is the reason
  }
  if (req.general_pairs) {
    std::vector<std::string> ids;
    if (a.workspaces) {
      for (const auto& w : *a.workspaces) ids.push_back(w.id);
    } else {
      ids = *general_ids(req.general_pairs);
    }
    // Each workspace that answers is shown; one the hub cannot list keeps what was shown of it,
    // as a failed listing does in one workspace's view.
    std::vector<WorkspaceListing> listings;
    for (const auto& id : ids) {
      if (auto r = req.client.get_spaces(id)) listings.push_back({id, std::move(*r)});
      else a.unlisted_workspaces.push_back(id);
    }
    a.general_order = ids;
    a.workspace_listings = std::move(listings);
  }
  a.conversations = req.client.get_json<std::vector<api::ConversationSummary>>("/api/conversations");
  return a;
}

bool list_answer_current(const Sidebar& s, const ListLoadAnswer& a) {
  // Only the user's switches change these while a request runs; the list load itself is the one
  // writer of the workspace list, so the General view's ids cannot move under it.
  return s.workspace_id == a.requested_workspace && s.all_workspaces == a.requested_all;
}

std::map<std::string, std::uint32_t> finished_unseen_by_space(const std::vector<api::ConversationSummary>& conversations) {
  std::map<std::string, std::uint32_t> out;
  for (const auto& c : conversations) {
    bool waiting_ok = !c.waiting || c.waiting->kind == api::WaitingKind::Other;
    bool all_done = !c.steps.empty() && std::all_of(c.steps.begin(), c.steps.end(), [](const auto& st) { return st.done; });
    if (c.terminal_open && c.activity == api::AgentActivity::Idle && waiting_ok && all_done && !c.seen) ++out[c.space_id];
  }
  return out;
}

bool correct_done_counts(api::SpaceListing& listing, const std::map<std::string, std::uint32_t>& finished) {
  bool changed = false;
  for_each_space_mut(listing, [&](api::SpaceSummary& s) {
    auto it = finished.find(s.id);
    std::uint32_t n = it == finished.end() ? 0 : it->second;
    std::uint32_t pool = s.agents.idle + s.agents.done;
    std::uint32_t done = std::min(n, pool);
    changed = changed || done != s.agents.done;
    s.agents.done = done;
    s.agents.idle = pool - done;
  });
  return changed;
}

std::optional<std::pair<std::string, std::string>> workspace_image_refs(const api::WorkspaceSummary& workspace) {
  std::string key = "workspace:" + workspace.id;
  if (workspace.icon) return std::pair(std::move(key), *workspace.icon);
  if (workspace.appearance)
    if (const auto* image = std::get_if<api::IconImage>(&workspace.appearance->draw)) return std::pair(std::move(key), image->url);
  return std::nullopt;
}

std::optional<std::pair<std::string, std::string>> group_image_refs(const api::GroupListing& group) {
  if (group.appearance)
    if (const auto* image = std::get_if<api::IconImage>(&group.appearance->draw)) return std::pair("group:" + group.id, image->url);
  return std::nullopt;
}

std::string failed_read_reason(const api::Failure& failure, bool capital) {
  std::string text = api::failure_reason(failure);
  if (capital && !text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

namespace {

template <class T, class U>
bool replace(T& field, U&& value) {
  if (field == value) return false;
  field = std::forward<U>(value);
  return true;
}

}  // namespace

std::optional<std::vector<PictureRequest>> list_load_apply(Sidebar& s, ListLoadAnswer a, gui::Context<Sidebar>& cx) {
  if (!list_answer_current(s, a)) return std::nullopt;
  // A cycle that brings what the sidebar holds already draws nothing.
  bool changed = false;
  if (a.workspaces) changed = replace(s.workspaces, std::move(*a.workspaces)) || changed;
  if (a.workspaces || a.workspaces_unreadable)
    changed = replace(s.workspaces_unreadable, a.workspaces_unreadable) || changed;
  if (a.workspace_id) changed = replace(s.workspace_id, std::move(a.workspace_id)) || changed;

  if (a.conversations && !(s.conversations == *a.conversations)) {
    agent_status::set_rows(*a.conversations);
    s.conversations = std::move(*a.conversations);
    changed = true;
  }
  std::optional<std::string> conversations_error;
  if (!a.conversations) conversations_error = failed_read_reason(a.conversations.error());
  changed = replace(s.conversations_error, std::move(conversations_error)) || changed;
  // Done agents the hub still counts as idle are counted from the conversations now held, into
  // the answer's listings before they are compared and into the kept ones.
  auto finished = finished_unseen_by_space(s.conversations);
  if (s.all_workspaces) {
    if (a.workspace_listings) {
      // In the workspaces' order: the answered ones, and what was shown of those that failed.
      std::vector<WorkspaceListing> next;
      for (const auto& id : a.general_order) {
        auto find_in = [&id](std::vector<WorkspaceListing>& list) {
          return std::find_if(list.begin(), list.end(), [&id](const WorkspaceListing& w) { return w.workspace_id == id; });
        };
        const bool failed = std::find(a.unlisted_workspaces.begin(), a.unlisted_workspaces.end(), id) != a.unlisted_workspaces.end();
        std::vector<WorkspaceListing>& from = failed ? s.workspace_listings : *a.workspace_listings;
        if (auto it = find_in(from); it != from.end()) next.push_back(*it);
      }
      for (auto& w : next) correct_done_counts(w.listing, finished);
      changed = replace(s.workspace_listings, std::move(next)) || changed;
    } else {
      for (auto& w : s.workspace_listings) changed = correct_done_counts(w.listing, finished) || changed;
    }
  } else if (!s.workspace_listings.empty()) {
    s.workspace_listings.clear();
    changed = true;
  }
  bool listed = a.listing.ok();
  if (listed) {
    correct_done_counts(*a.listing, finished);
    changed = replace(s.listing, std::optional(std::move(*a.listing))) || changed;
    changed = replace(s.list_error, std::optional<std::string>()) || changed;
  } else {
    // A hub whose answer could not be read was reached: neither "unreachable" nor the reader's
    // message ("unknown variant `Folder` ... at line 1 column 90") is for the user.
    const api::Failure& failed = a.listing.error();
    std::string error = failed.unreadable ? failed_read_reason(failed, true) : "Server unreachable (" + failed.message + ").";
    if (!s.list_error || !refused_by_gate(s.client, failed)) changed = replace(s.list_error, std::optional(std::move(error))) || changed;
    if (s.listing) changed = correct_done_counts(*s.listing, finished) || changed;
  }

  if (!s.all_workspaces && listed) {
    std::set<std::string> shown;
    std::vector<api::SpaceSummary> draft_list;
    for_each_space(s, [&](const api::SpaceSummary& space) {
      shown.insert(space.id);
      if (space.draft) draft_list.push_back(space);
    });
    std::map<std::string, std::string> drafts;
    draft_paths_by_id(draft_list, drafts);
    // A draft the user kept or opened as its existing space, or one without a folder, closes
    // without a notice.
    for (auto& path : closed_draft_paths(s.draft_spaces, shown, s.draft_space_ids))
      cx.emit(SidebarEvent(DraftSpaceClosed{std::move(path)}));
    retain_present(s.draft_space_ids, shown);
    changed = replace(s.draft_spaces, std::move(drafts)) || changed;
  }
  if (changed) {
    data_changed(s);
    refresh_agent_index(s);
  }

  if (s.pending_open) {
    PendingOpen open = std::move(*s.pending_open);
    s.pending_open.reset();
    if (find_space(s, open.space_id)) {
      open_space_first(s, open.space_id, open.tab_id, open.pane_id, std::nullopt, cx);
    } else if (!s.listing) {
      s.pending_open = std::move(open);  // nothing listed yet: try again with the next load
    }
  }
  if (changed) cx.notify();

  std::vector<std::pair<std::string, entity_icon::SpaceIconEntry>> icons;
  std::vector<PictureRequest> wanted;
  std::set<std::string> pictured;
  auto want = [&](std::optional<PictureRequest> ref) {
    if (!ref) return;
    pictured.insert(ref->first);
    auto held = s.pictures.find(ref->first);
    if (held == s.pictures.end() || held->second.reference != ref->second) wanted.push_back(std::move(*ref));
  };
  for_each_space(s, [&](const api::SpaceSummary& space) {
    if (changed) icons.emplace_back(space.id, entity_icon::SpaceIconEntry{space.appearance, space.name, nullptr, 0});
    want(space_picture_ref(space));
  });
  // The workspaces' and groups' own pictures, under their row keys (the switcher, the General
  // view's blocks and the group headers draw them).
  for (const auto& w : s.workspaces) want(workspace_image_refs(w));
  for (const api::SpaceListing* listing : shown_listings(s))
    for (const auto& g : listing->groups) want(group_image_refs(g));
  // Pictures nothing shown uses any more go; an outage forgets none.
  if (listed) retain_present_keys(s.pictures, pictured);
  if (changed) entity_icon::cache_icons(std::move(icons));
  return wanted;
}

namespace {

gui::Task<void> load_pictures(gui::WeakEntity<Sidebar> self, gui::AsyncApp cx) {
  for (;;) {
    // The next picture still wanted and not held yet, with the client to ask; none ends the task.
    auto next = self.update(cx, [](Sidebar& s, gui::Context<Sidebar>&) -> std::optional<std::pair<api::ApiClient, PictureRequest>> {
      while (!s.pictures_wanted.empty()) {
        PictureRequest r = std::move(s.pictures_wanted.front());
        s.pictures_wanted.erase(s.pictures_wanted.begin());
        auto held = s.pictures.find(r.first);
        if (held != s.pictures.end() && held->second.reference == r.second) continue;
        return std::pair(s.client, std::move(r));
      }
      s.pictures_loading = false;
      return std::nullopt;
    });
    if (!next || !*next) co_return;
    auto taken = std::move(**next);
    auto& wanted = taken.second;
    auto fetch = cx.background_spawn([client = std::move(taken.first), reference = wanted.second] {
      auto r = client.get_image(reference);
      return r ? std::optional<api::Image>(std::move(*r)) : std::nullopt;
    });
    std::optional<api::Image> image = co_await fetch;
    bool alive = self.update(cx, [&](Sidebar& s, gui::Context<Sidebar>& c) {
      s.pictures.insert_or_assign(wanted.first, Picture{wanted.second, std::move(image)});
      c.notify();
    });
    if (!alive) co_return;
  }
}

}  // namespace

void want_pictures(Sidebar& s, std::vector<PictureRequest> wanted, gui::Context<Sidebar>& cx) {
  s.pictures_wanted = std::move(wanted);
  if (s.pictures_loading || s.pictures_wanted.empty()) return;
  s.pictures_loading = true;
  s.pictures_task = cx.spawn([](gui::WeakEntity<Sidebar> self, gui::AsyncApp acx) { return load_pictures(self, acx); });
}

gui::Task<void> load_lists(gui::WeakEntity<Sidebar> self, gui::AsyncApp cx, gui::Receiver<std::monostate> reload_rx) {
  std::uint32_t cycle = 0;
  for (;;) {
    // Read before the request: a workspace change the hub makes while it answers may be missing
    // from the answer, so it must still bring the next cycle at once.
    const std::uint64_t baseline = changes::counter(changes::ChangeTopic::Workspaces);
    auto request = self.update(cx, [&](Sidebar& s, gui::Context<Sidebar>&) {
      return list_load_start(s, cycle % kWorkspaceListEvery == 0);
    });
    if (!request) co_return;
    auto job = cx.background_spawn([req = std::move(*request)] { return list_load_fetch(req); });
    ListLoadAnswer answer = co_await job;
    auto pictures = self.update(cx, [&](Sidebar& s, gui::Context<Sidebar>& c) { return list_load_apply(s, std::move(answer), c); });
    if (!pictures) co_return;
    // The user switched while the request ran: its answer was dropped; load the new selection now.
    if (!*pictures) continue;
    // The pictures come on their own task: a slow one must not hold back the next reload.
    bool alive = self.update(cx, [&](Sidebar& s, gui::Context<Sidebar>& c) { want_pictures(s, std::move(**pictures), c); });
    if (!alive) co_return;
    ++cycle;
    const gui::Instant waited_from = cx.app() ? cx.app()->now() : gui::Instant{};
    for (;;) {
      gui::App* app = cx.app();
      if (!app) co_return;
      if (app->now() - waited_from >= kListPeriod) break;
      if (changes::counter(changes::ChangeTopic::Workspaces) != baseline) break;
      auto woke = gui::race(reload_rx.recv(), cx.timer(std::chrono::milliseconds(250)));
      auto outcome = co_await woke;
      if (outcome.index() == 0) {
        if (!std::get<0>(outcome)) co_return;  // every sender is gone with the sidebar
        break;
      }
    }
    while (reload_rx.try_recv()) {
    }
    // A write or a switch that changed the workspaces asks for the list again at once.
    if (changes::counter(changes::ChangeTopic::Workspaces) != baseline) cycle = 0;
  }
}

}  // namespace sidebar
