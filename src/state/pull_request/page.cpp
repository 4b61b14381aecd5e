/*
 * Computes the contents of a pull request page as plain data: the file tree, the order of files
 * and threads, the diff rows and the commit list. For the diff, visible_files filters the files
 * and puts them in tree order, prepare_diff turns loaded lines into styled text, file_section
 * picks what a file's body shows, and section_rows flattens that into rows. files_to_load then
 * names the pending sections near the visible window. No function keeps state between calls, but
 * many results are indices, views or pointers into the arguments and hold only while those stay
 * unchanged.
 */
#include "state/pull_request/page.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <memory>

#include "state/file_view/diff_folding.h"
#include "state/relative_time.h"
#include "base/unicode_text.h"

namespace pull_request {

// ---- changed files ----

std::string_view filter_label(FileFilter filter) {
  switch (filter) {
    case FileFilter::All: return "All";
    case FileFilter::Unviewed: return "Unviewed";
    case FileFilter::Commented: return "Commented";
  }
  return "All";
}

bool FileTreeNode::operator==(const FileTreeNode& other) const {
  return folder == other.folder && name == other.name && path == other.path && index == other.index &&
         children == other.children;
}

namespace {

// The tree while paths are being inserted, before folders are merged and sorted. Each file pairs
// the last part of its path with its index in the input; subfolders sit behind unique_ptr because
// the type is still incomplete inside itself.
struct RawFolder {
  std::vector<std::pair<std::string, std::size_t>> files;
  std::map<std::string, std::unique_ptr<RawFolder>> folders;
};

std::vector<FileTreeNode> build_nodes(const RawFolder& raw, const std::string& prefix,
                                      std::span<const std::string_view> paths) {
  std::vector<FileTreeNode> folders, files;
  for (const auto& [first_name, first] : raw.folders) {
    std::string name = first_name;
    const RawFolder* f = first.get();
    // A folder holding nothing but one subfolder is merged with it: if all paths lie under
    // src/state, one node named "src/state" appears. The walk stops at the first folder with files
    // or with several subfolders.
    while (f->files.empty() && f->folders.size() == 1) {
      name += "/" + f->folders.begin()->first;
      f = f->folders.begin()->second.get();
    }
    FileTreeNode node;
    node.folder = true;
    // The path must be built before the name is moved away on the next line. It is also the key
    // that walk_rows looks up in the collapsed set.
    node.path = prefix + name;
    node.name = std::move(name);
    node.children = build_nodes(*f, node.path + "/", paths);
    folders.push_back(std::move(node));
  }
  for (const auto& [name, index] : raw.files) {
    FileTreeNode node;
    node.name = name;
    node.path = std::string(paths[index]);
    node.index = index;
    files.push_back(std::move(node));
  }
  // Each name is lower-cased once, not once per comparison.
  auto sorted = [](std::vector<FileTreeNode>& nodes) {
    // Sorts pairs of lower-cased name and position, then moves the nodes out in that order.
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) keys.emplace_back(unicode_text::to_lower(nodes[i].name), i);
    std::stable_sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
      if (a.first != b.first) return a.first < b.first;
      // Names that differ only in case fall back to their exact spelling, so their order does not
      // depend on the input.
      return nodes[a.second].name < nodes[b.second].name;
    });
    std::vector<FileTreeNode> out;
    out.reserve(nodes.size());
    for (const auto& k : keys) out.push_back(std::move(nodes[k.second]));
    return out;
  };
  // At each level folders come before files, each group sorted on its own.
  std::vector<FileTreeNode> out = sorted(folders);
  for (auto& f : sorted(files)) out.push_back(std::move(f));
  return out;
}

void walk_rows(const std::vector<FileTreeNode>& nodes, std::uint32_t depth, const std::set<std::string>& collapsed,
               std::vector<FileTreeRow>& out) {
  for (const auto& n : nodes) {
    if (!n.folder) {
      out.push_back(FileTreeRow{false, n.name, {}, n.index, depth, true});
      continue;
    }
    bool open = collapsed.empty() || !collapsed.contains(n.path);
    // A collapsed folder keeps its own row; only its children are skipped.
    out.push_back(FileTreeRow{true, n.name, n.path, 0, depth, open});
    if (open) walk_rows(n.children, depth + 1, collapsed, out);
  }
}

