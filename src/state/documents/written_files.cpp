/*
 * Sorts written paths into a display list and joins coloured tokens into one text. `collect` drops
 * repeats by normalised path, tries `relative_to` against the root, and groups whatever is not
 * below it by folder label. The original path travels with each label, so display changes never
 * alter it. Separately, `tokens_to_runs` appends tokens in order and records their byte ranges
 * after tab expansion.
 */
#include "state/documents/written_files.h"

#include <algorithm>
#include <unordered_set>

#include "base/paths.h"
#include "base/unicode_text.h"

namespace written_files {

namespace {

std::string slashes(std::string_view p) {
  std::string s(p);
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

// "\" becomes "/", trailing "/" go; a path of only "/" stays "/".
std::string normalise(std::string_view p) {
  std::string s = slashes(p);
  if (s.empty()) return s;
  std::size_t end = s.find_last_not_of('/');
  if (end == std::string::npos) return "/";
  s.resize(end + 1);
  return s;
}

// Lower-cased labels compared byte by byte, a prefix first.
bool label_less(const std::string& a, const std::string& b) {
  return unicode_text::to_lower(a) < unicode_text::to_lower(b);
}

}  // namespace

// Extra slashes around the remainder go: root "/work/" and path "/work//src/a.txt/" give
// "src/a.txt". A root made only of slashes gives none.
std::optional<std::string> relative_to(std::string_view root, std::string_view path) {
  std::string r = slashes(root);
  while (!r.empty() && r.back() == '/') r.pop_back();
  if (r.empty()) return std::nullopt;
  std::string p = slashes(path);
  // The character after the root must be a slash, so "/work" does not claim "/workshop/a.txt".
  if (p.size() <= r.size() || p.compare(0, r.size(), r) != 0 || p[r.size()] != '/') return std::nullopt;
  std::size_t begin = p.find_first_not_of('/', r.size());
  if (begin == std::string::npos) return std::nullopt;
  std::size_t end = p.find_last_not_of('/');
  return p.substr(begin, end + 1 - begin);
}

WrittenFiles collect(const std::vector<std::string>& paths, std::optional<std::string_view> root,
                     std::optional<std::string_view> home) {
  WrittenFiles out;
  std::unordered_set<std::string> seen;
  for (const std::string& path : paths) {
    if (path.empty()) continue;
    // The key serves for finding repeats and splitting off the folder; the entry itself keeps
    // `path` as given.
    std::string key = normalise(path);
    if (!seen.insert(key).second) continue;
    if (root) {
      if (auto rel = relative_to(*root, path)) {
        out.inside.push_back({std::move(*rel), path});
        continue;
      }
    }
    std::string folder, name;
    std::size_t slash = key.rfind('/');
    if (slash == std::string::npos) {
      name = key;
    } else {
      // A file directly under "/" keeps "/" as its folder, where the plain cut would leave it
      // empty like that of a bare name.
      folder = slash == 0 ? "/" : key.substr(0, slash);
      name = key.substr(slash + 1);
    }
    std::string label = folder.empty() ? std::string() : paths::abbreviate_home(folder, home);
    // Folders are matched by label, and `dir` comes from the first file that opened the group.
    auto it = std::find_if(out.outside.begin(), out.outside.end(), [&](const WrittenFolder& f) { return f.label == label; });
    if (it != out.outside.end()) it->files.push_back({std::move(name), path});
    else out.outside.push_back({std::move(label), std::move(folder), {{std::move(name), path}}});
  }
  // Bare names have an empty label, so their group sorts first. Labels that differ only in case
  // keep their order of appearance, and `inside` is not sorted.
  std::stable_sort(out.outside.begin(), out.outside.end(),
                   [](const WrittenFolder& a, const WrittenFolder& b) { return label_less(a.label, b.label); });
  for (WrittenFolder& f : out.outside)
    std::stable_sort(f.files.begin(), f.files.end(),
                     [](const WrittenFile& a, const WrittenFile& b) { return label_less(a.label, b.label); });
  return out;
}

}  // namespace written_files

namespace highlight {

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "#" and six characters read as an unsigned hexadecimal number (a leading "+" is taken, as the
// standard number reader does).
std::optional<std::uint32_t> color_of(std::string_view c) {
  if (c.size() != 7 || c[0] != '#') return std::nullopt;
  std::string_view digits = c.substr(1);
  // The sign takes one of the six places: "#+12345" reads as 0x012345. At most six digits remain,
  // so the value fits in 24 bits.
  if (digits[0] == '+') digits.remove_prefix(1);
  std::uint32_t v = 0;
  for (char ch : digits) {
    int d = hex_digit(ch);
    if (d < 0) return std::nullopt;
    v = v * 16 + static_cast<std::uint32_t>(d);
  }
  return v;
}

}  // namespace

HighlightedText tokens_to_runs(const std::vector<api::DiffToken>& tokens, std::uint32_t default_color) {
  HighlightedText out;
  // Sized once (a tab may still grow the text), and copied a stretch between tabs at a time.
  std::size_t size = 0;
  for (const api::DiffToken& t : tokens) size += t.text.size();
  out.text.reserve(size);
  out.runs.reserve(tokens.size());
  for (const api::DiffToken& t : tokens) {
    // Offsets count bytes of the expanded text, not of the token: a first token "a", tab, "b"
    // gives the run 0 to 6. Each run starts where the one before it ended.
    std::size_t start = out.text.size();
    std::string_view rest = t.text;
    for (std::size_t tab; (tab = rest.find('\t')) != std::string_view::npos; rest.remove_prefix(tab + 1)) {
      out.text.append(rest.substr(0, tab));
      out.text.append("    ");
    }
    out.text.append(rest);
    // An empty token adds no text and gets no run, which keeps start below end.
    if (out.text.size() == start) continue;
    out.runs.push_back({start, out.text.size(), color_of(t.color).value_or(default_color)});
  }
  return out;
}

}  // namespace highlight
