// The issues page's model: what it holds, the data the application hands it, the labels and
// search hits it loads itself, the keyboard selection, the view edits and the issue writes.
#include "views/issues/page.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <unordered_map>
#include <utility>

#include "api/failure.h"
#include "gui/window.h"
#include "kit/root.h"
#include "state/changes.h"
#include "state/lookups.h"
#include "base/unicode_text.h"
#include "views/dialogs/dialogs.h"
#include "views/ui/page_header.h"

using namespace std::chrono_literals;
using issue_view::ViewState;

namespace {

using Self = gui::WeakEntity<IssuesPage>;

// Wall-clock milliseconds since the epoch, cut off at 0 for a clock set before it. The `until_ms`
// values are compared with this same scale.
std::int64_t now_ms() {
  auto t = std::chrono::system_clock::now().time_since_epoch();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t).count();
  return ms < 0 ? 0 : static_cast<std::int64_t>(ms);
}

// Holds the page weakly, so the loop doesn't keep it alive: the first update after the page is
// gone returns false and ends the task. Whatever ended the wait, the labels of every workspace
// known by then are read again, including those added since the loop began.
gui::Task<void> follow_changes(Self self, gui::AsyncApp cx) {
  while (true) {
    auto wait = changes::wait_for_topics(cx, {changes::ChangeTopic::Issues}, std::chrono::duration_cast<gui::Duration>(60s));
    co_await wait;
    bool alive = self.update(cx, [](IssuesPage& p, gui::Context<IssuesPage>& c) {
      for (const auto& id : p.workspace_ids) p.load_labels(id, c);
    });
    if (!alive) co_return;
  }
}

// The request runs on a background thread with its own copies of the client and the workspace id;
// the page is touched only afterwards, inside `update`, where a page already gone is simply not
// updated.
gui::Task<void> load_labels_task(Self self, gui::AsyncApp cx, api::ApiClient client, std::string workspace) {
  auto job = cx.background_spawn([client, workspace] { return client.get_issue_labels(workspace); });
  auto answer = co_await job;
  if (!answer) co_return;  // the earlier list stays
  self.update(cx, [&](IssuesPage& p, gui::Context<IssuesPage>& c) { p.set_labels(workspace, std::move(answer.value()), c); });
}

gui::Task<void> search_task(Self self, gui::AsyncApp cx, api::ApiClient client, std::vector<std::string> workspaces,
                            std::string text) {
  // Waits for a pause in typing: `set_query` replaces the held task at each change of the text, so
  // a request goes out once the text has stood for 250 ms.
  auto pause = cx.timer(250ms);
  co_await pause;
  auto job = cx.background_spawn([client, workspaces, text] {
    std::set<std::string> hits;
    for (const auto& w : workspaces) {
      auto r = client.get_issues_search(w, text);
      // A workspace that fails is passed over and the others' hits still count. The set merges the
      // answers, so an id found twice is held once.
      if (!r) continue;
      for (const auto& h : r.value()) hits.insert(h.id);
    }
    return hits;
  });
  std::set<std::string> hits = co_await job;
  self.update(cx, [&](IssuesPage& p, gui::Context<IssuesPage>& c) {
    // `text` was trimmed when the search began, so the page's query is trimmed before comparing;
    // otherwise a search for "bug " would reject its own answer. An answer for a text since
    // changed is dropped.
    if (std::string(unicode_text::trim(p.query)) != text) return;
    p.search_hits = std::move(hits);
    c.notify();
    // The hits are part of the group key, so new ones call for a new grouping; asking here starts
    // it without waiting for the next call of `shown`.
    p.regroup_soon(c);
  });
}

// One queued write of an issue: the sidebar takes the hub's issue, a failure is a notice in the
// window; then the issue's next write goes.
gui::Task<void> write_task(Self self, gui::AsyncApp cx, std::string id, IssuesPage::PendingWrite write) {
  auto call = write.call;
  auto job = cx.background_spawn([call] { return call(); });
  auto answer = co_await job;
  self.update(cx, [&](IssuesPage& p, gui::Context<IssuesPage>& c) {
    // The write just answered is still at the front of the queue, where it stayed while under way
    // so that `queue_write` would not start another beside it.
    auto it = p.writes.find(id);
    // If the window that asked has closed, neither the answer nor a failure is reported, but the
    // queue below still moves on.
    if (gui::Window* w = c.app().window(write.window)) {
      if (answer) {
        // The answer predates the writes queued behind this one: their changes stay on screen
        // until their own answers.
        api::IssueEntry shown = answer.value();
        // Starts at 1 because entry 0 is the write this answer belongs to. With a status change
        // answered and a priority change waiting, the answer still has the old priority; the redo
        // puts the new one in before the issue is handed out.
        if (it != p.writes.end())
          for (std::size_t i = 1; i < it->second.size(); ++i)
            if (it->second[i].redo) it->second[i].redo(shown);
        c.emit(app::PageRequest(app::page_request::IssueChanged{std::move(shown)}));
      } else {
        kit::push_notification(*w, c.app(), gui::SharedString(api::failure_text(write.words, answer.error())));
      }
    }
    // The front goes only now that its answer is handled. An emptied queue is removed from the
    // map, so an entry in `writes` means that a write of that issue is still due, which `set_data`
    // relies on.
    if (it == p.writes.end()) return;
    if (!it->second.empty()) it->second.erase(it->second.begin());
    if (it->second.empty()) p.writes.erase(it);
    else p.send_next_write(id, c);
  });
}

}  // namespace

// Asks for the mode at each call, so the words follow a change of mode as long as callers don't
// keep the result.
IssueNouns IssueNouns::current() {
  if (state::app_mode::current() == state::AppMode::Studio) return {"Request", "Requests", "request", "requests", "Progress"};
  return {"Issue", "Issues", "issue", "issues", "Shipping"};
}