// Unlike walk_rows this ignores collapsed folders, so the order covers every file in the tree.
void walk_order(const std::vector<FileTreeNode>& nodes, std::vector<std::size_t>& out) {
  for (const auto& n : nodes) {
    if (n.folder) walk_order(n.children, out);
    else out.push_back(n.index);
  }
}

}  // namespace

// Each part before a slash steps one folder down, and what remains is the file name. The stored
// index is the position in `paths`, so a caller passing a filtered list must map it back.
std::vector<FileTreeNode> build_file_tree(std::span<const std::string_view> paths) {
  RawFolder root;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    std::string_view p = paths[i];
    RawFolder* at = &root;
    std::size_t slash;
    while ((slash = p.find('/')) != std::string_view::npos) {
      auto& slot = at->folders[std::string(p.substr(0, slash))];
      if (!slot) slot = std::make_unique<RawFolder>();
      at = slot.get();
      p.remove_prefix(slash + 1);
    }
    at->files.emplace_back(std::string(p), i);
  }
  return build_nodes(root, "", paths);
}

std::vector<FileTreeRow> visible_rows(const std::vector<FileTreeNode>& nodes, std::uint32_t depth,
                                      const std::set<std::string>& collapsed) {
  std::vector<FileTreeRow> out;
  walk_rows(nodes, depth, collapsed, out);
  return out;
}

std::vector<std::size_t> tree_order(const std::vector<FileTreeNode>& nodes) {
  std::vector<std::size_t> out;
  walk_order(nodes, out);
  return out;
}

bool file_passes_filter(const api::PullRequestFileEntry& file, const ListRule& rule) {
  // Applies on top of whichever filter is chosen, so even All leaves out viewed files when it is
  // set.
  if (rule.hide_viewed && file.viewed) return false;
  switch (rule.filter) {
    case FileFilter::All: return true;
    case FileFilter::Unviewed: return !file.viewed;
    case FileFilter::Commented:
      // With no thread list to consult, no file passes as commented.
      if (!rule.threads) return false;
      return std::any_of(rule.threads->begin(), rule.threads->end(),
                         [&](const api::PullRequestThread& t) { return t.path == file.path; });
  }
  return true;
}

std::vector<std::size_t> filtered_file_indices(const std::vector<api::PullRequestFileEntry>& files, const ListRule& rule) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < files.size(); ++i)
    if (file_passes_filter(files[i], rule)) out.push_back(i);
  return out;
}

// The views point into the strings of `files`, which must outlive them unchanged; every index must
// be below files.size().
std::vector<std::string_view> paths_of_files(const std::vector<api::PullRequestFileEntry>& files,
                                            const std::vector<std::size_t>& indices) {
  std::vector<std::string_view> paths;
  paths.reserve(indices.size());
  for (std::size_t i : indices) paths.push_back(files[i].path);
  return paths;
}

std::vector<std::size_t> visible_files(const std::vector<api::PullRequestFileEntry>& files, const ListRule& rule) {
  std::vector<std::size_t> kept = filtered_file_indices(files, rule);
  std::vector<std::size_t> order = tree_order(build_file_tree(paths_of_files(files, kept)));
  // The tree numbers files by their place in `kept`, so each number is translated back to one in
  // `files`: kept {2, 5, 7} with tree order {1, 0, 2} gives {5, 2, 7}.
  for (std::size_t& i : order) i = kept[i];
  return order;
}

std::optional<std::size_t> step_position(std::span<const std::size_t> order, std::size_t anchor, int delta) {
  if (order.empty()) return std::nullopt;
  auto it = std::find(order.begin(), order.end(), anchor);
  // An anchor no longer in the order, for example one just filtered out, leads to the first
  // position whatever the delta.
  if (it == order.end()) return 0;
  // Signed arithmetic lets a step before the start go negative and be clamped to 0; a step past
  // the end stops at the last position. The result is a place in `order`, not a file index.
  auto pos = static_cast<std::int64_t>(it - order.begin()) + delta;
  return static_cast<std::size_t>(std::clamp<std::int64_t>(pos, 0, static_cast<std::int64_t>(order.size()) - 1));
}

