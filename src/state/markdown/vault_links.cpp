/*
 * Turns [[wiki]] links into markdown links, finds the document a clicked link means, and looks
 * things up in the vault's folder tree. wiki_links_to_markdown writes targets that start with
 * "wiki:" and carry spaces as %20; resolve_link recognises that prefix and undoes the escape, so
 * the two must change together. Both wiki and relative links end in find_document, which searches
 * a flat list of paths such as file_paths builds. No function keeps state between calls.
 */
#include "state/markdown/vault_links.h"

#include <cctype>

#include "base/unicode_text.h"

namespace vault {
namespace {

// `from` must not be empty, since find would then match at every position. The search resumes
// after the inserted text, so a replacement is not itself searched again.
std::string replace_all(std::string s, std::string_view from, std::string_view to) {
  std::size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    s.replace(pos, from.size(), to);
    pos += to.size();
  }
  return s;
}

// Matches lower case only, so callers lower the name first; one suffix is removed, and "a.md.md"
// becomes "a.md".
std::string strip_md(std::string s) {
  if (s.size() >= 3 && s.compare(s.size() - 3, 3, ".md") == 0) s.resize(s.size() - 3);
  return s;
}

std::string base_of(std::string_view s) {
  std::size_t slash = s.rfind('/');
  return std::string(slash == std::string_view::npos ? s : s.substr(slash + 1));
}

}  // namespace

std::string wiki_links_to_markdown(std::string_view text) {
  std::string out;
  std::size_t cursor = 0;
  while (true) {
    std::size_t open = text.find("[[", cursor);
    if (open == std::string_view::npos) break;
    std::size_t close = text.find("]]", open + 2);
    // An opening without a closing pair ends the loop, and the tail append copies it through
    // unchanged.
    if (close == std::string_view::npos) break;
    out.append(text.substr(cursor, open - cursor));
    std::string_view inner = text.substr(open + 2, close - open - 2);
    std::size_t bar = inner.find('|');
    std::string_view target = inner.substr(0, bar);
    std::optional<std::string_view> label;
    if (bar != std::string_view::npos) label = inner.substr(bar + 1);
    // The heading part is dropped: "[[My Note#Plan|see]]" becomes "[see](wiki:My%20Note)". Without
    // a label, or with a blank one, the shown text is the target as trimmed here, "My Note".
    target = target.substr(0, target.find('#'));
    std::string t(unicode_text::trim(target));
    std::string l = label ? std::string(unicode_text::trim(*label)) : std::string();
    if (l.empty()) l = t;
    out += "[" + l + "](wiki:" + replace_all(t, " ", "%20") + ")";
    cursor = close + 2;
  }
  out.append(text.substr(cursor));
  return out;
}

// Works on the text alone: "a/./b//../c" gives "a/c", and a leading slash disappears. The result
// is none when ".." would climb above the root, as in "../x", whereas an empty path gives an empty
// string.
std::optional<std::string> normalize_path(std::string_view path) {
  std::vector<std::string_view> segs;
  std::size_t s = 0;
  while (true) {
    std::size_t e = path.find('/', s);
    std::string_view seg = path.substr(s, e == std::string_view::npos ? std::string_view::npos : e - s);
    if (seg == "..") {
      if (segs.empty()) return std::nullopt;
      segs.pop_back();
    } else if (!seg.empty() && seg != ".") {
      segs.push_back(seg);
    }
    if (e == std::string_view::npos) break;
    s = e + 1;
  }
  std::string out;
  for (std::size_t i = 0; i < segs.size(); ++i) {
    if (i) out += '/';
    out += segs[i];
  }
  return out;
}

std::optional<std::string> find_document(std::string_view name, FindMode mode, std::string_view current,
                                         const std::vector<std::string>& files) {
  if (mode == FindMode::Relative) {
    std::size_t slash = current.rfind('/');
    std::string dir(slash == std::string_view::npos ? std::string_view() : current.substr(0, slash));
    // From "notes/a.md", the name "../b.md" becomes "notes/../b.md" and then "b.md". For a
    // document at the root `dir` is empty, and normalising removes the slash this leaves in front.
    if (auto p = normalize_path(dir + "/" + std::string(name))) {
      for (const std::string& f : files)
        if (f == *p) return f;
    }
    // Second try, with the name taken from the vault's root. Matches in this mode are exact,
    // including case and extension.
    if (auto p = normalize_path(name)) {
      for (const std::string& f : files)
        if (f == *p) return f;
    }
    return std::nullopt;
  }
  std::string wanted_base = unicode_text::to_lower(base_of(name));
  wanted_base = strip_md(wanted_base);
  std::string wanted_full = strip_md(unicode_text::to_lower(name));
  // The full path is tried against every file before any base name, so "work/Plan" finds
  // "work/plan.md" even when "home/plan.md" comes earlier in the list. Within each pass the first
  // file listed wins.
  for (const std::string& f : files)
    if (strip_md(unicode_text::to_lower(f)) == wanted_full) return f;
  for (const std::string& f : files)
    if (strip_md(unicode_text::to_lower(base_of(f))) == wanted_base) return f;
  return std::nullopt;
}