// The search input is made before the page, so that the page can subscribe to it while being
// built. The subscription and the change-following task are stored in the page.
gui::Entity<IssuesPage> IssuesPage::make(gui::App& app, api::ApiClient client, std::string view_key) {
  auto input = ui::search_input(app, "Search issues\u2026");
  return app.new_entity<IssuesPage>([&](gui::Context<IssuesPage>& cx) {
    IssuesPage p(std::move(client));
    p.view_key = std::move(view_key);
    p.focus = cx.focus_handle();
    p.search_input = input;
    p.search_subscription = cx.subscribe(input, [](IssuesPage& me, gui::Entity<kit::TextEditor>& e, const kit::EditorEvent& ev,
                                                   gui::Context<IssuesPage>& c) {
      // Other editor events pass by; only a change of the text reaches `set_query`.
      if (ev.kind != kit::EditorEvent::Kind::Change) return;
      me.set_query(e.read(c).text(), c);
    });
    p.changes_task = cx.spawn([](Self s, gui::AsyncApp acx) { return follow_changes(s, acx); });
    p.sections = state::sections::store(cx.app());
    return p;
  });
}

void IssuesPage::register_keys(gui::App& app) {
  // The keys work in the issue list alone, not while an input, a dialog or a popup menu has them.
  // Without `!Input`, typing a "j" in the search field would move the selection.
  constexpr const char* kContext = "IssueList && !Input && !Dialog && !PopupMenu";
  std::vector<gui::KeyBinding> b;
  if (auto k = gui::KeyBinding::create("j", std::make_unique<::issues::NextIssue>(), kContext)) b.push_back(std::move(*k));
  if (auto k = gui::KeyBinding::create("down", std::make_unique<::issues::NextIssue>(), kContext)) b.push_back(std::move(*k));
  if (auto k = gui::KeyBinding::create("k", std::make_unique<::issues::PreviousIssue>(), kContext)) b.push_back(std::move(*k));
  if (auto k = gui::KeyBinding::create("up", std::make_unique<::issues::PreviousIssue>(), kContext)) b.push_back(std::move(*k));
  if (auto k = gui::KeyBinding::create("enter", std::make_unique<::issues::OpenIssue>(), kContext)) b.push_back(std::move(*k));
  if (auto k = gui::KeyBinding::create("/", std::make_unique<::issues::FocusSearch>(), kContext)) b.push_back(std::move(*k));
  app.bind_keys(std::move(b));
}

// ---- data from the application

void IssuesPage::set_load_error(std::optional<std::string> error, gui::Context<IssuesPage>& cx) {
  // The failure is for the workspaces now shown: a list kept from before (of none, or of another
  // workspace) would read as theirs.
  if (error && issues) {
    issues.reset();
    // `data_version` has to go up with each change of the issues, labels, spaces or workspace
    // names: the grouping and the view counts are both cached against it.
    ++data_version;
  } else if (load_error == error) {
    // The same state again needs no redraw. Clearing an error (`nullopt`) never drops the list;
    // only a real error does.
    return;
  }
  load_error = std::move(error);
  cx.notify();
}

void IssuesPage::set_data(std::vector<api::IssueEntry> list, std::optional<std::map<std::string, std::string>> names,
                          std::vector<std::pair<std::string, std::string>> space_list, std::vector<std::string> ids,
                          gui::Context<IssuesPage>& cx) {
  // Labels are loaded here the first time a workspace id is seen; later reloads come from
  // `follow_changes`. Ids add up: one missing from a later call stays in the set.
  for (const auto& id : ids)
    if (workspace_ids.insert(id).second) load_labels(id, cx);
  // A list read before the hub has an issue's writes still on their way shows them as picked.
  if (!writes.empty())
    for (auto& i : list)
      if (auto it = writes.find(i.id); it != writes.end())
        for (const auto& w : it->second)
          if (w.redo) w.redo(i);
  // Compared after the queued writes were put back in, so a list read too early comes out equal to
  // what is on screen and causes no redraw or regrouping.
  if (issues && *issues == list && workspaces == names && spaces == space_list) return;
  // A new shared list replaces the old one instead of changing it in place, since the snapshot
  // shown and a grouping on another thread may still be reading the old one.
  issues = std::make_shared<const std::vector<api::IssueEntry>>(std::move(list));
  workspaces = std::move(names);
  spaces = std::move(space_list);
  ++data_version;
  ++redraws;
  cx.notify();
  regroup_soon(cx);
}

void IssuesPage::restore_views(std::string key, const state::IssueViewsState& store, gui::Context<IssuesPage>& cx) {
  // The same key and a store changed since it was last handed: another process of the program
  // changed the views (the page's own changes come back equal to its views).
  if (views_key == key && (store == handed_views || store == views.to_store())) {
    // Remembered even when nothing is replaced. After an edit by the page, the new store comes
    // back different from the last one handed over but equal to `views.to_store()`; keeping it
    // makes the next identical call match directly.
    handed_views = store;
    return;
  }
  // A new key or a foreign change replaces the views as a whole, the page's current edits
  // included.
  handed_views = store;
  views_key = std::move(key);
  views = issue_view::IssueViews::from_store(store);
  cx.notify();
}

void IssuesPage::set_view_key(std::string key, gui::Context<IssuesPage>& cx) {
  if (view_key == key) return;
  view_key = std::move(key);
  cx.notify();
}

// ---- model

issue_view::ViewEntry IssuesPage::current_view() const { return issue_view::current_view(view_key, views); }

ViewState IssuesPage::effective_state() const { return views.effective(current_view().key); }

// Looks through all workspaces and gives null for an unknown id. The pointer leads into `labels`,
// so it must not be kept past the next `set_labels` for that workspace.
const api::IssueLabel* IssuesPage::find_label(const std::string& id) const {
  for (const auto& [w, list] : labels)
    for (const auto& l : list)
      if (l.id == id) return &l;
  return nullptr;
}

