/*
 * Holds the issue page's logic without drawing: identifiers, activity wording, parent choices,
 * dates, label search and the texts to save. Everything works on its arguments except due_date_in,
 * which reads the clock, and due_date_at, which uses the local time zone. parse_identifier guards
 * the lookups that accept typed text, and issues_hex is shared with parse_entity_ref. For saving,
 * current_texts settles what the page holds now and text_patch compares that with the last synced
 * texts. Returned entry pointers refer to the caller's list and last only as long as it does.
 */
#include "state/issue_page/page.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <set>
#include <variant>

#include "state/prompt_checks.h"
#include "base/unicode_text.h"

namespace issues {

namespace {
bool ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ascii_digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

bool issues_hex(char c) { return ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Accepts two to six ASCII letters or digits starting with a letter, a dash, then one to nine
// digits. "AB1-42" gives 42, while "A-1" and "AB-4-2" give nothing. Only the number is returned.
// "AB-0" is valid, so test whether there is a value, not whether it is nonzero.
std::optional<std::uint64_t> parse_identifier(std::string_view text) {
  const auto dash = text.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::string_view key = text.substr(0, dash), number = text.substr(dash + 1);
  if (key.size() < 2 || key.size() > 6 || !ascii_alpha(key[0])) return std::nullopt;
  for (char c : key)
    if (!ascii_alpha(c) && !ascii_digit(c)) return std::nullopt;
  // Nine digits at most keep the sum below one thousand million, so it cannot overflow.
  if (number.empty() || number.size() > 9) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : number) {
    if (!ascii_digit(c)) return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return n;
}

std::string status_label(const std::optional<std::string>& wire) {
  if (!wire) return "\u2014";
  if (*wire == "backlog") return "Backlog";
  if (*wire == "todo") return "Todo";
  if (*wire == "in_progress") return "In progress";
  if (*wire == "in_review") return "In review";
  if (*wire == "done") return "Done";
  if (*wire == "canceled") return "Canceled";
  // An unknown status is shown as it came, so a new one stays readable before it has a label here.
  return *wire;
}

std::string activity_text(std::string_view kind, const std::optional<std::string>& from,
                          const std::optional<std::string>& to, bool studio) {
  // A missing value becomes empty text, which suits the sentences that always name one. Kinds
  // where absence means removal, such as "due" and "parent", test `to` itself.
  const std::string t = to.value_or("");
  if (kind == "created") return "created the issue";
  if (kind == "title") return "renamed it to \u201C" + t + "\u201D";
  if (kind == "status") return "moved it from " + status_label(from) + " to " + status_label(to);
  if (kind == "priority") return "set the priority to " + t;
  if (kind == "labels") return "changed the labels";
  if (kind == "due") return to ? "set the due date to " + t : "removed the due date";
  if (kind == "estimate") return to ? "estimated it at " + t : "removed the estimate";
  if (kind == "parent") return to ? "made it a sub-issue" : "removed the parent";
  if (kind == "archived") return "archived it";
  if (kind == "unarchived") return "restored it";
  if (kind == "reviewed") return "reviewed it";
  if (kind == "link-added") return "linked " + t;
  if (kind == "link-removed") return "unlinked " + from.value_or("");
  if (kind == "agent-started") return to ? "started an agent on " + t : "started an agent";
  if (kind == "pr-merged") {
    // The text carries the sign that tells the hosts apart: "!7" reads "saw MR !7 merged", "#7"
    // reads "saw PR #7 merged". Studio mode overrides both with "Update".
    const char* shortform = studio ? "Update" : (!t.empty() && t[0] == '!') ? "MR" : "PR";
    return std::string("saw ") + shortform + " " + t + " merged";
  }
  return std::string(kind);
}

bool is_finished(api::IssueStatus status) { return status == api::IssueStatus::Done || status == api::IssueStatus::Canceled; }

std::vector<const api::IssueEntry*> sub_issues(const std::vector<api::IssueEntry>& list, const api::IssueEntry& parent) {
  std::vector<const api::IssueEntry*> out;
  for (const auto& e : list)
    if (e.parent_id && *e.parent_id == parent.id) out.push_back(&e);
  return out;
}

// Offers up to 30 unfinished issues of the same workspace. The issue and everything below it are
// left out, since choosing one of those as parent would close a loop.
std::vector<const api::IssueEntry*> parent_candidates(const api::IssueEntry& issue, const std::vector<api::IssueEntry>& list) {
  // The issue and its descendants: passes until one adds nothing, so a cycle cannot loop forever.
  std::set<std::string> excluded{issue.id};
  for (bool added = true; added;) {
    added = false;
    // A child listed before its own parent is caught one pass later. For issue A and the list C
    // (under B), B (under A), the first pass adds B, the second C, and the third adds nothing and
    // ends the loop.
    for (const auto& e : list)
      if (e.parent_id && excluded.contains(*e.parent_id) && !excluded.contains(e.id)) {
        excluded.insert(e.id);
        added = true;
      }
  }
  std::vector<const api::IssueEntry*> out;
  for (const auto& e : list) {
    if (out.size() == 30) break;
    if (e.workspace_id == issue.workspace_id && !excluded.contains(e.id) && !is_finished(e.status)) out.push_back(&e);
  }
  return out;
}

// ids is taken by value, so the caller's list stays as it was. A newly added label goes to the
// end.
std::vector<std::string> toggled_label(std::vector<std::string> ids, const std::string& id) {
  if (auto it = std::find(ids.begin(), ids.end(), id); it != ids.end()) ids.erase(it);
  else ids.push_back(id);
  return ids;
}

void apply_field(api::IssueEntry& entry, const api::IssuePatch& patch, std::int64_t now_ms) {
  // Clearable fields have three states: absent leaves the entry alone, text replaces the value,
  // and anything else present empties it. The lambda dereferences its argument, so call it only
  // after testing that the field is present.
  auto cleared = [](const api::IssuePatch::Clearable& c) -> std::optional<std::string> {
    if (const auto* text = std::get_if<std::string>(&*c)) return *text;
    return std::nullopt;
  };
  if (patch.status) entry.status = *patch.status;
  if (patch.priority) entry.priority = *patch.priority;
  if (patch.label_ids) entry.label_ids = *patch.label_ids;
  if (patch.parent_id) entry.parent_id = cleared(patch.parent_id);
  if (patch.links) entry.links = *patch.links;
  if (patch.due_date) entry.due_date = cleared(patch.due_date);
  if (patch.archived) {
    if (!*patch.archived) entry.archived_at.reset();
    else if (!entry.archived_at) entry.archived_at = now_ms;
  }
}

std::string due_date_at(std::int64_t unix_seconds, int days) {
  const std::time_t t = static_cast<std::time_t>(unix_seconds);
  std::tm local{};
  localtime_r(&t, &local);
  using namespace std::chrono;
  // The days are added to the local calendar date, not as 24-hour blocks of seconds, so a clock
  // change cannot shift the result. sys_days also carries across months: 2024-01-30 plus 3 is
  // 2024-02-02.
  const year_month_day today{year(local.tm_year + 1900), month(static_cast<unsigned>(local.tm_mon + 1)),
                             day(static_cast<unsigned>(local.tm_mday))};
  const year_month_day due{sys_days(today) + std::chrono::days(days)};
  char out[16];
  std::snprintf(out, sizeof out, "%04d-%02u-%02u", static_cast<int>(due.year()), static_cast<unsigned>(due.month()),
                static_cast<unsigned>(due.day()));
  return out;
}

std::string due_date_in(int days) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return due_date_at(std::chrono::duration_cast<std::chrono::seconds>(now).count(), days);
}

}  // namespace issues

namespace issue_labels {

std::string_view new_label_color(std::size_t known) {
  static constexpr std::array<std::string_view, 8> kColors = {"#eb5757", "#f2994a", "#f2c94c", "#4cb782",
                                                              "#26b5ce", "#5e6ad2", "#bb87fc", "#95a2b3"};
  // The remainder makes the palette repeat: with 8 known labels the index is 0 again, with 9 it is
  // 1.
  return kColors[known % kColors.size()];
}

corvex::Result<std::string> label_name(std::string_view typed) {
  std::string_view name = unicode_text::trim(typed);
  if (name.empty()) return corvex::Error("Name the label.");
  return std::string(name);
}

}  // namespace issue_labels

namespace issue_view {

std::optional<std::pair<std::string, std::string>> parse_entity_ref(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view kind = text.substr(0, colon);
  const std::string_view id = text.substr(colon + 1);
  // A mention picked in the editor names its kind as the hub's mentionables do ("document").
  if (kind == "document") kind = "doc";
  if (kind != "doc" && kind != "issue") return std::nullopt;
  // Checks the length and the characters of a UUID's text form, but not where the dashes stand.
  if (id.size() != 36) return std::nullopt;
  for (char c : id)
    if (!(c == '-' || issues::issues_hex(c))) return std::nullopt;
  return std::pair<std::string, std::string>(std::string(kind), std::string(id));
}

// Search text and query both pass through here, so "Café" and "cafe" compare equal. Working on
// code points rather than bytes keeps multi-byte letters whole.
std::string match_normal(std::string_view text) {
  // Only these lower-case letters lose their accent, before lower-casing: an upper-case É keeps it.
  std::string folded;
  folded.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = unicode_text::next(text, i);
    if (c >= 0xE0 && c <= 0xE4) c = 'a';
    else if (c == 0xE7) c = 'c';
    else if (c >= 0xE8 && c <= 0xEB) c = 'e';
    else if (c >= 0xEC && c <= 0xEF) c = 'i';
    else if (c >= 0xF2 && c <= 0xF6) c = 'o';
    else if (c >= 0xF9 && c <= 0xFC) c = 'u';
    unicode_text::append(folded, c);
  }
  return unicode_text::to_lower(folded);
}

// A lower rank is a better match: 0 start of the text, 1 start of a later word, 2 start of an
// alias, 3 anywhere inside, 4 letters in order with gaps. For "Bullet line", "bul" ranks 0, "lin"
// 1, "ull" 3 and "bln" 4, given no alias that matches. A blank query ranks 0 for everything, so an
// empty search hides nothing.
std::optional<std::uint8_t> match_rank(std::string_view query, std::string_view text, const std::vector<std::string>& aliases) {
  const std::string q = match_normal(unicode_text::trim(query));
  if (q.empty()) return 0;
  const std::string t = match_normal(text);
  if (t.starts_with(q)) return 0;
  // The words after the first, split at white space, "-" and "/".
  bool first = true;
  for (std::size_t i = 0; i < t.size();) {
    std::size_t j = i;
    const char32_t c = unicode_text::next(t, j);
    if (unicode_text::is_white_space(c) || c == '-' || c == '/') {
      i = j;
      continue;
    }
    const std::size_t start = i;
    // The character at start is known not to be a separator, so this loop consumes at least one
    // and the outer loop always advances.
    while (i < t.size()) {
      std::size_t k = i;
      const char32_t d = unicode_text::next(t, k);
      if (unicode_text::is_white_space(d) || d == '-' || d == '/') break;
      i = k;
    }
    if (!first && std::string_view(t).substr(start, i - start).starts_with(q)) return 1;
    first = false;
  }
  for (const auto& a : aliases)
    if (match_normal(a).starts_with(q)) return 2;
  if (t.find(q) != std::string::npos) return 3;
  // Compared by code point, since single bytes of different letters could otherwise pair up.
  // Taking the earliest match for each query letter is enough to decide whether they all occur in
  // order.
  const std::u32string tc = unicode_text::to_u32(t), qc = unicode_text::to_u32(q);
  std::size_t at = 0;
  for (char32_t c : tc)
    if (at < qc.size() && c == qc[at]) ++at;
  if (at == qc.size()) return 4;
  return std::nullopt;
}

}  // namespace issue_view

