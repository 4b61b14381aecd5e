/*
 * Keeps the sidebar's data current by asking the hub again and again, with run_feed as the loop
 * for one feed. A fetch runs in the background on copies of the client and scope, and returns a
 * FeedApply that later stores the answer in the Sidebar and says whether anything changed.
 * store_feed_answer drops an answer whose scope is no longer current and redraws only on a change.
 * The loop then waits for the period to end, a watched topic to change or the scope to differ.
 * What a failed request does to the data already shown is decided by each fetch.
 */
#include "views/sidebar/feeds.h"

#include <algorithm>
#include <stdexcept>

#include "state/pr_cards.h"
#include "state/shell_prefs.h"
#include "views/sidebar/load.h"
#include "views/sidebar/render_parts.h"

namespace sidebar {

using changes::ChangeTopic;

namespace {

bool contains(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Stores `value` unless the field already holds an equal one; whether it stored.
template <class T, class U>
bool replace(T& field, U&& value) {
  // The comparison comes before the forward, and its result travels up to store_feed_answer, where
  // false means no redraw.
  if (field == value) return false;
  field = std::forward<U>(value);
  return true;
}

// One call per target in order; the first failure ends the fetch with its error.
template <class T, class Call>
api::Result<std::vector<std::pair<std::string, T>>> per_target(const FeedScope& scope, Call call) {
  // The answers gathered before a failure are discarded with it, so callers get all targets or
  // none. No targets at all is a success with an empty list.
  std::vector<std::pair<std::string, T>> out;
  for (const std::string& id : scope.targets()) {
    auto r = call(id);
    if (!r) return r.take_error();
    out.emplace_back(id, std::move(*r));
  }
  return out;
}

// ---------------------------------------------------------------- the fourteen fetches

FeedApply fetch_preferences(const api::ApiClient& client, const FeedScope&, const FeedContext&) {
  // Stays empty when the request fails, and the apply step then leaves the stored preferences
  // alone.
  std::optional<std::string> home;
  if (auto r = client.get_preferences()) home = std::move(r->home_dir);
  return [home = std::move(home)](Sidebar& s) mutable { return home && replace(s.preferences, std::move(home)); };
}

// A failed request stores an empty value, so the queue shown before is cleared rather than kept.
FeedApply fetch_heavy(const api::ApiClient& client, const FeedScope&, const FeedContext&) {
  std::optional<api::HeavyQueue> queue;
  if (auto r = client.get_heavy()) queue = std::move(*r);
  return [queue = std::move(queue)](Sidebar& s) mutable { return replace(s.heavy, std::move(queue)); };
}

// A failure clears the stored status, except during a restart, when nothing is stored.
FeedApply fetch_updates(const api::ApiClient& client, const FeedScope&, const FeedContext&) {
  std::optional<api::UpdateStatus> status;
  if (auto r = client.get_updates()) status = std::move(*r);
  return [status = std::move(status)](Sidebar& s) mutable {
    // While the update card restarts the hub, its notice stays whatever the hub says meanwhile.
    return !s.update_restarting && replace(s.update_status, std::move(status));
  };
}

// With general_pairs set, each workspace becomes a top folder holding its own tree; otherwise the
// one workspace's tree is stored as it came. A failure in the single case keeps the tree already
// held.
FeedApply fetch_vault(const api::ApiClient& client, const FeedScope& scope, const FeedContext&) {
  std::optional<std::vector<api::VaultEntry>> tree;
  if (scope.general_pairs) {
    std::vector<api::VaultEntry> folders;
    for (const auto& [id, name] : *scope.general_pairs) {
      auto r = client.get_vault_tree(id);
      // One workspace that fails is left out of the joined tree and does not stop the others.
      if (!r) continue;
      // The folder's first field is the workspace id behind an "@", so id w1 gives "@w1".
      folders.emplace_back(api::VaultFolder{"@" + id, name, std::move(*r)});
    }
    tree = std::move(folders);
  } else if (auto r = client.get_vault_tree(scope.workspace_id)) {
    tree = std::move(*r);
  }
  return [tree = std::move(tree)](Sidebar& s) mutable { return tree && replace(s.vault_tree, std::move(*tree)); };
}

// The lists are stored together or not at all, because per_target gives up at the first failure.
FeedApply fetch_documents(const api::ApiClient& client, const FeedScope& scope, const FeedContext&) {
  auto r = per_target<std::vector<api::DocumentEntry>>(scope, [&](const std::string& id) { return client.get_documents(id); });
  std::optional<std::vector<WorkspaceDocuments>> lists;
  std::optional<std::string> error;
  if (r) {
    lists.emplace();
    for (auto& [id, docs] : *r) lists->push_back({id, std::move(docs)});
  } else {
    error = api::failure_text("Could not load the documents", r.error());
  }
  return [lists = std::move(lists), error = std::move(error)](Sidebar& s) mutable {
    // Set on failure too, so the first answer of either kind counts as a change and is drawn.
    bool changed = replace(s.documents_loaded, true);
    // Documents once shown stay through a failed reload; before that the section says why it is empty.
    if (!lists) return (s.documents.empty() && replace(s.documents_error, std::move(error))) || changed;
    // The replace stands left of the || so that it runs even when `changed` is already true; the
    // other way round it would be skipped.
    changed = replace(s.documents_error, std::nullopt) || changed;
    // A rename or move in flight would be undone by an answer the hub built before it.
    if (s.document_changes_pending > 0) return changed;
    return replace(s.documents, std::move(*lists)) || changed;
  };
}

FeedApply fetch_dashboards(const api::ApiClient& client, const FeedScope& scope, const FeedContext& ctx) {
  // Outside Studio mode no request is made, and the apply step changes nothing.
  if (ctx.mode != api::AppMode::Studio) return [](Sidebar&) { return false; };
  std::optional<std::vector<api::Dashboard>> all;
  auto r = per_target<std::vector<api::Dashboard>>(scope, [&](const std::string& id) { return client.get_dashboards(id); });
  if (r) {
    all.emplace();
    for (auto& [id, list] : *r) all->insert(all->end(), list.begin(), list.end());
  }
  // The targets go along because the lists are filtered by each dashboard's own workspace_id, not
  // by which workspace was asked.
  return [all = std::move(all), targets = scope.targets()](Sidebar& s) mutable {
    // After a failure the dashboards already held stay.
    if (!all) return false;
    std::vector<api::Dashboard> kept;
    for (auto& d : *all) {
      if (contains(targets, d.workspace_id)) kept.push_back(std::move(d));
    }
    return replace(s.studio.dashboards, std::optional(std::move(kept)));
  };
}

FeedApply fetch_further(const api::ApiClient& client, const FeedScope& scope, const FeedContext&) {
  std::vector<WorkspaceListing> listings;
  std::vector<WorkspaceDocuments> docs;
  for (const std::string& id : scope.other_workspace_ids) {
    // Spaces and documents are asked for separately, so one can be renewed when the other fails.
    if (auto r = client.get_spaces(id)) listings.push_back({id, std::move(*r)});
    if (auto r = client.get_documents(id)) docs.push_back({id, std::move(*r)});
  }
  // Stored only while the scope is still this one: its further ids are what may stay. The shown
  // workspace is not among them, so its spaces and documents are never held twice.
  return [listings = std::move(listings), docs = std::move(docs), keep = scope.other_workspace_ids](Sidebar& s) mutable {
    // A workspace that did not answer keeps what it showed; one no longer asked about goes.
    auto merge = [&](auto answered, auto& stored) {
      // With a, b and c stored, keep {b, c} and an answer from b alone, the result is the new b
      // and the old c, while a goes.
      for (const auto& old : stored) {
        bool fresh = std::any_of(answered.begin(), answered.end(), [&](const auto& a) { return a.workspace_id == old.workspace_id; });
        if (!fresh && contains(keep, old.workspace_id)) answered.push_back(old);
      }
      return replace(stored, std::move(answered));
    };
    bool changed = merge(std::move(listings), s.other_workspace_listings);
    // The second merge stands first in the || so that both lists are stored whatever the first one
    // reported.
    return merge(std::move(docs), s.other_workspace_documents) || changed;
  };
}

// The apply step compares the start time of the request with the last local issue change, so
// ctx.started has to be taken before the request goes out.
FeedApply fetch_issues(const api::ApiClient& client, const FeedScope& scope, const FeedContext& ctx) {
  auto r = per_target<std::vector<api::IssueEntry>>(scope, [&](const std::string& id) { return client.get_issues(id); });
  std::optional<std::vector<WorkspaceIssues>> groups;
  std::optional<std::string> error;
  if (r) {
    groups.emplace();
    for (auto& [id, list] : *r) groups->push_back({id, std::move(list)});
  } else {
    // The hub's own words where it gave some; never the JSON reader's.
    error = r.error().unreadable ? failed_read_reason(r.error(), true) : r.error().message;
  }
  return [groups = std::move(groups), error = std::move(error), started = ctx.started,
          targets = scope.targets()](Sidebar& s) mutable {
    // A failure once these workspaces' issues were read keeps them; before that (or when only
    // other workspaces', or none, were read) its reason is all there is to show.
    if (!groups) {
      // Reads s.issues without a check, so it may be called only after the test for a value in the
      // condition below.
      auto held = [&](const std::string& id) {
        return std::any_of(s.issues->begin(), s.issues->end(), [&](const WorkspaceIssues& w) { return w.workspace_id == id; });
      };
      // Every target must be held. With targets a and b and issues read for a only, the old list
      // is cleared and the error is stored.
      if (s.issues && std::all_of(targets.begin(), targets.end(), held)) return false;
      // Noted before the reset, so that clearing a list counts as a change even when the error
      // text is the same as before.
      bool changed = s.issues.has_value();
      s.issues.reset();
      return replace(s.issues_error, std::move(error)) || changed;
    }
    // An answer begun before the sidebar's own last issue change would undo that change.
    if (!(started > s.issues_changed_at)) return false;
    // The result need not count this reset: the failure path above clears the issues before it
    // stores an error, so the replace below then reports the change.
    s.issues_error.reset();
    return replace(s.issues, std::move(groups));
  };
}

// Asked for a single workspace only. With general_pairs set, or no workspace, or a failed request,
// the listing already held stays.
FeedApply fetch_discovery(const api::ApiClient& client, const FeedScope& scope, const FeedContext&) {
  std::optional<api::DiscoveryListing> listing;
  if (scope.workspace_id && !scope.general_pairs) {
    if (auto r = client.get_discovery(*scope.workspace_id, false)) listing = std::move(*r);
  }
  return [listing = std::move(listing)](Sidebar& s) mutable { return listing && replace(s.discovery, std::move(listing)); };
}

FeedApply fetch_shell_agents(const api::ApiClient& client, const FeedScope&, const FeedContext&) {
  std::optional<std::vector<api::ShellAgent>> agents;
  if (auto r = client.get_shell_agents()) agents = std::move(*r);
  return [agents = std::move(agents)](Sidebar& s) mutable {
    // Marks the agents as loaded even when the request failed; the list itself changes only with
    // an answer.
    bool changed = replace(s.shell_agents_loaded, true);
    return (agents && replace(s.shell_agents, std::move(*agents))) || changed;
  };
}

FeedApply fetch_terminals(const api::ApiClient& client, const FeedScope&, const FeedContext&) {
  std::optional<std::vector<api::FreeTerminal>> terminals;
  if (auto r = client.get_terminals()) terminals = std::move(*r);
  return [terminals = std::move(terminals)](Sidebar& s) mutable {
    // A failed request keeps the terminals already shown.
    return terminals && replace(s.terminals, std::move(*terminals));
  };
}

// Per General workspace, the answers that came. When every workspace failed, the first failure is
// the error: the section that shows it already says what could not be loaded, so it says why.
template <class T, class Call>
api::Result<std::vector<T>> per_general_workspace(const NamePairs& pairs, Call call) {
  std::vector<T> answers;
  std::optional<api::Failure> first_failure;
  std::size_t failures = 0;
  // Goes on after a failure: with three workspaces and one failure, the result is a success with
  // two answers, in the order of the pairs.
  for (const auto& pair : pairs) {
    auto r = call(pair.first);
    if (r) {
      answers.push_back(std::move(*r));
    } else {
      ++failures;
      if (!first_failure) first_failure = r.take_error();
    }
  }
  // The empty check matters because zero failures out of zero pairs would also match, and there
  // would be no failure to return.
  if (!pairs.empty() && failures == pairs.size()) return std::move(*first_failure);
  return answers;
}

// Pull requests and running share their store: a failure replaces only a state that never
// loaded, so a hub that stops answering leaves the last list shown.
template <class T>
bool store_section(Sidebar& s, FeedState<T>& state, api::Result<T>& answer) {
  // In the all-workspaces view before any workspace is known, an empty answer would otherwise mark
  // the state as loaded.
  if (s.all_workspaces && s.workspaces.empty()) return false;
  if (answer) {
    // An equal answer is not stored again, so a steady list causes no redraw.
    if (const T* held = state.value(); held && *held == *answer) return false;
    state.set_loaded(std::move(*answer));
    return true;
  }
  if (state.loaded()) return false;
  const api::Failure& failed = answer.error();
  std::string error = failed.unreadable ? failed_read_reason(failed) : failed.message;
  // The same failure repeated at every poll is reported as a change only the first time.
  if (const std::string* held = state.error(); held && *held == error) return false;
  state.set_failed(std::move(error));
  return true;
}

FeedApply fetch_pull_requests(const api::ApiClient& client, const FeedScope& scope, const FeedContext&) {
  // The empty list is only a starting value; each path below replaces it with the answer or the
  // failure.
  api::Result<std::vector<api::PullRequestGroup>> answer = std::vector<api::PullRequestGroup>{};
  if (scope.general_pairs) {
    auto r = per_general_workspace<std::vector<api::PullRequestGroup>>(
        *scope.general_pairs, [&](const std::string& id) { return client.get_pull_requests(id); });
    if (r) {
      std::vector<api::PullRequestGroup> joined;
      // The groups follow the order of the workspaces in general_pairs, each workspace's own order
      // kept.
      for (auto& groups : *r) joined.insert(joined.end(), std::make_move_iterator(groups.begin()), std::make_move_iterator(groups.end()));
      answer = std::move(joined);
    } else {
      answer = r.take_error();
    }
  } else {
    answer = client.get_pull_requests(scope.workspace_id);
  }
  return [answer = std::move(answer)](Sidebar& s) mutable {
    // Has to come before store_section, which may move the list out of `answer`. It runs even when
    // the list turns out unchanged.
    if (answer) pr_card::remember_all(*answer);
    return store_section(s, s.pull_requests, answer);
  };
}

FeedApply fetch_pipeline(const api::ApiClient& client, const FeedScope& scope, const FeedContext&) {
  auto r = per_target<api::PipelineView>(scope, [&](const std::string& id) { return client.get_pipeline(id); });
  std::optional<std::vector<api::IntegrationBatch>> batches;
  if (r) {
    batches.emplace();
    // The batches of all targets go into one list in target order, without the workspace they came
    // from.
    for (auto& [id, view] : *r) batches->insert(batches->end(), view.batches.begin(), view.batches.end());
  }
  return [batches = std::move(batches)](Sidebar& s) mutable {
    if (batches) return replace(s.pipeline, std::move(batches));
    // A failure keeps the batches already held. If there were none yet, an empty list is stored,
    // and later failures then change nothing.
    if (s.pipeline) return false;
    s.pipeline.emplace();
    return true;
  };
}

FeedApply fetch_running(const api::ApiClient& client, const FeedScope& scope, const FeedContext&) {
  api::Result<api::RunningListing> answer = api::RunningListing{};
  if (scope.general_pairs) {
    auto r = per_general_workspace<api::RunningListing>(
        *scope.general_pairs, [&](const std::string& id) { return client.get_running(id); });
    if (r) {
      api::RunningListing merged;
      for (auto& l : *r) {
        merged.spaces.insert(merged.spaces.end(), std::make_move_iterator(l.spaces.begin()), std::make_move_iterator(l.spaces.end()));
        // Of each kind of error the first one in workspace order is kept. If the second and third
        // workspaces both report a build_error, the second one's is shown.
        if (!merged.process_error) merged.process_error = l.process_error;
        if (!merged.container_error) merged.container_error = l.container_error;
        if (!merged.build_error) merged.build_error = l.build_error;
      }
      answer = std::move(merged);
    } else {
      answer = r.take_error();
    }
  } else {
    answer = client.get_running(scope.workspace_id);
  }
  // The answer is moved into the closure and from there into the state, so the apply step is meant
  // to run once.
  return [answer = std::move(answer)](Sidebar& s) mutable { return store_section(s, s.running, answer); };
}

}  // namespace

// Built on the first call and then shared. A feed that lists topics is loaded again when their sum
// changes; one with an empty list names nothing to watch and is renewed by its period or a change
// of scope.
const std::vector<FeedConfig>& feed_configs() {
  static const std::vector<FeedConfig> feeds = {
      {"preferences", {}, kFeedPeriod, fetch_preferences},
      {"heavy", {ChangeTopic::Heavy}, kFeedPeriod, fetch_heavy},
      {"updates", {}, kFeedPeriod, fetch_updates},
      {"vault", {ChangeTopic::Vault}, kFeedPeriod, fetch_vault},
      {"documents", {ChangeTopic::Documents}, kFeedPeriod, fetch_documents},
      {"dashboards", {ChangeTopic::Dashboards}, kFeedPeriod, fetch_dashboards},
      {"further workspaces",
       {ChangeTopic::Spaces, ChangeTopic::Tabs, ChangeTopic::Conversations, ChangeTopic::ShellAgents, ChangeTopic::Documents},
       kFeedPeriod,
       fetch_further},
      {"issues", {ChangeTopic::Issues}, kFeedPeriod, fetch_issues},
      {"discovery", {ChangeTopic::Spaces}, kFeedPeriod, fetch_discovery},
      {"shell agents", {ChangeTopic::ShellAgents}, kFeedPeriod, fetch_shell_agents},
      {"terminals", {ChangeTopic::Terminals}, kFeedPeriod, fetch_terminals},
      {"pull requests", {}, kFeedPeriod, fetch_pull_requests},
      {"pipeline", {}, kFeedPeriod, fetch_pipeline},
      {"running", {}, kRunningPeriod, fetch_running},
  };
  return feeds;
}

// The name must match exactly. The reference stays valid because the list is static and never
// changed.
const FeedConfig& feed_config(std::string_view name) {
  for (const auto& f : feed_configs()) {
    if (f.name == name) return f;
  }
  throw std::out_of_range("no sidebar feed named " + std::string(name));
}

// Returns the scope as it is now in every case, so run_feed can tell from the result alone whether
// the answer was for the current view.
FeedScope store_feed_answer(Sidebar& sidebar, const FeedScope& fetched_for, const FeedApply& apply,
                            gui::Context<Sidebar>& cx) {
  FeedScope now = feed_scope(sidebar);
  // Checked before apply runs: an answer fetched for one workspace must not be stored after the
  // sidebar has switched to another.
  if (!now.same_as(fetched_for)) return now;
  // An answer that changes nothing the sidebar holds draws nothing: a still window stays still.
  if (!apply(sidebar)) return now;
  data_changed(sidebar);
  refresh_agent_index(sidebar);
  cx.notify();
  return now;
}

// The config is taken by value so that it lives in the coroutine across every wait. The entity is
// held weakly, so this loop does not keep the sidebar alive and ends once it is gone.
gui::Task<void> run_feed(gui::WeakEntity<Sidebar> self, gui::AsyncApp cx, FeedConfig config) {
  for (;;) {
    // Client and scope are read in one update, so both belong to the same moment.
    auto start = self.update(cx, [](Sidebar& s, gui::Context<Sidebar>&) { return std::pair(s.client, feed_scope(s)); });
    if (!start || !cx.app()) co_return;
    FeedScope fetch_scope = start->second;
    // The time and the mode are read here, before the request starts, and handed to the fetch as
    // plain values.
    FeedContext context{cx.app()->now(), state::app_mode::current()};
    // Taken as the request starts: a change the hub makes while it builds the answer may be
    // missing from it, so it must still cause the next load.
    const std::uint64_t baseline = changes::sum(config.topics);
    // Everything the background job needs is copied into it, so it touches neither the Sidebar nor
    // this coroutine's locals.
    auto job = cx.background_spawn([client = start->first, scope = fetch_scope, context, fetch = config.fetch] {
      return fetch(client, scope, context);
    });
    FeedApply apply = co_await job;
    auto stored = self.update(cx, [&](Sidebar& s, gui::Context<Sidebar>& c) { return store_feed_answer(s, fetch_scope, apply, c); });
    // Frees the closure, and whatever fetched data is still in it, before the wait.
    apply = nullptr;
    if (!stored || !cx.app()) co_return;
    // The scope changed while the fetch ran and the answer was dropped, so the next fetch starts
    // at once without waiting for the period.
    if (!stored->same_as(fetch_scope)) continue;
    // The period counts from here, not from the start of the request, so a slow hub still gets the
    // full pause.
    const gui::Instant stored_at = cx.app()->now();
    for (;;) {
      gui::App* app = cx.app();
      if (!app) co_return;
      const gui::Instant now = app->now();
      // Stays at zero if the clock has not moved past stored_at, so the elapsed time is never
      // negative.
      const gui::Duration elapsed = now > stored_at ? now - stored_at : gui::Duration::zero();
      if (elapsed >= config.period) break;
      // Checked before the first tick. If the sum was 7 when the request started and 8 when the
      // answer was stored, the next load begins without any wait.
      if (changes::sum(config.topics) != baseline) break;
      // Waits in short ticks instead of one long timer, so a topic or scope change is noticed
      // about one tick later.
      co_await cx.timer(kFeedTick);
      auto scope = self.update(cx, [](Sidebar& s, gui::Context<Sidebar>&) { return feed_scope(s); });
      if (!scope) co_return;
      // Leaving the inner loop goes back to the top, where the new scope is read and fetched.
      if (!scope->same_as(fetch_scope)) break;
    }
  }
}

}  // namespace sidebar