// Gives the grouping the order of its possible groups: labels and workspaces by name, spaces as
// they were handed in. Label groups are left out, as they are not labels an issue is grouped by
// here.
issue_view::GroupSources IssuesPage::group_sources() const {
  issue_view::GroupSources out;
  std::vector<const api::IssueLabel*> all;
  for (const auto& [w, list] : labels)
    for (const auto& l : list)
      if (!l.is_group) all.push_back(&l);
  std::stable_sort(all.begin(), all.end(), [](const api::IssueLabel* a, const api::IssueLabel* b) {
    int c = text::natural_compare(a->name, b->name);
    // Equal names, such as the same label in two workspaces, are ordered by id, so their groups
    // don't change places between two groupings.
    return c != 0 ? c < 0 : a->id < b->id;
  });
  for (const auto* l : all) out.labels.push_back(l->id);
  for (const auto& [id, name] : spaces) out.spaces.push_back(id);
  if (workspaces) {
    std::vector<std::pair<std::string, std::string>> ws(workspaces->begin(), workspaces->end());
    std::stable_sort(ws.begin(), ws.end(), [](const auto& a, const auto& b) { return text::natural_compare(a.second, b.second) < 0; });
    for (const auto& w : ws) out.workspaces.push_back(w.first);
  }
  return out;
}

// A `clock` set on the page takes the place of the system time, which lets the time-dependent
// filters run at a chosen moment.
std::int64_t IssuesPage::now() const { return clock ? clock() : now_ms(); }

namespace {

// From this many issues a grouping (about a microsecond an issue) goes off the main thread.
constexpr std::size_t kGroupOffThreadFrom = 500;

// A grouping and the time until which it holds. After `until_ms` a time-dependent filter may
// choose other issues although no data changed.
struct Grouped {
  issue_view::GroupsResult result;
  std::int64_t until_ms = 0;
};

// Works from its arguments alone and touches no page, so it can run on either thread. The input
// only points into `key` and `sources`, which must both outlive the call. A missing list is
// grouped as an empty one.
Grouped group_now(const IssuesPage::GroupKey& key, const issue_view::GroupSources& sources, std::int64_t now) {
  static const std::vector<api::IssueEntry> kNone;
  std::span<const api::IssueEntry> list = key.source ? std::span<const api::IssueEntry>(*key.source) : std::span<const api::IssueEntry>(kNone);
  issue_view::GroupInput in;
  in.issues = list;
  in.preset = key.view.preset;
  in.state = &key.state;
  in.query = key.query;
  in.now_ms = now;
  in.hits = &key.hits;
  in.sources = &sources;
  in.expanded = &key.expanded;
  Grouped out;
  out.result = issue_view::group_issues(in);
  // The sooner of the two turns counts: if the preset's next change is at 5000 and that of the
  // view's own filters at 3000, the grouping has to be made again at 3000.
  out.until_ms = std::min(issue_view::next_turn(list, key.view.preset, now), issue_view::next_turn(list, key.state.filters, now));
  return out;
}

}  // namespace

// Copies what a grouping depends on, and equality of keys decides whether one can be reused.
// Labels, spaces and workspace names are not in it; `data_version` stands for them. Time is
// covered by `until_ms` and the folds by `open`, each checked apart from the key.
IssuesPage::GroupKey IssuesPage::group_key() const {
  GroupKey key;
  key.source = issues;
  key.data_version = data_version;
  key.view = current_view();
  key.state = views.effective(key.view.key);
  key.query = query;
  key.hits = search_hits;
  key.expanded = expanded_parents;
  return key;
}

namespace {

// Each group's fold: `flag(fold key)` as stored, else open but for the ended group.
template <class Flag>
std::vector<bool> folds_with(const IssuesPage::GroupKey& key, const issue_view::GroupsResult& result, Flag flag) {
  std::vector<bool> open;
  // Without headers nothing can be folded, and the result is empty. The condition has to stay the
  // opposite of `headers` in `lay_out`, which reads `open` by group index whenever there are
  // headers.
  if (key.state.layout != issue_view::Layout::List || key.state.grouping == issue_view::Grouping::None) return open;
  // The same string as `fold_key` builds. In the view "active" the group "ended" has
  // "issues.active.ended", which is closed unless a stored flag says otherwise.
  std::string prefix = "issues." + key.view.key + ".";
  open.reserve(result.groups.size());
  for (const auto& g : result.groups) {
    std::string fold = prefix + g.key;
    open.push_back(flag(fold).value_or(!fold.ends_with(".ended")));
  }
  return open;
}

}  // namespace

// The last reference to a large snapshot frees all its rows, so it is handed to a background job
// to be dropped there and not in the middle of a frame. If someone else still holds it, this only
// gives up one reference.
void IssuesPage::release_off_main(gui::App& app, std::shared_ptr<const Shown> held) {
  if (held) app.background_spawn([held = std::move(held)] { (void)held; }).detach();
}

// The main thread's variant, reading the stored folds live; a background grouping uses a copy of
// them instead.
std::vector<bool> IssuesPage::folds_of(const GroupKey& key, const issue_view::GroupsResult& result) const {
  return folds_with(key, result, [&](const std::string& fold) { return sections->flag(fold); });
}

