/*
 * Turns a pull request summary into the short strings of its card and keeps the summaries those
 * cards are built from. Summaries enter through remember_all, which files them by url in one map;
 * card_rows then looks each reference up there and passes a hit to build_model, while a miss
 * leaves the row without a model. The map is per thread, so a summary remembered on one thread is
 * not found from another. The current time is an argument, so the age text stays as it was when
 * the model was built.
 */
#include "state/pr_cards.h"

#include <unordered_map>

#include "state/relative_time.h"
#include "base/unicode_text.h"

namespace pr_card {

namespace {

// Byte offset of the character at `index` (or the end).
std::size_t offset_of(std::string_view s, std::size_t index) {
  std::size_t i = 0;
  for (std::size_t k = 0; k < index && i < s.size(); ++k) unicode_text::next(s, i);
  return i;
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

std::unordered_map<std::string, api::PullRequestSummary>& cache() {
  thread_local std::unordered_map<std::string, api::PullRequestSummary> c;
  return c;
}

}  // namespace

// Lengths are counted in characters, and offset_of turns them into byte offsets, so a multi-byte
// character is not cut in half.
std::string truncate_chars(std::string_view text, std::size_t max) {
  std::size_t count = unicode_text::char_count(text);
  if (count <= max) return std::string(text);
  if (max == 0) return {};
  // One character of `max` goes to the ellipsis and the odd one of the rest to the head: 28 gives
  // a tail of 13 and a head of 14. The return for 0 must come first, since max - 1 would wrap
  // around.
  std::size_t tail = (max - 1) / 2, head = (max - 1) - tail;
  return std::string(text.substr(0, offset_of(text, head))) + "…" + std::string(text.substr(offset_of(text, count - tail)));
}

CardModel build_model(const api::PullRequestSummary& pr, std::int64_t now_ms) {
  CardModel m;
  if (!pr.branch.empty()) {
    std::string b = truncate_chars(pr.branch, 28);
    if (!pr.base_branch.empty()) b += " → " + truncate_chars(pr.base_branch, 16);
    m.branch_text = std::move(b);
  }
  std::vector<std::string> meta;
  if (m.branch_text) meta.push_back(*m.branch_text);
  if (pr.author) meta.push_back(*pr.author);
  std::string age = relative_time::short_age(pr.updated_at, now_ms);
  // Only an age that starts with a digit takes "ago"; any other text follows "updated" unchanged.
  if (age == "now") meta.push_back("updated just now");
  else if (!age.empty() && age[0] >= '0' && age[0] <= '9') meta.push_back("updated " + age + " ago");
  else meta.push_back("updated " + age);

  if (pr.check_counts) {
    const api::CheckCounts& c = *pr.check_counts;
    std::vector<std::string> parts;
    // Zero counts are left out, and when all three are zero checks_text stays unset.
    if (c.passed) parts.push_back("✓ " + std::to_string(c.passed));
    if (c.failed) parts.push_back("✗ " + std::to_string(c.failed));
    if (c.pending) parts.push_back("◷ " + std::to_string(c.pending));
    if (!parts.empty()) m.checks_text = join(parts, " · ");
  }
  // Five failing checks give three copied and more_failing 2.
  std::size_t copied = std::min<std::size_t>(pr.failing_checks.size(), 3);
  m.failing.assign(pr.failing_checks.begin(), pr.failing_checks.begin() + static_cast<std::ptrdiff_t>(copied));
  m.more_failing = pr.failing_checks.size() - copied;

  std::optional<std::string_view> word;
  if (pr.review_decision) {
    switch (*pr.review_decision) {
      case api::ReviewDecision::Approved: word = "Approved"; break;
      case api::ReviewDecision::ChangesRequested: word = "Changes requested"; break;
      case api::ReviewDecision::ReviewRequired: word = "Review required"; break;
    }
  }
  std::vector<std::string> names;
  // Under a decision word, reviewers who only commented are dropped; without a decision every
  // reviewer is listed, in the order of the reviews.
  for (const auto& r : pr.reviews)
    if (!word || r.verdict != api::ReviewVerdict::Commented) names.push_back(r.author);
  if (word && !names.empty()) m.review_text = std::string(*word) + " · " + join(names, ", ");
  else if (word) m.review_text = std::string(*word);
  else if (!names.empty()) m.review_text = "Commented · " + join(names, ", ");

  switch (pr.status) {
    case api::PullRequestStatus::Open: m.state_word = "Open"; break;
    case api::PullRequestStatus::Draft: m.state_word = "Draft"; break;
    case api::PullRequestStatus::Merged: m.state_word = "Merged"; break;
    case api::PullRequestStatus::Closed: m.state_word = "Closed"; break;
  }
  m.meta = join(meta, " · ");
  m.title = pr.title;
  m.status = pr.status;
  m.number = pr.number;
  return m;
}

void remember_all(const std::vector<api::PullRequestGroup>& groups) {
  auto& c = cache();
  // A url seen again replaces the stored summary, so the last one in group order wins.
  for (const auto& g : groups)
    for (const auto& pr : g.pull_requests) c.insert_or_assign(pr.url, pr);
}

// Hands out a copy, so a later remember_all cannot change what the caller holds.
std::optional<api::PullRequestSummary> cached(std::string_view url) {
  const auto& c = cache();
  auto it = c.find(std::string(url));
  if (it == c.end()) return std::nullopt;
  return it->second;
}

std::vector<CardRow> card_rows(std::vector<CardRef> refs, std::int64_t now_ms) {
  std::vector<CardRow> rows;
  rows.reserve(refs.size());
  for (CardRef& ref : refs) {
    std::optional<CardModel> model;
    if (auto entry = cached(ref.url)) model = build_model(*entry, now_ms);
    // The reference is moved only here, after the lookup has read its url.
    rows.push_back({std::move(ref), std::move(model)});
  }
  return rows;
}

}  // namespace pr_card
