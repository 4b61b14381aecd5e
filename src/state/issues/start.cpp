/*
 * Proposes where to start work on an issue and what to call its branch, and words a set of pull
 * request counts. start_defaults first picks the links that matter, then walks the space trees to
 * collect the choices and preselect one. A linked branch gives its name unchanged, and only
 * without one does branch_slug build a name in stages: lower-casing, cutting out the identifier,
 * mapping to ASCII and joining the words. No state is kept between calls.
 */
#include "state/issues/start.h"

#include <set>

#include "base/unicode_text.h"

namespace issues {

namespace {

// The plain spelling of the Latin letters U+00DF to U+017E; null where the table has none.
const char* latin_plain(char32_t c) {
  // Only lower-case forms are listed, because branch_slug lower-cases the title before it looks
  // letters up.
  switch (c) {
    case U'ß': return "ss";
    case U'à': case U'á': case U'â': case U'ã': case U'ä': case U'å': case U'ā': return "a";
    case U'æ': return "ae";
    case U'ç': case U'ć': case U'č': return "c";
    case U'è': case U'é': case U'ê': case U'ë': case U'ē': case U'ę': case U'ě': return "e";
    case U'ì': case U'í': case U'î': case U'ï': case U'ī': return "i";
    case U'ñ': case U'ń': case U'ň': return "n";
    case U'ò': case U'ó': case U'ô': case U'õ': case U'ö': case U'ø': case U'ō': return "o";
    case U'ù': case U'ú': case U'û': case U'ü': case U'ū': case U'ů': return "u";
    case U'ý': case U'ÿ': return "y";
    case U'ł': return "l";
    case U'œ': return "oe";
    case U'ř': return "r";
    case U'ś': case U'š': return "s";
    case U'ź': case U'ż': case U'ž': return "z";
    default: return nullptr;
  }
}

}  // namespace

StartDefaults start_defaults(const api::IssueEntry& issue, std::span<const api::SpaceSummary> spaces) {
  StartDefaults out;
  const api::IssueLink::Branch* branch = nullptr;
  const api::IssueLink::Space* space = nullptr;
  for (const auto& link : issue.links) {
    // The first link of each kind wins, since a pointer is set only while it is null.
    if (!branch) branch = std::get_if<api::IssueLink::Branch>(&link);
    if (!space) space = std::get_if<api::IssueLink::Space>(&link);
  }
  // A branch link outranks a space link wherever it stands: a link to space A followed by a branch
  // in B makes B the wanted space.
  const std::optional<std::string> wanted = branch ? std::optional<std::string>(branch->space_id)
                                            : space ? std::optional<std::string>(space->id)
                                                    : std::nullopt;
  // The roots of git repositories, each space followed by its descendants; a space listed twice
  // (a caller that flattened the tree already) is offered once.
  std::set<std::string> seen;
  for (const api::SpaceSummary& top : spaces)
    for (const api::SpaceSummary* s : top.descendants()) {
      if (!seen.insert(s->id).second) continue;
      const bool folder = s->kind == api::SpaceKind::Folder || s->kind == api::SpaceKind::Worktree;
      // The test of s->git must come before the reads through it, as a space may have none.
      if (!folder || !s->git || !s->git->is_root || s->git->linked_worktree) continue;
      out.spaces.push_back({s->id, s->name});
      // The first choice whose descendants include the wanted space is proposed and later ones do
      // not replace it. When no choice holds it, out.space stays empty.
      if (wanted && !out.space)
        for (const api::SpaceSummary* d : s->descendants())
          if (d->id == *wanted) out.space = s->id;
    }
  out.branch = branch ? branch->name : branch_slug(issue.title, issue.identifier);
  return out;
}

std::string branch_slug(std::string_view title, std::string_view identifier) {
  std::string text = unicode_text::to_lower(title);
  const std::string id = unicode_text::to_lower(identifier);
  // An empty identifier would match at every position without moving i, and the loop would never
  // end.
  if (!id.empty()) {
    std::string replaced;
    for (std::size_t i = 0; i < text.size();) {
      if (text.compare(i, id.size(), id) == 0) {
        // A space keeps the words on both sides apart: "x ab-1: crash" becomes "x----crash" after
        // mapping and "x-crash" in the end.
        replaced += ' ';
        i += id.size();
      } else {
        replaced += text[i++];
      }
    }
    text = std::move(replaced);
  }
  std::string mapped;
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = unicode_text::next(text, i);
    if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9')) {
      mapped += static_cast<char>(c);
    } else if (c >= 0xDF && c <= 0x17E) {
      const char* plain = latin_plain(c);
      // "größe" becomes "grosse", while a sign in the range without a plain spelling, such as "÷",
      // separates words.
      mapped += plain ? plain : "-";
    } else {
      mapped += '-';
    }
  }
  std::string out;
  std::size_t start = 0;
  while (start <= mapped.size()) {
    std::size_t end = mapped.find('-', start);
    if (end == std::string::npos) end = mapped.size();
    // Empty pieces are skipped, so runs of dashes shrink to one and none is left at either end:
    // "--fix---login-" gives "fix-login".
    if (end > start) {
      if (!out.empty()) out += '-';
      out.append(mapped, start, end - start);
    }
    start = end + 1;
  }
  return out.empty() ? "work" : out;
}

}  // namespace issues

namespace pulls {

std::string counts_summary(std::optional<std::uint32_t> to_review, std::optional<std::uint32_t> failing,
                           std::optional<std::uint32_t> ready) {
  struct Piece {
    std::optional<std::uint32_t> n;
    const char* label;
  };
  std::string out;
  for (const Piece& p : {Piece{to_review, "to review"}, Piece{failing, "failing"}, Piece{ready, "ready"}}) {
    if (!p.n || *p.n == 0) continue;
    // The separator depends on what has been written, not on the position, so a skipped first
    // count leaves no leading dot.
    if (!out.empty()) out += " \u00b7 ";
    out += std::to_string(*p.n) + " " + p.label;
  }
  return out;
}

}  // namespace pulls