// Static, as the background job calls it too. `starts` holds the first list item of each group and
// `rows_before` the rows shown before it, both with the total at the end. Groups of 3, 2 and 4
// rows with headers, the second folded, give starts 0, 4, 5, 10 and rows before 0, 3, 3, 7.
std::shared_ptr<const IssuesPage::Shown> IssuesPage::lay_out(GroupKey key, std::shared_ptr<const issue_view::GroupsResult> result,
                                                             std::int64_t until, std::vector<bool> open) {
  auto next = std::make_shared<Shown>();
  next->open = std::move(open);
  // The key goes in with the result and holds the grouped list, which therefore lives as long as
  // the rows made from it, even after the page has moved on to a newer list.
  next->key = std::move(key);
  next->result = std::move(result);
  next->until_ms = until;
  next->headers = next->key.state.layout == issue_view::Layout::List && next->key.state.grouping != issue_view::Grouping::None;
  const auto& groups = next->result->groups;
  next->starts.reserve(groups.size() + 1);
  next->rows_before.reserve(groups.size() + 1);
  std::size_t at = 0, rows = 0;
  for (std::size_t gi = 0; gi < groups.size(); ++gi) {
    next->starts.push_back(at);
    next->rows_before.push_back(rows);
    // A group without a header can't be folded, so `open` is read only when there are headers. A
    // folded group still takes one item, its header, but no rows.
    std::size_t shown = !next->headers || next->open[gi] ? groups[gi].entries.size() : 0;
    at += shown + (next->headers ? 1 : 0);
    rows += shown;
  }
  next->starts.push_back(at);
  next->rows_before.push_back(rows);
  return next;
}

// Turns a list position into a header, a row or the item after the end. With starts 0, 4, 5, 10,
// position 4 is the folded second group's header, position 6 is row 0 of the third group, and 10
// is past the end.
IssuesPage::ListItem IssuesPage::Shown::item(std::size_t ix) const {
  if (ix >= starts.back()) return {0, std::nullopt, true};
  // The last group starting at or before `ix` (groups of no rows start where the next does).
  std::size_t g = static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), ix) - starts.begin()) - 1;
  std::size_t in = ix - starts[g];
  if (headers) {
    if (in == 0) return {g, std::nullopt, false};
    --in;
  }
  return {g, in, false};
}

// The way back from a row number to its list position. With rows before 0, 3, 3, 7, row 3 skips
// the folded group and falls in the third one: 5 + 1 for the header + 0 = 6. `n` must be below
// `row_count()`.
std::size_t IssuesPage::Shown::row_item(std::size_t n) const {
  std::size_t g = static_cast<std::size_t>(std::upper_bound(rows_before.begin(), rows_before.end(), n) - rows_before.begin()) - 1;
  return starts[g] + (headers ? 1 : 0) + (n - rows_before[g]);
}

const issue_view::RowEntry& IssuesPage::Shown::row(std::size_t n) const {
  // The same search as in `row_item`, but the header is not counted, as `entries` holds rows only.
  // Here too `n` must be below `row_count()`, or the group index runs past the last group.
  std::size_t g = static_cast<std::size_t>(std::upper_bound(rows_before.begin(), rows_before.end(), n) - rows_before.begin()) - 1;
  return result->groups[g].entries[n - rows_before[g]];
}

// True means that the present snapshot is to stay on screen, either because it still fits or
// because a newer one is being made. False means that the caller must group by itself; nothing has
// been started then.
bool IssuesPage::keep_or_ask(const GroupKey& key, std::int64_t now, gui::Context<IssuesPage>& cx) {
  std::shared_ptr<const Shown> kept = *list_snapshot;
  if (kept && kept->key == key && now < kept->until_ms) {
    // Back to what is shown (a search typed and taken back): an answer under way would be stale.
    if (grouping_asked) {
      grouping_asked.reset();
      grouping_task = gui::Task<void>();
    }
    return true;
  }
  // With nothing shown yet there is nothing to keep on screen, and a short list is quicker grouped
  // at once: 499 issues are grouped by the caller, 500 go to a job.
  if (!kept || !key.source || key.source->size() < kGroupOffThreadFrom) return false;
  // A job for this very key is under way. Without this check each frame drawn meanwhile would
  // start the job anew and it might never finish.
  if (grouping_asked == key) return true;
  grouping_asked = key;
  ++groupings;
  // The job groups and lays the rows out; the main thread only swaps the result in. The folds go
  // with it as stored now: one changed meanwhile lays the rows out again on the first frame.
  std::map<std::string, bool> stored = sections->flags();
  std::string prefix = "issues." + key.view.key + ".";
  // Only this view's folds go along, since the job looks up no others.
  std::erase_if(stored, [&](const auto& flag) { return !flag.first.starts_with(prefix); });
  // The job gets copies of everything it reads, gathered here on the main thread. Only the weak
  // handle leads back to the page.
  grouping_task = cx.spawn([key, sources = group_sources(), stored = std::move(stored), now](Self self, gui::AsyncApp acx) mutable
                           -> gui::Task<void> {
    auto job = acx.background_spawn([key, sources = std::move(sources), stored = std::move(stored), now] {
      Grouped done = group_now(key, sources, now);
      std::vector<bool> open = folds_with(key, done.result, [&](const std::string& fold) -> std::optional<bool> {
        auto it = stored.find(fold);
        return it == stored.end() ? std::nullopt : std::optional<bool>(it->second);
      });
      return lay_out(key, std::make_shared<const issue_view::GroupsResult>(std::move(done.result)), done.until_ms, std::move(open));
    });
    std::shared_ptr<const Shown> next = co_await job;
    self.update(acx, [&](IssuesPage& p, gui::Context<IssuesPage>& c) {
      // `grouping_asked` names the one answer still wanted. A different key, or none after a
      // return to the shown state, means that this result is dropped.
      if (p.grouping_asked != key) {  // a newer one is under way
        release_off_main(c.app(), std::move(next));
        return;
      }
      p.grouping_asked.reset();
      release_off_main(c.app(), std::exchange(*p.list_snapshot, std::move(next)));
      c.notify();
    });
  });
  return true;
}