// ---- threads ----

std::vector<const api::PullRequestThread*> thread_walk(const std::vector<api::PullRequestFileEntry>& files,
                                                      std::span<const std::size_t> order,
                                                      const std::vector<api::PullRequestThread>& threads) {
  // Follows the given file order and, within a file, the line number. The pointers refer into
  // `threads`, and threads that are not placed are left out.
  std::vector<const api::PullRequestThread*> out;
  for (std::size_t f : order) {
    if (f >= files.size()) continue;
    std::size_t first = out.size();
    for (const auto& t : threads)
      if (t.placed && t.path == files[f].path) out.push_back(&t);
    // Sorts only the part just added for this file. A thread without a line counts as 0 and comes
    // first; threads on the same line keep their order.
    std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                     [](const api::PullRequestThread* a, const api::PullRequestThread* b) {
                       return a->line.value_or(0) < b->line.value_or(0);
                     });
  }
  return out;
}

std::optional<std::size_t> step_thread_index(std::size_t count, std::optional<std::size_t> current, int direction) {
  if (count == 0) return std::nullopt;
  // With no valid current thread, stepping back starts at the last one and stepping forward at the
  // first.
  if (!current || *current >= count) return direction < 0 ? count - 1 : 0;
  auto n = static_cast<std::int64_t>(count);
  // In C++ the remainder keeps the sign of the dividend, hence the added n: with 5 threads, from 0
  // one step back gives -1, then 4, so the walk wraps round.
  return static_cast<std::size_t>(((static_cast<std::int64_t>(*current) + direction) % n + n) % n);
}

std::string thread_location(const api::PullRequestThread& thread) {
  std::string out = thread.path + " · ";
  if (thread.side == api::ThreadSide::Old) out += "old ";
  if (!thread.line) out += "outdated";
  else if (thread.start_line && *thread.start_line != *thread.line)
    out += "lines " + std::to_string(*thread.start_line) + "–" + std::to_string(*thread.line);
  else out += "line " + std::to_string(*thread.line);
  return out;
}

// ---- diffs ----

std::vector<std::string> format_row_labels(const std::vector<api::DiffHunk>& hunks) {
  std::vector<std::string> out;
  out.reserve(hunks.size());
  for (const auto& h : hunks) {
    std::string s = "@@ -" + std::to_string(h.old_start) + "," + std::to_string(h.old_lines) + " +" +
                    std::to_string(h.new_start) + "," + std::to_string(h.new_lines) + " @@ " + h.section;
    std::size_t end = s.size();
    while (end > 0) {
      // Trailing white space, ASCII or not: walk back one character at a time.
      std::size_t start = end - 1;
      while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
      // next() advances the index it is given, so a copy is passed and `start` still marks where
      // the character begins. With an empty section this loop also removes the space after the
      // closing "@@".
      std::size_t i = start;
      if (!unicode_text::is_white_space(unicode_text::next(s, i))) break;
      end = start;
    }
    s.resize(end);
    out.push_back(std::move(s));
  }
  return out;
}

