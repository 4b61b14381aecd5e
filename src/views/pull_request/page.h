#pragma once
// The pull request page: one pull or merge request of a space, with its conversation, its changed
// files as a tree beside one scrolling list of diffs (split or unified, loaded near the viewport),
// review threads under their lines, its commits, and the checks tab (a view the root supplies).
// Loads run on the background executor and land in page updates; the page waits on no change
// topic but reloads its record and threads every 60 seconds.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "api/client.h"
#include "api/records/diff.h"
#include "api/records/review.h"
#include "gui/app.h"
#include "gui/element.h"
#include "gui/lists.h"
#include "state/file_view/code_view_prefs.h"
#include "state/pull_request/page.h"
#include "views/app/events.h"
#include "views/pull_request/picture.h"
#include "views/ui/icons.h"

namespace kit {
class PopupMenu;
}

namespace pull_request {

GUI_ACTION(pull_request, NextFile);
GUI_ACTION(pull_request, PreviousFile);
GUI_ACTION(pull_request, NextThread);
GUI_ACTION(pull_request, PreviousThread);
GUI_ACTION(pull_request, ToggleViewed);
GUI_ACTION(pull_request, LeaveChecks);

// Registers the six actions and binds j, k, n, p, v and escape in the page's key context.
void bind_keys(gui::App& cx);
inline constexpr const char* kKeyContext = "PullRequestPage && !Input && !Dialog && !PopupMenu";

template <class T>
struct Loadable {
  enum class State : std::uint8_t { Loading, Loaded, Failed };
  State state = State::Loading;
  T value{};
  std::string error;
  bool loaded() const { return state == State::Loaded; }
  bool failed() const { return state == State::Failed; }
  const T* get() const { return loaded() ? &value : nullptr; }
};

struct FileListEntry {
  bool ok = true;
  std::vector<api::PullRequestFileEntry> files;
  std::string error;
};

struct DiffEntry {
  std::shared_ptr<const PreparedDiff> diff;  // none when failed
  std::string error;
};


enum class Tab : std::uint8_t { Conversation = 0, Files = 1, Commits = 2, Checks = 3 };

// What the page takes from the root.
struct PageHooks {
  // The checks pane of the Checks tab, made once when it first opens; none keeps the placeholder.
  std::function<std::optional<gui::AnyView>(const std::string& space, std::uint32_t number, gui::App&)> checks_view;
  // One picture download, run on the background executor; the default asks the address itself.
  std::function<Picture(const std::string& url)> fetch_picture;
  // The review words of studio mode.
  bool studio = false;
};

using Pictures = std::map<std::string, Picture>;

class PullRequestPage;

// What the diff list's rows read, made on every render of the Files tab and shared with the
// list's row callback until the next one; copies, so a row never reaches back into the page.
struct DiffListData {
  std::vector<api::PullRequestFileEntry> files;
  std::vector<api::PullRequestThread> threads;  // the threads taken into account
  std::shared_ptr<const std::vector<DiffRow>> rows;
  std::vector<std::shared_ptr<const PreparedDiff>> diffs_by_file;  // by file index; none unless Loaded
  std::vector<std::vector<std::size_t>> threads_by_file;           // indices into `threads`
  std::vector<std::string> messages;                                // by file index
  std::vector<bool> collapsed;                                      // by file index
  Pictures pictures;
  std::optional<std::string> current_thread;
  std::shared_ptr<float> scroll_x;  // the shared sideways offset (0 is used while lines wrap)
  float max_scroll_x = 0;
  float font_size = 12, row_height = 20, char_width = 7.3f;
  bool commit_selected = false, unified = false, wrap = false;
};

// What the Files tab worked out on its last render. A scroll frame finds every input the same and
// reuses it, so its cost does not grow with the number of changed files.
struct FilesTabMemo {
  // Inputs (with the file list, threads, pictures and current thread kept in `data`).
  const FileListEntry* entry = nullptr;
  bool threads_shown = false;
  std::uint64_t diffs_version = 0;
  std::string head;
  std::optional<std::string> commit;
  bool dark = false;
  DiffLayout layout = DiffLayout::Split;
  code_view::CodeViewPrefs prefs;
  FileFilter filter = FileFilter::All;
  std::map<std::string, bool> collapse_overrides;
  std::set<std::string> collapsed_folders;
  // What they gave.
  std::shared_ptr<DiffListData> data;
  std::vector<std::size_t> order;
  std::shared_ptr<const std::vector<FileTreeRow>> tree_rows;
  std::uint64_t additions = 0, deletions = 0;
  std::size_t viewed = 0;
  // The selected file's index, for `selected_path`.
  std::optional<std::string> selected_path;
  std::optional<std::size_t> selected_index;
};

// The shaped text of the diff lines drawn lately (files_tab.cpp).
struct LineShapes;
std::shared_ptr<LineShapes> new_line_shapes();

struct DiffListHolder {
  std::shared_ptr<const DiffListData> data;
  gui::WeakEntity<PullRequestPage> page;
  std::shared_ptr<LineShapes> shapes;  // kept across frames: a scroll step shapes only the lines it brings in
};

class PullRequestPage {
 public:
  using Event = app::PageRequest;
  static constexpr std::chrono::seconds kRefreshPeriod{60};