void IssuesPage::regroup_soon(gui::Context<IssuesPage>& cx) {
  // Starts the work as soon as an input changes. A false answer can be ignored, because `shown`
  // then groups the list itself.
  if (issues) keep_or_ask(group_key(), now(), cx);
}

// Returns the snapshot to draw, which may belong to an earlier key while a job is running, so
// callers must read the layout and rows from the result and not from the page's current state.
std::shared_ptr<const IssuesPage::Shown> IssuesPage::shown(std::int64_t now, gui::Context<IssuesPage>& cx) {
  std::shared_ptr<const Shown> kept = *list_snapshot;
  GroupKey key = group_key();
  if (keep_or_ask(key, now, cx)) {
    // `keep_or_ask` returns true only if there is a snapshot, so `kept` is not null here. The
    // folds are taken for the kept key, not the new one, because its groups are the ones on
    // screen.
    std::vector<bool> open = folds_of(kept->key, *kept->result);
    if (open == kept->open) return kept;
    // Only a fold changed: the grouping is shared, the rows are counted again per group.
    release_off_main(cx.app(), std::exchange(*list_snapshot, lay_out(kept->key, kept->result, kept->until_ms, std::move(open))));
    return *list_snapshot;
  }
  // Grouping right here makes a job under way pointless; clearing the question also keeps a late
  // answer from replacing the newer snapshot.
  grouping_asked.reset();
  grouping_task = gui::Task<void>();
  Grouped done = group_now(key, group_sources(), now);
  ++groupings;
  // Has to come before the next statement, which moves both `key` and the result away.
  std::vector<bool> open = folds_of(key, done.result);
  release_off_main(cx.app(), std::exchange(*list_snapshot, lay_out(std::move(key),
                                                                   std::make_shared<const issue_view::GroupsResult>(std::move(done.result)),
                                                                   done.until_ms, std::move(open))));
  return *list_snapshot;
}

// The counts are kept until the data, the views or a time-dependent filter changes. The search
// text plays no part in them. The reference returned is valid until the next recount.
const std::vector<std::size_t>& IssuesPage::counts_of_views(const std::vector<issue_view::ViewEntry>& all, std::int64_t now) {
  if (view_counts && view_counts->data_version == data_version && now < view_counts->until_ms && view_counts->views == views &&
      view_counts->counts.size() == all.size())
    return view_counts->counts;
  ViewCounts next;
  next.data_version = data_version;
  next.views = views;
  next.until_ms = std::numeric_limits<std::int64_t>::max();
  static const std::vector<api::IssueEntry> kNone;
  std::span<const api::IssueEntry> list = issues ? std::span<const api::IssueEntry>(*issues) : std::span<const api::IssueEntry>(kNone);
  // Keys are views of the ids in `list`, which stays unchanged throughout the call. The map is
  // filled completely for a view before anything is counted, as a parent may come after its
  // sub-issue in the list.
  std::unordered_map<std::string_view, const api::IssueEntry*> listed;
  for (const auto& v : all) {
    ViewState vs = views.effective(v.key);
    listed.clear();
    for (const auto& issue : list)
      if (issue_view::matches_filters(issue, v.preset, now) && issue_view::matches_filters(issue, vs.filters, now))
        listed.emplace(issue.id, &issue);
    // A sub-issue listed under its parent is a row of the parent, as the list's own counts have it.
    std::size_t count = 0;
    for (const auto& [id, issue] : listed)
      if (!issue_view::has_listed_ancestor(vs, listed, *issue)) ++count;
    next.counts.push_back(count);
    // One time for all views: the earliest turn of any preset or filter makes the whole set be
    // counted again.
    next.until_ms = std::min({next.until_ms, issue_view::next_turn(list, v.preset, now), issue_view::next_turn(list, vs.filters, now)});
  }
  view_counts = std::move(next);
  return view_counts->counts;
}

void IssuesPage::wake_at(std::int64_t until, std::int64_t now, gui::Context<IssuesPage>& cx) {
  // The maximum means that nothing here depends on time. An equal `wake_due` means that the timer
  // is already set, so calling this on each frame doesn't keep putting it off.
  if (until == std::numeric_limits<std::int64_t>::max() || until == wake_due) return;
  wake_due = until;
  // At least 1 ms, also for a time already past: until 1000 at now 1500 would give -500 and
  // becomes 1.
  auto wait = std::chrono::milliseconds(std::max<std::int64_t>(until - now, 1));
  wake_task = cx.spawn([wait](Self self, gui::AsyncApp acx) -> gui::Task<void> {
    co_await acx.timer(std::chrono::duration_cast<gui::Duration>(wait));
    self.update(acx, [](IssuesPage& p, gui::Context<IssuesPage>& c) {
      p.wake_due = 0;  // a wake before the time (the clocks differ) sets the next one
      c.notify();
    });
  });
}

// Must match the prefix built in `folds_with`, or a group's header and its rows would follow
// different flags.
std::string IssuesPage::fold_key(const std::string& group_key) const { return "issues." + current_view().key + "." + group_key; }

bool IssuesPage::group_is_open(const std::string& group_key) const {
  std::string key = fold_key(group_key);
  if (auto flag = sections->flag(key)) return *flag;
  return !key.ends_with(".ended");
}

void IssuesPage::load_labels(const std::string& workspace, gui::Context<IssuesPage>& cx) {
  // Detached, as loads for several workspaces can run side by side and no single member holds
  // them.
  cx.spawn([client = api, workspace](Self s, gui::AsyncApp acx) { return load_labels_task(s, acx, client, workspace); }).detach();
}

void IssuesPage::set_labels(const std::string& workspace, std::vector<api::IssueLabel> list, gui::Context<IssuesPage>& cx) {
  labels[workspace] = std::move(list);
  // Labels feed the order of the groups but are not in the group key, so without this the old
  // grouping would be kept.
  ++data_version;
  cx.notify();
}

