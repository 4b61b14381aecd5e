/*
 * Prepares file previews for drawing and answers small questions about the file on show. Preview
 * lines go through optional whitespace marking, are turned into coloured runs and are then
 * measured to find the longest. The other functions work out a path below a root, compare
 * previews, word the size limit, and find which conversations touch a file. None of them keeps
 * state between calls.
 */
#include "state/file_view/model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "state/image_format.h"
#include "state/workbench/titles.h"
#include "base/paths.h"

namespace file_view {

namespace {

// The break after a marked blank run: the markers are not spaces to the line breaker, so without
// it a wrapped row would break inside the words around them.
constexpr std::string_view kMarkedBreak = "\u200b";

// Characters as shown: the invisible breaks after marked blanks take no room.
std::size_t char_count(std::string_view s) {
  std::size_t n = 0;
  // Counts the bytes that do not continue a UTF-8 character, so "·" is one although it takes two
  // bytes. Each break is counted here as well and taken off again below.
  for (unsigned char c : s) n += (c & 0xc0) != 0x80;
  for (std::size_t at = s.find(kMarkedBreak); at != std::string_view::npos; at = s.find(kMarkedBreak, at + kMarkedBreak.size())) --n;
  return n;
}

const char* activity_word(api::AgentActivity a) {
  switch (a) {
    case api::AgentActivity::Idle: return "Idle";
    case api::AgentActivity::Working: return "Working";
    case api::AgentActivity::Blocked: return "Blocked";
  }
  // Reached only by a value outside the listed ones, which then reads as idle.
  return "Idle";
}

}  // namespace

std::optional<std::string> relative_path(std::string_view path, const std::optional<std::string>& root) {
  if (!root) return std::nullopt;
  const std::string p = paths::normalize(path);
  const std::string r = paths::normalize(*root);
  if (r.empty()) return std::nullopt;
  // The separator must follow the root directly, so "/src/app2/x" is not below "/src/app". The
  // root itself gives nothing either. The size test has to come first, as it keeps p[r.size()] in
  // range.
  if (p.size() <= r.size() + 1 || p.compare(0, r.size(), r) != 0 || p[r.size()] != '/') return std::nullopt;
  std::string rest = p.substr(r.size() + 1);
  // The comparison ran on "/", so a path written only with backslashes gets them back. A path that
  // mixes both is shown with "/".
  if (path.find('\\') != std::string_view::npos && path.find('/') == std::string_view::npos)
    std::replace(rest.begin(), rest.end(), '/', '\\');
  return rest;
}

std::vector<api::DiffToken> mark_whitespace(const std::vector<api::DiffToken>& tokens, const std::string& marker) {
  std::vector<api::DiffToken> out;
  for (const auto& token : tokens) {
    std::string_view s = token.text;
    std::size_t i = 0;
    while (i < s.size()) {
      // Each token is cut into runs of blanks and other text. "a  b" becomes "a", "··" with a
      // break, and "b", where the outer pieces keep the token's colour. Runs do not join across
      // tokens, and an empty token yields no piece.
      const bool blank = s[i] == ' ' || s[i] == '\t';
      std::size_t j = i;
      while (j < s.size() && (s[j] == ' ' || s[j] == '\t') == blank) ++j;
      api::DiffToken piece;
      if (blank) {
        // A tab becomes an arrow and three spaces whatever its column, so marked text does not
        // keep tab stops.
        for (std::size_t k = i; k < j; ++k) piece.text += s[k] == ' ' ? "\u00b7" : "\u2192   ";
        piece.text += kMarkedBreak;
        piece.color = marker;
      } else {
        piece.text = std::string(s.substr(i, j - i));
        piece.color = token.color;
      }
      out.push_back(std::move(piece));
      i = j;
    }
  }
  return out;
}

std::string whitespace_color() { return ui::muted_hex(); }

PreparedLines prepare_lines(const api::FilePreview& preview, const std::optional<std::string>& marker) {
  PreparedLines out;
  out.foreground = api::parse_hex_color(preview.foreground).value_or(kDefaultForeground);
  out.lines.reserve(preview.lines.size());
  std::size_t most = 0;
  for (std::size_t i = 0; i < preview.lines.size(); ++i) {
    // Marking has to come before the measuring, since a tab turned into four characters can change
    // which line is longest.
    auto text = marker ? highlight::tokens_to_runs(mark_whitespace(preview.lines[i], *marker), out.foreground)
                       : highlight::tokens_to_runs(preview.lines[i], out.foreground);
    const std::size_t n = char_count(text.text);
    // A tie keeps the earlier line. If every line is empty, `longest` is never set here.
    if (n > most) {
      most = n;
      out.longest = i;
    }
    out.lines.push_back(std::move(text));
  }
  return out;
}

bool same_preview(const api::FilePreview& a, const api::FilePreview& b) {
  // The colouring counts: a coloured answer after a plain one of the same file is news.
  return a.same_file_as(b) && a.highlighted == b.highlighted && a.foreground == b.foreground && a.lines == b.lines;
}

std::string too_large_text(double size) {
  const double mb = size / 1048576.0;
  char buf[64];
  // From 10 MB (10485760 bytes) the decimal is dropped: 5 MB reads "5.0 MB" and 12.4 MB reads "12
  // MB".
  if (size >= 10485760.0)
    std::snprintf(buf, sizeof buf, "%.0f MB", mb);
  else
    std::snprintf(buf, sizeof buf, "%.1f MB", mb);
  return "File too large to preview (" + std::string(buf) + ")";
}

std::optional<FileWriter> writer_for(const std::string& path, const std::vector<api::ConversationSummary>& conversations) {
  for (const auto& c : conversations) {
    // Paths are compared as exact strings, and the first conversation in the list wins when
    // several write the same file.
    if (std::find(c.writing.begin(), c.writing.end(), path) == c.writing.end()) continue;
    FileWriter w;
    // The part before the first colon is the tool, so "abc:1" gives "abc". A seat without a colon
    // is taken whole, because substr accepts npos as a length.
    w.tool = c.seat.substr(0, c.seat.find(':'));
    w.name = tab_rows::conversation_title(c);  // as lists name it; "New conversation" when untitled
    w.detail = c.id;
    return w;
  }
  return std::nullopt;
}

// Builds a text to compare with an earlier one: it changes when a conversation touching a file
// shown in the active tab changes its activity, last action or files. Without an active tab, or
// with no such conversation, it is empty.
std::string agent_signature(const api::TabSummary* active, const std::vector<api::ConversationSummary>& conversations) {
  if (!active) return {};
  std::set<std::string> shown;
  for (const auto& p : active->panes)
    if (p.file) shown.insert(p.file->path);
  std::string signature;
  for (const auto& c : conversations) {
    auto hit = [&](const std::vector<std::string>& list) {
      return std::any_of(list.begin(), list.end(), [&](const std::string& s) { return shown.count(s) > 0; });
    };
    // Conversations that touch none of the shown files are left out, so their progress does not
    // alter the signature.
    if (!hit(c.written_paths) && !hit(c.writing)) continue;
    std::string writing;
    for (std::size_t i = 0; i < c.writing.size(); ++i) writing += (i ? "," : "") + c.writing[i];
    if (!signature.empty()) signature += "|";
    // An entry looks like "c1:Working:edit:3:/a,/b". Written files enter by number only, so
    // swapping one for another goes unnoticed, while files being written are listed by path, shown
    // or not.
    signature += c.id + ":" + activity_word(c.activity) + ":" + c.last_action.value_or("") + ":" + std::to_string(c.written_paths.size()) + ":" + writing;
  }
  return signature;
}

}  // namespace file_view