namespace issue_page {

std::string actor_name(std::string_view actor) {
  if (actor == "owner") return "You";
  if (actor == "system") return "corvex";
  return "An agent";
}

std::string creator_word(std::string_view created_by) {
  if (created_by == "owner") return "you";
  if (created_by == "system") return "corvex";
  return "an agent";
}

namespace {
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  // The size test must come first, because std::equal reads as many characters from b as a holds.
  // The casts are needed because tolower is undefined for negative char values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}
// Unicode white space as UTF-8: the ASCII ones, NEL, NBSP and the U+2000 block's spaces.
bool blank(std::string_view s) {
  // Empty text counts as blank. substr clamps at the end, so a character cut short at the tail
  // simply fails to match and makes the text non-blank.
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) { ++i; continue; }
    std::string_view rest = s.substr(i);
    static constexpr std::string_view spaces[] = {
        "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006",
        "\u2007", "\u2008", "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000"};
    bool found = false;
    for (std::string_view sp : spaces)
      if (rest.substr(0, sp.size()) == sp) {
        i += sp.size();
        found = true;
        break;
      }
    if (!found) return false;
  }
  return true;
}
}  // namespace

// Tries the loaded issue, then the list by id or identifier, then the text itself if it has the
// form of an identifier. An unknown raw id gives an empty label instead of being shown.
std::string crumb_label(const api::IssueEntry* loaded, std::string_view id, const std::vector<api::IssueEntry>& issues) {
  if (loaded) return loaded->identifier;
  for (const auto& e : issues)
    if (e.id == id || equal_ignoring_ascii_case(e.identifier, id)) return e.identifier;
  if (issues::parse_identifier(id)) return std::string(id);
  return {};
}

