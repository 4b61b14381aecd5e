#pragma once
// Diff hunks in which changes that only touch whitespace read as unchanged lines, and a path cut
// into its folder part and its last part. Pure functions.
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

// "src/views/app" -> {"src/views/", "app"}; "src/views/" -> {"src/", "views/"}; "file" -> {"", "file"}.
std::pair<std::string, std::string> split_path(std::string_view path);

}  // namespace code_view