  static gui::Entity<PullRequestPage> make(gui::App& cx, std::shared_ptr<const api::ApiClient> client, std::string space_id,
                                           std::uint32_t number, PageHooks hooks = {});

  PullRequestPage(std::shared_ptr<const api::ApiClient> client, std::string space_id, std::uint32_t number, PageHooks hooks)
      : client(std::move(client)), space_id(std::move(space_id)), number(number), hooks(std::move(hooks)) {}

  std::shared_ptr<const api::ApiClient> client;
  std::string space_id;
  std::uint32_t number = 0;
  PageHooks hooks;

  Loadable<api::PullRequestView> view;
  Loadable<std::vector<api::PullRequestThread>> threads;
  Loadable<std::vector<api::PullRequestCommitEntry>> commits;
  // What the files and the conversation say while the threads could not be loaded.
  std::string threads_failure() const;
  std::optional<std::string> seen_head_sha;
  bool first_commits_loading = false;
  bool first_files_loading = false;
  std::map<FileListKey, FileListEntry> file_lists;
  std::set<FileListKey> file_lists_requested;
  std::map<DiffKey, DiffEntry> diffs;
  std::set<DiffKey> diffs_requested;
  Pictures pictures;

  std::optional<std::string> selected_commit;
  std::set<std::string> expanded_bodies;
  std::optional<std::string> copied_sha;
  std::optional<std::string> selected_file;
  std::optional<std::string> jump_target;
  // Set by the diff list's scrollbar when the reader moves the list with it; the next render takes
  // it as a scroll of the reader's, as it takes a wheel over the rows.
  std::shared_ptr<bool> diff_bar_moved = std::make_shared<bool>(false);
  std::optional<std::string> current_thread;
  std::optional<std::string> thread_scroll_target;
  std::optional<std::string> viewed_error;
  std::map<std::string, bool> collapse_overrides;
  std::set<std::string> collapsed_folders;
  FileFilter file_filter = FileFilter::All;

  std::vector<FileSection> sections;
  std::vector<std::size_t> section_starts;
  gui::ListState diff_list{0, nullptr};
  float diff_list_zoom = 0;  // the zoom its rows' heights were measured at
  std::shared_ptr<const std::vector<DiffRow>> diff_rows;
  std::shared_ptr<DiffListHolder> list_holder;  // what the rows drawn this frame read
  std::shared_ptr<float> diff_scroll_x;
  gui::UniformListScrollHandle tree_scroll;
  bool reveal_selected = false;
  bool reset_diff_scroll = false;
  bool remeasure_rows = false;  // the code font changed: every row is measured again
  std::optional<gui::Entity<kit::PopupMenu>> view_options_menu;
  gui::Subscription view_options_dismissed;
  // Where the pointer was when the view options menu was closed from outside it.
  struct MenuDismissal {
    gui::Instant at;
    gui::Point<gui::Pixels> pointer;
  };
  std::optional<MenuDismissal> view_options_dismissal;
  ui::BoundsCell view_options_bounds;
  std::optional<gui::AnyView> checks;

  DiffLayout layout = DiffLayout::Split;
  code_view::CodeViewPrefs code_view_prefs;
  gui::Subscription code_view_subscription;
  gui::FocusHandle focus_handle;
  gui::Task<void> refresh_task;
  Tab tab = Tab::Files;
  Tab previous_tab = Tab::Files;
  std::uint32_t diff_prepares = 0;  // diffs prepared again for the whitespace option
  std::uint64_t rebuild_generation = 0;  // the newest of those preparations
  std::uint64_t diffs_version = 0;  // bumped whenever `diffs` changes
  std::optional<FilesTabMemo> files_memo;