void IssuesPage::set_query(std::string text, gui::Context<IssuesPage>& cx) {
  if (text == query) return;
  query = std::move(text);
  // Old hits and the old search go before the regrouping, so the new text is never grouped with
  // hits found for another one.
  search_hits.clear();
  search_task = gui::Task<void>();
  cx.notify();
  regroup_soon(cx);
  std::string trimmed(unicode_text::trim(query));
  // Characters are counted after trimming, not bytes: " a " is one character, and so is a single
  // accented letter. Such short texts are matched without asking the hub.
  if (unicode_text::char_count(trimmed) < 2) return;
  std::vector<std::string> ids(workspace_ids.begin(), workspace_ids.end());
  // The `::` is needed because the member `search_task` hides the function of the same name.
  search_task = cx.spawn([client = api, ids, trimmed](Self s, gui::AsyncApp acx) { return ::search_task(s, acx, client, ids, trimmed); });
}

void IssuesPage::save_views(gui::Context<IssuesPage>& cx) {
  // Before `restore_views` has supplied a key there is nowhere to store the views; the change then
  // lives in the page alone.
  if (views_key) cx.emit(app::PageRequest(app::page_request::IssueViewChanged{*views_key, views.to_store()}));
  cx.notify();
}

// ---- actions

void IssuesPage::move_selection(bool forward, gui::Context<IssuesPage>& cx) {
  // Goes by the rows now shown, so the selection steps over headers and the rows of folded groups.
  std::shared_ptr<const Shown> now_shown = shown(now(), cx);
  std::size_t count = now_shown->row_count();
  if (count == 0) return;
  // Dereferenced without a check, which rests on the return for a count of 0 just above.
  std::size_t next = *issue_view::step_selection(count, selected_row(*now_shown), forward);
  // The row's key is what is selected; the index is only a hint for finding it again, so the
  // selection stays with its row when rows are added or moved.
  selected = std::string(now_shown->row(next).key);
  selected_at = next;
  if (now_shown->key.state.layout == issue_view::Layout::List && list_state) {
    // The list counts headers as items, so the row number has to be translated first.
    list_state->scroll_into_view(now_shown->row_item(next));
  }
  cx.notify();
}

void IssuesPage::open_selected(gui::Context<IssuesPage>& cx) {
  if (!selected) return;
  std::shared_ptr<const Shown> now_shown = shown(now(), cx);
  // A selected row that is no longer shown opens nothing. The row's key only finds it; what is
  // opened is the issue's id.
  if (auto at = selected_row(*now_shown)) open_issue(now_shown->row(*at).issue->id, cx);
}

std::optional<std::size_t> IssuesPage::selected_row(const Shown& rows) {
  if (!selected) return std::nullopt;
  // The remembered position is tried first, which saves the search while the rows stand still.
  // Otherwise the rows shown are searched and the hint is corrected; one in a folded group is not
  // found.
  if (selected_at < rows.row_count() && rows.row(selected_at).key == *selected) return selected_at;
  const auto& groups = rows.result->groups;
  for (std::size_t g = 0; g < groups.size(); ++g)
    for (std::size_t e = 0; e < rows.rows_of(g); ++e)
      if (groups[g].entries[e].key == *selected) return selected_at = rows.rows_before[g] + e;
  return std::nullopt;
}

void IssuesPage::open_issue(const std::string& id, gui::Context<IssuesPage>& cx) {
  cx.emit(app::PageRequest(app::page_request::Open{state::page::Issue{id}}));
}

void IssuesPage::focus_search(gui::Window& w, gui::Context<IssuesPage>& cx) {
  search_open = true;
  search_input.read(cx).focus(w);
  cx.notify();
}

void IssuesPage::close_search(gui::Window& w, gui::Context<IssuesPage>& cx) {
  search_open = false;
  search_input.update(cx, [](kit::TextEditor& e, gui::Context<kit::TextEditor>& c) { e.set_text("", c); });
  // Clears the query directly as well, without relying on the editor's change event; if that has
  // already done it, this call returns at once.
  set_query("", cx);
  // Focus returns to the page, so that the list's keys, which are off inside an input, can work
  // again.
  w.focus(focus);
  cx.notify();
}

void IssuesPage::new_issue(std::optional<api::IssueStatus> status, gui::Context<IssuesPage>& cx) {
  cx.emit(app::PageRequest(app::page_request::CreateIssue{std::nullopt, std::nullopt, status}));
}

void IssuesPage::show_view(const std::string& key, gui::Context<IssuesPage>& cx) {
  // Only asks the application for the page; the view changes here when `set_view_key` is called.
  cx.emit(app::PageRequest(app::page_request::Open{state::page::Issues{key}}));
}

void IssuesPage::edit_view(ViewState state, gui::Context<IssuesPage>& cx) {
  // An edit holds the complete state, not a difference, which is why callers begin with
  // `effective_state()` and change one part of it.
  views.edits[current_view().key] = std::move(state);
  save_views(cx);
}

void IssuesPage::set_layout(issue_view::Layout layout, gui::Context<IssuesPage>& cx) {
  ViewState s = effective_state();
  s.layout = layout;
  edit_view(std::move(s), cx);
}

void IssuesPage::clear_filters(gui::Context<IssuesPage>& cx) {
  ViewState s = effective_state();
  // Only the view's own filters go. Its preset is kept apart in the view entry and still applies.
  s.filters.clear();
  edit_view(std::move(s), cx);
}

void IssuesPage::reset_view(gui::Context<IssuesPage>& cx) {
  views.edits.erase(current_view().key);
  save_views(cx);
}

