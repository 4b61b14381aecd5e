/*
 * Rewrites diff hunks so that replaced lines differing only in whitespace show as context, and
 * splits paths for display. Each hunk is folded into light entries that point at its lines, and
 * fold_whitespace_changes then copies the tokens into new hunks. Callers that want to avoid that
 * copy can use the entries directly, as long as the source hunk stays alive and unchanged.
 */
#include "state/file_view/diff_folding.h"

#include <cstdint>

namespace code_view {

namespace {

// Decodes one UTF-8 character at `i`; a broken byte counts as itself.
std::uint32_t next_char(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  // A stray continuation byte or an invalid lead byte has length 1, so `i` moves forward on each
  // call and the caller's loop ends.
  std::size_t len = b0 < 0x80 ? 1 : (b0 >> 5) == 6 ? 2 : (b0 >> 4) == 14 ? 3 : (b0 >> 3) == 30 ? 4 : 1;
  // A character cut off by the end of the text is read as one byte, which keeps s[i + k] below
  // inside the view.
  if (i + len > s.size()) len = 1;
  std::uint32_t c = len == 1 ? b0 : len == 2 ? (b0 & 0x1f) : len == 3 ? (b0 & 0x0f) : (b0 & 0x07);
  for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
  i += len;
  return c;
}

// The zero-width space 0x200b is not in the set, so adding or removing one still counts as a
// change.
bool is_white_space(std::uint32_t c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200a) ||
         c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000;
}

// Text is joined across tokens, so a different token split or colour does not matter. "a b" and
// "ab" also compare equal, since blanks are dropped and not merely shortened.
std::string without_white_space(const api::DiffLine& line) {
  std::string out;
  for (const auto& token : line.tokens) {
    std::string_view s = token.text;
    for (std::size_t i = 0; i < s.size();) {
      const std::size_t start = i;
      if (!is_white_space(next_char(s, i))) out.append(s.substr(start, i - start));
    }
  }
  return out;
}

}  // namespace

api::DiffHunk hunk_header(const api::DiffHunk& hunk) {
  api::DiffHunk h;
  h.old_start = hunk.old_start;
  h.old_lines = hunk.old_lines;
  h.new_start = hunk.new_start;
  h.new_lines = hunk.new_lines;
  h.section = hunk.section;
  return h;
}

void fold_whitespace_lines(const api::DiffHunk& hunk, std::vector<FoldedLine>& out) {
  const auto& lines = hunk.lines;
  auto as_is = [&](std::size_t k) {
    const api::DiffLine& l = lines[k];
    // The entry keeps a pointer into hunk.lines, so the hunk must outlive `out`.
    out.push_back({&l, l.kind, l.old_line, l.new_line, l.no_newline});
  };
  std::size_t i = 0;
  while (i < lines.size()) {
    if (lines[i].kind != api::DiffLineKind::Deletion) {
      as_is(i++);
      continue;
    }
    std::size_t del_end = i;
    while (del_end < lines.size() && lines[del_end].kind == api::DiffLineKind::Deletion) ++del_end;
    std::size_t add_end = del_end;
    while (add_end < lines.size() && lines[add_end].kind == api::DiffLineKind::Addition) ++add_end;
    const std::size_t d = del_end - i, a = add_end - del_end;
    bool fold = d == a;
    for (std::size_t k = 0; fold && k < d; ++k) {
      const auto& del = lines[i + k];
      const auto& add = lines[del_end + k];
      // A missing final line break is a change of its own. Refusing it here is also what makes the
      // `false` written into folded entries correct.
      fold = !del.no_newline && !add.no_newline && without_white_space(del) == without_white_space(add);
    }
    if (fold) {
      for (std::size_t k = 0; k < d; ++k)
        out.push_back({&lines[del_end + k], api::DiffLineKind::Context, lines[i + k].old_line, lines[del_end + k].new_line, false});
    } else {
      // One pair that differs keeps the entire block as it was, deletions first.
      for (std::size_t k = i; k < add_end; ++k) as_is(k);
    }
    i = add_end;
  }
}

std::vector<api::DiffHunk> fold_whitespace_changes(const std::vector<api::DiffHunk>& hunks) {
  std::vector<api::DiffHunk> out;
  out.reserve(hunks.size());
  std::vector<FoldedLine> folded;
  for (const auto& hunk : hunks) {
    api::DiffHunk h = hunk_header(hunk);
    folded.clear();
    fold_whitespace_lines(hunk, folded);
    h.lines.reserve(folded.size());
    for (const FoldedLine& f : folded) {
      api::DiffLine& line = h.lines.emplace_back();
      line.kind = f.kind;
      line.old_line = f.old_line;
      line.new_line = f.new_line;
      line.no_newline = f.no_newline;
      line.tokens = f.line->tokens;
    }
    out.push_back(std::move(h));
  }
  return out;
}

std::pair<std::string, std::string> split_path(std::string_view path) {
  if (path.size() < 2) return {"", std::string(path)};
  // The last character is left out of the search, so a trailing separator stays with the last
  // part.
  const std::size_t p = path.substr(0, path.size() - 1).find_last_of("/\\");
  if (p == std::string_view::npos) return {"", std::string(path)};
  return {std::string(path.substr(0, p + 1)), std::string(path.substr(p + 1))};
}

}  // namespace code_view
