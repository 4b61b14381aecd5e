// The context panel's model: its inputs, its loads from the hub and its actions.
#include "views/context_panel/panel.h"

#include <algorithm>

#include "gui/image/image_decoder.h"
#include "state/changes.h"
#include "state/chat/last_action_colors.h"
#include "state/image_format.h"
#include "state/relative_time.h"
#include "state/shell_prefs.h"
#include "views/dialogs/image_viewer.h"
#include "views/library/item_row.h"
#include "views/library/search.h"
#include "views/ui/common.h"

namespace context_panel {

using namespace std::chrono_literals;
using changes::ChangeTopic;

// ---- details preferences

gui::Entity<PrefsStore> PrefsStore::make(gui::App& cx) {
  return cx.new_entity<PrefsStore>([](gui::Context<PrefsStore>&) { return PrefsStore{details_prefs::load(details_prefs::path())}; });
}

// The store can be shared between panels: each one observes it from make, so this notify redraws
// them all, not just the one that was clicked.
void PrefsStore::flip(details_prefs::DetailsSection section, gui::Context<PrefsStore>& cx) {
  prefs.flip(section);
  details_prefs::save_soon(prefs, details_prefs::path(), cx.app());
  cx.notify();
}

void PrefsStore::toggle_library_group(std::string_view kind, gui::Context<PrefsStore>& cx) {
  details_prefs::toggle_key(prefs.library_closed, kind);
  details_prefs::save_soon(prefs, details_prefs::path(), cx.app());
  cx.notify();
}

// A word that parses wins over the flag. A missing or unknown word falls back to the flag: no word
// with the flag set gives Workspace, without it Agent.
library::LibraryScope saved_scope(const std::optional<std::string>& word, bool workspace_flag) {
  if (word)
    if (auto s = library::scope_from_word(*word)) return *s;
  return workspace_flag ? library::LibraryScope::Workspace : library::LibraryScope::Agent;
}

// ---- loads

namespace {

using Wake = gui::Receiver<std::monostate>;
using Self = gui::WeakEntity<ContextPanel>;

// The loop both sums these topics and waits on them. The two uses must share one list, or a change
// could be counted by one and missed by the other.
const std::vector<ChangeTopic>& library_topics() {
  static const std::vector<ChangeTopic> t = {ChangeTopic::Context, ChangeTopic::Conversations, ChangeTopic::Library};
  return t;
}

// Holds copies, not references into the panel, because the request runs on a background thread and
// the panel may change or go away meanwhile.
struct LibraryTarget {
  api::ApiClient api;
  std::string conversation;
  library::LibraryScope scope;
};

// Empty means there is nothing to load: details mode, a closed panel, no pane, or a pane without a
// conversation. The loop asks this before each load and again after applying an answer, to see
// whether the panel still wants the same thing.
std::optional<LibraryTarget> library_target(const ContextPanel& p) {
  if (p.details_mode || !p.open || !p.pane || !p.pane->conversation_id) return std::nullopt;
  return LibraryTarget{p.api, *p.pane->conversation_id, p.library_scope};
}

// An empty list means the conversations were not asked for, which differs from a list that holds a
// failed result.
struct LibraryAnswer {
  api::Result<api::LibraryView> view;
  std::optional<api::Result<std::vector<api::ConversationSummary>>> list;
};

// Runs for as long as the panel lives: find what it wants, load it, apply it, then sleep until a
// topic changes or the panel sends a wake. It holds the panel weakly and looks the app up again
// after the load, since either can be gone once the coroutine resumes.
gui::Task<void> library_loop(Self self, gui::AsyncApp cx, std::shared_ptr<Wake> wake) {
  for (;;) {
    gui::App* app = cx.app();
    if (!app) co_return;
    auto target = self.read_with(*app, [](const ContextPanel& p) { return library_target(p); });
    if (!target) co_return;  // the panel is gone
    // The outer optional is empty when the panel is gone, the inner one when it wants nothing. In
    // the second case the loop parks until a wake; a receive that yields no value ends the loop.
    if (!*target) {
      auto woken = wake->recv();
      auto got = co_await woken;
      if (!got) co_return;
      continue;
    }
    // Taken before the request starts. A change that lands while the answer is under way makes the
    // sum differ below, so the loop skips the wait and loads again; a baseline taken afterwards
    // would hide that change.
    const std::uint64_t baseline = changes::sum(library_topics());
    LibraryTarget t = **target;
    auto request = cx.background_spawn([api = t.api, id = t.conversation, scope = t.scope] {
      LibraryAnswer a{api.get_conversation_library(id, std::string(library::scope_word(scope))), std::nullopt};
      // The list supplies conversation titles, which only the scopes wider than one agent need, so
      // the Agent scope saves the second request.
      if (scope != library::LibraryScope::Agent) a.list = api.get_json<std::vector<api::ConversationSummary>>("/api/conversations");
      return a;
    });
    // A wake while the answer is on its way (another agent, scope, or the panel shown again) asks
    // afresh at once: the panel never waits on a slow answer it no longer wants.
    auto raced = co_await gui::race(std::move(request), wake->recv());
    // Index 1 means the wake won the race. The request is abandoned and the loop starts over with
    // a fresh target, unless the receive came back empty, which ends the loop.
    if (raced.index() == 1) {
      if (!std::get<1>(raced)) co_return;
      continue;
    }
    LibraryAnswer answer = std::move(std::get<0>(raced));
    app = cx.app();
    if (!app) co_return;
    bool moved_on = false;
    // Applying the answer and reading the new target happen in one update, so nothing can change
    // the panel between the two.
    const bool alive = self.update(*app, [&](ContextPanel& p, gui::Context<ContextPanel>& c) {
      p.apply_library(t.conversation, t.scope, std::move(answer.view), std::move(answer.list), c);
      auto now = library_target(p);
      moved_on = !now || now->conversation != t.conversation || now->scope != t.scope;
    });
    if (!alive) co_return;
    // The wake that came with the answer was taken by the race: what the panel wants now is loaded now.
    if (moved_on) continue;
    if (changes::sum(library_topics()) == baseline) {
      auto wait = changes::wait_for_topics(cx, library_topics(), 60s);
      auto woken = wake->recv();
      auto first = gui::race(std::move(wait), std::move(woken));
      co_await first;
    }
    // Drops wakes that piled up, since the next pass reads the current target anyway. Left in the
    // channel, one would win the next race and throw away a request that had just started.
    while (wake->try_recv()) {
    }
  }
}

// Runs once per panel. A failed answer leaves home_dir as it was and is not retried here.
gui::Task<void> preferences_load(Self self, gui::AsyncApp cx, api::ApiClient api) {
  auto request = cx.background_spawn([api] { return api.get_preferences(); });
  auto answer = co_await request;
  if (!answer) co_return;
  self.update(cx, [&](ContextPanel& p, gui::Context<ContextPanel>& c) {
    p.home_dir = answer.value().home_dir;
    c.notify();
  });
}

struct DecodedImage {
  bool ok = false;
  std::shared_ptr<const gui::RenderImage> image;
};

// Both callers run this inside their background task, so decoding stays off the main thread. The
// span only borrows the answer's bytes, and the content type and bytes must pass the format check
// before the decoder sees them. Each failure gives the same result, with ok false and no image.
DecodedImage decode(const api::Result<api::Image>& answer) {
  if (!answer) return {};
  const std::string& bytes = answer.value().bytes;
  auto span = std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  if (!ui::image_format(answer.value().content_type, span)) return {};
  auto picture = gui::decode_image(span);
  if (!picture.ok()) return {};
  return {true, picture.value()};
}

}  // namespace

gui::Entity<ContextPanel> ContextPanel::make(gui::App& app, Options o) {
  // A store passed in is shared with whoever else holds it; without one the panel loads its own
  // from disk.
  auto prefs = o.prefs ? *o.prefs : PrefsStore::make(app);
  // The last action's code is coloured by this panel's hub.
  if (o.api.connection()) last_action::set_source(o.api);
  // The panel keeps the sending end of the wake channel and the library loop gets the receiving
  // end. Open state and scope are set before the loop is spawned, as they decide its first target.
  return app.new_entity<ContextPanel>([&](gui::Context<ContextPanel>& cx) {
    auto [tx, rx] = gui::channel<std::monostate>();
    ContextPanel p(o.api, prefs, std::move(tx));
    p.details_mode = o.details_mode;
    p.open = o.open;
    p.selected_tab = o.codebase_tab ? PanelTab::Codebase : PanelTab::Library;
    p.library_scope = p.loaded_scope = o.scope;
    p.library_scopes = library::parse_scopes({});
    p.focus_handle = cx.focus_handle();
    p.prefs_watch_ = cx.observe(prefs, [](ContextPanel&, gui::Entity<PrefsStore>&, gui::Context<ContextPanel>& c) { c.notify(); });
    p.library_task_ = cx.spawn([rx = std::make_shared<Wake>(std::move(rx))](Self self, gui::AsyncApp acx) { return library_loop(self, acx, rx); });
    p.preferences_task_ = cx.spawn([api = o.api](Self self, gui::AsyncApp acx) { return preferences_load(self, acx, api); });
    return p;
  });
}

// Takes an answer only if the panel still shows the conversation and scope it was asked for. A
// late answer for an agent the user has left changes nothing, not even the load counter.
void ContextPanel::apply_library(std::string conversation, library::LibraryScope scope, api::Result<api::LibraryView> view,
                                 std::optional<api::Result<std::vector<api::ConversationSummary>>> list, gui::Context<ContextPanel>& cx) {
  if (details_mode || !open || !pane || pane->conversation_id != conversation || library_scope != scope) return;
  if (view) {
    api::LibraryView& v = view.value();
    library_scopes = library::parse_scopes(v.scopes);
    // The hub may answer with a scope other than the one asked for, and the chooser can then show
    // that one. An unknown word falls back to the requested scope.
    loaded_scope = library::scope_from_word(v.scope).value_or(scope);
    library_places = std::move(v.places);
    library_items = std::move(v.items);
    library_loaded = true;
    library_error.reset();
    // Records the scope that was asked for, not the one the hub answered with, because the failure
    // branch compares it with the next request's scope. If a reload of the same scope fails, the
    // items already shown stay and no error appears.
    items_scope = scope;
  } else if (!library_loaded || items_scope != scope) {
    // Without it the loading bars would stay until the next change of the library; and the items
    // of another scope are not this scope's, whatever the chooser says.
    library_items.clear();
    library_loaded = false;
    library_error = api::failure_text("Could not load the library", view.error());
  }
  // A list that was not requested, or that failed, keeps the titles from an earlier load.
  if (list && *list) conversation_titles = library::conversation_title_map(std::move(list->value()));
  ++library_loads;
  cx.notify();
}

// ---- inputs

void ContextPanel::set_focus(std::optional<PaneContext> next, gui::Context<ContextPanel>& cx) {
  if (!pane && !next) return;
  if (pane && next && *pane == *next) return;
  // Must be worked out before pane is overwritten below, since it compares the old pane with the
  // new one.
  const bool changed = agent_changed(pane, next);
  // A viewer still loading belongs to the pane it was asked from: once the user has left it
  // (another agent, or a page without one), the answer opens nothing over what they went to.
  if (changed || !next) ++viewer_asks;
  pane = std::move(next);
  if (changed) {
    // Everything tied to the former agent goes at once, so its items never show under the new one.
    // Clearing the images also cancels pending picture loads in effect: their answers look for
    // their entry and find none. The wake then makes the loop drop a running request and load for
    // the new pane.
    library_items.clear();
    library_loaded = false;
    library_error.reset();
    items_scope.reset();
    images.clear();
    wake_library();
  }
  cx.notify();
}

// Views are compared by id, so passing the same view again causes no redraw.
void ContextPanel::set_details(std::optional<gui::AnyView> view, gui::Context<ContextPanel>& cx) {
  if (!page_details && !view) return;
  if (page_details && view && page_details->id() == view->id()) return;
  page_details = std::move(view);
  cx.notify();
}

// Compares pointers, not pictures: an equal image in a new object still counts as a change.
void ContextPanel::set_space_row(std::shared_ptr<const api::Image> row, gui::Context<ContextPanel>& cx) {
  if (row == space_row) return;
  space_row = std::move(row);
  cx.notify();
}

void ContextPanel::set_open(bool now_open, gui::Context<ContextPanel>& cx) {
  if (open == now_open) return;
  open = now_open;
  // Needed in both directions. On opening it rouses the parked loop to load; on closing it makes
  // the loop give up a running request and park.
  wake_library();
  cx.notify();
}

// ---- tabs

std::vector<PanelTab> ContextPanel::offered_tabs() const {
  // The order matters: the first tab is the fallback in shown_tab, and the positions are the
  // digits that on_key_down accepts.
  std::vector<PanelTab> out;
  if (!pane) return out;
  if (pane->conversation_id) out.push_back(PanelTab::Library);
  if (codebase_offered(*pane)) out.push_back(PanelTab::Codebase);
  return out;
}

// The user's choice is kept even while the pane does not offer it. With Library selected and only
// Codebase offered, Codebase shows; Library returns once a pane with a conversation has the focus.
std::optional<PanelTab> ContextPanel::shown_tab() const {
  auto tabs = offered_tabs();
  if (tabs.empty()) return std::nullopt;
  if (std::find(tabs.begin(), tabs.end(), selected_tab) != tabs.end()) return selected_tab;
  return tabs.front();
}

void ContextPanel::select_tab(PanelTab tab, gui::Context<ContextPanel>& cx) {
  if (tab == selected_tab) return;
  selected_tab = tab;
  cx.emit(Event(views::workbench::panel_event::TabChanged{tab == PanelTab::Codebase}));
  cx.notify();
}

// Handles Alt with a digit and no other modifier, counting the offered tabs from 1: with two tabs,
// Alt+2 selects index 1. Zero passes the digit test but is refused by the range check. False tells
// the caller that the key was not used.
bool ContextPanel::on_key_down(const gui::KeyDownEvent& e, gui::Context<ContextPanel>& cx) {
  const auto& m = e.keystroke.modifiers;
  if (!m.alt || m.control || m.shift || m.platform) return false;
  const std::string& key = e.keystroke.key;
  if (key.size() != 1 || key[0] < '0' || key[0] > '9') return false;
  const std::size_t n = static_cast<std::size_t>(key[0] - '0');
  auto tabs = offered_tabs();
  if (n < 1 || n > tabs.size()) return false;
  select_tab(tabs[n - 1], cx);
  return true;
}

void ContextPanel::choose_scope(library::LibraryScope scope, gui::Context<ContextPanel>& cx) {
  if (scope == library_scope) return;
  // Setting both scopes moves the chooser at once, before an answer arrives. The old items stay in
  // place until then; items_scope still names their scope, so a failed load knows to clear them.
  library_scope = loaded_scope = scope;
  wake_library();
  // Converts by number, so the two enums must keep the same values in the same order.
  views::workbench::LibraryScope out = static_cast<views::workbench::LibraryScope>(static_cast<std::uint8_t>(scope));
  cx.emit(Event(views::workbench::panel_event::ScopeChanged{out}));
  cx.notify();
}

// ---- written files and codebase rows

void ContextPanel::toggle_written_folder(const std::string& key, gui::Context<ContextPanel>& cx) {
  // Erase returns how many keys it removed, so a zero means the folder was not folded and gets
  // added.
  if (!written_folded.erase(key)) written_folded.insert(key);
  cx.notify();
}

void ContextPanel::toggle_codebase_folder(const std::string& space, const std::string& path, bool filtering, std::size_t count,
                                          gui::Context<ContextPanel>& cx) {
  // While a filter is on, the open folders come from the filter cache, so a toggle would not show
  // until the filter is cleared. A count of 2 or more is ignored so that the second call of a pair
  // does not undo the first.
  if (filtering || count >= 2) return;
  auto& set = open_folders[space];
  if (!set.erase(path)) set.insert(path);
  cx.notify();
}

void ContextPanel::open_codebase_file(const std::string& space, const std::string& path, std::size_t count, gui::Context<ContextPanel>& cx) {
  cx.emit(Event(views::workbench::panel_event::OpenFile{space, path, count >= 2}));
}

// Returns the listing's folder with its visible rows, or nothing unless a listing for this very
// space has loaded. Callers need the folder because row paths are relative to it.
std::optional<std::pair<std::string, std::vector<codebase_tree::TreeRow>>> ContextPanel::codebase_rows(const std::string& space) {
  if (!codebase || codebase->space_id != space || codebase->listing_state != Load::Loaded) return std::nullopt;
  const auto& files = codebase->listing.files;
  // The trimmed view only decides whether a filter is on: text made of spaces and tabs counts as
  // none.
  std::string_view trimmed = codebase_filter;
  while (!trimmed.empty() && (trimmed.front() == ' ' || trimmed.front() == '\t')) trimmed.remove_prefix(1);
  while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t')) trimmed.remove_suffix(1);
  std::vector<codebase_tree::TreeRow> rows;
  if (!trimmed.empty()) {
    // Matching and tree building run again only when the filter text changes; redraws reuse the
    // result. A new listing resets the cache in apply_codebase, as the same text may then match
    // other files. At most 200 matches are kept, with the folders above them open so that each
    // match is visible.
    if (!codebase->filter_cache || codebase->filter_cache->filter != codebase_filter) {
      auto matches = best_file_matches(files, codebase_filter, 200);
      auto tree = codebase_tree::build(matches);
      auto open = codebase_tree::folders_above(matches);
      codebase->filter_cache = CodebaseState::Filtered{codebase_filter, std::move(matches), std::move(tree), std::move(open)};
    }
    const auto& cache = *codebase->filter_cache;
    codebase_tree::rows(cache.tree, cache.open, "", 0, rows);
  } else {
    // The subscript adds an empty set for a space seen for the first time, which leaves its
    // folders closed.
    const std::set<std::string>& chosen = open_folders[space];
    const std::unordered_set<std::string> open(chosen.begin(), chosen.end());
    codebase_tree::rows(codebase->tree, open, "", 0, rows);
  }
  return std::make_pair(codebase->listing.folder, std::move(rows));
}

// Follows the rows as displayed, so it honours the filter and the open folders: a file inside a
// closed folder is not considered. Does nothing when the listing is not loaded or no file row is
// visible.
void ContextPanel::open_first_file(gui::Context<ContextPanel>& cx) {
  if (!pane) return;
  auto rows = codebase_rows(pane->space_id);
  if (!rows) return;
  for (const auto& r : rows->second)
    if (!r.folder) {
      cx.emit(Event(views::workbench::panel_event::OpenFile{pane->space_id, full_path(rows->first, r.path), false}));
      return;
    }
}

// The caller must have set codebase for this space beforehand, as it is dereferenced at once. The
// loading flag stays up until apply_codebase takes the answer.
void ContextPanel::start_codebase_load(const std::string& space, gui::Context<ContextPanel>& cx) {
  codebase->loading = true;
  // The tree of a long listing is built off the main thread too.
  auto request = cx.background_spawn([api = api, space] {
    auto listing = api.get_space_codebase_files(space);
    codebase_tree::FolderIndex tree = listing ? codebase_tree::build(listing.value().files) : codebase_tree::FolderIndex();
    return std::make_pair(std::move(listing), std::move(tree));
  });
  auto job = std::make_shared<decltype(request)>(std::move(request));
  cx.spawn([job, space](Self self, gui::AsyncApp acx) -> gui::Task<void> {
       auto pending = job;
       auto answer = co_await std::move(*pending);
       self.update(acx, [&](ContextPanel& p, gui::Context<ContextPanel>& c) {
         p.apply_codebase(space, std::move(answer.first), std::move(answer.second), c);
       });
     }).detach();
}

void ContextPanel::apply_codebase(const std::string& space, api::Result<api::CodebaseListing> listing, codebase_tree::FolderIndex tree,
                                  gui::Context<ContextPanel>& cx) {
  // The panel may have moved to another space while the listing loaded; that answer is dropped and
  // the current state, including its loading flag, is left alone.
  if (!codebase || codebase->space_id != space) return;
  codebase->loading = false;
  // Stamped for failures too, so it tells when the last attempt ended, not when the last good
  // listing came.
  codebase->loaded_at = cx.app().now();
  if (listing) {
    codebase->listing = std::move(listing.value());
    codebase->tree = std::move(tree);
    codebase->listing_state = Load::Loaded;
    codebase->filter_cache.reset();
  } else {
    // Files the hub no longer lists are not offered as if they were still there.
    codebase->listing_state = Load::Failed;
  }
  cx.notify();
}

// ---- library items and images

void ContextPanel::load_item_image(const std::string& key, const std::string& conversation, const std::string& item_key,
                                   gui::Context<ContextPanel>& cx) {
  // The placeholder goes in before the request starts. It marks the picture as awaited, and the
  // answer is stored only if the entry still exists.
  images[key] = ImageEntry{};
  auto request = cx.background_spawn([api = api, conversation, item_key] { return decode(api.get_conversation_item_image(conversation, item_key)); });
  auto job = std::make_shared<decltype(request)>(std::move(request));
  cx.spawn([job, key](Self self, gui::AsyncApp acx) -> gui::Task<void> {
       auto pending = job;
       DecodedImage got = co_await std::move(*pending);
       self.update(acx, [&](ContextPanel& p, gui::Context<ContextPanel>& c) {
         auto it = p.images.find(key);
         if (it == p.images.end()) return;  // the agent changed meanwhile
         it->second = got.ok ? ImageEntry{Load::Loaded, got.image} : ImageEntry{Load::Failed, nullptr};
         c.notify();
       });
     }).detach();
}

// Maps an item to the event that opens it inside the app, or nothing, in which case the caller
// tries a web link. The order counts for branches: one with a space opens that space, and only
// without it does its pull request get a turn. A commit goes straight to the pull request.
std::optional<Event> item_target(const api::LibraryItem& item, const std::string& space, const std::optional<std::string>& conversation) {
  namespace pe = views::workbench::panel_event;
  const std::string& k = item.kind;
  if (k == "file" && item.path) return Event(pe::OpenConversationFile{space, item.conversation_id ? item.conversation_id : conversation, *item.path});
  if (k == "issue") return Event(pe::OpenIssue{item.detail.value_or(item.key)});
  if (k == "document") return Event(pe::OpenDocument{item.key});
  if (k == "branch" && item.space_id) return Event(pe::OpenSpace{*item.space_id});
  if (k == "branch" || k == "commit") {
    if (item.pull_request && item.pull_request->space_id) return Event(pe::OpenPullRequest{*item.pull_request->space_id, item.pull_request->number});
    return std::nullopt;
  }
  // Needs a space as well as a number read from the URL; if either is missing the item ends up as
  // a plain link.
  if (k == "pull-request" && item.space_id && item.url)
    if (auto n = library::pull_number_from_url(*item.url)) return Event(pe::OpenPullRequest{*item.space_id, *n});
  return std::nullopt;
}

// Builds the name from whatever is known. Title "Parser" and place "core" give "Parser in core";
// with no title it reads "an agent in core", and with neither just "an agent".
std::string ContextPanel::conversation_label(const std::optional<std::string>& id) const {
  std::string name = "an agent";
  if (!id) return name;
  if (auto it = conversation_titles.find(*id); it != conversation_titles.end()) name = it->second;
  if (auto it = library_places.find(*id); it != library_places.end() && !it->second.empty()) name += " in " + it->second;
  return name;
}

void ContextPanel::open_library_item(const api::LibraryItem& item, gui::Window& w, gui::Context<ContextPanel>& cx) {
  open_library_item(item, pane ? pane->space_id : std::string(), pane ? pane->conversation_id : std::nullopt, w, cx);
}

// Tries three ways in turn: an image opens in the viewer, an item with a target inside the app
// emits its event, and anything else falls back to a web link. Space and conversation are passed
// in because a search pick must use the pane the search began from, not the focused one.
void ContextPanel::open_library_item(const api::LibraryItem& item, const std::string& space,
                                     const std::optional<std::string>& pane_conversation, gui::Window& w, gui::Context<ContextPanel>& cx) {
  if (item.kind == "image") {
    // The item's own conversation comes first, since wider scopes list items of other agents; the
    // pane's is the fallback.
    std::optional<std::string> conversation = item.conversation_id ? item.conversation_id : pane_conversation;
    if (!conversation) return;
    dialogs::ImageViewer viewer;
    viewer.title = item.title;
    viewer.subtitle = relative_time::short_age(library::millis(item.last_at), library::wall_now_ms());
    if (item.path) {
      auto self = cx.weak_entity();
      Event beside(views::workbench::panel_event::OpenFileBeside{space, conversation, *item.path});
      viewer.action = dialogs::ImageAction{"Open beside", [self, beside](gui::Window&, gui::App& a) {
                                             self.update(a, [&](ContextPanel&, gui::Context<ContextPanel>& c) { c.emit(beside); });
                                           }};
    }
    const float z = ui::zoom();
    const auto size = w.viewport_size();
    // Takes 80 % of the window's width and 70 % of its height, capped at 1200 by 900 times the
    // zoom. At zoom 1 a 1000 by 1000 window gives 800 by 700, and a 2000 by 1400 one gives 1200 by
    // 900.
    viewer.width = std::min(1200 * z, 0.8f * size.width.value);
    viewer.height = std::min(900 * z, 0.7f * size.height.value);
    // The key includes the item's last time, so a picture that has changed since does not reuse
    // the older cached one.
    const std::string key = library::image_key(*conversation, item.key, item.last_at);
    // Only the latest click opens a viewer: a double click, or another image clicked while the
    // first still loads, never leaves viewers stacked.
    const std::uint64_t ask = ++viewer_asks;
    // Only a finished picture is reused. An entry still loading or failed leads to a new request
    // here, so a click also serves as a retry.
    if (auto it = images.find(key); it != images.end() && it->second.state == Load::Loaded) {
      viewer.image = it->second.image;
      dialogs::open_image_viewer(w, cx.app(), std::move(viewer));
      return;
    }
    auto request = cx.background_spawn([api = api, id = *conversation, k = item.key] { return decode(api.get_conversation_item_image(id, k)); });
    auto job = std::make_shared<decltype(request)>(std::move(request));
    // The id is kept instead of a reference because the window may close during the load; it is
    // looked up again afterwards.
    const gui::WindowId window = w.id();
    cx.spawn([job, window, viewer, ask](Self self, gui::AsyncApp acx) mutable -> gui::Task<void> {
         auto pending = job;
         DecodedImage got = co_await std::move(*pending);
         gui::App* app = acx.app();
         if (!app) co_return;
         // A panel that is gone reads as an empty optional, which never equals the ask. A later
         // click or a move to another agent raises the counter, so this answer is then dropped as
         // well.
         if (self.read_with(*app, [](const ContextPanel& p) { return p.viewer_asks; }) != std::optional<std::uint64_t>(ask)) co_return;
         gui::Window* win = app->window(window);
         if (!win) co_return;
         // A picture that does not load still opens the viewer, which says so: a click that
         // shows nothing reads as a click that did not land.
         if (got.ok) viewer.image = got.image;
         dialogs::open_image_viewer(*win, *app, std::move(viewer));
       }).detach();
    return;
  }
  if (auto target = item_target(item, space, pane_conversation)) {
    cx.emit(*target);
    return;
  }
  // The item's own URL is preferred to that of its pull request. With no link, or one that fails
  // the check, the click does nothing.
  std::optional<std::string> link = item.url ? item.url : item.pull_request ? std::optional<std::string>(item.pull_request->url) : std::nullopt;
  if (link && library::safe_link(*link)) cx.app().platform().open_url(*link);
}

void ContextPanel::open_library_search(gui::Window& w, gui::Context<ContextPanel>& cx) {
  if (!pane || !library_loaded) return;
  std::unordered_map<std::string, std::string> labels;
  // Labels are worked out up front, as the search gets its own map. Items of one conversation
  // write the same label to the same key, so repeats do no harm.
  for (const auto& it : library_items)
    if (it.conversation_id) labels[*it.conversation_id] = conversation_label(it.conversation_id);
  auto self = cx.weak_entity();
  // A pick opens the item for the pane the search was opened from, whatever has the focus since.
  library::LibrarySearch::open(library_items, std::move(labels),
                               [self, space = pane->space_id, conversation = pane->conversation_id](const api::LibraryItem& item, gui::Window& win,
                                                                                                    gui::App& a) {
                                 self.update(a, [&](ContextPanel& p, gui::Context<ContextPanel>& c) {
                                   p.open_library_item(item, space, conversation, win, c);
                                 });
                               },
                               w, cx.app());
}

}  // namespace context_panel
