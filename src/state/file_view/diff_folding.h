#pragma once
// Diff hunks in which changes that only touch whitespace read as unchanged lines, and a path cut
// into its folder part and its last part. Pure functions.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/records/diff.h"

namespace code_view {

// Same hunks, same order and header counts; a deletion run followed by an addition run of the
// same length whose lines pairwise differ only in whitespace becomes context lines carrying the
// added lines' tokens and both line numbers.
std::vector<api::DiffHunk> fold_whitespace_changes(const std::vector<api::DiffHunk>& hunks);

// One line of a hunk as folded, without a copy of its tokens: the line whose tokens it shows,
// with its own kind, numbers and final line break.
struct FoldedLine {
  const api::DiffLine* line = nullptr;
  api::DiffLineKind kind = api::DiffLineKind::Context;
  std::optional<std::uint32_t> old_line, new_line;
  bool no_newline = false;
};
// The hunk's ranges and heading, without its lines.
api::DiffHunk hunk_header(const api::DiffHunk& hunk);
// The lines of one hunk as `fold_whitespace_changes` leaves them, appended to `out`.
void fold_whitespace_lines(const api::DiffHunk& hunk, std::vector<FoldedLine>& out);

// "src/views/app" -> {"src/views/", "app"}; "src/views/" -> {"src/", "views/"}; "file" -> {"", "file"}.
std::pair<std::string, std::string> split_path(std::string_view path);

}  // namespace code_view
