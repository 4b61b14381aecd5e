// The pull request page's state: construction, the loads and where their answers go, the viewed
// marks, collapse and commit choices, and the keys' operations.
#include "views/pull_request/page.h"

#include <algorithm>

#include "gui/image/image_decoder.h"
#include "kit/menu.h"
#include "remote/http_client.h"
#include "theme/palette.h"
#include "views/file_view/code_view.h"
#include "views/markdown/fetch.h"
#include "views/ui/common.h"

namespace pull_request {

namespace {

using Self = gui::WeakEntity<PullRequestPage>;
using Ctx = gui::Context<PullRequestPage>;

// Waits before the first refresh, since make() has already started the same two loads. Holding
// only a weak handle, the loop doesn't keep the page alive: once update reports the page gone, the
// coroutine ends. Commits and file lists are not refreshed here; apply_view asks for them when the
// head commit moves.
gui::Task<void> refresh_loop(Self self, gui::AsyncApp cx) {
  for (;;) {
    auto wait = cx.timer(std::chrono::duration_cast<gui::Duration>(PullRequestPage::kRefreshPeriod));
    co_await wait;
    bool alive = self.update(cx, [](PullRequestPage& p, Ctx& c) {
      p.load_view(c);
      p.load_threads(c);
    });
    if (!alive) co_return;
  }
}

}  // namespace

// Starts view, threads, file list and commits together instead of waiting for the view to name the
// head commit. The two loading flags set below keep apply_view and ensure_file_list from asking a
// second time for what is already on its way.
gui::Entity<PullRequestPage> PullRequestPage::make(gui::App& app, std::shared_ptr<const api::ApiClient> client,
                                                   std::string space_id, std::uint32_t number, PageHooks hooks) {
  // Must come before the entity is built, because client is moved into the page there.
  forge_text::set_diagram_client(client);
  return app.new_entity<PullRequestPage>([&](Ctx& cx) {
    PullRequestPage p(std::move(client), std::move(space_id), number, std::move(hooks));
    // The page under construction is a local that is returned by value, so the row callback can't
    // capture its address. It shares this holder instead, which reaches the page through a weak
    // handle and so doesn't keep it alive.
    p.list_holder = std::make_shared<DiffListHolder>(DiffListHolder{nullptr, cx.weak_entity(), new_line_shapes()});
    p.diff_list = gui::ListState(0, [holder = p.list_holder](std::size_t ix, gui::Window& w, gui::App& app) {
      return render_diff_row(*holder, ix, w, app);
    }, gui::px(600 * ui::zoom()));
    if (!p.hooks.fetch_picture) p.hooks.fetch_picture = download_picture;
    // Stored in the page, unlike the one-shot loads in this file, which are detached.
    p.refresh_task = cx.spawn([](Self s, gui::AsyncApp acx) { return refresh_loop(s, acx); });
    p.code_view_prefs = code_view::prefs(cx.app());
    // The page works from its own copy of the preferences. The copy has to be renewed before
    // rebuild_diffs, which reads the whitespace option from it to decide which diffs are out of
    // date.
    p.code_view_subscription = cx.observe_global<code_view::CodeView>([](PullRequestPage& me, Ctx& c) {
      me.code_view_prefs = code_view::prefs(c.app());
      me.rebuild_diffs(c);
      me.remeasure_rows = true;
      c.notify();
    });
    p.layout = load_layout(prefs_path());
    p.diff_scroll_x = std::make_shared<float>(0.f);
    // An empty list rather than null, because select_file dereferences it without a check.
    p.diff_rows = std::make_shared<const std::vector<DiffRow>>();
    p.view_options_bounds = std::make_shared<gui::Bounds<gui::Pixels>>();
    p.focus_handle = cx.focus_handle();
    p.load_view(cx);
    p.load_threads(cx);
    // Raised until apply_first_file_list runs. Meanwhile ensure_file_list holds back its own
    // request for the whole request's list, even if the view answers first.
    p.first_files_loading = true;
    // Takes client and space from p because the parameters have already been moved from. No head
    // commit is known yet, so the answer is filed under the head it reports itself.
    cx.spawn([client = p.client, space = p.space_id, number](Self s, gui::AsyncApp acx) -> gui::Task<void> {
        auto job = acx.background_spawn([client, space, number] { return client->get_space_pull_request_files(space, number, std::nullopt); });
        auto answer = co_await job;
        s.update(acx, [&](PullRequestPage& page, Ctx& c) { page.apply_first_file_list(std::move(answer), c); });
      }).detach();
    // Tells the first apply_view that commits were already asked for.
    p.first_commits_loading = true;
    p.load_commits(cx);
    return p;
  });
}

// ---- loads ----

void PullRequestPage::load_view(Ctx& cx) {
  // The background job gets copies of everything it needs and never touches the page. The answer
  // is applied through the weak handle, so a page closed in the meantime simply drops it. The
  // other loads follow the same pattern.
  cx.spawn([client = client, space = space_id, n = number](Self s, gui::AsyncApp acx) -> gui::Task<void> {
      auto job = acx.background_spawn([client, space, n] { return client->get_space_pull_request(space, n); });
      auto answer = co_await job;
      s.update(acx, [&](PullRequestPage& p, Ctx& c) { p.apply_view(std::move(answer), c); });
    }).detach();
}

void PullRequestPage::load_threads(Ctx& cx) {
  cx.spawn([client = client, space = space_id, n = number](Self s, gui::AsyncApp acx) -> gui::Task<void> {
      auto job = acx.background_spawn([client, space, n] { return client->get_space_pull_request_threads(space, n); });
      auto answer = co_await job;
      s.update(acx, [&](PullRequestPage& p, Ctx& c) { p.apply_threads(std::move(answer), c); });
    }).detach();
}

void PullRequestPage::load_commits(Ctx& cx) {
  cx.spawn([client = client, space = space_id, n = number](Self s, gui::AsyncApp acx) -> gui::Task<void> {
      auto job = acx.background_spawn([client, space, n] { return client->get_space_pull_request_commits(space, n); });
      auto answer = co_await job;
      s.update(acx, [&](PullRequestPage& p, Ctx& c) { p.apply_commits(std::move(answer), c); });
    }).detach();
}

// A file list is identified by the head commit plus the chosen commit, if any. When the head
// moves, the key changes with it, so a list stored for the old head stops being current without
// being deleted.
std::optional<FileListKey> PullRequestPage::current_key() const {
  if (!view.loaded()) return std::nullopt;
  return FileListKey{view.value.head_sha, selected_commit};
}

// Safe to call whenever the head or the chosen commit may have changed: it asks only if the
// current key has neither an entry nor a request under way.
void PullRequestPage::ensure_file_list(Ctx& cx) {
  auto key = current_key();
  if (!key) return;
  if (!selected_commit && first_files_loading) return;
  // A failed list is stored as an entry too, so the same key is not asked for again on each
  // refresh; a new head or another commit makes a new key.
  if (file_lists.contains(*key) || file_lists_requested.contains(*key)) return;
  file_lists_requested.insert(*key);
  cx.spawn([client = client, space = space_id, n = number, key = *key](Self s, gui::AsyncApp acx) -> gui::Task<void> {
      auto job = acx.background_spawn([client, space, n, commit = key.commit] {
        return client->get_space_pull_request_files(space, n, commit);
      });
      auto answer = co_await job;
      s.update(acx, [&](PullRequestPage& p, Ctx& c) { p.file_list_arrived(key, std::move(answer), c); });
    }).detach();
}

// A failed refresh leaves an already loaded view on screen; the error is recorded only while
// nothing has been loaded. A later success replaces that failure.
void PullRequestPage::apply_view(api::Result<api::PullRequestView> result, Ctx& cx) {
  if (!result) {
    if (!view.loaded()) {
      view.state = Loadable<api::PullRequestView>::State::Failed;
      view.error = api::shown_reason(result.error());
    }
    cx.notify();
    return;
  }
  if (!view.loaded() || !(view.value == *result)) {
    view.value = std::move(*result);
    view.state = Loadable<api::PullRequestView>::State::Loaded;
    view.error.clear();
  }
  // Needs the new view in place, as the key is built from its head commit.
  ensure_file_list(cx);
  const std::string& head = view.value.head_sha;
  // Commits are loaded once per head. With answers reporting heads A, A, B, the first relies on
  // the request sent by make(), the second asks for nothing and the third loads commits again.
  if (!seen_head_sha) {
    seen_head_sha = head;
    // Reads the flag and clears it in one step, so the request made at opening is counted only
    // once.
    bool asked = std::exchange(first_commits_loading, false);
    if (!asked) load_commits(cx);
  } else if (*seen_head_sha != head) {
    seen_head_sha = head;
    first_commits_loading = false;
    load_commits(cx);
  }
  load_pictures(cx);
  cx.notify();
}

// The list may belong to another head than the view's. If it comes back for A while the view says
// B, it is kept under A and ensure_file_list then asks for B. If the view hasn't loaded, that call
// does nothing and apply_view repeats it later.
void PullRequestPage::apply_first_file_list(api::Result<api::PullRequestFileList> result, Ctx& cx) {
  // Must be cleared before ensure_file_list below, which otherwise returns early. After a failure
  // nothing is stored, so that call can ask again.
  first_files_loading = false;
  if (result) {
    FileListKey key{result->head_sha, std::nullopt};
    if (!file_lists.contains(key)) file_lists[key] = FileListEntry{true, std::move(result->files), {}};
  }
  ensure_file_list(cx);
  cx.notify();
}

// As with the view, a failed refresh keeps the threads already loaded.
void PullRequestPage::apply_threads(api::Result<std::vector<api::PullRequestThread>> result, Ctx& cx) {
  if (result) {
    threads.value = std::move(*result);
    threads.state = Loadable<std::vector<api::PullRequestThread>>::State::Loaded;
  } else if (!threads.loaded()) {
    threads.state = Loadable<std::vector<api::PullRequestThread>>::State::Failed;
    threads.error = api::shown_reason(result.error());
  }
  load_pictures(cx);
  cx.notify();
}

// Turns the stored reason into a sentence: "timed out" gives "Could not load the review threads.
// Timed out." Only an ASCII lowercase first letter is raised, and a full stop is added only if
// there is none.
std::string PullRequestPage::threads_failure() const {
  std::string why = threads.error;
  if (!why.empty() && why[0] >= 'a' && why[0] <= 'z') why[0] = static_cast<char>(why[0] - 'a' + 'A');
  if (!why.empty() && why.back() != '.') why += '.';
  return why.empty() ? "Could not load the review threads." : "Could not load the review threads. " + why;
}

void PullRequestPage::apply_commits(api::Result<std::vector<api::PullRequestCommitEntry>> result, Ctx& cx) {
  if (result) {
    commits.value = std::move(*result);
    commits.state = Loadable<std::vector<api::PullRequestCommitEntry>>::State::Loaded;
    load_pictures(cx);
  } else if (!commits.loaded()) {
    commits.state = Loadable<std::vector<api::PullRequestCommitEntry>>::State::Failed;
    commits.error = api::shown_reason(result.error());
  }
  cx.notify();
}

// Success and failure both end the request and leave an entry. A failed entry has ok false, which
// loaded_files turns into null, while current_file_list still exposes its error.
void PullRequestPage::file_list_arrived(const FileListKey& key, api::Result<api::PullRequestFileList> result, Ctx& cx) {
  file_lists_requested.erase(key);
  if (result) file_lists[key] = FileListEntry{true, std::move(result->files), {}};
  else file_lists[key] = FileListEntry{false, {}, api::shown_reason(result.error())};
  cx.notify();
}

// Called after each load that can bring new authors. It gathers avatar addresses from whatever has
// loaded so far and fetches only those not yet known.
void PullRequestPage::load_pictures(Ctx& cx) {
  std::vector<std::string> urls;
  auto add = [&](const std::optional<std::string>& url) {
    // Skips addresses fetched or requested earlier, and repeats within this batch: three comments
    // by one author cost one download.
    if (url && !pictures.contains(*url) && std::find(urls.begin(), urls.end(), *url) == urls.end()) urls.push_back(*url);
  };
  if (view.loaded()) {
    if (view.value.author) add(view.value.author->avatar_url);
    for (const auto& e : view.value.timeline)
      if (e.author) add(e.author->avatar_url);
  }
  if (threads.loaded())
    for (const auto& t : threads.value)
      for (const auto& c : t.comments)
        if (c.author) add(c.author->avatar_url);
  if (commits.loaded())
    for (const auto& c : commits.value)
      for (const auto& a : c.authors) add(a.avatar_url);
  for (const auto& url : urls) {
    // The null entry marks the address as requested, so a refresh during the download doesn't
    // start another. picture_of returns null for it, just as for an unknown address.
    pictures[url] = nullptr;
    cx.spawn([url, fetch = hooks.fetch_picture](Self s, gui::AsyncApp acx) -> gui::Task<void> {
        auto job = acx.background_spawn([url, fetch] { return fetch(url); });
        Picture picture = co_await job;
        s.update(acx, [&](PullRequestPage& p, Ctx& c) {
          p.pictures[url] = std::move(picture);
          c.notify();
        });
      }).detach();
  }
}

// Records the key but doesn't test for it, so two calls with one key fetch twice. Theme is part of
// the key: light and dark lines are separate entries.
void PullRequestPage::request_diff(const DiffKey& key, Ctx& cx) {
  diffs_requested.insert(key);
  // Read now, because the background job must not look at the page. If the option changes before
  // the answer lands, diff_arrived has the diff prepared again.
  bool hide = code_view_prefs.hide_whitespace_changes;
  cx.spawn([client = client, space = space_id, n = number, key, hide](Self s, gui::AsyncApp acx) -> gui::Task<void> {
      auto job = acx.background_spawn([client, space, n, key, hide] {
        auto answer = client->get_space_pull_request_lines(space, n, key.path, key.dark ? "dark" : "light", key.commit);
        if (!answer) return DiffEntry{nullptr, api::shown_reason(answer.error())};
        return DiffEntry{std::make_shared<const PreparedDiff>(
                             prepare_diff(std::make_shared<const api::PullRequestDiffLines>(std::move(*answer)), hide)),
                         {}};
      });
      DiffEntry entry = co_await job;
      s.update(acx, [&](PullRequestPage& p, Ctx& c) { p.diff_arrived(key, std::move(entry), c); });
    }).detach();
}

// The entry is stored before rebuild_diffs runs, so that a diff prepared under an outdated
// whitespace option is found there and redone.
void PullRequestPage::diff_arrived(const DiffKey& key, DiffEntry entry, Ctx& cx) {
  diffs_requested.erase(key);
  diffs[key] = std::move(entry);
  ++diffs_version;
  rebuild_diffs(cx);
  cx.notify();
}

void PullRequestPage::rebuild_diffs(Ctx& cx) {
  // Every call supersedes the last: an answer for an option since changed back is dropped.
  const std::uint64_t ask = ++rebuild_generation;
  const bool hide = code_view_prefs.hide_whitespace_changes;
  std::vector<std::pair<DiffKey, std::shared_ptr<const PreparedDiff>>> stale;
  // Failed entries have no diff and are passed over.
  for (const auto& [key, entry] : diffs)
    if (entry.diff && entry.diff->hide_whitespace != hide) stale.emplace_back(key, entry.diff);
  if (stale.empty()) return;
  // A large request holds tens of thousands of lines: they are prepared off the main thread and
  // the page keeps showing the diffs it has until they are swapped in.
  cx.spawn([stale = std::move(stale), hide, ask](Self s, gui::AsyncApp acx) mutable -> gui::Task<void> {
      auto job = acx.background_spawn([stale = std::move(stale), hide]() mutable {
        // Works from the source lines each prepared diff keeps, so changing the option needs no
        // new request to the server.
        for (auto& [key, diff] : stale) diff = std::make_shared<const PreparedDiff>(prepare_diff(diff->source, hide));
        return std::move(stale);
      });
      auto fresh = co_await job;
      s.update(acx, [&](PullRequestPage& p, Ctx& c) {
        if (ask != p.rebuild_generation) return;
        for (auto& [key, diff] : fresh) {
          auto it = p.diffs.find(key);
          // The map may have changed during the work: an entry can be gone, have failed, or
          // already match the option, and is then left as it is.
          if (it == p.diffs.end() || !it->second.diff || it->second.diff->hide_whitespace == hide) continue;
          it->second.diff = std::move(diff);
          ++p.diff_prepares;
        }
        ++p.diffs_version;
        c.notify();
      });
    }).detach();
}

// ---- reading ----

const FileListEntry* PullRequestPage::current_file_list() const {
  // Null means the view or the list hasn't arrived. A list that failed to load is returned, with
  // ok false. The pointer leads into file_lists, so it must not outlive that entry.
  auto key = current_key();
  if (!key) return nullptr;
  auto it = file_lists.find(*key);
  return it == file_lists.end() ? nullptr : &it->second;
}

const std::vector<api::PullRequestFileEntry>* PullRequestPage::loaded_files() const {
  const FileListEntry* e = current_file_list();
  return e && e->ok ? &e->files : nullptr;
}

// Threads are withheld while a single commit is chosen, which also turns off thread stepping
// there.
const std::vector<api::PullRequestThread>* PullRequestPage::shown_threads() const {
  return threads.loaded() && !selected_commit ? &threads.value : nullptr;
}

// Viewed marks belong to the whole request, so hiding viewed files has no effect while one commit
// is chosen.
ListRule PullRequestPage::list_rule() const {
  return ListRule{file_filter, code_view_prefs.hide_viewed && !selected_commit, shown_threads()};
}

// Returns indices into the loaded file list, in the order the tree shows them. Empty both when no
// list is loaded and when the filter leaves nothing.
std::vector<std::size_t> PullRequestPage::visible_files() const {
  const auto* files = loaded_files();
  if (!files) return {};
  // As pull_request::visible_files, on the kept tree.
  std::vector<std::size_t> kept = filtered_file_indices(*files, list_rule());
  std::vector<std::size_t> order = tree_order(file_tree(paths_of_files(*files, kept)));
  // tree_order counts within kept, so each position is mapped back to the full list. With kept {2,
  // 5, 7} and order {1, 0, 2}, the result is {5, 2, 7}.
  for (std::size_t& i : order) i = kept[i];
  return order;
}

// Rebuilds the tree only when the paths differ in content or order from the last call. The
// returned reference is to the one kept tree, so a later call with other paths changes what it
// shows.
const std::vector<FileTreeNode>& PullRequestPage::file_tree(std::span<const std::string_view> paths) const {
  // tree_made_ tells a tree built for no paths from one never built; both have an empty
  // tree_paths_.
  if (!tree_made_ || !std::equal(paths.begin(), paths.end(), tree_paths_.begin(), tree_paths_.end())) {
    tree_paths_.assign(paths.begin(), paths.end());
    tree_nodes_ = build_file_tree(paths);
    tree_made_ = true;
  }
  return tree_nodes_;
}

// A choice made for the path wins over the default, in either direction.
bool PullRequestPage::is_file_collapsed(const api::PullRequestFileEntry& file) const {
  if (auto it = collapse_overrides.find(file.path); it != collapse_overrides.end()) return it->second;
  return collapsed_by_default(file, selected_commit.has_value());
}

Picture PullRequestPage::picture_of(const std::optional<std::string>& url) const {
  if (!url) return nullptr;
  auto it = pictures.find(*url);
  return it == pictures.end() ? nullptr : it->second;
}

bool PullRequestPage::dark() const { return theme::palette().is_dark; }

// ---- changes ----

void PullRequestPage::mark_viewed_locally(const FileListKey& key, const std::string& path, bool viewed) {
  if (auto it = file_lists.find(key); it != file_lists.end() && it->second.ok) {
    for (auto& f : it->second.files)
      if (f.path == path) {
        f.viewed = viewed;
        break;
      }
  }
  // Marking a file viewed folds it and unmarking opens it, even if no list is loaded under the
  // key.
  collapse_overrides[path] = viewed;
}

// Shows the new mark at once and sends it afterwards; a failure puts the old state back and keeps
// the reason in viewed_error.
void PullRequestPage::set_viewed(const std::string& path, bool viewed, Ctx& cx) {
  if (!view.loaded()) return;
  // Names the whole request's list even when a commit is chosen. The key is captured below, so
  // undoing reaches the list that was marked, even if the head has moved since.
  FileListKey key{view.value.head_sha, std::nullopt};
  mark_viewed_locally(key, path, viewed);
  viewed_error.reset();
  cx.notify();
  cx.spawn([client = client, space = space_id, n = number, key, path, viewed](Self s, gui::AsyncApp acx) -> gui::Task<void> {
      auto job = acx.background_spawn([client, space, n, path, viewed]() -> std::optional<std::string> {
        auto r = client->put_space_pull_request(space, n, path, viewed);
        if (r) return std::nullopt;
        return api::shown_reason(r.error());
      });
      std::optional<std::string> failed = co_await job;
      if (!failed) co_return;
      s.update(acx, [&](PullRequestPage& p, Ctx& c) {
        p.mark_viewed_locally(key, path, !viewed);
        p.viewed_error = *failed;
        c.notify();
      });
    }).detach();
}

// Flips the state as shown, not the stored override: a file collapsed by default has no override
// yet and opens on the first toggle.
void PullRequestPage::toggle_file_collapsed(const std::string& path, Ctx& cx) {
  const auto* files = loaded_files();
  if (!files) return;
  for (const auto& f : *files)
    if (f.path == path) {
      collapse_overrides[path] = !is_file_collapsed(f);
      cx.notify();
      return;
    }
}

// Covers the full list, including files the filter currently hides.
void PullRequestPage::set_all_collapsed(bool collapsed, Ctx& cx) {
  const auto* files = loaded_files();
  if (!files) return;
  for (const auto& f : *files) collapse_overrides[f.path] = collapsed;
  cx.notify();
}

void PullRequestPage::toggle_folder(const std::string& path, Ctx& cx) {
  // erase returns 0 if the folder wasn't in the set, and only then is it inserted.
  if (!collapsed_folders.erase(path)) collapsed_folders.insert(path);
  cx.notify();
}

void PullRequestPage::set_layout(DiffLayout next, Ctx& cx) {
  // Choosing the current layout again neither saves nor redraws.
  if (next == layout) return;
  layout = next;
  save_layout_soon(prefs_path(), layout, cx.app());
  cx.notify();
}

void PullRequestPage::set_filter(FileFilter filter, Ctx& cx) {
  file_filter = filter;
  cx.notify();
}

void PullRequestPage::select_file(const std::string& path, Ctx& cx) {
  for (std::size_t i = 0; i < sections.size() && i < section_starts.size(); ++i)
    if (sections[i].path == path) {
      // Section starts can run past the current rows, so the target is clamped: a start of 12 with
      // 10 rows scrolls to row 9, and with no rows to 0.
      std::size_t last = diff_rows->empty() ? 0 : diff_rows->size() - 1;
      diff_list.scroll_to({std::min(section_starts[i], last), gui::px(0)});
      break;
    }
  // Set whether or not a section was found, so a file without one is still selected.
  jump_target = path;
  selected_file = path;
  reveal_selected = true;
  cx.notify();
}

// Passing no sha returns to the whole request. Collapse overrides are keyed by path alone, so
// without clearing them a choice made in one commit would carry over to the next.
void PullRequestPage::select_commit(std::optional<std::string> sha, Ctx& cx) {
  selected_commit = std::move(sha);
  tab = Tab::Files;
  selected_file.reset();
  jump_target.reset();
  collapse_overrides.clear();
  current_thread.reset();
  file_filter = FileFilter::All;
  *diff_scroll_x = 0;
  reset_diff_scroll = true;
  // Comes after selected_commit is set, since the key it asks for includes it.
  ensure_file_list(cx);
  cx.notify();
}

void PullRequestPage::select_tab(Tab next, Ctx& cx) {
  tab = next;
  cx.notify();
}

void PullRequestPage::toggle_checks(Ctx& cx) {
  if (tab == Tab::Checks) {
    tab = previous_tab;
  } else {
    // Remembered on entry so that toggling again, or leave_checks, returns to the same tab.
    previous_tab = tab;
    tab = Tab::Checks;
    // Created on first opening and then kept; without the hook, checks stays empty.
    if (!checks && hooks.checks_view) checks = hooks.checks_view(space_id, number, cx.app());
  }
  cx.notify();
}

void PullRequestPage::toggle_commit_body(const std::string& sha, Ctx& cx) {
  if (!expanded_bodies.erase(sha)) expanded_bodies.insert(sha);
  cx.notify();
}

void PullRequestPage::copy_sha(const std::string& sha, Ctx& cx) {
  cx.app().platform().write_to_clipboard(sha);
  copied_sha = sha;
  cx.notify();
  cx.spawn([sha](Self s, gui::AsyncApp acx) -> gui::Task<void> {
      auto wait = acx.timer(std::chrono::duration_cast<gui::Duration>(std::chrono::milliseconds(1200)));
      co_await wait;
      s.update(acx, [&](PullRequestPage& p, Ctx& c) {
        // Copying A and then B within 1200 ms leaves B marked when A's timer fires; B's own timer
        // clears it.
        if (p.copied_sha == sha) {
          p.copied_sha.reset();
          c.notify();
        }
      });
    }).detach();
}

void PullRequestPage::open_page(state::PageLocation location, Ctx& cx) {
  cx.emit(app::PageRequest(app::page_request::Open{std::move(location)}));
}

// ---- keys ----

void PullRequestPage::step_file(int delta, Ctx& cx) {
  if (tab != Tab::Files) return;
  const auto* files = loaded_files();
  if (!files) return;
  auto order = visible_files();
  if (order.empty()) return;
  // The anchor is an index into the full file list, not a position in order. Without a selection,
  // stepping starts from the first visible file.
  std::size_t anchor = order.front();
  if (selected_file)
    for (std::size_t i = 0; i < files->size(); ++i)
      if ((*files)[i].path == *selected_file) {
        anchor = i;
        break;
      }
  auto pos = step_position(order, anchor, delta);
  // Translates back twice: position in order, then index in the list, then path.
  if (pos) select_file((*files)[order[*pos]].path, cx);
}

void PullRequestPage::step_thread(int direction, Ctx& cx) {
  if (tab != Tab::Files) return;
  const auto* files = loaded_files();
  const auto* loaded = shown_threads();
  if (!files || !loaded) return;
  auto walk = thread_walk(*files, visible_files(), *loaded);
  // Stays empty if no thread is current or the current one is no longer in the walk, for example
  // after the filter changed.
  std::optional<std::size_t> at;
  if (current_thread)
    for (std::size_t i = 0; i < walk.size(); ++i)
      if (walk[i]->id == *current_thread) {
        at = i;
        break;
      }
  auto next = step_thread_index(walk.size(), at, direction);
  if (!next) return;
  const api::PullRequestThread& t = *walk[*next];
  current_thread = t.id;
  thread_scroll_target = t.id;
  // Opens the thread's file, which may be collapsed by default or by an earlier choice.
  collapse_overrides[t.path] = false;
  std::string path = t.path;
  select_file(path, cx);
}

void PullRequestPage::toggle_viewed_of_selected(Ctx& cx) {
  // Viewed marks apply to the whole request, so the key does nothing while one commit is chosen.
  if (selected_commit || tab != Tab::Files) return;
  const auto* files = loaded_files();
  if (!files || files->empty()) return;
  const api::PullRequestFileEntry* target = nullptr;
  if (selected_file)
    for (const auto& f : *files)
      if (f.path == *selected_file) {
        target = &f;
        break;
      }
  if (!target) {
    // A filter that hides every file still leaves "v" a target: the list's first file, whose
    // new mark the count above the tree shows.
    auto order = visible_files();
    target = order.empty() ? &files->front() : &(*files)[order.front()];
  }
  std::string path = target->path;
  set_viewed(path, !target->viewed, cx);
}

// Returns whether it left the tab, so the caller can tell when the key press had nothing to do
// here.
bool PullRequestPage::leave_checks(Ctx& cx) {
  if (tab != Tab::Checks) return false;
  tab = previous_tab;
  cx.notify();
  return true;
}

void bind_keys(gui::App& cx) {
  auto& actions = cx.actions();
  // One action stands for the whole set: once NextFile is registered, a repeated call adds neither
  // actions nor bindings.
  if (actions.contains(NextFile::kName)) return;
  actions.add<NextFile>();
  actions.add<PreviousFile>();
  actions.add<NextThread>();
  actions.add<PreviousThread>();
  actions.add<ToggleViewed>();
  actions.add<LeaveChecks>();
  std::vector<gui::KeyBinding> bindings;
  auto bind = [&](std::string_view key, std::unique_ptr<gui::Action> action) {
    // Each key is tied to kKeyContext; one that can't be parsed into a binding is skipped and the
    // rest are still bound.
    auto b = gui::KeyBinding::create(key, std::move(action), kKeyContext);
    if (b) bindings.push_back(std::move(*b));
  };
  bind("j", std::make_unique<NextFile>());
  bind("k", std::make_unique<PreviousFile>());
  bind("n", std::make_unique<NextThread>());
  bind("p", std::make_unique<PreviousThread>());
  bind("v", std::make_unique<ToggleViewed>());
  bind("escape", std::make_unique<LeaveChecks>());
  cx.bind_keys(std::move(bindings));
}

}  // namespace pull_request