LinkTarget resolve_link(std::string_view href, std::string_view current, const std::vector<std::string>& files) {
  // Has to come before the scheme test below, which would take "wiki" for a scheme and report the
  // link as external.
  if (href.size() >= 5 && href.substr(0, 5) == "wiki:") {
    std::string name = replace_all(std::string(href.substr(5)), "%20", " ");
    if (auto f = find_document(name, FindMode::WikiName, current, files)) return LinkDocument{*f};
    return LinkUnresolved{};
  }
  std::string lower = unicode_text::to_lower(href);
  std::size_t colon = lower.find(':');
  if (colon != std::string::npos && colon > 0) {
    bool letters = true;
    for (std::size_t i = 0; i < colon; ++i)
      if (!std::isalpha(static_cast<unsigned char>(lower[i]))) letters = false;
    if (letters) return LinkExternal{std::string(href)};
  }
  if (!href.empty() && href.front() == '#') return LinkExternal{std::string(href)};
  std::string name = replace_all(std::string(href.substr(0, href.find('#'))), "%20", " ");
  if (auto f = find_document(name, FindMode::Relative, current, files)) return LinkDocument{*f};
  return LinkUnresolved{};
}

// "@work/notes/a.md" gives "work" and "notes/a.md"; "@work" gives "work" and an empty path; a path
// without the "@" comes back whole with no root.
std::pair<std::optional<std::string>, std::string> split_root(std::string_view path) {
  if (path.empty() || path.front() != '@') return {std::nullopt, std::string(path)};
  std::size_t slash = path.find('/');
  if (slash == std::string_view::npos) return {std::string(path.substr(1)), ""};
  return {std::string(path.substr(1, slash - 1)), std::string(path.substr(slash + 1))};
}

// The result points into the caller's tree and is valid only while that tree is unchanged. Null
// means a folder on the path was not found, unlike an existing folder without children. Segments
// are compared exactly and not normalised, so "a/" looks for a folder with an empty name inside
// "a".
const std::vector<api::VaultEntry>* folder_children(const std::vector<api::VaultEntry>& root, std::string_view path) {
  if (path.empty()) return &root;
  const std::vector<api::VaultEntry>* level = &root;
  std::size_t s = 0;
  while (true) {
    std::size_t e = path.find('/', s);
    std::string_view seg = path.substr(s, e == std::string_view::npos ? std::string_view::npos : e - s);
    const std::vector<api::VaultEntry>* next = nullptr;
    for (const api::VaultEntry& entry : *level) {
      if (entry.is_folder() && std::get<api::VaultFolder>(entry).name == seg) {
        next = &std::get<api::VaultFolder>(entry).children;
        break;
      }
    }
    if (!next) return nullptr;
    level = next;
    if (e == std::string_view::npos) break;
    s = e + 1;
  }
  return level;
}

bool is_markdown(std::string_view path) {
  std::string l = unicode_text::to_lower(path);
  return l.size() >= 3 && l.compare(l.size() - 3, 3, ".md") == 0;
}

namespace {
void collect(const std::vector<api::VaultEntry>& level, std::vector<std::string>& out, int depth) {
  // Bounds the recursion: the root is depth 0, and whatever lies deeper than 256 is left out of
  // the list.
  if (depth > 256) return;
  for (const api::VaultEntry& e : level) {
    if (e.is_folder()) collect(std::get<api::VaultFolder>(e).children, out, depth + 1);
    else out.push_back(std::get<api::VaultFile>(e).path);
  }
}
}  // namespace

std::vector<std::string> file_paths(const std::vector<api::VaultEntry>& root) {
  std::vector<std::string> out;
  collect(root, out, 0);
  return out;
}

}  // namespace vault