PreparedDiff prepare_diff(std::shared_ptr<const api::PullRequestDiffLines> source, bool hide_whitespace) {
  PreparedDiff d;
  // The shared pointer is kept in the result, so the source lives as long as the prepared diff. It
  // must not be null, as it is dereferenced at once.
  d.source = std::move(source);
  const api::PullRequestDiffLines& src = *d.source;
  d.hide_whitespace = hide_whitespace;
  // A foreground that does not parse as a hex colour falls back to mid grey.
  d.foreground = api::parse_hex_color(src.foreground).value_or(0x888888);
  // The lines are read from the source, folded or not, and their tokens never copied: a large
  // request holds tens of thousands of them.
  std::size_t total = 0;
  for (const auto& h : src.hunks) total += h.lines.size();
  d.lines.reserve(total);
  d.hunks.reserve(src.hunks.size());
  d.hunk_starts.reserve(src.hunks.size());
  std::vector<code_view::FoldedLine> folded;
  std::uint32_t largest = 0;
  for (const auto& h : src.hunks) {
    d.hunks.push_back(code_view::hunk_header(h));
    // Must be recorded before the hunk's lines are appended, so that it is the index of the hunk's
    // first line in the flat d.lines.
    d.hunk_starts.push_back(d.lines.size());
    // One buffer serves all hunks, so it has to be emptied before each.
    folded.clear();
    if (hide_whitespace) code_view::fold_whitespace_lines(h, folded);
    else
      for (const auto& l : h.lines) folded.push_back({&l, l.kind, l.old_line, l.new_line, l.no_newline});
    for (const auto& l : folded) {
      highlight::HighlightedText ht = highlight::tokens_to_runs(l.line->tokens, d.foreground);
      PreparedLine& p = d.lines.emplace_back();
      p.runs = std::move(ht.runs);
      p.text = std::move(ht.text);
      p.old_line = l.old_line;
      p.new_line = l.new_line;
      p.no_newline = l.no_newline;
      p.kind = l.kind;
      // A line has no more characters than bytes: only one longer in bytes is counted.
      if (p.text.size() > d.longest_line) d.longest_line = std::max(d.longest_line, unicode_text::char_count(p.text));
      largest = std::max({largest, l.old_line.value_or(0), l.new_line.value_or(0)});
    }
  }
  d.hunk_labels = format_row_labels(d.hunks);
  d.digits = 1;
  // Counts the decimal digits of the largest line number on either side: 1234 gives 4, and an
  // empty diff keeps 1.
  for (std::uint32_t n = largest; n >= 10; n /= 10) ++d.digits;
  return d;
}

PreparedDiff prepare_diff(const api::PullRequestDiffLines& source, bool hide_whitespace) {
  // Copies the source into shared ownership, for callers that hold only a reference; the other
  // overload avoids that copy.
  return prepare_diff(std::make_shared<const api::PullRequestDiffLines>(source), hide_whitespace);
}

std::uint32_t changed_lines(const api::PullRequestFileEntry& file) {
  // Added in 64 bits because two 32-bit counts can exceed 32 bits; the result is then capped
  // instead of wrapping.
  std::uint64_t sum = std::uint64_t{file.additions} + file.deletions;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, UINT32_MAX));
}

bool collapsed_by_default(const api::PullRequestFileEntry& file, bool commit_selected) {
  // The viewed mark folds a file only when no commit is selected, whereas binary and large files
  // are folded either way. A file of exactly kLargeDiff changed lines stays open.
  return (file.viewed && !commit_selected) || file.binary || changed_lines(file) > kLargeDiff;
}

std::uint32_t pending_estimate(const api::PullRequestFileEntry& file, bool unified) {
  // Unified rows show additions and deletions one after the other, while split rows pair them, so
  // there the larger count decides.
  std::uint64_t m = unified ? std::uint64_t{file.additions} + file.deletions : std::max(file.additions, file.deletions);
  // Adds 7 rows for each started block of 40 lines, at least one block. With 50 additions and 30
  // deletions, unified gives 80 + 14 = 94 rows and split 50 + 14 = 64.
  std::uint64_t k = std::max<std::uint64_t>((m + 39) / 40, 1);
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(m + 7 * k, UINT32_MAX));
}