void IssuesPage::update_view(gui::Context<IssuesPage>& cx) {
  std::string key = current_view().key;
  auto it = views.edits.find(key);
  if (it != views.edits.end()) {
    // The edit is taken out before it is written into the saved view of that id, so the view then
    // counts as unedited. With no edit to take, the views are just saved as they are.
    ViewState edit = std::move(it->second);
    views.edits.erase(it);
    for (auto& v : views.saved)
      if (v.id == key) v.state = edit;
  }
  save_views(cx);
}

void IssuesPage::delete_view(const std::string& id, gui::Context<IssuesPage>& cx) {
  // Asked before the view is erased, as its key could not be matched afterwards.
  bool current = current_view().key == id;
  std::erase_if(views.saved, [&](const issue_view::SavedView& v) { return v.id == id; });
  views.edits.erase(id);
  save_views(cx);
  if (current) show_view("active", cx);
}

void IssuesPage::toggle_group(const std::string& key, gui::Context<IssuesPage>& cx) {
  // `key` is the full key from `fold_key`, not the bare group key. The default has to be the same
  // as in `folds_with`, or the first click on an untouched group would change nothing.
  bool open = sections->flag(key).value_or(!key.ends_with(".ended"));
  sections->set_flag(key, !open, cx.app());
  cx.notify();
}

void IssuesPage::toggle_sub_issues(const std::string& id, gui::Context<IssuesPage>& cx) {
  // `erase` gives 0 if the id wasn't there, so one call both tests and closes. The set is part of
  // the group key, so the next `shown` sees the change.
  if (!expanded_parents.erase(id)) expanded_parents.insert(id);
  cx.notify();
}

// Changes one issue in the page's list only; telling the application and the hub is up to the
// caller. False means that there is no list, no such issue, or that `edit` reported no change, and
// then nothing was altered.
bool IssuesPage::edit_issue(const std::string& id, const std::function<bool(api::IssueEntry&)>& edit) {
  if (!issues) return false;
  auto it = std::find_if(issues->begin(), issues->end(), [&](const api::IssueEntry& i) { return i.id == id; });
  if (it == issues->end()) return false;
  // The edit is tried on a copy of the one issue, so a change that comes to nothing doesn't cost a
  // copy of the whole list.
  api::IssueEntry changed = *it;
  if (!edit(changed)) return false;
  // The old list stays whole for the snapshots that share it. `it` still points into it, so the
  // index is worked out before `issues` is replaced.
  auto copy = std::make_shared<std::vector<api::IssueEntry>>(*issues);
  (*copy)[static_cast<std::size_t>(it - issues->begin())] = std::move(changed);
  issues = std::move(copy);
  ++data_version;
  return true;
}

void IssuesPage::set_issue_status(const std::string& id, api::IssueStatus status, gui::Window& w, gui::Context<IssuesPage>& cx) {
  // `exchange` sets the new value and returns the old one, so picking the status an issue already
  // has gives false and sends no write.
  if (!edit_issue(id, [&](api::IssueEntry& i) { return std::exchange(i.status, status) != status; })) return;
  api::IssuePatch patch;
  patch.status = status;
  change_issue(id, std::move(patch), w, cx);
}

void IssuesPage::set_issue_priority(const std::string& id, api::IssuePriority priority, gui::Window& w,
                                    gui::Context<IssuesPage>& cx) {
  if (!edit_issue(id, [&](api::IssueEntry& i) { return std::exchange(i.priority, priority) != priority; })) return;
  api::IssuePatch patch;
  patch.priority = priority;
  change_issue(id, std::move(patch), w, cx);
}

// Expects the page's own list to be changed already, since the issue handed out here is read from
// it. The screen thus shows the change at once, and the hub's answer follows through the queue.
void IssuesPage::change_issue(const std::string& id, api::IssuePatch patch, gui::Window& w, gui::Context<IssuesPage>& cx) {
  if (issues)
    for (const auto& i : *issues)
      if (i.id == id) cx.emit(app::PageRequest(app::page_request::IssueChanged{i}));
  cx.notify();
  queue_write(id,
              {"Issue change not saved", [client = api, id, patch] { return client.patch_issue(id, patch); }, w.id(),
               [patch](api::IssueEntry& e) {  // the page changes only these two
                 if (patch.status) e.status = *patch.status;
                 if (patch.priority) e.priority = *patch.priority;
               }},
              cx);
}

void IssuesPage::move_issue(const std::string& id, const std::string& group_value, const std::optional<std::string>& before,
                            gui::Window& w, gui::Context<IssuesPage>& cx) {
  // Cleared before any return, so that no column stays marked after a drop that changes nothing.
  drag_issue.reset();
  drag_column.reset();
  ViewState s = effective_state();
  if (!issues) return;
  if (s.grouping == issue_view::Grouping::Priority) {
    // Grouped by priority, a drop sets the priority only; the place within the column is not used.
    if (auto p = issue_view::priority_of(group_value)) set_issue_priority(id, *p, w, cx);
    return;
  }
  if (s.grouping != issue_view::Grouping::Status) return;
  auto status = issue_view::status_of(group_value);
  if (!status) return;
  // A place in the column has a meaning only in ascending manual order. In any other order the
  // drop just changes the status.
  if (s.ordering != issue_view::Ordering::Manual || s.direction == issue_view::Direction::Desc) return set_issue_status(id, *status, w, cx);
  if (before && *before == id) return;
  // This number places the issue on screen at once. The hub is not sent it: the call below passes
  // `before`, the issue it was dropped in front of.
  double position = issue_view::place_position(*issues, id, *status, before);
  if (!edit_issue(id, [&](api::IssueEntry& i) {
        i.status = *status;
        i.position = position;
        // Unlike the status and priority changes, a move always counts as a change, because the
        // status may be the same while the place is new.
        return true;
      }))
    return;
  for (const auto& i : *issues)
    if (i.id == id) cx.emit(app::PageRequest(app::page_request::IssueChanged{i}));
  cx.notify();
  queue_write(id,
              {"Issue move not saved", [client = api, id, before, st = *status] { return client.post_issue_move(id, before, st); }, w.id(),
               [st = *status, position](api::IssueEntry& e) {
                 e.status = st;
                 e.position = position;
               }},
              cx);
}

