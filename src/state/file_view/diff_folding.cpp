#include "state/file_view/diff_folding.h"

#include <cstdint>

namespace code_view {

namespace {

// Decodes one UTF-8 character at `i`; a broken byte counts as itself.
std::uint32_t next_char(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  std::size_t len = b0 < 0x80 ? 1 : (b0 >> 5) == 6 ? 2 : (b0 >> 4) == 14 ? 3 : (b0 >> 3) == 30 ? 4 : 1;
  if (i + len > s.size()) len = 1;
  std::uint32_t c = len == 1 ? b0 : len == 2 ? (b0 & 0x1f) : len == 3 ? (b0 & 0x0f) : (b0 & 0x07);
  for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
  i += len;
  return c;
}

bool is_white_space(std::uint32_t c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200a) ||
         c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000;
}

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

std::vector<api::DiffHunk> fold_whitespace_changes(const std::vector<api::DiffHunk>& hunks) {
  std::vector<api::DiffHunk> out;
  out.reserve(hunks.size());
  for (const auto& hunk : hunks) {
    api::DiffHunk folded = hunk;
    folded.lines.clear();
    const auto& lines = hunk.lines;
    std::size_t i = 0;
    while (i < lines.size()) {
      if (lines[i].kind != api::DiffLineKind::Deletion) {
        folded.lines.push_back(lines[i++]);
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
        fold = !del.no_newline && !add.no_newline && without_white_space(del) == without_white_space(add);
      }
      if (fold) {
        for (std::size_t k = 0; k < d; ++k) {
          api::DiffLine line;
          line.kind = api::DiffLineKind::Context;
          line.tokens = lines[del_end + k].tokens;
          line.old_line = lines[i + k].old_line;
          line.new_line = lines[del_end + k].new_line;
          line.no_newline = false;
          folded.lines.push_back(std::move(line));
        }
      } else {
        folded.lines.insert(folded.lines.end(), lines.begin() + static_cast<std::ptrdiff_t>(i),
                            lines.begin() + static_cast<std::ptrdiff_t>(add_end));
      }
      i = add_end;
    }
    out.push_back(std::move(folded));
  }
  return out;
}

std::pair<std::string, std::string> split_path(std::string_view path) {
  if (path.size() < 2) return {"", std::string(path)};
  const std::size_t p = path.substr(0, path.size() - 1).find_last_of("/\\");
  if (p == std::string_view::npos) return {"", std::string(path)};
  return {std::string(path.substr(0, p + 1)), std::string(path.substr(p + 1))};
}

}  // namespace code_view