// The order of the tests sets the priority: collapsed beats everything, binary comes before any
// diff, and a loaded diff hides an earlier failure. Pending is left for a file with neither diff
// nor failure.
FileSection file_section(const SectionInput& in) {
  FileSection s;
  s.path = in.entry->path;
  s.file = in.file;
  if (in.collapsed) {
    s.body = Collapsed{};
  } else if (in.entry->binary) {
    s.body = Message{"Binary file not shown."};
  } else if (in.diff) {
    std::vector<std::string> keys;
    // The comment count is part of the key, so a reply changes it, from "t1:2" to "t1:3" for
    // example.
    for (const auto* t : in.threads) keys.push_back(t->id + ":" + std::to_string(t->comments.size()));
    // A diff without hunks still counts as loaded when it has threads, as section_rows can then
    // list the outdated ones. in.key must be set here, since it is dereferenced.
    if (!in.diff->hunks.empty() || !keys.empty()) {
      s.body = Loaded{*in.key, std::move(keys), in.unified, in.hide_whitespace};
    } else {
      s.body = Message{in.entry->status == api::FileChangeStatus::Renamed ? "Renamed without changes."
                                                                          : "No changes to show."};
    }
  } else if (in.failure) {
    s.body = Message{*in.failure};
  } else {
    s.body = Pending{pending_estimate(*in.entry, in.unified)};
  }
  return s;
}

namespace {

DiffRow make_row(RowKind kind, std::uint32_t file, std::uint32_t a = 0) {
  DiffRow r;
  r.kind = kind;
  r.file = file;
  r.a = a;
  return r;
}

// Whether thread `t` belongs under the row (its old-side line, its new-side line).
bool thread_matches(const api::PullRequestThread& t, const PreparedLine* old_side, const PreparedLine* new_side) {
  std::uint32_t line = t.line.value_or(0);
  if (t.side == api::ThreadSide::Old) return old_side && old_side->old_line && *old_side->old_line == line;
  return new_side && new_side->new_line && *new_side->new_line == line;
}

}  // namespace

// Appends to `out`, so the sections of several files can be laid end to end. The number in a row
// depends on its kind: a position in `threads`, in the hunks or in the flat line list. Both lists
// must therefore still be the same when the rows are read.
void section_rows(const FileSection& section, const PreparedDiff* diff,
                  const std::vector<const api::PullRequestThread*>& threads, std::vector<DiffRow>& out) {
  const auto f = static_cast<std::uint32_t>(section.file);
  out.push_back(make_row(RowKind::FileHeader, f));
  // A collapsed file gives its header alone, without the separator that ends the other sections.
  if (std::holds_alternative<Collapsed>(section.body)) return;
  if (const auto* p = std::get_if<Pending>(&section.body)) {
    for (std::uint32_t i = 0; i < p->rows; ++i) out.push_back(make_row(RowKind::Skeleton, f, i));
  } else if (std::holds_alternative<Message>(section.body)) {
    out.push_back(make_row(RowKind::Message, f));
  } else if (const auto* l = std::get_if<Loaded>(&section.body); l && diff) {
    // Threads that are not placed have no line to sit under, so they come before the first hunk.
    for (std::uint32_t s = 0; s < threads.size(); ++s)
      if (!threads[s]->placed) out.push_back(make_row(RowKind::OutdatedThread, f, s));
    // Gives each thread one row at most: the first row that matches takes it.
    std::vector<bool> inserted(threads.size(), false);
    auto place_threads = [&](const PreparedLine* old_side, const PreparedLine* new_side) {
      for (std::uint32_t s = 0; s < threads.size(); ++s) {
        if (inserted[s] || !threads[s]->placed) continue;
        if (thread_matches(*threads[s], old_side, new_side)) {
          inserted[s] = true;
          out.push_back(make_row(RowKind::Thread, f, s));
        }
      }
    };
    for (std::size_t h = 0; h < diff->hunks.size(); ++h) {
      out.push_back(make_row(RowKind::HunkHeader, f, static_cast<std::uint32_t>(h)));
      std::size_t first = diff->hunk_starts[h];
      std::size_t end = diff->hunk_end(h);
      if (l->unified) {
        for (std::size_t i = first; i < end; ++i) {
          out.push_back(make_row(RowKind::Line, f, static_cast<std::uint32_t>(i)));
          // The line stands for both sides, so threads on its old number and on its new number
          // both land under it.
          place_threads(&diff->lines[i], &diff->lines[i]);
        }
        continue;
      }
      for (std::size_t i = first; i < end;) {
        if (diff->lines[i].kind == api::DiffLineKind::Context) {
          auto ix = static_cast<std::uint32_t>(i);
          DiffRow row = make_row(RowKind::Split, f);
          row.left = row.right = ix;
          out.push_back(row);
          place_threads(&diff->lines[i], &diff->lines[i]);
          ++i;
          continue;
        }
        // Gathers a run of changed lines up to the next context line or the hunk's end, then pairs
        // the first deletion with the first addition and so on. Three deletions and one addition
        // give three rows, the last two with an empty right side.
        std::vector<std::uint32_t> dels, adds;
        for (; i < end && diff->lines[i].kind != api::DiffLineKind::Context; ++i)
          (diff->lines[i].kind == api::DiffLineKind::Deletion ? dels : adds).push_back(static_cast<std::uint32_t>(i));
        for (std::size_t k = 0; k < std::max(dels.size(), adds.size()); ++k) {
          DiffRow row = make_row(RowKind::Split, f);
          if (k < dels.size()) row.left = dels[k];
          if (k < adds.size()) row.right = adds[k];
          out.push_back(row);
          // An unpaired side is passed as null, and thread_matches then finds nothing on it.
          place_threads(row.left ? &diff->lines[*row.left] : nullptr, row.right ? &diff->lines[*row.right] : nullptr);
        }
      }
    }
  }
  out.push_back(make_row(RowKind::Separator, f));
}

