/*
 * Holds the latest inbox load, answers lookups on it and builds the texts shown for queued
 * messages. A load passes through target_keys, which names the keys to look up, and then store,
 * which replaces entries and targets together and reports whether anything differed. The lookups
 * scan the stored entries and return copies, so a result outlives the next store. The text and
 * parsing functions keep no state.
 */
#include "views/chat/inbox.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <set>

#include "json/json.h"
#include "json/value.h"
#include "views/ui/rows.h"

namespace inbox {
namespace {

// Numbers compare as numbers: a NaN equals nothing, itself included.
bool same_number(const std::optional<double>& a, const std::optional<double>& b) {
  // Presence is compared first, so the dereference below is reached only when both hold a value;
  // two absent values are equal. An entry with a NaN reset time makes each store that includes it
  // report a change.
  if (a.has_value() != b.has_value()) return false;
  return !a || *a == *b;
}

bool same_sender(const api::InboxSender& a, const api::InboxSender& b) {
  return a.conversation_id == b.conversation_id && a.pane_id == b.pane_id && a.name == b.name && a.tool == b.tool;
}

// Compares field by field, so a field left out here can change without store reporting it. The
// message counts are compared before the loop, which keeps the index valid for both lists.
bool same_entry(const api::InboxEntry& a, const api::InboxEntry& b) {
  if (a.id != b.id || a.kind != b.kind || a.tab_id != b.tab_id || a.pane_id != b.pane_id ||
      a.conversation_id != b.conversation_id || a.name != b.name || a.draft != b.draft || a.delivery != b.delivery ||
      !same_number(a.resets_at, b.resets_at) || a.tool != b.tool || a.messages.size() != b.messages.size())
    return false;
  for (std::size_t i = 0; i < a.messages.size(); ++i) {
    const auto &x = a.messages[i], &y = b.messages[i];
    if (x.id != y.id || x.text != y.text || !(x.created_at == y.created_at) || !same_sender(x.from, y.from)) return false;
  }
  return true;
}

// Returns a reference to one of its arguments, so they must outlive the result. The second is
// returned even when absent or empty, so callers still have to check it.
const std::optional<std::string>& first_present(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  return a && !a->empty() ? a : b;
}

std::optional<std::string> party(const json::Value* v, std::string_view key) {
  if (!v || !v->is_object()) return std::nullopt;
  const auto* m = v->find(key);
  if (!m || !m->is_string()) return std::nullopt;
  return m->as_string();
}

}  // namespace

// Entries are compared by position, so the same entries in another order count as a change. The
// comparisons must come before the moves, which overwrite the old load.
bool InboxStore::store(std::vector<api::InboxEntry> entries, Targets targets) {
  bool changed = entries.size() != entries_.size();
  for (std::size_t i = 0; !changed && i < entries.size(); ++i) changed = !same_entry(entries[i], entries_[i]);
  if (!changed) changed = targets != targets_;
  entries_ = std::move(entries);
  targets_ = std::move(targets);
  return changed;
}

// Each rule gets its own full pass, so a pane match late in the list still beats a conversation
// match near its start. An empty pane id skips both pane passes.
std::optional<api::InboxEntry> InboxStore::entry_for(const std::optional<std::string>& conversation_id,
                                                     const std::string& pane_id) const {
  // The entry that names the pane comes first: the hub may key it by another id and leave out its
  // conversation. Then the conversation's entry, then a pane recipient of the pane's own id.
  if (!pane_id.empty())
    for (const auto& e : entries_)
      if (e.pane_id && *e.pane_id == pane_id) return e;
  if (conversation_id)
    for (const auto& e : entries_)
      if (e.conversation_id && *e.conversation_id == *conversation_id) return e;
  if (!pane_id.empty())
    for (const auto& e : entries_)
      if (e.kind == "pane" && e.id == pane_id) return e;
  return std::nullopt;
}

std::optional<api::InboxEntry> InboxStore::entry_by_id(const std::string& id) const {
  for (const auto& e : entries_)
    if (e.id == id) return e;
  return std::nullopt;
}

std::optional<api::TabTarget> InboxStore::tab_target(const std::string& key) const {
  auto it = targets_.find(key);
  if (it == targets_.end()) return std::nullopt;
  // A key stored without a target gives the same empty result as an unknown key.
  return it->second;
}

std::vector<std::string> target_keys(const std::vector<api::InboxEntry>& entries) {
  std::set<std::string> keys;
  for (const auto& e : entries) {
    for (const auto* k : {&e.pane_id, &e.conversation_id, &e.tab_id}) {
      if (*k && !(*k)->empty()) {
        keys.insert(**k);
        // One key per entry: an empty pane id, conversation "c7" and tab "t2" give only "c7".
        break;
      }
    }
    for (const auto& m : e.messages) {
      const auto& k = first_present(m.from.pane_id, m.from.conversation_id);
      if (k && !k->empty()) keys.insert(*k);
    }
  }
  return {keys.begin(), keys.end()};
}

// With messages created at 30, 10 and 20, the id of the one at 20 gives (2, 3). An id that is not
// in the list gives nothing.
std::optional<std::pair<std::size_t, std::size_t>> queue_position(const std::vector<api::InboxMessage>& messages,
                                                                  const std::string& message_id) {
  // Oldest first, in total order; messages of the same time keep the hub's order.
  auto order = rows::sorted_refs(messages, [](const api::InboxMessage& m) { return m.created_at; });
  for (std::size_t i = 0; i < order.size(); ++i)
    if (order[i]->id == message_id) return std::pair(i + 1, order.size());
  return std::nullopt;
}

std::string_view delivery_reason(std::string_view d) {
  if (d == "now") return "Goes to the agent in a moment: its prompt is empty";
  if (d == "at-stop") return "Waits for the agent to finish its turn";
  if (d == "at-reset") return "Waits for its account's usage limit to reset";
  if (d == "at-prompt") return "Waits for your next prompt, where you have a draft";
  if (d == "needs-you") return "Needs you: no account has room";
  // Any unknown or empty delivery value ends here. All results view string literals, so they stay
  // valid after the argument is gone.
  return "Waits until the agent is idle with an empty prompt";
}

std::string resets_in(double reset, double now) {
  double left_d = std::floor(reset - now);
  // Clamped before the cast, because converting a double outside the integer's range is undefined.
  // NaN and infinity become 0, as do past times and anything under one second, and all read
  // "resets now".
  std::int64_t left = std::isfinite(left_d) ? static_cast<std::int64_t>(std::clamp(left_d, 0.0, 9.0e15)) : 0;
  if (left <= 0) return "resets now";
  // At most the two largest units are shown and a zero second unit is left out: 90061 seconds give
  // "1d 1h", 86700 give "1d", 5400 give "1h 30m" and 45 give "<1m".
  std::int64_t days = left / 86400, hours = left % 86400 / 3600, minutes = left % 3600 / 60;
  std::string t;
  if (days > 0) t = std::to_string(days) + "d" + (hours ? " " + std::to_string(hours) + "h" : "");
  else if (left >= 3600) t = std::to_string(hours) + "h" + (minutes ? " " + std::to_string(minutes) + "m" : "");
  else if (left >= 60) t = std::to_string(minutes) + "m";
  else t = "<1m";
  return "resets in " + t;
}

std::string reason_line(std::string_view delivery, std::optional<double> resets_at, double now) {
  std::string reason(delivery_reason(delivery));
  // The reset time is added for this delivery value alone; the others ignore it even when it is
  // present.
  if (delivery == "needs-you" && resets_at) return reason + ", " + resets_in(*resets_at, now);
  return reason;
}

std::string clock_time(double epoch_ms) {
  // The bound also keeps the seconds within a 64-bit time_t for the cast below.
  if (!std::isfinite(epoch_ms) || std::fabs(epoch_ms) > 8.0e15) return {};
  // Floor rounds down before 1970 too: -1 ms falls in second -1, where truncation would give 0.
  std::time_t secs = static_cast<std::time_t>(std::floor(epoch_ms / 1000));
  std::tm local{};
  if (!localtime_r(&secs, &local)) return {};
  // Hours 0 and 12 both show as 12, and 15 shows as 3.
  int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d:%02d %s", hour, local.tm_min, local.tm_hour < 12 ? "AM" : "PM");
  return buf;
}

// Invalid JSON, a non-object or another type gives nothing. A missing or malformed party still
// gives an event, with that party's ids absent.
std::optional<MessageEvent> read_message_event(std::string_view line) {
  auto v = json::parse(line);
  if (!v || !v->is_object()) return std::nullopt;
  const auto* type = v->find("type");
  if (!type || !type->is_string() || type->as_string() != "message") return std::nullopt;
  const auto* from = v->find("from");
  const auto* to = v->find("to");
  // The braces fill MessageParty in declaration order, conversation before pane; both are strings,
  // so a swap would compile unnoticed.
  return MessageEvent{{party(from, "conversationId"), party(from, "paneId")}, {party(to, "conversationId"), party(to, "paneId")}};
}

}  // namespace inbox