std::optional<std::string> id_for_identifier(std::string_view text, const std::vector<api::IssueEntry>& issues) {
  if (!issues::parse_identifier(text)) return std::nullopt;
  for (const auto& e : issues)
    if (equal_ignoring_ascii_case(e.identifier, text)) return e.id;
  return std::nullopt;
}

bool is_not_found(const api::Failure& failure) {
  // The message is searched as well, so a failure without a 404 status still counts if its text
  // says "not found".
  return failure.is_status(404) || failure.message.find("not found") != std::string::npos;
}

std::string without_breaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Breaks are dropped, not replaced by a space: "a\r\nb" becomes "ab".
  for (char c : text)
    if (c != '\r' && c != '\n') out.push_back(c);
  return out;
}

Texts current_texts(std::string_view field_title, bool description_dirty, std::string_view editor_markdown,
                    const Texts& synced) {
  Texts t;
  // A blank title falls back to the synced one, so text_patch sees no change and a title is never
  // saved as empty. The editor's text counts only once the description was edited; until then, a
  // difference in how the editor writes Markdown cannot look like a change.
  t.title = blank(field_title) ? synced.title : std::string(field_title);
  t.content = description_dirty ? std::string(editor_markdown) : synced.content;
  return t;
}

// Only fields that differ are set; equal texts give a patch with nothing to send.
api::IssuePatch text_patch(const Texts& now, const Texts& synced) {
  api::IssuePatch p;
  if (now.title != synced.title) p.title = now.title;
  if (now.content != synced.content) p.content = now.content;
  return p;
}

std::vector<TimelineItem> timeline(const std::vector<api::IssueActivity>& activity,
                                   const std::vector<api::IssueComment>& comments) {
  std::vector<TimelineItem> items;
  items.reserve(activity.size() + comments.size());
  for (std::size_t i = 0; i < activity.size(); ++i)
    if (activity[i].type != "content") items.push_back({activity[i].at, false, i});
  for (std::size_t i = 0; i < comments.size(); ++i) items.push_back({comments[i].created_at, true, i});
  // Stability matters for equal times: activity was added first, so it stays ahead of a comment
  // made at the same moment.
  std::stable_sort(items.begin(), items.end(), [](const TimelineItem& a, const TimelineItem& b) { return a.at < b.at; });
  return items;
}

}  // namespace issue_page