std::vector<std::string> files_to_load(std::span<const std::size_t> section_starts, std::size_t total_rows,
                                       std::size_t window_start, std::size_t window_end,
                                       std::span<const FileSection> sections) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < sections.size() && i < section_starts.size(); ++i) {
    std::size_t first = section_starts[i];
    // A section ends where the next one starts, and the last ends at total_rows. Both ranges
    // exclude their end: with starts 0, 50 and 120 and a window of 40 to 60, the first two
    // sections overlap it.
    std::size_t next = i + 1 < section_starts.size() ? section_starts[i + 1] : total_rows;
    if (first < window_end && next > window_start && std::holds_alternative<Pending>(sections[i].body))
      out.push_back(sections[i].path);
  }
  return out;
}

std::pair<std::size_t, std::size_t> load_window(std::size_t top_row) {
  // Reaches 40 rows above the top row and 160 past it. The test keeps the unsigned subtraction
  // from wrapping: row 10 gives 0 to 170.
  return {top_row > 40 ? top_row - 40 : 0, top_row + 160};
}

float max_scroll_x(std::span<const PreparedDiff* const> diffs, float char_width) {
  float best = 0;
  for (const PreparedDiff* d : diffs) {
    // The gutter is at least two digits wide. At a character width of 8, three digits make 40, and
    // a longest line of 100 characters then gives 800 + 80 - 320 = 560.
    float gutter = char_width * static_cast<float>(std::max<std::uint32_t>(d->digits, 2)) + 16.f;
    best = std::max(best, static_cast<float>(d->longest_line) * char_width + 2.f * gutter - 320.f);
  }
  return std::max(best, 0.f);
}

float scrolled_x(float offset, float dx, float zoom, float max_offset) {
  // A positive dx lowers the offset, scaled by the zoom, which must not be 0: offset 100, dx 30
  // and zoom 2 give 85. The inner max keeps the upper bound at 0 or more, as std::clamp is
  // undefined when its bounds are reversed.
  return std::clamp(offset - dx / zoom, 0.f, std::max(max_offset, 0.f));
}

std::uint32_t seed_value(std::uint64_t seed) {
  // The product may wrap, which is well defined for unsigned values. A given seed always yields
  // the same number, from 0 to 96.
  return static_cast<std::uint32_t>(((seed * 0x9E3779B1ull) >> 7) % 97);
}

// ---- commits ----

std::string author_text(const std::vector<api::CommitPerson>& authors) {
  // The login is preferred, with the plain name as fallback. Three authors read as the first one
  // "and 2 others".
  auto name = [](const api::CommitPerson& p) { return p.login.value_or(p.name); };
  if (authors.empty()) return "";
  if (authors.size() == 1) return name(authors[0]);
  if (authors.size() == 2) return name(authors[0]) + " and " + name(authors[1]);
  return name(authors[0]) + " and " + std::to_string(authors.size() - 1) + " others";
}

