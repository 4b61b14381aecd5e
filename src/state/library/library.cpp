/*
 * Stateless helpers that prepare library items for display: they read scope words, filter items by
 * a query, group them by kind, and derive labels, numbers and keys from their fields.
 * `match_items` and `group_items` return pointers into the caller's vector, so it must outlive the
 * result and not be resized meanwhile. The `kGroups` table decides both which kinds are listed and
 * the order of the groups.
 */
#include "state/library/library.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "state/forge_wording.h"
#include "base/unicode_text.h"

namespace library {

// These words are what `scope_from_word` reads back, unlike the display texts of `scope_label`.
// The return after the switch covers a value outside the enum.
std::string_view scope_word(LibraryScope scope) {
  switch (scope) {
    case LibraryScope::Agent: return "agent";
    case LibraryScope::Worktree: return "worktree";
    case LibraryScope::Space: return "space";
    case LibraryScope::Workspace: return "workspace";
  }
  return "agent";
}

std::string_view scope_label(LibraryScope scope) {
  switch (scope) {
    case LibraryScope::Agent: return "This agent";
    case LibraryScope::Worktree: return "This worktree";
    case LibraryScope::Space: return "This space";
    case LibraryScope::Workspace: return "This workspace";
  }
  return "This agent";
}

// Compares against `scope_word`, so each spelling is kept in one place; a new scope must be added
// to this list as well. The match is exact, including letter case.
std::optional<LibraryScope> scope_from_word(std::string_view word) {
  for (auto s : {LibraryScope::Agent, LibraryScope::Worktree, LibraryScope::Space, LibraryScope::Workspace})
    if (scope_word(s) == word) return s;
  return std::nullopt;
}

// Unknown words are skipped, and order and duplicates are kept. If nothing usable remains, the
// result is agent and workspace, so it is never empty.
std::vector<LibraryScope> parse_scopes(const std::vector<std::string>& words) {
  std::vector<LibraryScope> out;
  for (const auto& w : words)
    if (auto s = scope_from_word(w)) out.push_back(*s);
  if (out.empty()) out = {LibraryScope::Agent, LibraryScope::Workspace};
  return out;
}

// Each term must occur somewhere in the item, in any order and letter case: "login pull" finds a
// pull-request titled "Fix login". An empty query matches every item.
std::vector<const api::LibraryItem*> match_items(const std::vector<api::LibraryItem>& items, std::string_view query) {
  std::vector<std::string> terms;
  for (auto piece : unicode_text::split_white_space(query))
    if (!piece.empty()) terms.push_back(unicode_text::to_lower(piece));
  std::vector<const api::LibraryItem*> out;
  for (const auto& item : items) {
    bool ok = true;
    if (!terms.empty()) {
      // The spaces between fields stop a term from matching across two of them, since terms
      // contain no white space themselves.
      std::string hay = item.title + " " + item.detail.value_or("") + " " + item.url.value_or("") + " " + item.path.value_or("") + " " + item.kind;
      hay = unicode_text::to_lower(hay);
      for (const auto& t : terms)
        if (hay.find(t) == std::string::npos) {
          ok = false;
          break;
        }
    }
    if (ok) out.push_back(&item);
  }
  return out;
}

// Reads the digits after "/pull/" or, failing that, "/-/merge_requests/"; `len` is the length of
// the marker found. "/pull/42#top" gives 42, while "/pull/42abc" and "/pull/" give none.
std::optional<std::uint32_t> pull_number_from_url(std::string_view url) {
  std::size_t at = url.find("/pull/");
  std::size_t len = 6;
  if (at == std::string_view::npos) {
    at = url.find("/-/merge_requests/");
    len = 18;
  }
  if (at == std::string_view::npos) return std::nullopt;
  std::size_t i = at + len, start = i;
  while (i < url.size() && url[i] >= '0' && url[i] <= '9') ++i;
  if (i == start) return std::nullopt;
  if (i < url.size() && url[i] != '#' && url[i] != '/' && url[i] != '?') return std::nullopt;
  std::uint64_t v = 0;
  for (std::size_t k = start; k < i; ++k) {
    v = v * 10 + static_cast<std::uint64_t>(url[k] - '0');
    // Checked after every digit, so the 64-bit value cannot overflow however long the number is;
    // 4294967296 is the first one refused.
    if (v > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

// Judges by the host alone, lower-cased, so a path that mentions another forge has no effect. A
// text without "://" is read as starting with the host.
std::string forge_link_label(std::string_view url) {
  std::size_t scheme = url.find("://");
  std::string_view rest = scheme == std::string_view::npos ? url : url.substr(scheme + 3);
  rest = rest.substr(0, rest.find('/'));
  std::string host(rest);
  for (char& c : host)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  const std::string_view domain = "github.com";
  // The dot test accepts subdomains such as "api.github.com" but not "notgithub.com", where the
  // character before the domain is "t".
  if (host == domain || (host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.'))
    return "Open on GitHub";
  if (host.find("gitlab") != std::string::npos) return "Open on GitLab";
  return "Open on the forge";
}

// Joins up to two parts, such as "#42 · label", with "!" instead of "#" for GitLab. A part that
// cannot be derived is left out along with its separator.
std::string detail_line(const api::LibraryItem& item, const std::optional<std::string>& label) {
  std::vector<std::string> parts;
  if (item.kind == "pull-request" && item.detail && item.url) {
    if (auto n = pull_number_from_url(*item.url)) parts.push_back((forge::is_gitlab_url(*item.url) ? "!" : "#") + std::to_string(*n));
  } else if (item.kind == "branch" && item.pull_request) {
    parts.push_back((forge::is_gitlab_url(item.pull_request->url) ? "!" : "#") + std::to_string(item.pull_request->number));
  } else if (item.kind == "commit" && item.detail) {
    parts.push_back(*item.detail);
  }
  if (label) parts.push_back(*label);
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? " · " : "") + parts[i];
  return out;
}

// Seven bytes, unless the cut would split a multi-byte character; then, or when the key is
// shorter, the whole key is returned.
std::string short_hash(std::string_view key) {
  if (key.size() >= 7 && unicode_text::is_boundary(key, 7)) return std::string(key.substr(0, 7));
  return std::string(key);
}

// Converting a double outside the integer's range is undefined, so NaN becomes 0 and large values
// stop at the limits. The bound is 2^63 with `>=` because the largest int64 has no exact double.
// Fractions are cut toward zero.
std::int64_t millis(double at) {
  if (std::isnan(at)) return 0;
  if (at >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
  if (at <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(at);
}

// Infinities and NaN give "0". The buffer holds any finite double in fixed notation, whose longest
// forms run to somewhat over 300 characters.
std::string plain_number(double at) {
  if (!std::isfinite(at)) return "0";
  // Fixed notation without a precision is the shortest text that reads back as the same number.
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, at, std::chars_format::fixed);
  return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0");
}

// The zero bytes keep the parts apart: without them "a" with "bc" and "ab" with "c" would give the
// same key. The time is included, so a changed `last_at` gives a new key.
std::string image_key(std::string_view conversation, std::string_view item_key, double last_at) {
  std::string k(conversation);
  k.push_back('\0');
  k += item_key;
  k.push_back('\0');
  k += plain_number(last_at);
  return k;
}

namespace {
// Pairs of item kind and heading, in the order the groups appear.
const std::pair<const char*, const char*> kGroups[] = {
    {"pull-request", "Pull requests"}, {"document", "Documents"}, {"issue", "Issues"}, {"artifact", "Artifacts and pages"},
    {"link", "Links"}, {"image", "Images"}, {"file", "Files"}, {"commit", "Commits"}, {"branch", "Branches"}};
}  // namespace

bool listed_kind(std::string_view kind) {
  for (const auto& group : kGroups)
    if (kind == group.first) return true;
  return false;
}

// Goes through the table rather than the items, so groups follow the table's order and items keep
// their own order within a group. Kinds not in the table are dropped, and so are empty groups.
std::vector<ItemGroup> group_items(const std::vector<api::LibraryItem>& items, bool studio) {
  std::vector<ItemGroup> out;
  for (const auto& [kind, title] : kGroups) {
    ItemGroup g{kind, title, {}};
    for (const auto& it : items)
      if (it.kind == kind) g.items.push_back(&it);
    if (g.items.empty()) continue;
    if (g.kind == "pull-request") {
      if (studio) {
        g.title = "Updates to review";
      } else {
        bool gitlab = false, other = false;
        // An item without a URL counts as not GitLab, so GitLab items beside it give the mixed
        // heading.
        for (const auto* it : g.items) (it->url && forge::is_gitlab_url(*it->url) ? gitlab : other) = true;
        g.title = gitlab && other ? "Pull & merge requests" : gitlab ? "Merge requests" : "Pull requests";
      }
    }
    out.push_back(std::move(g));
  }
  return out;
}

// When several items share a path, the last one's conversation wins. Items lacking a path or a
// conversation are skipped.
std::unordered_map<std::string, std::string> file_owners(const std::vector<const api::LibraryItem*>& items) {
  std::unordered_map<std::string, std::string> out;
  for (const auto* it : items)
    if (it->path && it->conversation_id) out[*it->path] = *it->conversation_id;
  return out;
}

// Takes the list by value so that ids and titles can be moved into the map; a caller that moves
// its list in avoids copying them.
std::unordered_map<std::string, std::string> conversation_title_map(std::vector<api::ConversationSummary> list) {
  std::unordered_map<std::string, std::string> out;
  out.reserve(list.size());
  for (auto& c : list) out[std::move(c.id)] = c.title.empty() ? std::string("Untitled agent") : std::move(c.title);
  return out;
}

bool safe_link(std::string_view url) {
  std::string lower;
  for (char c : url.substr(0, 8)) lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  return lower.starts_with("http://") || lower.starts_with("https://") || lower.starts_with("mailto:");
}

}  // namespace library
