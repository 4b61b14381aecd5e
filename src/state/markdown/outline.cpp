/*
 * Derives headings, wiki links, word counts and a reading time from markdown text. headings,
 * wiki_links and word_count all go through prose_lines, which leaves out fenced code, so a "#" or
 * "[[" in a code sample has no effect. Each line is then scanned by itself, so no heading or link
 * spans two lines.
 */
#include "state/markdown/outline.h"

#include <cmath>
#include <set>

#include "base/unicode_text.h"

namespace markdown {

// Returns views into text, so the caller must keep that text alive. A fence left open hides
// everything up to the end.
std::vector<std::string_view> prose_lines(std::string_view text) {
  std::vector<std::string_view> out;
  char fence = 0;  // '`' or '~' while a fence is open
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    std::size_t end = nl == std::string_view::npos ? text.size() : nl;
    std::string_view line = text.substr(start, end - start);
    if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t lead = 0;
    while (lead < line.size() && (line[lead] == ' ' || line[lead] == '\t')) ++lead;
    bool fence_line = false;
    if (lead <= 3) {
      std::string_view rest = line.substr(lead);
      for (char f : {'`', '~'}) {
        if (rest.size() >= 3 && rest[0] == f && rest[1] == f && rest[2] == f) {
          fence_line = true;
          // A fence closes on the character that opened it: a ~~~ line inside a ``` block is
          // dropped but leaves the block open.
          if (fence == 0) fence = f;
          else if (fence == f) fence = 0;
        }
      }
    }
    if (!fence_line && fence == 0) out.push_back(line);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return out;
}

std::size_t word_count(std::string_view text) {
  std::size_t n = 0;
  for (std::string_view line : prose_lines(text)) n += ::text::count_words(line);
  return n;
}

}  // namespace markdown

namespace text {

std::size_t count_words(std::string_view s) {
  std::size_t count = 0;
  std::size_t piece_start = std::string_view::npos;
  bool alnum = false;
  auto finish = [&](std::size_t end) {
    if (piece_start != std::string_view::npos && alnum &&
        s.substr(piece_start, end - piece_start).find("://") == std::string_view::npos)
      ++count;
    piece_start = std::string_view::npos;
    alnum = false;
  };
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t at = i;
    char32_t c = unicode_text::next(s, i);
    bool sep = unicode_text::is_white_space(c);
    switch (c) {
      case U'#': case U'(': case U')': case U'*': case U'>': case U'[': case U']': case U'_': case U'`':
      case U'|': case U'~':
        sep = true;
        break;
      default: break;
    }
    if (sep) {
      finish(at);
    } else {
      if (piece_start == std::string_view::npos) piece_start = at;
      if (unicode_text::is_alphanumeric(c)) alnum = true;
    }
  }
  // A word that runs to the end has no separator after it and is closed here.
  finish(s.size());
  return count;
}

}  // namespace text

namespace document_outline {

namespace {
std::string trim(std::string_view s) { return std::string(unicode_text::trim(s)); }
}  // namespace

// Accepts up to three leading blanks and one to six "#", then a blank or the end of the line, so
// "#tag" is no heading. The title is reduced to plain text.
std::optional<OutlineEntry> heading(std::string_view line) {
  std::size_t lead = 0;
  while (lead < line.size() && (line[lead] == ' ' || line[lead] == '\t')) ++lead;
  if (lead > 3) return std::nullopt;
  std::string_view rest = line.substr(lead);
  if (rest.empty()) return std::nullopt;
  std::size_t hashes = 0;
  while (hashes < rest.size() && rest[hashes] == '#') ++hashes;
  if (hashes == 0 || hashes > 6) return std::nullopt;
  if (hashes < rest.size() && rest[hashes] != ' ' && rest[hashes] != '\t') return std::nullopt;
  std::string t = trim(rest.substr(hashes));
  while (!t.empty() && t.back() == '#') t.pop_back();
  t = trim(t);
  std::string plain;
  std::size_t i = 0;
  while (i < t.size()) {
    // Checked before the single bracket, which would otherwise match the same "[". [[page|Label]]
    // adds Label, and [[page]] adds page. Without a closing "]]" the text falls through to the
    // cases below.
    if (t.compare(i, 2, "[[") == 0) {
      std::size_t close = t.find("]]", i + 2);
      if (close != std::string::npos) {
        std::string_view inner = std::string_view(t).substr(i + 2, close - i - 2);
        std::size_t bar = inner.find('|');
        plain += bar == std::string_view::npos ? inner : inner.substr(bar + 1);
        i = close + 2;
        continue;
      }
    }
    if (t[i] == '[') {
      std::size_t mid = t.find("](", i + 1);
      if (mid != std::string::npos) {
        std::size_t close = t.find(')', mid + 2);
        if (close != std::string::npos) {
          plain += t.substr(i + 1, mid - i - 1);
          i = close + 1;
          continue;
        }
      }
    }
    char c = t[i];
    // Going byte by byte keeps UTF-8 intact, since the bytes of a multi-byte character never equal
    // these ASCII markers.
    if (c != '_' && c != '`' && c != '~' && c != '*') plain += c;
    ++i;
  }
  std::string title = trim(plain);
  if (title.empty()) title = "Untitled section";
  return OutlineEntry{title, static_cast<unsigned>(hashes)};
}

std::vector<OutlineEntry> headings(std::string_view text) {
  std::vector<OutlineEntry> out;
  for (std::string_view line : markdown::prose_lines(text))
    if (auto h = heading(line)) out.push_back(std::move(*h));
  return out;
}

// Lists each linked name once, ignoring case, in order of first appearance and with its first
// spelling. Names that match no title are kept, without a target.
std::vector<OutlineLink> wiki_links(std::string_view text, const std::vector<api::DocumentEntry>& documents) {
  std::vector<OutlineLink> out;
  std::set<std::string> seen;
  for (std::string_view line : markdown::prose_lines(text)) {
    std::size_t at = 0;
    while (true) {
      std::size_t open = line.find("[[", at);
      if (open == std::string_view::npos) break;
      std::size_t close = line.find("]]", open + 2);
      if (close == std::string_view::npos) break;
      std::string_view inner = line.substr(open + 2, close - open - 2);
      // [[Plan#Goals|goal]] is looked up as Plan. [[#Goals]] leaves an empty name and is skipped.
      std::size_t cut = inner.find_first_of("|#");
      std::string name = trim(inner.substr(0, cut));
      // Moves on before the checks below, because their continue would otherwise find the same
      // link forever.
      at = close + 2;
      if (name.empty()) continue;
      std::string lower = unicode_text::to_lower(name);
      if (!seen.insert(lower).second) continue;
      std::optional<std::string> target;
      // Kind is the outer loop, so a document wins over a folder of the same title, whatever their
      // order in the list.
      for (api::DocumentKind kind : {api::DocumentKind::Document, api::DocumentKind::Folder}) {
        for (const api::DocumentEntry& d : documents) {
          if (d.kind == kind && unicode_text::to_lower(unicode_text::trim(d.title)) == lower) {
            target = d.id;
            break;
          }
        }
        if (target) break;
      }
      out.push_back(OutlineLink{name, target});
    }
  }
  return out;
}

std::string reading_time(std::size_t words) {
  if (words == 0) return "\xE2\x80\x94";
  float q = static_cast<float>(words) / 230.0f;
  // Rounds to the nearest minute, halves upward: 345 words give 1.5 and so 2 min. 100 words round
  // to 0 and are raised to 1.
  long minutes = std::lround(q);
  if (minutes < 1) minutes = 1;
  return std::to_string(minutes) + " min";
}

}  // namespace document_outline