std::string commit_age(std::int64_t authored_ms, std::int64_t now_ms) {
  std::string age = relative_time::short_age(authored_ms, now_ms);
  // Adds "ago" only to a single word that starts with a digit; an age containing a space is
  // returned as it is.
  if (!age.empty() && age[0] >= '0' && age[0] <= '9' && age.find(' ') == std::string::npos) return age + " ago";
  return age;
}

std::pair<std::uint32_t, std::uint32_t> change_blocks(std::uint32_t additions, std::uint32_t deletions) {
  double total = static_cast<double>(additions) + deletions;
  // Must come before the divisions below. The sum is a double, so two large counts do not
  // overflow.
  if (total == 0) return {0, 0};
  auto green = static_cast<std::uint32_t>(std::round(additions / total * 5));
  auto red = static_cast<std::uint32_t>(std::round(deletions / total * 5));
  // Both shares can round up, so red takes only what green leaves: one addition and one deletion
  // are 2.5 each, rounded to 3, and the result is 3 and 2. Green is at most 5, so the subtraction
  // cannot wrap.
  return {green, std::min(red, 5 - green)};
}

// substr stops at the end of the text, so a shorter sha comes back whole.
std::string short_sha(std::string_view sha) { return std::string(sha.substr(0, 7)); }

std::string files_text(std::uint32_t files) { return files == 1 ? "1 file" : std::to_string(files) + " files"; }

std::vector<DayGroup> day_groups(const std::vector<api::PullRequestCommitEntry>& commits, std::int64_t now_ms) {
  auto local = [](std::int64_t ms) {
    // Integer division rounds towards zero, so times before 1970 need one second less when there
    // is a remainder: -1 ms belongs to second -1, not 0.
    std::time_t t = static_cast<std::time_t>(ms / 1000 - (ms % 1000 < 0 ? 1 : 0));
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
  };
  const int this_year = local(now_ms).tm_year;
  std::vector<DayGroup> out;
  for (std::size_t i = 0; i < commits.size(); ++i) {
    std::tm tm = local(commits[i].authored_at);
    auto y = static_cast<std::int32_t>(tm.tm_year + 1900);
    auto m = static_cast<std::uint32_t>(tm.tm_mon + 1), d = static_cast<std::uint32_t>(tm.tm_mday);
    // Only the last group is compared, so commits of one day share a group only when they are
    // adjacent in the input. Days are those of the local time zone.
    if (!out.empty() && out.back().year == y && out.back().month == m && out.back().day == d) {
      out.back().commits.push_back(i);
      continue;
    }
    char buf[64];
    // The year is written only when it differs from the current one. "%-d" prints the day without
    // padding, an extension to standard strftime.
    std::strftime(buf, sizeof buf, tm.tm_year == this_year ? "%a, %b %-d" : "%a, %b %-d, %Y", &tm);
    out.push_back(DayGroup{y, m, d, buf, {i}});
  }
  return out;
}

std::vector<const api::CommitPerson*> distinct_authors(const std::vector<api::PullRequestCommitEntry>& commits) {
  std::vector<const api::CommitPerson*> out;
  std::set<std::string> seen;
  // People are told apart by lower-cased email, and the first entry for each is kept in commit
  // order. The pointers refer into `commits`, which must outlive them.
  for (const auto& c : commits)
    for (const auto& p : c.authors)
      if (seen.insert(unicode_text::to_lower(p.email)).second) out.push_back(&p);
  return out;
}

std::optional<std::string> picture_format(std::string_view content_type) {
  // Drops parameters after a semicolon, so "image/png; q=1" gives "png". Without a semicolon find
  // returns npos and substr keeps the whole text.
  std::string_view t = content_type.substr(0, content_type.find(';'));
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  if (t == "image/png") return "png";
  if (t == "image/jpeg" || t == "image/jpg") return "jpeg";
  if (t == "image/webp") return "webp";
  if (t == "image/gif") return "gif";
  return std::nullopt;
}

}  // namespace pull_request
