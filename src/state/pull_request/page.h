#pragma once
// The plain logic of the pull request page: which changed files are listed and in what order (the
// folder tree), how a file's diff is prepared and laid out as rows (unified or split, with review
// threads under their lines), which diffs to ask for, the order of the j/k and n/p keys, the page's
// preference file, and the commit list's texts and groups. No drawing; every function is pure.
#include <compare>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "api/records/diff.h"
#include "api/records/review.h"
#include "json/fwd.h"
#include "result.h"
#include "state/documents/written_files.h"

namespace gui {
class App;
}

namespace pull_request {

// ---- changed files: filter, tree and order ----

enum class FileFilter : std::uint8_t { All = 0, Unviewed = 1, Commented = 2 };
std::string_view filter_label(FileFilter filter);  // "All", "Unviewed", "Commented"

struct FileTreeNode {
  bool folder = false;
  std::string name;   // a folder's name may hold several segments joined by "/"
  std::string path;   // a folder's full path without a trailing "/", a file's full path
  std::size_t index = 0;  // a file's position in the paths the tree was built from
  std::vector<FileTreeNode> children;  // folders first, then files
  bool operator==(const FileTreeNode& other) const;
};

struct FileTreeRow {
  bool folder = false;
  std::string name;
  std::string path;       // folders only
  std::size_t index = 0;  // files only: the index given by the tree
  std::uint32_t depth = 0;
  bool expanded = true;   // folders only
  bool operator==(const FileTreeRow&) const = default;
};

// The top level of the tree; the i-th path gets index i. Chains of folders holding only one
// folder are joined into one node.
std::vector<FileTreeNode> build_file_tree(std::span<const std::string_view> paths);
// The drawn rows: a depth-first walk; the children of a folder in `collapsed` are left out.
std::vector<FileTreeRow> visible_rows(const std::vector<FileTreeNode>& nodes, std::uint32_t depth,
                                      const std::set<std::string>& collapsed);
// The file indices of the tree in its depth-first order, collapsed folders included.
std::vector<std::size_t> tree_order(const std::vector<FileTreeNode>& nodes);

// What decides which files are listed. `threads` counts for Commented only when given (loaded
// threads, no commit chosen); `hide_viewed` only applies with no commit chosen (the caller passes
// false then).
struct ListRule {
  FileFilter filter = FileFilter::All;
  bool hide_viewed = false;
  const std::vector<api::PullRequestThread>* threads = nullptr;
};
bool file_passes_filter(const api::PullRequestFileEntry& file, const ListRule& rule);
// The kept indices in list order.
std::vector<std::size_t> filtered_file_indices(const std::vector<api::PullRequestFileEntry>& files, const ListRule& rule);
// The path of each given file, in the order of `indices`, borrowed from `files`.
std::vector<std::string_view> paths_of_files(const std::vector<api::PullRequestFileEntry>& files,
                                            const std::vector<std::size_t>& indices);
// The kept indices in the tree's order: the order that j, k, n and p follow.
std::vector<std::size_t> visible_files(const std::vector<api::PullRequestFileEntry>& files, const ListRule& rule);

// The position j (+1) or k (-1) moves to from `anchor` (a file index), clamped to the ends; the
// first position when the anchor is not in the order; none for an empty order.
std::optional<std::size_t> step_position(std::span<const std::size_t> order, std::size_t anchor, int delta);

// ---- review threads ----

// The threads n and p walk: for each file of the order, its placed threads sorted by line (none
// counts as 0; stable).
std::vector<const api::PullRequestThread*> thread_walk(const std::vector<api::PullRequestFileEntry>& files,
                                                      std::span<const std::size_t> order,
                                                      const std::vector<api::PullRequestThread>& threads);
// The index to move to: from the current thread's position with wrap-around, or the first (+1)
// or last (-1) when there is none; none for an empty walk.
std::optional<std::size_t> step_thread_index(std::size_t count, std::optional<std::size_t> current, int direction);
// "src/main.rs · old lines 3–7".
std::string thread_location(const api::PullRequestThread& thread);

// ---- diffs ----

enum class DiffLayout : std::uint8_t { Split = 0, Unified = 1 };

struct FileListKey {
  std::string head;
  std::optional<std::string> commit;
  auto operator<=>(const FileListKey&) const = default;
};

struct DiffKey {
  std::string head;
  std::optional<std::string> commit;
  std::string path;
  bool dark = false;
  auto operator<=>(const DiffKey&) const = default;
};

struct PreparedLine {
  std::vector<highlight::ColorRun> runs;
  std::optional<std::uint32_t> old_line, new_line;
  std::string text;
  bool no_newline = false;
  api::DiffLineKind kind = api::DiffLineKind::Context;
  bool operator==(const PreparedLine&) const = default;
};

struct PreparedDiff {
  // Shared with the diff prepared again from it (the whitespace option), never copied.
  std::shared_ptr<const api::PullRequestDiffLines> source;
  std::vector<api::DiffHunk> hunks;  // their ranges and headings; their lines are `lines`
  std::vector<PreparedLine> lines;
  std::vector<std::size_t> hunk_starts;  // the first line index of each shown hunk
  std::vector<std::string> hunk_labels;
  std::size_t longest_line = 0;  // in characters
  std::uint32_t digits = 1;
  std::uint32_t foreground = 0x888888;
  bool hide_whitespace = false;
  // One past the last line index of hunk `h`.
  std::size_t hunk_end(std::size_t h) const { return h + 1 < hunk_starts.size() ? hunk_starts[h + 1] : lines.size(); }
};

// "@@ -1,4 +1,5 @@ fn main()" for each hunk, trailing white space removed.
std::vector<std::string> format_row_labels(const std::vector<api::DiffHunk>& hunks);
// Runs off the main thread after the answer arrives, and again when the whitespace option changes.
PreparedDiff prepare_diff(std::shared_ptr<const api::PullRequestDiffLines> source, bool hide_whitespace);
PreparedDiff prepare_diff(const api::PullRequestDiffLines& source, bool hide_whitespace);

// additions + deletions without wrapping past the largest 32-bit value.
std::uint32_t changed_lines(const api::PullRequestFileEntry& file);
inline constexpr std::uint32_t kLargeDiff = 1500;
// Collapsed unless overridden: viewed (with no commit chosen), binary, or more than 1500 lines.
bool collapsed_by_default(const api::PullRequestFileEntry& file, bool commit_selected);
// Rows a pending section stands in with: m + 7 × ceil(m / 40) (at least 1), m the changed lines
// (their larger side in split layout).
std::uint32_t pending_estimate(const api::PullRequestFileEntry& file, bool unified);

struct Collapsed {
  bool operator==(const Collapsed&) const = default;
};
struct Pending {
  std::uint32_t rows = 0;
  bool operator==(const Pending&) const = default;
};
struct Loaded {
  DiffKey key;
  std::vector<std::string> thread_keys;  // "{id}:{comments}" of the file's threads
  bool unified = false;
  bool hide_whitespace = false;
  bool operator==(const Loaded&) const = default;
};
struct Message {
  std::string text;
  bool operator==(const Message&) const = default;
};
using SectionBody = std::variant<Collapsed, Pending, Loaded, Message>;

struct FileSection {
  std::string path;
  SectionBody body;
  std::size_t file = 0;  // index in the current file list
  bool operator==(const FileSection&) const = default;
};

// What a file's section is made of. `diff` is the stored answer for its key (none while absent),
// `failure` a stored failure text, `threads` the file's threads.
struct SectionInput {
  const api::PullRequestFileEntry* entry = nullptr;
  std::size_t file = 0;
  bool collapsed = false;
  const DiffKey* key = nullptr;
  const PreparedDiff* diff = nullptr;
  const std::string* failure = nullptr;
  std::vector<const api::PullRequestThread*> threads;
  bool unified = false;
  bool hide_whitespace = false;
};
FileSection file_section(const SectionInput& in);

enum class RowKind : std::uint8_t {
  FileHeader, OutdatedThread, HunkHeader, Line, Split, Thread, Skeleton, Message, Separator,
};
// One row of the diff list; `a` is the hunk, line, thread slot or skeleton seed by kind; a split
// row's halves are line indices.
struct DiffRow {
  RowKind kind = RowKind::FileHeader;
  std::uint32_t file = 0;
  std::uint32_t a = 0;
  std::optional<std::uint32_t> left, right;
  bool operator==(const DiffRow&) const = default;
};
inline constexpr std::uint32_t kNoLine = UINT32_MAX;

// Appends the rows of one section: the header, then its body's rows, then a separator (not for
// a collapsed file). `diff` and `threads` are those of a Loaded body.
void section_rows(const FileSection& section, const PreparedDiff* diff,
                  const std::vector<const api::PullRequestThread*>& threads, std::vector<DiffRow>& out);

// The paths of the Pending sections whose rows meet [window_start, window_end), in section order.
std::vector<std::string> files_to_load(std::span<const std::size_t> section_starts, std::size_t total_rows,
                                       std::size_t window_start, std::size_t window_end,
                                       std::span<const FileSection> sections);
// The window of rows around the top row whose pending diffs are asked for: [top − 40, top + 160).
std::pair<std::size_t, std::size_t> load_window(std::size_t top_row);
inline constexpr std::size_t kMaxDiffRequests = 6;

// The largest sideways offset over the given diffs, never below 0.
float max_scroll_x(std::span<const PreparedDiff* const> diffs, float char_width);
// The offset after a wheel movement of `dx` screen pixels at `zoom` (1 = 100 %), kept in [0, max].
float scrolled_x(float offset, float dx, float zoom, float max_offset);

// The placeholder's pseudo-random value of a seed: ((seed × 0x9E3779B1) >> 7) mod 97.
std::uint32_t seed_value(std::uint64_t seed);

// ---- preferences: "{app id}.pull-request.json" ----

struct PullRequestPrefs {
  DiffLayout layout = DiffLayout::Split;
  bool operator==(const PullRequestPrefs&) const = default;
};
JSON_TYPE(PullRequestPrefs);
JSON_TYPE(DiffLayout);

std::filesystem::path prefs_path();
corvex::Result<PullRequestPrefs> read_prefs(std::string_view bytes);
// A missing, unreadable or invalid file gives split.
DiffLayout load_layout(const std::filesystem::path& file);
std::string prefs_text(const PullRequestPrefs& prefs);
// Through "pull-request.json.tmp" and a rename; failures are dropped.
void save_layout(const std::filesystem::path& file, DiffLayout layout);
// The same on the background executor; the newest of them is what the file ends with.
void save_layout_soon(const std::filesystem::path& file, DiffLayout layout, gui::App& app);

// ---- commits ----

// "ana", "ana and bo", "ana and 3 others"; a person is named by login, else name.
std::string author_text(const std::vector<api::CommitPerson>& authors);
// "5m ago", "now", "Mar 3".
std::string commit_age(std::int64_t authored_ms, std::int64_t now_ms);
// The five-block bar: (green, red) squares.
std::pair<std::uint32_t, std::uint32_t> change_blocks(std::uint32_t additions, std::uint32_t deletions);
std::string short_sha(std::string_view sha);
std::string files_text(std::uint32_t files);  // "1 file", "3 files"

// Commits of one local calendar day, adjacent in the list.
struct DayGroup {
  std::int32_t year = 0;
  std::uint32_t month = 0, day = 0;
  std::string label;  // "Tue, Dec 15", with ", 2025" when not in the current year
  std::vector<std::size_t> commits;
};
std::vector<DayGroup> day_groups(const std::vector<api::PullRequestCommitEntry>& commits, std::int64_t now_ms);
// The first person of each e-mail address (compared lower-cased), in commit then author order.
std::vector<const api::CommitPerson*> distinct_authors(const std::vector<api::PullRequestCommitEntry>& commits);

// The forge's picture types; none for any other media type.
std::optional<std::string> picture_format(std::string_view content_type);
inline constexpr std::size_t kMaxPictureBytes = 1'048'576;

}  // namespace pull_request
