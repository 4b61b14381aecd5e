/*
 * Decides which issues a view lists, in what order and in which groups, and supplies the small
 * texts shown beside them. Data flows through group_issues: search and preset choose the base, the
 * view's filters narrow it, compare_issues sorts it, sub-issues go under listed parents, and the
 * rows are dealt into groups which are then ranked. The folding in the text namespace serves both
 * the search and the title order, so the two agree on accents and case. No state is kept between
 * calls; results point into the caller's issue list, and time conditions are judged against the
 * time passed in, with next_turn telling when such a judgement next changes.
 */
#include "state/issues/grouping.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <compare>
#include <functional>
#include <limits>

#include "base/unicode_text.h"

namespace text {

namespace {

// Knows lower-case letters only, so the text must be lowered before it gets here. An empty result
// means the letter has no plain form and the caller keeps it as it is.
std::string_view folded(char32_t c) {
  switch (c) {
    case U'à': case U'á': case U'â': case U'ã': case U'ä': case U'å': case U'ā': return "a";
    case U'æ': return "ae";
    case U'ç': case U'ć': case U'č': return "c";
    case U'è': case U'é': case U'ê': case U'ë': case U'ē': case U'ę': case U'ě': return "e";
    case U'ì': case U'í': case U'î': case U'ï': case U'ī': return "i";
    case U'ł': return "l";
    case U'ñ': case U'ń': case U'ň': return "n";
    case U'ò': case U'ó': case U'ô': case U'õ': case U'ö': case U'ø': case U'ō': return "o";
    case U'œ': return "oe";
    case U'ř': return "r";
    case U'ś': case U'š': return "s";
    case U'ß': return "ss";
    case U'ù': case U'ú': case U'û': case U'ü': case U'ū': case U'ů': return "u";
    case U'ý': case U'ÿ': return "y";
    case U'ź': case U'ż': case U'ž': return "z";
    default: return {};
  }
}

bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

bool is_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Changes A to Z and passes every other byte through, independent of the locale.
char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string fold_accents(std::string_view s) {
  // Plain ASCII, as most titles are, has nothing to fold: lower case is all there is to do.
  if (is_ascii(s)) {
    std::string out(s);
    for (char& c : out) c = lower_ascii(c);
    return out;
  }
  // Lowering comes first because the table in folded holds no capitals: "É" has to become "é"
  // before it can become "e".
  std::string lower = unicode_text::to_lower(s);
  std::string out;
  out.reserve(lower.size());
  // The loop has no increment of its own; unicode_text::next moves i past the character it
  // returns.
  for (std::size_t i = 0; i < lower.size();) {
    char32_t c = unicode_text::next(lower, i);
    // Combining marks are dropped so that "e" followed by a separate acute accent folds to the
    // same "e" as the single character "é".
    if (c >= 0x300 && c <= 0x36F) continue;
    std::string_view f = folded(c);
    if (!f.empty()) out += f;
    else unicode_text::append(out, c);
  }
  return out;
}

// Walks both folded texts together, comparing digit runs by value and everything else by code
// point. A result of 0 does not mean equal texts: "É2" and "e02" compare equal, so a caller that
// needs a full order must break the tie itself.
int natural_compare(std::string_view a, std::string_view b) {
  std::u32string x = unicode_text::to_u32(fold_accents(a));
  std::u32string y = unicode_text::to_u32(fold_accents(b));
  std::size_t i = 0, j = 0;
  while (true) {
    if (i == x.size() && j == y.size()) return 0;
    if (i == x.size()) return -1;
    if (j == y.size()) return 1;
    if (is_digit(x[i]) && is_digit(y[j])) {
      std::size_t si = i, sj = j;
      while (i < x.size() && is_digit(x[i])) ++i;
      while (j < y.size() && is_digit(y[j])) ++j;
      // Leading zeros are skipped so that the lengths of what remains can be compared: "007" and
      // "7" both leave one digit.
      std::size_t zi = si, zj = sj;
      while (zi < i && x[zi] == U'0') ++zi;
      while (zj < j && y[zj] == U'0') ++zj;
      std::size_t li = i - zi, lj = j - zj;
      // Without leading zeros the longer run is the larger number: in "a2" and "a10" the lengths
      // are 1 and 2, so "a2" comes first. No number is ever built, so a run of any length cannot
      // overflow.
      if (li != lj) return li < lj ? -1 : 1;
      for (std::size_t k = 0; k < li; ++k)
        if (x[zi + k] != y[zj + k]) return x[zi + k] < y[zj + k] ? -1 : 1;
      // Both indexes already stand past their digit runs, so the step at the end of the loop must
      // not happen here.
      continue;
    }
    if (x[i] != y[j]) return x[i] < y[j] ? -1 : 1;
    ++i;
    ++j;
  }
}

}  // namespace text

namespace issue_view {

namespace {

// Milliseconds, the unit of the issue times and of now_ms that the windows are compared with.
constexpr std::int64_t kDay = 86'400'000;

// None for an unknown word. Callers then leave the condition out of play instead of treating it as
// a window of length zero.
std::optional<std::int64_t> window_length(std::string_view w) {
  if (w == "day") return kDay;
  if (w == "week") return 7 * kDay;
  if (w == "month") return 30 * kDay;
  if (w == "quarter") return 91 * kDay;
  return std::nullopt;
}

bool contains(const std::vector<std::string>& values, std::string_view v) {
  return std::find(values.begin(), values.end(), v) != values.end();
}

bool has_pr(const api::IssueEntry& issue) {
  for (const auto& l : issue.links)
    if (std::holds_alternative<api::IssuePrLink>(l)) return true;
  return false;
}

// Whether the condition holds; a condition that ignores the issue holds.
bool holds(const api::IssueEntry& issue, const Filter& c, std::int64_t now) {
  // A condition with no values chosen restricts nothing, except for the yes/no fields, which need
  // no values. For the other fields this return also guarantees the non-empty list that front()
  // needs below.
  if (!is_yes_no(c.field) && c.values.empty()) return true;
  bool matched = false;
  switch (c.field) {
    case FilterField::Status: matched = contains(c.values, api::wire_name(issue.status)); break;
    case FilterField::Priority: matched = contains(c.values, api::wire_name(issue.priority)); break;
    case FilterField::Label:
      // The value "none" matches an issue without labels; it can stand beside real ids, and one
      // match is enough. Parent and Space below work the same way.
      for (const auto& v : c.values)
        if ((v == "none" && issue.label_ids.empty()) || contains(issue.label_ids, v)) matched = true;
      break;
    case FilterField::Parent:
      for (const auto& v : c.values)
        if ((v == "none" && !issue.parent_id) || (issue.parent_id && *issue.parent_id == v)) matched = true;
      break;
    case FilterField::Space: {
      std::vector<std::string> spaces = issue_spaces(issue);
      for (const auto& v : c.values)
        if ((v == "none" && spaces.empty()) || contains(spaces, v)) matched = true;
      break;
    }
    case FilterField::Creator:
      for (const auto& v : c.values) {
        // Only "agent" is told apart; each other value asks for issues created by the owner.
        if (v == "agent" ? issue.created_by.starts_with("agent:") : issue.created_by == "owner") matched = true;
      }
      break;
    case FilterField::Pr: matched = has_pr(issue); break;
    case FilterField::Agent: matched = has_conversation(issue); break;
    case FilterField::Unreviewed: matched = is_unreviewed(issue); break;
    case FilterField::Created:
    case FilterField::Updated: {
      auto len = window_length(c.values.front());
      // Returns at once instead of setting matched, so an unknown window lets the issue through
      // under either operator.
      if (!len) return true;
      std::int64_t at = c.field == FilterField::Created ? issue.created_at : issue.updated_at;
      // The end of the window is inclusive, which next_turn relies on. A time later than now gives
      // a negative difference and counts as inside.
      matched = now - at <= *len;
      break;
    }
  }
  // The operator applies to the whole value list: with labels A and B chosen, an issue carrying A
  // passes Is and fails the opposite, which asks that none of the values match.
  return matched == (c.op == FilterOp::Is);
}

// Grows with urgency, so an ascending order starts with the issues without priority. The enum's
// own numbers cannot be used for this: as the table in priority_title shows, they put Urgent
// directly after None.
int priority_rank(api::IssuePriority p) {
  switch (p) {
    case api::IssuePriority::None: return 0;
    case api::IssuePriority::Low: return 1;
    case api::IssuePriority::Medium: return 2;
    case api::IssuePriority::High: return 3;
    case api::IssuePriority::Urgent: return 4;
  }
  return 0;
}

template <class T>
int cmp(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// A total order over all doubles, NaN and signed zeros included. With plain "<" a NaN position
// would seem equal to every other and break the ordering that the sort requires.
int total_cmp(double a, double b) {
  auto o = std::strong_order(a, b);
  return o < 0 ? -1 : (o > 0 ? 1 : 0);
}

// The group values an issue falls in.
std::vector<std::string> values_of(const api::IssueEntry& issue, Grouping g) {
  // Each case gives at least one value, so no top-level issue can drop out of the grouping.
  // Repeated labels are removed, since a repeat would put the issue twice in the same group under
  // the same row key.
  switch (g) {
    case Grouping::Status: return {std::string(api::wire_name(issue.status))};
    case Grouping::Priority: return {std::string(api::wire_name(issue.priority))};
    case Grouping::Label: {
      std::vector<std::string> out;
      for (const auto& id : issue.label_ids)
        if (!contains(out, id)) out.push_back(id);
      if (out.empty()) out.push_back("none");
      return out;
    }
    case Grouping::Parent: return {issue.parent_id.value_or("none")};
    case Grouping::Space: {
      std::vector<std::string> out = issue_spaces(issue);
      if (out.empty()) out.push_back("none");
      return out;
    }
    case Grouping::Workspace: return {issue.workspace_id};
    case Grouping::None: return {""};
  }
  return {""};
}

// Names the filter that speaks about the same values as the grouping. With none, as for Parent and
// Workspace, the filters do not thin out the empty groups.
std::optional<FilterField> filter_field_of(Grouping g) {
  switch (g) {
    case Grouping::Status: return FilterField::Status;
    case Grouping::Priority: return FilterField::Priority;
    case Grouping::Label: return FilterField::Label;
    case Grouping::Space: return FilterField::Space;
    default: return std::nullopt;
  }
}

}  // namespace

std::vector<std::string> issue_spaces(const api::IssueEntry& issue) {
  std::vector<std::string> out;
  // Keeps the first occurrence, so the result follows link order. The linear lookup suits the
  // short lists of one issue.
  auto add = [&](const std::string& id) {
    if (!contains(out, id)) out.push_back(id);
  };
  for (const auto& l : issue.links) {
    if (const auto* s = std::get_if<api::IssueSpaceLink>(&l)) add(s->id);
    else if (const auto* b = std::get_if<api::IssueBranchLink>(&l)) add(b->space_id);
    else if (const auto* p = std::get_if<api::IssuePrLink>(&l)) add(p->space_id);
  }
  return out;
}

bool has_conversation(const api::IssueEntry& issue) {
  for (const auto& l : issue.links)
    if (std::holds_alternative<api::IssueConversationLink>(l)) return true;
  return false;
}

// Issues not created by an agent never count as unreviewed, even when they have no review time.
bool is_unreviewed(const api::IssueEntry& issue) { return issue.created_by.starts_with("agent:") && !issue.reviewed_at; }

// All conditions must hold; an empty list accepts every issue.
bool matches_filters(const api::IssueEntry& issue, std::span<const Filter> conditions, std::int64_t now_ms) {
  for (const auto& c : conditions)
    if (!holds(issue, c, now_ms)) return false;
  return true;
}

// Takes the earliest window end over all pairs of condition and issue. The operator does not
// matter here, because Is and its opposite turn at the same moment.
std::int64_t next_turn(std::span<const api::IssueEntry> issues, std::span<const Filter> conditions, std::int64_t now_ms) {
  std::int64_t out = std::numeric_limits<std::int64_t>::max();
  for (const auto& c : conditions) {
    if (!is_time_window(c.field) || c.values.empty()) continue;
    auto len = window_length(c.values.front());
    if (!len) continue;
    for (const auto& issue : issues) {
      // Within the window while now - at <= len: it turns one millisecond after at + len.
      std::int64_t edge = (c.field == FilterField::Created ? issue.created_at : issue.updated_at) + *len;
      // With a creation at 1,000 and a window of one day the edge is 86,401,000: the issue is
      // still inside at that moment and outside at 86,401,001. An edge equal to now_ms therefore
      // still lies ahead. Comparing with out - 1 avoids computing edge + 1 before it is known to
      // fit.
      if (edge >= now_ms && edge < out - 1) out = edge + 1;
    }
  }
  return out;
}

namespace {
// The search test with the query's words already folded.
bool matches_words(const api::IssueEntry& issue, std::span<const std::string_view> words, const std::set<std::string>& hits,
                   std::span<const Filter> preset, std::int64_t now_ms) {
  // An issue whose id is in hits skips the text test, as does every issue when the query has no
  // words; the preset at the end still applies to both. Otherwise each word must occur somewhere,
  // in any order.
  if (!words.empty() && !(!hits.empty() && hits.count(issue.id))) {
    if (text::is_ascii(issue.identifier) && text::is_ascii(issue.title)) {
      // Folding plain ASCII is lowering it, and a word (no white space) cannot span the space
      // between the two: each is searched in place, without making the folded text.
      auto in = [](std::string_view text, std::string_view w) {
        // Only the issue's text is lowered here, since the words come in folded. The parameter
        // named text does not hide the namespace, because a name before "::" is looked up among
        // namespaces and types only.
        return std::search(text.begin(), text.end(), w.begin(), w.end(),
                           [](char a, char b) { return text::lower_ascii(a) == b; }) != text.end();
      };
      for (std::string_view w : words)
        if (!in(issue.identifier, w) && !in(issue.title, w)) return false;
    } else {
      std::string hay = text::fold_accents(issue.identifier + " " + issue.title);
      for (std::string_view w : words)
        if (hay.find(w) == std::string::npos) return false;
    }
  }
  return matches_filters(issue, preset, now_ms);
}
}  // namespace

bool matches_search(const api::IssueEntry& issue, std::string_view query, const std::set<std::string>& hits,
                    std::span<const Filter> preset, std::int64_t now_ms) {
  // The words are views, so the folded query has to stay alive in its own variable until the
  // matching is done.
  std::string q = text::fold_accents(query);
  std::vector<std::string_view> words = unicode_text::split_white_space(q);
  return matches_words(issue, words, hits, preset, now_ms);
}

int compare_issues(Ordering ordering, bool descending, const api::IssueEntry& a, const api::IssueEntry& b) {
  int c = 0;
  switch (ordering) {
    case Ordering::Priority: c = cmp(priority_rank(a.priority), priority_rank(b.priority)); break;
    case Ordering::Updated: c = cmp(a.updated_at, b.updated_at); break;
    case Ordering::Created: c = cmp(a.created_at, b.created_at); break;
    case Ordering::Title: c = text::natural_compare(a.title, b.title); break;
    case Ordering::Id: c = cmp(a.number, b.number); break;
    case Ordering::Manual: c = total_cmp(a.position, b.position); break;
  }
  // Only the chosen field is reversed; the tie-breakers below keep their direction. Priority
  // descending turns Urgent against Low from 1 into -1, so Urgent comes first, while two Urgent
  // issues still show the latest update first.
  if (descending) c = -c;
  if (c != 0) return c;
  // Ties go to the latest update, then the lower position, then the latest creation, then the
  // smaller id. Manual order skips the update time, so that editing an issue does not move it
  // among issues with equal positions.
  if (ordering != Ordering::Manual) {
    c = cmp(b.updated_at, a.updated_at);
    if (c != 0) return c;
  }
  c = total_cmp(a.position, b.position);
  if (c != 0) return c;
  c = cmp(b.created_at, a.created_at);
  if (c != 0) return c;
  // Distinct ids never compare equal, which makes the order the same however the input list was
  // arranged.
  return a.id.compare(b.id) < 0 ? -1 : (a.id == b.id ? 0 : 1);
}

// The order of these lists is the order in which groups appear. Parent and None have no list, so
// their groups keep the order in which the sorted issues first produced them.
std::vector<std::string> group_keys(Grouping g, const GroupSources& sources) {
  switch (g) {
    case Grouping::Status: return {"in_review", "in_progress", "todo", "backlog", "done", "canceled"};
    case Grouping::Priority: return {"urgent", "high", "medium", "low", "none"};
    case Grouping::Label: return sources.labels;
    case Grouping::Space: return sources.spaces;
    case Grouping::Workspace: return sources.workspaces;
    default: return {};
  }
}

// The direct parent must be listed; the walk further up only looks for cycles. If A and B name
// each other as parent, starting at A visits B, meets A again and gives false, and the same
// happens for B and for issues below them. All of these become top-level rows; nested, they would
// be reachable from no top row and would vanish.
bool has_listed_ancestor(const ViewState& s, const std::unordered_map<std::string_view, const api::IssueEntry*>& by_id,
                         const api::IssueEntry& issue) {
  if (!s.show_sub_issues || !issue.parent_id) return false;
  if (!by_id.contains(*issue.parent_id)) return false;
  std::vector<const std::string*> seen{&issue.id};
  const api::IssueEntry* at = &issue;
  while (at->parent_id) {
    for (const std::string* s : seen)
      if (*s == *at->parent_id) return false;
    seen.push_back(&*at->parent_id);
    auto it = by_id.find(*at->parent_id);
    // The chain leaves the listed issues here, so it has a topmost listed ancestor and the issue
    // can hang below it.
    if (it == by_id.end()) break;
    at = it->second;
  }
  return true;
}

// Runs in a fixed order: select, sort, nest, write rows, bind keys, add empty groups, rank groups.
// The state pointer is required; hits, expanded and sources may be null and then count as empty.
// The rows point into in.issues, so that list must neither move nor be freed while the result is
// in use.
GroupsResult group_issues(const GroupInput& in) {
  static const std::set<std::string> kNone;
  static const GroupSources kNoSources;
  const ViewState& s = *in.state;
  const std::set<std::string>& hits = in.hits ? *in.hits : kNone;
  const std::set<std::string>& expanded = in.expanded ? *in.expanded : kNone;
  const GroupSources& sources = in.sources ? *in.sources : kNoSources;
  GroupsResult out;

  std::size_t base = 0;
  std::vector<const api::IssueEntry*> shown;
  // Folded once for the whole list rather than once per issue, and kept here because the words are
  // views.
  std::string folded_query = text::fold_accents(in.query);
  std::vector<std::string_view> words = unicode_text::split_white_space(folded_query);
  for (const auto& issue : in.issues) {
    if (!matches_words(issue, words, hits, in.preset, in.now_ms)) continue;
    ++base;
    if (matches_filters(issue, s.filters, in.now_ms)) shown.push_back(&issue);
  }
  out.shown = shown.size();
  // Counts what the view's own filters remove. Issues that fail the search or the preset are in
  // neither number.
  out.hidden = base - shown.size();
  bool desc = s.direction == Direction::Desc;
  std::stable_sort(shown.begin(), shown.end(), [&](const api::IssueEntry* a, const api::IssueEntry* b) {
    return compare_issues(s.ordering, desc, *a, *b) < 0;
  });

  // Nesting: sub-issues under a listed parent, in the sorted order.
  // Keyed by views of the ids of `in.issues`, which outlive the grouping.
  std::unordered_map<std::string_view, const api::IssueEntry*> by_id;
  by_id.reserve(shown.size());
  for (const auto* i : shown) by_id.emplace(i->id, i);
  std::unordered_map<std::string_view, std::vector<const api::IssueEntry*>> children;
  std::vector<const api::IssueEntry*> top;
  top.reserve(shown.size());
  // Going through the sorted list fills top and each list of children in sorted order, so neither
  // needs sorting again.
  for (const auto* i : shown) {
    if (has_listed_ancestor(s, by_id, *i)) children[*i->parent_id].push_back(i);
    else top.push_back(i);
  }

  std::string grouping(wire(s.grouping));
  std::vector<Group> groups;
  std::map<std::string, std::size_t> index;
  // Finds or creates the group of a value. The reference it returns lasts only until the next
  // group is added, because the vector may then move; later steps use the index instead.
  auto group_for = [&](const std::string& value) -> Group& {
    auto it = index.find(value);
    if (it != index.end()) return groups[it->second];
    index.emplace(value, groups.size());
    Group g;
    g.key = grouping + ":" + value;
    g.label = value;
    groups.push_back(std::move(g));
    return groups.back();
  };

  // The keys go end to end into one block; each row notes its span until the block is done.
  std::string key_bytes;
  key_bytes.reserve(shown.size() * (grouping.size() + 24));
  std::vector<std::vector<std::pair<std::size_t, std::size_t>>> spans;  // per group, per row
  // Held in a named std::function because the lambda calls itself to write nested rows.
  std::function<void(std::size_t, const api::IssueEntry&, std::pair<std::size_t, std::size_t>, std::uint32_t)> append_row;
  append_row = [&](std::size_t gi, const api::IssueEntry& issue, std::pair<std::size_t, std::size_t> key, std::uint32_t depth) {
    RowEntry row;
    row.issue = &issue;
    row.depth = depth;
    auto kids = children.find(issue.id);
    // Counts the direct listed children even when the row is closed, so a closed row can still
    // tell that it has some.
    row.sub_issues = kids == children.end() ? 0 : static_cast<std::uint32_t>(kids->second.size());
    row.expanded = expanded.count(issue.id) > 0;
    // An open row has at least one child, which means kids was found and may be dereferenced
    // below.
    bool open = row.expanded && row.sub_issues > 0;
    groups[gi].entries.push_back(row);
    // Pushed together with the row, so that spans[gi][r] always belongs to entries[r]; the binding
    // of keys further down depends on this.
    spans[gi].push_back(key);
    if (open)
      for (const auto* child : kids->second) {
        const std::string parent = key_bytes.substr(key.first, key.second);
        const std::size_t at = key_bytes.size();
        key_bytes.append(parent).append("/").append(child->id);
        // The child's own subtree is written before the next sibling, so the entries read from top
        // to bottom as an opened tree.
        append_row(gi, *child, {at, key_bytes.size() - at}, depth + 1);
      }
  };

  // An issue with two labels gets a row in both groups, with different keys. Open sub-issues
  // follow their top-level issue whatever their own value is: a finished one stays in the group of
  // its unfinished parent.
  for (const auto* i : top)
    for (const auto& value : values_of(*i, s.grouping)) {
      Group& g = group_for(value);
      ++g.count;
      // The index is taken from the address while the reference is still fresh, before another
      // group can be added.
      const std::size_t gi = static_cast<std::size_t>(&g - groups.data());
      if (spans.size() <= gi) spans.resize(gi + 1);
      const std::size_t at = key_bytes.size();
      key_bytes.append(g.key).append("/").append(i->id);
      append_row(gi, *i, {at, key_bytes.size() - at}, 0);
    }
  // The text is complete and becomes constant, so views into it can be handed out now. Taken
  // earlier, they would have been lost whenever the string grew.
  auto block = std::make_shared<const std::string>(std::move(key_bytes));
  // Must run before the groups are sorted, since gi is still the order of creation here.
  for (std::size_t gi = 0; gi < spans.size(); ++gi)
    for (std::size_t r = 0; r < spans[gi].size(); ++r)
      groups[gi].entries[r].key = std::string_view(*block).substr(spans[gi][r].first, spans[gi][r].second);
  out.keys = std::move(block);

  std::vector<std::string> keys = group_keys(s.grouping, sources);
  if (s.show_empty_groups) {
    std::vector<std::string> candidates = keys;
    if (s.grouping == Grouping::Label || s.grouping == Grouping::Space) candidates.push_back("none");
    if (s.grouping == Grouping::Parent) candidates.clear();
    // Without grouping the single unnamed group is kept even when no issue is listed.
    if (s.grouping == Grouping::None) candidates = {""};
    if (auto field = filter_field_of(s.grouping)) {
      std::vector<std::string> kept;
      for (const auto& c : candidates) {
        bool fails = false;
        for (const auto& f : s.filters) {
          if (f.field != *field || f.values.empty()) continue;
          bool in_values = contains(f.values, c);
          if (f.op == FilterOp::Is ? !in_values : in_values) fails = true;
        }
        if (!fails) kept.push_back(c);
      }
      candidates = std::move(kept);
    }
    // A value that already has a group is merely found again, so only missing ones are added, with
    // a count of 0.
    for (const auto& c : candidates) group_for(c);
  }

  // For Priority "none" is a regular key with its place in the list, and Status has no such value.
  // Elsewhere it marks issues without a value and goes last.
  bool none_last = s.grouping != Grouping::Status && s.grouping != Grouping::Priority;
  auto rank = [&](const std::string& value) -> std::size_t {
    if (none_last && value == "none") return keys.size() + 1;
    auto it = std::find(keys.begin(), keys.end(), value);
    // A value outside the list ranks just behind it. With labels a and b known, a is 0, b is 1, an
    // unknown label is 2 and "none" is 3; the stable sort keeps unknown ones in order of
    // appearance.
    return static_cast<std::size_t>(it - keys.begin());
  };
  std::stable_sort(groups.begin(), groups.end(), [&](const Group& a, const Group& b) { return rank(a.label) < rank(b.label); });
  out.groups = std::move(groups);
  return out;
}

std::string group_value_of_row(std::string_view row_key) {
  std::string_view head = row_key.substr(0, row_key.find('/'));
  auto colon = head.find(':');
  if (colon == std::string_view::npos) return {};
  return std::string(head.substr(colon + 1));
}

// Finds a position without renumbering the others. Dropped between positions 1.0 and 2.0 the issue
// gets 1.5; before the first, 1.0 less than it; at the end, 1.0 more than the last; in an empty
// status, 0. The moved issue is left out, so its old place does not influence the new one.
double place_position(std::span<const api::IssueEntry> issues, const std::string& moved, api::IssueStatus status,
                      const std::optional<std::string>& before) {
  std::vector<const api::IssueEntry*> others;
  for (const auto& i : issues)
    if (i.id != moved && i.status == status) others.push_back(&i);
  std::sort(others.begin(), others.end(),
            [](const api::IssueEntry* a, const api::IssueEntry* b) { return std::strong_order(a->position, b->position) < 0; });
  std::optional<std::size_t> k;
  if (before)
    for (std::size_t i = 0; i < others.size(); ++i)
      if (others[i]->id == *before) k = i;
  if (!k) return others.empty() ? 0.0 : others.back()->position + 1.0;
  if (*k == 0) return others.front()->position - 1.0;
  return (others[*k - 1]->position + others[*k]->position) / 2.0;
}

std::optional<std::size_t> step_selection(std::size_t count, std::optional<std::size_t> current, bool forward) {
  if (count == 0) return std::nullopt;
  // An index beyond the last row, as can remain after the list shrinks, counts as no selection.
  if (!current || *current >= count) return forward ? 0 : count - 1;
  if (forward) return std::min(*current + 1, count - 1);
  // The check for 0 matters because the index is unsigned and subtracting from it would wrap
  // around.
  return *current == 0 ? 0 : *current - 1;
}

namespace {
// One leading "+" is allowed and removed here, since from_chars does not accept it. The rest must
// be digits to the very end: an empty piece, a stray character or a number too large for 64 bits
// gives none.
std::optional<std::uint64_t> read_unsigned(std::string_view piece) {
  if (piece.starts_with('+')) piece.remove_prefix(1);
  if (piece.empty()) return std::nullopt;
  std::uint64_t v = 0;
  auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), v);
  if (ec != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
  return v;
}
}  // namespace

// Splits at each hyphen and reads the second and third pieces; the first is never read as a
// number. "2026-03-07" gives month 3 and day 7, hence "Mar 7" without the leading zero.
std::string short_date(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    auto dash = text.find('-', start);
    pieces.push_back(text.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start));
    if (dash == std::string_view::npos) break;
    start = dash + 1;
  }
  if (pieces.size() < 3) return std::string(text);
  auto month = read_unsigned(pieces[1]);
  auto day = read_unsigned(pieces[2]);
  // The month has to be within 1 to 12 before it is used as an index into the twelve names.
  if (!month || !day || *day > 0xFFFFFFFFull || *month < 1 || *month > 12) return std::string(text);
  static constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return std::string(kMonths[*month - 1]) + " " + std::to_string(*day);
}

// Turns the error of an unknown wire name into none, so callers need not handle a Result.
std::optional<api::IssueStatus> status_of(std::string_view w) {
  auto r = api::match_variant<api::IssueStatus>(w);
  if (!r.ok()) return std::nullopt;
  return r.value();
}

std::optional<api::IssuePriority> priority_of(std::string_view w) {
  auto r = api::match_variant<api::IssuePriority>(w);
  if (!r.ok()) return std::nullopt;
  return r.value();
}

std::string_view status_title(api::IssueStatus s) {
  // Indexed by the enum's number, so the order must follow the declaration of api::IssueStatus,
  // and a new status needs its entry here.
  static constexpr std::array<std::string_view, 6> k = {"Backlog", "Todo", "In progress", "In review", "Done", "Canceled"};
  return k[static_cast<std::size_t>(s)];
}

std::string_view priority_title(api::IssuePriority p) {
  // Follows the declaration order of api::IssuePriority, which is not the order of urgency that
  // priority_rank gives.
  static constexpr std::array<std::string_view, 5> k = {"No priority", "Urgent", "High", "Medium", "Low"};
  return k[static_cast<std::size_t>(p)];
}

}  // namespace issue_view