  // --- loading ---
  void load_view(gui::Context<PullRequestPage>& cx);
  void load_threads(gui::Context<PullRequestPage>& cx);
  void load_commits(gui::Context<PullRequestPage>& cx);
  void ensure_file_list(gui::Context<PullRequestPage>& cx);
  void load_pictures(gui::Context<PullRequestPage>& cx);
  void apply_view(api::Result<api::PullRequestView> result, gui::Context<PullRequestPage>& cx);
  void apply_first_file_list(api::Result<api::PullRequestFileList> result, gui::Context<PullRequestPage>& cx);
  void apply_threads(api::Result<std::vector<api::PullRequestThread>> result, gui::Context<PullRequestPage>& cx);
  void apply_commits(api::Result<std::vector<api::PullRequestCommitEntry>> result, gui::Context<PullRequestPage>& cx);
  void file_list_arrived(const FileListKey& key, api::Result<api::PullRequestFileList> result,
                         gui::Context<PullRequestPage>& cx);
  void diff_arrived(const DiffKey& key, DiffEntry entry, gui::Context<PullRequestPage>& cx);
  void request_diff(const DiffKey& key, gui::Context<PullRequestPage>& cx);
  // Prepares the loaded diffs again in the background where the whitespace option changed.
  void rebuild_diffs(gui::Context<PullRequestPage>& cx);

  // --- reading ---
  std::optional<FileListKey> current_key() const;
  const FileListEntry* current_file_list() const;
  const std::vector<api::PullRequestFileEntry>* loaded_files() const;
  // The loaded threads while no commit is chosen.
  const std::vector<api::PullRequestThread>* shown_threads() const;
  ListRule list_rule() const;
  std::vector<std::size_t> visible_files() const;
  // The file tree of these paths, kept while they stay the same (every frame asks for it).
  const std::vector<FileTreeNode>& file_tree(std::span<const std::string_view> paths) const;
  mutable std::vector<std::string> tree_paths_;
  mutable std::vector<FileTreeNode> tree_nodes_;
  mutable bool tree_made_ = false;
  bool is_file_collapsed(const api::PullRequestFileEntry& file) const;
  Picture picture_of(const std::optional<std::string>& url) const;
  bool dark() const;

  // --- changes ---
  void set_viewed(const std::string& path, bool viewed, gui::Context<PullRequestPage>& cx);
  void mark_viewed_locally(const FileListKey& key, const std::string& path, bool viewed);
  void toggle_file_collapsed(const std::string& path, gui::Context<PullRequestPage>& cx);
  void set_all_collapsed(bool collapsed, gui::Context<PullRequestPage>& cx);
  void toggle_folder(const std::string& path, gui::Context<PullRequestPage>& cx);
  void set_layout(DiffLayout layout, gui::Context<PullRequestPage>& cx);
  void set_filter(FileFilter filter, gui::Context<PullRequestPage>& cx);
  void select_file(const std::string& path, gui::Context<PullRequestPage>& cx);
  void select_commit(std::optional<std::string> sha, gui::Context<PullRequestPage>& cx);
  void select_tab(Tab tab, gui::Context<PullRequestPage>& cx);
  void toggle_checks(gui::Context<PullRequestPage>& cx);
  void toggle_commit_body(const std::string& sha, gui::Context<PullRequestPage>& cx);
  void copy_sha(const std::string& sha, gui::Context<PullRequestPage>& cx);
  void toggle_view_options(gui::Window& window, gui::Context<PullRequestPage>& cx);
  void open_page(state::PageLocation location, gui::Context<PullRequestPage>& cx);

  // --- keys ---
  void step_file(int delta, gui::Context<PullRequestPage>& cx);
  void step_thread(int direction, gui::Context<PullRequestPage>& cx);
  void toggle_viewed_of_selected(gui::Context<PullRequestPage>& cx);
  bool leave_checks(gui::Context<PullRequestPage>& cx);

  gui::AnyElement render(gui::Window& window, gui::Context<PullRequestPage>& cx);
  // The Files tab; keeps the diff list's rows in step with the sections.
  gui::AnyElement render_files_tab(gui::Window& window, gui::Context<PullRequestPage>& cx);
  gui::AnyElement files_skeleton(gui::Context<PullRequestPage>& cx);
};

// One row of the diff list.
gui::AnyElement render_diff_row(const DiffListHolder& holder, std::size_t ix, gui::Window& window, gui::App& cx);

}  // namespace pull_request
