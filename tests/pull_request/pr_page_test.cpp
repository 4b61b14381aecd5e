/*
 * Checks the state behind a pull request page: the file tree and its filters, stepping between
 * files and threads, diff rows, loading and scrolling limits, the saved layout, commit lists and
 * picture types. Small builders make API values with fixed defaults, and flattening helpers turn
 * results into strings, so an expected list reads like the page itself. A diff travels from
 * diff_of through prepare_diff into rows_of, which calls section_rows and describes the rows. The
 * tests share no fixture, but one writes beneath the temporary directory and one changes the
 * process time zone, and both restore what they touched.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <unistd.h>

#include "state/pull_request/page.h"

namespace {

using namespace pull_request;
using api::DiffLineKind;

// Two spaces per depth level and a slash after folders let one string comparison check nesting,
// order and row kind together.
std::vector<std::string> row_texts(const std::vector<FileTreeRow>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(std::string(r.depth * 2, ' ') + r.name + (r.folder ? "/" : ""));
  return out;
}

// The set holds folder paths such as "src", not row names. The paths are views, and callers pass
// string literals, so the text outlives the tree built from it.
std::vector<FileTreeRow> tree_rows(std::vector<std::string_view> paths, const std::set<std::string>& collapsed = {}) {
  return visible_rows(build_file_tree(paths), 0, collapsed);
}

TEST(FileTree, FoldersAreCompressedAndOrderedBeforeFiles) {
  using V = std::vector<std::string>;
  // src holds only a, and a holds only b, so the chain becomes one row at depth 0 and the files
  // sit at depth 1, not 3.
  EXPECT_EQ(row_texts(tree_rows({"src/a/b/x.rs", "src/a/b/y.rs"})), (V{"src/a/b/", "  x.rs", "  y.rs"}));
  // A folder holding a file is never merged with its child.
  EXPECT_EQ(row_texts(tree_rows({"src/x.rs", "src/a/b/y.rs"})), (V{"src/", "  a/b/", "    y.rs", "  x.rs"}));
  // Names compare without regard to case: alpha.rs comes before Zeta.rs, although a plain byte
  // comparison would put the capital Z first.
  EXPECT_EQ(row_texts(tree_rows({"Zeta.rs", "alpha.rs", "docs/readme.md"})), (V{"docs/", "  readme.md", "alpha.rs", "Zeta.rs"}));
  // Names equal but for case still need a fixed order. Byte order breaks the tie, so B.txt
  // precedes b.txt even though the input lists them the other way round.
  EXPECT_EQ(row_texts(tree_rows({"b.txt", "B.txt", "a.txt"})), (V{"a.txt", "B.txt", "b.txt"}));
  EXPECT_EQ(row_texts(tree_rows({"src/b.rs", "src/A.rs", "README.md", "docs/x.md"})),
            (V{"docs/", "  x.md", "src/", "  A.rs", "  b.rs", "README.md"}));
  // A collapsed folder keeps its row; nothing beneath it is drawn, however deep.
  auto rows = tree_rows({"src/x.rs", "src/a/b/y.rs"}, {"src"});
  // A fatal check, because the next lines index rows[0].
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_FALSE(rows[0].expanded);
  EXPECT_EQ(rows[0].path, "src");
  EXPECT_TRUE(tree_rows({}).empty());
}

// The default of one addition makes a small, non-empty change, so a file built this way does not
// collapse because of its size.
api::PullRequestFileEntry file(std::string path, bool viewed = false, std::uint32_t add = 1, std::uint32_t del = 0) {
  api::PullRequestFileEntry f;
  f.path = std::move(path);
  f.viewed = viewed;
  f.additions = add;
  f.deletions = del;
  return f;
}

// line and placed are set independently: a thread can carry a line number and still be unplaced,
// which the filter cases below rely on.
api::PullRequestThread thread(std::string id, std::string path, std::optional<std::uint32_t> line, bool placed = true,
                              api::ThreadSide side = api::ThreadSide::New) {
  api::PullRequestThread t;
  t.id = std::move(id);
  t.path = std::move(path);
  t.line = line;
  t.placed = placed;
  t.side = side;
  return t;
}

TEST(FileTree, ListRulesAndTheTreeOrderOfTheKeys) {
  // Expected orders are indices into this list. The tree puts the src folder first with a.rs (2)
  // and b.rs (1), then Doc.md (3) and z.rs (0), giving 2, 1, 3, 0. Dropping the viewed files 0 and
  // 2 leaves 1, 3.
  std::vector<api::PullRequestFileEntry> files{file("z.rs", true), file("src/b.rs"), file("src/a.rs", true), file("Doc.md")};
  // t1 is unplaced yet makes Doc.md count as commented; t2 names doc.md, which matches no file
  // because paths compare exactly.
  std::vector<api::PullRequestThread> threads{thread("t1", "Doc.md", 3, false), thread("t2", "doc.md", 1)};
  struct Case {
    // The flag in the middle hides viewed files. It can be combined with a filter, and adds
    // nothing to Unviewed, which already drops them.
    ListRule rule;
    std::vector<std::size_t> order;
  };
  const Case cases[] = {
      {{FileFilter::All, false, nullptr}, {2, 1, 3, 0}},
      {{FileFilter::All, true, nullptr}, {1, 3}},
      {{FileFilter::Unviewed, false, nullptr}, {1, 3}},
      {{FileFilter::Unviewed, true, nullptr}, {1, 3}},
      // Threads still loading: nothing is commented. An unplaced thread counts; case matters.
      {{FileFilter::Commented, false, nullptr}, {}},
      {{FileFilter::Commented, false, &threads}, {3}},
  };
  for (const auto& c : cases) EXPECT_EQ(visible_files(files, c.rule), c.order);
  EXPECT_EQ(filtered_file_indices(files, {FileFilter::All, true, nullptr}), (std::vector<std::size_t>{1, 3}));
}

TEST(FileTree, StepsStopAtTheEndsAndStartOverForAHiddenAnchor) {
  // These are file indices in display order. The anchor is a file index too, but the result is a
  // position in this list: from file 4 at position 0, a step of 1 gives position 1, which is file
  // 2.
  const std::vector<std::size_t> order{4, 2, 7};
  struct Case {
    std::size_t anchor;
    int delta;
    std::size_t want;
  };
  // Steps clamp instead of wrapping: file 7 is last and stays at position 2. File 9 is not in the
  // list, so either direction lands on position 0.
  for (const Case& c : {Case{4, 1, 1}, Case{4, -1, 0}, Case{7, 1, 2}, Case{2, -1, 0}, Case{9, 1, 0}, Case{9, -1, 0}})
    EXPECT_EQ(step_position(order, c.anchor, c.delta), c.want) << c.anchor << " " << c.delta;
  // With no files there is no position to return, so the result is empty rather than 0.
  EXPECT_FALSE(step_position({}, 0, 1));
}

TEST(Threads, TheWalkFollowsTheTreeAndSortsByLine) {
  std::vector<api::PullRequestFileEntry> files{file("a.rs"), file("b.rs")};
  std::vector<api::PullRequestThread> threads{thread("a40", "a.rs", 40), thread("a12", "a.rs", 12),
                                             thread("old", "a.rs", std::nullopt, false), thread("b1", "b.rs", 1),
                                             thread("a12b", "a.rs", 12)};
  // Puts b.rs before a.rs, so the walk has to follow this order and not the order of the files
  // vector.
  std::vector<std::size_t> order{1, 0};
  std::vector<std::string> ids;
  for (const auto* t : thread_walk(files, order, threads)) ids.push_back(t->id);
  EXPECT_EQ(ids, (std::vector<std::string>{"b1", "a12", "a12b", "a40"}));
  // Unlike file steps, thread steps wrap. With no current thread, forward starts at the first and
  // backward at the last; with four threads, 3 goes on to 0 and 0 goes back to 3.
  EXPECT_EQ(step_thread_index(4, std::nullopt, 1), 0u);
  EXPECT_EQ(step_thread_index(4, std::nullopt, -1), 3u);
  EXPECT_EQ(step_thread_index(4, 3, 1), 0u);
  EXPECT_EQ(step_thread_index(4, 0, -1), 3u);
  EXPECT_FALSE(step_thread_index(0, std::nullopt, 1));

  auto range = thread("r", "src/main.rs", 7, true, api::ThreadSide::Old);
  // line is the end of a range and start_line its beginning, hence 3–7 in the text. The word "old"
  // appears only for the old side.
  range.start_line = 3;
  EXPECT_EQ(thread_location(range), "src/main.rs · old lines 3–7");
  EXPECT_EQ(thread_location(thread("x", "src/main.rs", 12)), "src/main.rs · line 12");
  // This thread is still marked as placed, so it is the absent line number that makes the text say
  // outdated.
  EXPECT_EQ(thread_location(thread("x", "src/main.rs", std::nullopt)), "src/main.rs · outdated");
}

// Makes a line with a single coloured token, so the prepared text comes from that one string.
// Deletions pass no new number and additions no old one.
api::DiffLine line(DiffLineKind kind, std::optional<std::uint32_t> o, std::optional<std::uint32_t> n, std::string text,
                   bool no_newline = false) {
  api::DiffLine l;
  l.kind = kind;
  l.old_line = o;
  l.new_line = n;
  l.no_newline = no_newline;
  l.tokens.push_back({std::move(text), "#112233"});
  return l;
}

// The hunk header is fixed at -1,4 +1,5 whatever lines are passed. Labels therefore follow the
// header, while thread matching and number width follow the lines' own numbers.
api::PullRequestDiffLines diff_of(std::vector<api::DiffLine> lines, std::string section = "") {
  api::PullRequestDiffLines d;
  d.path = "a.rs";
  d.foreground = "#abcdef";
  api::DiffHunk h;
  h.old_start = 1;
  h.old_lines = 4;
  h.new_start = 1;
  h.new_lines = 5;
  h.section = std::move(section);
  h.lines = std::move(lines);
  d.hunks.push_back(std::move(h));
  return d;
}

TEST(Diffs, PreparingKeepsWhatDrawingNeeds) {
  // Each line covers a different need: a tab to expand, a deletion with leading spaces, and a
  // five-digit number with a missing final line break.
  auto src = diff_of({line(DiffLineKind::Context, 9, 9, "\tfn"), line(DiffLineKind::Deletion, 10, std::nullopt, "  x"),
                      line(DiffLineKind::Addition, std::nullopt, 12345, "x", true)},
                     "fn main()  ");
  PreparedDiff d = prepare_diff(src, false);
  // Trailing spaces of the section name are trimmed from the label.
  EXPECT_EQ(d.hunk_labels, (std::vector<std::string>{"@@ -1,4 +1,5 @@ fn main()"}));
  // The width comes from the largest line number, 12345, not from the hunk header.
  EXPECT_EQ(d.digits, 5u);
  EXPECT_EQ(d.foreground, 0xabcdefu);
  EXPECT_EQ(d.lines[0].text, "    fn");  // tabs are four spaces
  // Measured after tab expansion: four spaces plus "fn" make 6, where the raw text has only 3
  // characters.
  EXPECT_EQ(d.longest_line, 6u);
  EXPECT_TRUE(d.lines[2].no_newline);
  // With an empty section the label ends right after the second @@, with no space left over.
  EXPECT_EQ(format_row_labels(diff_of({}).hunks), (std::vector<std::string>{"@@ -1,4 +1,5 @@"}));

  // A colour without its leading # is not accepted, and the fallback grey is used instead of
  // failing the diff.
  src.foreground = "abcdef";
  EXPECT_EQ(prepare_diff(src, false).foreground, 0x888888u);
  // Hidden whitespace changes: an indentation-only pair becomes one context line with both
  // numbers; a pair whose new side has no final line break stays as it is.
  auto ws = diff_of({line(DiffLineKind::Deletion, 3, std::nullopt, "a b"), line(DiffLineKind::Addition, std::nullopt, 4, "  a  b")});
  // The pair also differs in the spacing between a and b, so whitespace inside a line is ignored
  // as well as indentation.
  PreparedDiff folded = prepare_diff(ws, true);
  ASSERT_EQ(folded.lines.size(), 1u);
  EXPECT_EQ(folded.lines[0].kind, DiffLineKind::Context);
  EXPECT_EQ(folded.lines[0].old_line, 3u);
  EXPECT_EQ(folded.lines[0].new_line, 4u);
  // The source keeps the unfolded diff, so whitespace changes can be shown again without fetching
  // anything.
  EXPECT_EQ(*folded.source, ws);
  ws.hunks[0].lines[1].no_newline = true;
  EXPECT_EQ(prepare_diff(ws, true).lines.size(), 2u);
}

TEST(Diffs, CollapseRulesAndPendingEstimates) {
  auto big = [](std::uint32_t add, std::uint32_t del) { return file("a", false, add, del); };
  // The limit applies to additions plus deletions: 1500 stays open and 1501 collapses.
  EXPECT_FALSE(collapsed_by_default(big(1000, 500), false));
  EXPECT_TRUE(collapsed_by_default(big(1000, 501), false));
  // In 32 bits this sum would wrap to 1 and look like a tiny file, so the addition needs a wider
  // type.
  EXPECT_TRUE(collapsed_by_default(big(UINT32_MAX, 2), false));  // no wrap-around
  auto bin = big(0, 0);
  bin.binary = true;
  // The second argument opens a viewed file, as the last check of this group shows, but a binary
  // file stays collapsed even when it is true.
  EXPECT_TRUE(collapsed_by_default(bin, true));
  EXPECT_TRUE(collapsed_by_default(file("v", true), false));
  EXPECT_FALSE(collapsed_by_default(file("v", true), true));

  struct Case {
    std::uint32_t add, del;
    bool unified;
    std::uint32_t rows;
  };
  // The unified values fit the line count plus 7 for each started block of 40, with at least one
  // block: 40 gives 47, and 41 gives 41 + 14 = 55. Split counts the longer side only, so 30 and 10
  // give 30 + 7 = 37.
  for (const Case& c : {Case{0, 0, true, 7}, Case{40, 0, true, 47}, Case{41, 0, true, 55}, Case{30, 10, false, 37}})
    EXPECT_EQ(pending_estimate(big(c.add, c.del), c.unified), c.rows) << c.add << "+" << c.del;
}

std::vector<std::string> describe(const std::vector<DiffRow>& rows) {
  std::vector<std::string> out;
  auto num = [](std::optional<std::uint32_t> v) { return v ? std::to_string(*v) : std::string("-"); };
  for (const auto& r : rows) {
    // There is no default branch, so compilers that warn about unhandled enum values point here
    // when a row kind is added. Until it is handled, such a row would be missing from the output.
    switch (r.kind) {
      case RowKind::FileHeader: out.push_back("header"); break;
      case RowKind::OutdatedThread: out.push_back("outdated " + std::to_string(r.a)); break;
      case RowKind::HunkHeader: out.push_back("hunk"); break;
      case RowKind::Line: out.push_back("line " + std::to_string(r.a)); break;
      case RowKind::Split: out.push_back(num(r.left) + "|" + num(r.right)); break;
      case RowKind::Thread: out.push_back("thread " + std::to_string(r.a)); break;
      case RowKind::Skeleton: out.push_back("skeleton"); break;
      case RowKind::Message: out.push_back("message"); break;
      case RowKind::Separator: out.push_back("sep"); break;
    }
  }
  return out;
}

// Runs a loaded section through section_rows. The pointers refer to the caller's vector and are
// used only during this call; the result is plain strings, so nothing returned depends on them.
std::vector<std::string> rows_of(const PreparedDiff& d, bool unified, const std::vector<api::PullRequestThread>& threads = {}) {
  std::vector<const api::PullRequestThread*> refs;
  for (const auto& t : threads) refs.push_back(&t);
  // The section's own thread list is left empty, because the thread rows come from refs. The
  // unified flag here is what chooses between line rows and split rows.
  FileSection s{"a.rs", Loaded{DiffKey{"h", std::nullopt, "a.rs", true}, {}, unified, false}, 0};
  std::vector<DiffRow> rows;
  section_rows(s, &d, refs, rows);
  return describe(rows);
}

TEST(DiffRows, SplitPairsRunsAndThreadsFollowTheirLines) {
  using V = std::vector<std::string>;
  // Context 0, then deletions 1 and 2 with addition 3, then an addition before a deletion.
  auto d = prepare_diff(diff_of({line(DiffLineKind::Context, 9, 9, "c"), line(DiffLineKind::Deletion, 10, std::nullopt, "d1"),
                                 line(DiffLineKind::Deletion, 11, std::nullopt, "d2"),
                                 line(DiffLineKind::Addition, std::nullopt, 10, "a1"), line(DiffLineKind::Context, 12, 11, "c"),
                                 line(DiffLineKind::Addition, std::nullopt, 12, "a2"),
                                 line(DiffLineKind::Deletion, 13, std::nullopt, "d3")}),
                        false);
  // A run of changes is paired by position: deletion 1 meets addition 3, and deletion 2 has no
  // partner. In the last run the addition comes first, yet the deletion still takes the left half,
  // giving 6|5.
  EXPECT_EQ(rows_of(d, false), (V{"header", "hunk", "0|0", "1|3", "2|-", "4|4", "6|5", "sep"}));
  EXPECT_EQ(rows_of(d, true), (V{"header", "hunk", "line 0", "line 1", "line 2", "line 3", "line 4", "line 5", "line 6", "sep"}));

  // New side 10 sits under the row with new line 10, old side 10 under old line 10; a thread on
  // no shown line gets no row; an unplaced one is listed under the header.
  std::vector<api::PullRequestThread> threads{thread("n10", "a.rs", 10), thread("o10", "a.rs", 10, true, api::ThreadSide::Old),
                                             thread("gone", "a.rs", 99), thread("out", "a.rs", std::nullopt, false),
                                             thread("n10b", "a.rs", 10)};
  EXPECT_EQ(rows_of(d, true, threads), (V{"header", "outdated 3", "hunk", "line 0", "line 1", "thread 1", "line 2", "line 3",
                                          "thread 0", "thread 4", "line 4", "line 5", "line 6", "sep"}));
  // The split row 1|3 carries old 10 and new 10 at once, so the threads of both sides gather
  // beneath it in input order.
  EXPECT_EQ(rows_of(d, false, threads),
            (V{"header", "outdated 3", "hunk", "0|0", "1|3", "thread 0", "thread 1", "thread 4", "2|-", "4|4", "6|5", "sep"}));

  // Additions only: every left half is empty.
  auto adds = prepare_diff(diff_of({line(DiffLineKind::Addition, std::nullopt, 1, "a"), line(DiffLineKind::Addition, std::nullopt, 2, "b")}), false);
  EXPECT_EQ(rows_of(adds, false), (V{"header", "hunk", "-|0", "-|1", "sep"}));
}

TEST(DiffRows, EachHunkKeepsItsOwnLinesWhenWhitespaceChangesFold) {
  using V = std::vector<std::string>;
  // The first hunk's indentation-only pair folds to one line; the second hunk stays as it is.
  auto src = diff_of({line(DiffLineKind::Deletion, 1, std::nullopt, "a b"), line(DiffLineKind::Addition, std::nullopt, 1, "  a  b")});
  api::DiffHunk second = src.hunks[0];
  // The copied hunk keeps its header and gets new lines. Neither of them can fold, so a wrong
  // split between the hunks would show up in the rows.
  second.lines = {line(DiffLineKind::Context, 8, 8, "c"), line(DiffLineKind::Addition, std::nullopt, 9, "x")};
  src.hunks.push_back(second);
  const PreparedDiff folded = prepare_diff(src, true);
  EXPECT_EQ(folded.hunk_labels.size(), 2u);
  // Line indices run on across hunks. After folding, the second hunk starts at 1 instead of 2, so
  // hunk bounds have to be counted from the folded lines.
  EXPECT_EQ(rows_of(folded, true), (V{"header", "hunk", "line 0", "hunk", "line 1", "line 2", "sep"}));
  EXPECT_EQ(rows_of(prepare_diff(src, false), true), (V{"header", "hunk", "line 0", "line 1", "hunk", "line 2", "line 3", "sep"}));
  // Preparing it again shares the source: the whitespace option does not copy a large request.
  EXPECT_EQ(prepare_diff(folded.source, false).source, folded.source);
}

TEST(DiffRows, SectionsOfEveryBody) {
  api::PullRequestFileEntry f = file("a.rs", false, 3, 1);
  DiffKey key{"h", std::nullopt, "a.rs", false};
  // The input holds pointers to the locals around it, so later edits to f or t take effect at the
  // next file_section call without setting them again.
  SectionInput in;
  in.entry = &f;
  in.file = 2;
  in.key = &key;
  EXPECT_EQ(file_section(in).body, SectionBody(Pending{10}));  // split: max(3, 1) + 7
  std::string failure = "boom";
  in.failure = &failure;
  EXPECT_EQ(file_section(in).body, SectionBody(Message{"boom"}));
  PreparedDiff empty = prepare_diff(api::PullRequestDiffLines{}, false);
  // The failure is still set from the step before, so this also shows that an available diff wins
  // over an earlier failure.
  in.diff = &empty;
  EXPECT_EQ(file_section(in).body, SectionBody(Message{"No changes to show."}));
  f.status = api::FileChangeStatus::Renamed;
  EXPECT_EQ(file_section(in).body, SectionBody(Message{"Renamed without changes."}));
  auto t = thread("t1", "a.rs", std::nullopt, false);
  t.comments.resize(2);
  // A diff without lines still becomes a loaded section when it has threads, since a message would
  // leave them nowhere to appear.
  in.threads = {&t};
  // Each thread is recorded as its id and comment count, so another comment makes the section
  // compare as different.
  EXPECT_EQ(file_section(in).body, SectionBody(Loaded{key, {"t1:2"}, false, false}));
  in.collapsed = true;
  EXPECT_EQ(file_section(in).body, SectionBody(Collapsed{}));
  in.collapsed = false;
  f.binary = true;
  // The diff and the thread are still present here; being binary overrides both.
  EXPECT_EQ(file_section(in).body, SectionBody(Message{"Binary file not shown."}));

  std::vector<DiffRow> rows;
  // A collapsed section needs no diff, so null is accepted, and it ends without the separator that
  // loaded sections have.
  section_rows(FileSection{"a", Collapsed{}, 0}, nullptr, {}, rows);
  EXPECT_EQ(describe(rows), (std::vector<std::string>{"header"}));
}

TEST(DiffRows, TheLoadingWindowPicksPendingSectionsThatMeetIt) {
  std::vector<FileSection> sections{{"a", Pending{10}, 0}, {"b", Pending{10}, 1}, {"c", Collapsed{}, 2}, {"d", Pending{5}, 3}};
  std::vector<std::size_t> starts{0, 12, 24, 25};
  // Windows and sections are half-open. With the window from 12 to 25, a ends at 12 and d starts
  // at 25, so neither meets it; c overlaps but is collapsed and has nothing to load.
  EXPECT_EQ(files_to_load(starts, 31, 12, 25, sections), (std::vector<std::string>{"b"}));
  EXPECT_EQ(files_to_load(starts, 31, 0, 12, sections), (std::vector<std::string>{"a"}));
  EXPECT_EQ(files_to_load(starts, 31, 0, 160, sections), (std::vector<std::string>{"a", "b", "d"}));
  EXPECT_EQ(load_window(0), (std::pair<std::size_t, std::size_t>{0, 160}));
  // The window reaches 40 rows back and 160 ahead. At row 0 the lower end is held at 0, because an
  // unsigned subtraction would wrap to a huge index.
  EXPECT_EQ(load_window(100), (std::pair<std::size_t, std::size_t>{60, 260}));
}

TEST(DiffRows, SidewaysScrollStaysInItsRange) {
  PreparedDiff d;
  d.longest_line = 100;
  d.digits = 3;
  const PreparedDiff* diffs[] = {&d};
  // 100 × 7.3 + 2 × (7.3 × 3 + 16) − 320
  EXPECT_NEAR(max_scroll_x(diffs, 7.3f), 730.f + 2 * 37.9f - 320.f, 0.01f);
  // A short line makes the formula negative (7.3 + 75.8 − 320), and the range then becomes 0
  // rather than a negative limit.
  d.longest_line = 1;
  EXPECT_EQ(max_scroll_x(diffs, 7.3f), 0.f);
  EXPECT_EQ(scrolled_x(0, 30, 1.5f, 100), 0.f);     // wheeling left at 0
  EXPECT_EQ(scrolled_x(50, -30, 1.5f, 100), 70.f);  // 30 screen pixels at 150 % are 20
  // 90 plus 30 would be 120, so the result is held at the maximum of 100.
  EXPECT_EQ(scrolled_x(90, -30, 1.f, 100), 100.f);
  EXPECT_EQ(seed_value(0), 0u);
  EXPECT_EQ(seed_value(4), seed_value(4));
}

TEST(Prefs, TheLayoutFileReadsLeniently) {
  struct Case {
    std::string_view text;
    std::optional<DiffLayout> layout;  // none: an error
  };
  // An object may carry unknown keys or lack the layout, which then means split. A list is read by
  // position, and an object naming the variant works too. Unknown values, a repeated key, surplus
  // list items and trailing text are errors, not defaults.
  const Case cases[] = {
      {R"({"layout": "unified"})", DiffLayout::Unified},
      {R"({"layout": "split", "zoom": 2})", DiffLayout::Split},
      {R"({"other": 1, "layout": "unified"})", DiffLayout::Unified},
      {"{}", DiffLayout::Split},
      {R"(["unified"])", DiffLayout::Unified},
      {"[]", DiffLayout::Split},
      {R"({"layout": {"unified": null}})", DiffLayout::Unified},
      {R"({"layout": "wide"})", std::nullopt},
      {R"({"layout": "split", "layout": "unified"})", std::nullopt},
      {R"(["split", "unified"])", std::nullopt},
      {R"({"layout": "split"} x)", std::nullopt},
      {"not json", std::nullopt},
  };
  for (const Case& c : cases) {
    auto read = read_prefs(c.text);
    EXPECT_EQ(read.ok(), c.layout.has_value()) << c.text;
    // Both must hold a value before they are dereferenced; a mismatch between them has already
    // been reported by the check above.
    if (read && c.layout) {
      EXPECT_EQ(read->layout, *c.layout) << c.text;
    }
  }
  EXPECT_EQ(prefs_text({DiffLayout::Unified}), "{\n  \"layout\": \"unified\"\n}");

  // The process id keeps test runs going on at the same time from sharing a directory.
  auto dir = std::filesystem::temp_directory_path() / ("pr-prefs-" + std::to_string(::getpid()));
  auto path = dir / "a" / "x.pull-request.json";
  // Nothing exists at this path yet, and a missing file reads as the default instead of an error.
  EXPECT_EQ(load_layout(path), DiffLayout::Split);
  // Saving must create the missing parent directories. Unified is used because split would read
  // back the same even if nothing had been written.
  save_layout(path, DiffLayout::Unified);
  EXPECT_EQ(load_layout(path), DiffLayout::Unified);
  std::filesystem::remove_all(dir);
}

// Times are in milliseconds, as the hour steps of 3'600'000 in the tests show. People are given as
// name and email, with no login.
api::PullRequestCommitEntry commit(std::int64_t at, std::vector<std::pair<std::string, std::string>> people = {}) {
  api::PullRequestCommitEntry c;
  c.authored_at = at;
  for (auto& [name, email] : people) c.authors.push_back({name, email, std::nullopt, std::nullopt});
  return c;
}

TEST(Commits, TextsBarsAndAuthors) {
  auto person = [](std::string name, std::optional<std::string> login = std::nullopt) {
    return api::CommitPerson{std::move(name), "x@y", std::move(login), std::nullopt};
  };
  EXPECT_EQ(author_text({}), "");
  EXPECT_EQ(author_text({person("Ana Lee")}), "Ana Lee");
  // A login is preferred to the name when there is one, so Ana appears as "ana" while Bo keeps his
  // name.
  EXPECT_EQ(author_text({person("Ana", "ana"), person("Bo")}), "ana and Bo");
  EXPECT_EQ(author_text({person("A"), person("B"), person("C"), person("D")}), "A and 3 others");

  struct Bar {
    std::uint32_t add, del, green, red;
  };
  // A changed file fills five blocks. For 30 and 10 the green share is 3.75, which becomes 4 and
  // leaves 1 red; for 1 and 1 it is 2.5, which becomes 3 and leaves 2.
  for (const Bar& b : {Bar{0, 0, 0, 0}, Bar{1, 0, 5, 0}, Bar{1, 1, 3, 2}, Bar{30, 10, 4, 1}, Bar{0, 7, 0, 5}})
    EXPECT_EQ(change_blocks(b.add, b.del), (std::pair<std::uint32_t, std::uint32_t>{b.green, b.red})) << b.add << " " << b.del;

  const std::int64_t now = 1'765'000'000'000;
  EXPECT_EQ(commit_age(now, now), "now");
  EXPECT_EQ(commit_age(now - 3 * 3'600'000, now), "3h ago");
  EXPECT_EQ(short_sha("abc"), "abc");
  EXPECT_EQ(short_sha("0123456789"), "0123456");
  EXPECT_EQ(files_text(1), "1 file");
  EXPECT_EQ(files_text(0), "0 files");

  std::vector<api::PullRequestCommitEntry> commits{commit(now, {{"Ana", "Ana@X.org"}, {"Bo", "bo@x.org"}}),
                                                   commit(now, {{"ana", "ana@x.org"}}), commit(now)};
  // Ana's two entries differ only in case and count as one person, with the first spelling kept.
  // The commit without authors adds nobody.
  auto people = distinct_authors(commits);
  ASSERT_EQ(people.size(), 2u);
  EXPECT_EQ(people[0]->name, "Ana");
}

TEST(Commits, DayGroupsFollowTheLocalCalendar) {
  const char* old_tz = std::getenv("TZ");
  // Copied before the first setenv, which may invalidate the pointer from getenv. Afterwards
  // old_tz is only tested for null, to tell an unset variable from an empty one.
  std::string saved = old_tz ? old_tz : "";
  ::setenv("TZ", "America/Los_Angeles", 1);
  ::tzset();
  // 2026-12-14 23:30 in Los Angeles is already Dec 15 in UTC.
  const std::int64_t mon = 1'797'319'800'000;  // Mon, Dec 14 2026 23:30 -08:00
  const std::int64_t tue = mon + 12 * 3'600'000;
  // The fourth commit returns to Monday after a Tuesday. Only neighbours are merged, so it opens a
  // group of its own, and the five commits make four groups.
  std::vector<api::PullRequestCommitEntry> commits{commit(mon),      commit(mon - 3'600'000), commit(tue), commit(mon),
                                                   commit(mon - 365LL * 86'400'000)};
  auto groups = day_groups(commits, tue);
  ASSERT_EQ(groups.size(), 4u);
  EXPECT_EQ(groups[0].label, "Mon, Dec 14");
  EXPECT_EQ(groups[0].commits, (std::vector<std::size_t>{0, 1})) << "neighbours of one day share a group";
  EXPECT_EQ(groups[1].label, "Tue, Dec 15");
  EXPECT_EQ(groups[2].commits, (std::vector<std::size_t>{3}));
  // The year is added because it differs from that of the reference time; the 2026 labels leave it
  // out.
  EXPECT_EQ(groups[3].label, "Sun, Dec 14, 2025");
  if (old_tz) ::setenv("TZ", saved.c_str(), 1);
  else ::unsetenv("TZ");
  ::tzset();
}

TEST(Pictures, OnlyTheForgesImageTypesAreTaken) {
  struct Case {
    std::string_view type;
    std::optional<std::string> format;
  };
  // Parameters after the semicolon are dropped and jpg becomes jpeg. Matching is case-sensitive,
  // and SVG is refused although it is an image type.
  for (const Case& c : {Case{"image/png", "png"}, Case{"image/png; charset=x", "png"}, Case{"image/jpg", "jpeg"},
                        Case{"image/webp", "webp"}, Case{"image/gif", "gif"}, Case{"IMAGE/PNG", std::nullopt},
                        Case{"image/svg+xml", std::nullopt}, Case{"text/html", std::nullopt}, Case{"", std::nullopt}})
    EXPECT_EQ(picture_format(c.type), c.format) << c.type;
}

}  // namespace