// Writes of one issue go out one at a time in the order made; different issues don't wait for each
// other. A size of 1 after adding means that nothing was under way, otherwise `write_task` sends
// this one when its turn comes.
void IssuesPage::queue_write(const std::string& id, PendingWrite write, gui::Context<IssuesPage>& cx) {
  auto& queue = writes[id];
  queue.push_back(std::move(write));
  if (queue.size() == 1) send_next_write(id, cx);
}

void IssuesPage::send_next_write(const std::string& id, gui::Context<IssuesPage>& cx) {
  auto it = writes.find(id);
  if (it == writes.end() || it->second.empty()) return;
  // A copy, as the original stays at the front of the queue until `write_task` erases it.
  PendingWrite next = it->second.front();
  cx.spawn([id, next](Self s, gui::AsyncApp acx) { return write_task(s, acx, id, next); }).detach();
}

void IssuesPage::drag_over_column(const std::string& column_key, const gui::DragMoveEvent& e, gui::Window& w,
                                  gui::Context<IssuesPage>& cx) {
  const IssueGhost* ghost = w.active_drag<IssueGhost>();
  // A drag of anything but an issue is ignored.
  if (!ghost) return;
  if (!e.bounds.contains(e.position)) return;
  // Moves within the same column end here, so dragging redraws only when the column changes.
  if (drag_column == column_key) return;
  drag_issue = ghost->id;
  drag_column = column_key;
  cx.notify();
}

// ---- saved views

namespace {
// The views live in the page: once it is gone, a prompt's confirm changes nothing, and says so.
void page_gone_notice(gui::Window& w, gui::App& app, std::string_view words) {
  kit::push_notification(w, app, gui::SharedString(std::string(words) + ": the issues page was closed."));
}
}  // namespace

void IssuesPage::save_as_new_view(gui::Window& w, gui::Context<IssuesPage>& cx) {
  issue_view::ViewEntry view = current_view();
  // A copy of a saved view starts under its own name; a built-in one's name stays the built-in's.
  std::string initial = view.builtin ? view.name + " (copy)" : view.name;
  auto weak = cx.weak_entity();
  // The prompt's own action just reports success; the work is done in the apply step, which needs
  // the window and the application.
  auto options = dialogs::PromptOptions::make("Save as new view", [](std::string) { return api::Result<void>(); })
                     .with_hint("A view keeps its filters, grouping, ordering and display options.")
                     .with_placeholder("View name")
                     .with_value(gui::SharedString(initial))
                     .with_confirm_label("Save view")
                     .with_select_all()
                     .with_apply_now("View not saved", [weak](const std::string& text, gui::Window& win, gui::App& app) {
                       std::optional<std::string> name = text::short_title(text);
                       if (!name) return;
                       const bool saved = weak.update(app, [&](IssuesPage& p, gui::Context<IssuesPage>& c) {
                         // The view is read again on confirming, as it may have changed while the
                         // prompt was open.
                         issue_view::ViewEntry now_view = p.current_view();
                         ViewState s = p.views.effective(now_view.key);
                         std::vector<issue_view::Filter> filters = now_view.preset;
                         // A saved view has no field for the preset here, so the preset's filters
                         // are put in front of the view's own: one from the preset and two added
                         // give three.
                         filters.insert(filters.end(), s.filters.begin(), s.filters.end());
                         s.filters = std::move(filters);
                         std::string id = "v" + std::to_string(p.now());
                         p.views.saved.push_back({id, *name, std::move(s)});
                         // The edits now live in the new view, so the one they were made on goes
                         // back to its unedited state. Saving comes before the request to open the
                         // new view.
                         p.views.edits.erase(now_view.key);
                         p.save_views(c);
                         p.show_view(id, c);
                       });
                       if (!saved) page_gone_notice(win, app, "View not saved");
                     });
  dialogs::open_prompt(std::move(options), w, cx.app());
}

void IssuesPage::rename_view(const std::string& id, gui::Window& w, gui::Context<IssuesPage>& cx) {
  const issue_view::SavedView* view = views.find_saved(id);
  if (!view) return;
  auto weak = cx.weak_entity();
  auto options = dialogs::PromptOptions::make("Rename view", [](std::string) { return api::Result<void>(); })
                     .with_value(gui::SharedString(view->name))
                     .with_confirm_label("Rename")
                     .with_select_all()
                     .with_apply_now("View not renamed", [weak, id](const std::string& text, gui::Window& win, gui::App& app) {
                       std::optional<std::string> name = text::short_title(text);
                       if (!name) return;
                       const bool renamed = weak.update(app, [&](IssuesPage& p, gui::Context<IssuesPage>& c) {
                         for (auto& v : p.views.saved)
                           if (v.id == id) v.name = *name;
                         p.save_views(c);
                       });
                       if (!renamed) page_gone_notice(win, app, "View not renamed");
                     });
  dialogs::open_prompt(std::move(options), w, cx.app());
}

void IssuesPage::confirm_delete_view(const std::string& id, gui::Window& w, gui::Context<IssuesPage>& cx) {
  const issue_view::SavedView* view = views.find_saved(id);
  if (!view) return;
  auto weak = cx.weak_entity();
  dialogs::confirm(w, cx.app(), gui::SharedString("Delete \u201c" + view->name + "\u201d?"), "The view goes; its issues stay.",
                   "Delete view", [weak, id](gui::Window&, gui::App& app) {
                     // If the page has gone in the meantime, nothing is deleted.
                     weak.update(app, [&](IssuesPage& p, gui::Context<IssuesPage>& c) { p.delete_view(id, c); });
                   });
}
