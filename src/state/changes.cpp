/*
 * Ties topics to their wire names and keeps one atomic counter for each. Events and local changes
 * move the counters through bump; wait_for_topics remembers a sum of them and ends when it differs
 * or the period has passed. Table rows and counters are both indexed by the enum's number, so the
 * three must stay in step.
 */
#include "state/changes.h"

#include <atomic>

#include "json/value.h"

namespace changes {
namespace {

// Row i must hold the topic numbered i: wire_name indexes by the enum's value and does not check
// the topic field.
constexpr std::array<TopicEntry, kTopicCount> kTopics{{
    {ChangeTopic::Workspaces, "workspaces"},
    {ChangeTopic::Spaces, "spaces"},
    {ChangeTopic::Tabs, "tabs"},
    {ChangeTopic::Conversations, "conversations"},
    {ChangeTopic::Documents, "documents"},
    {ChangeTopic::Vault, "vault"},
    {ChangeTopic::Issues, "issues"},
    {ChangeTopic::Inbox, "inbox"},
    {ChangeTopic::ShellAgents, "shell-agents"},
    {ChangeTopic::Terminals, "terminals"},
    {ChangeTopic::Context, "context"},
    {ChangeTopic::Library, "library"},
    {ChangeTopic::Heavy, "heavy"},
    {ChangeTopic::Runners, "runners"},
    {ChangeTopic::Dashboards, "dashboards"},
}};

// Touched with relaxed order only, so seeing a counter move does not promise that other data
// written before the bump is visible.
std::array<std::atomic<std::uint64_t>, kTopicCount> g_counters{};

constexpr gui::Duration kLongestTick = std::chrono::milliseconds(250);

}  // namespace

const std::array<TopicEntry, kTopicCount>& topic_table() { return kTopics; }

std::string_view wire_name(ChangeTopic topic) {
  return kTopics[static_cast<std::size_t>(topic)].wire_name;
}

std::optional<ChangeTopic> topic_from_wire(std::string_view name) {
  for (const auto& entry : kTopics)
    if (entry.wire_name == name) return entry.topic;
  return std::nullopt;
}

std::optional<ChangeTopic> read_change_event(const json::Value& event) {
  const json::Value* type = event.find("type");
  if (!type || !type->is_string() || type->as_string() != "changed") return std::nullopt;
  const json::Value* name = event.find("topic");
  if (!name || !name->is_string()) return std::nullopt;
  auto topic = topic_from_wire(name->as_string());
  if (topic) bump(*topic);
  return topic;
}

void bump(ChangeTopic topic) {
  g_counters[static_cast<std::size_t>(topic)].fetch_add(1, std::memory_order_relaxed);
}

void bump_all() {
  for (const auto& entry : kTopics) bump(entry.topic);
}

std::uint64_t counter(ChangeTopic topic) {
  return g_counters[static_cast<std::size_t>(topic)].load(std::memory_order_relaxed);
}

std::uint64_t sum(const std::vector<ChangeTopic>& topics) {
  std::uint64_t total = 0;  // unsigned: wraps around
  for (ChangeTopic t : topics) total += counter(t);
  return total;
}

gui::Task<void> wait_for_topics(gui::AsyncApp cx, std::vector<ChangeTopic> topics,
                                gui::Duration period) {
  gui::App* app = cx.app();
  if (!app) co_return;
  // The coroutine starts suspended, so this runs at the first poll, not at creation.
  const std::uint64_t baseline = sum(topics);
  const gui::Instant start = app->now();
  const gui::Duration tick = period < kLongestTick ? period : kLongestTick;
  for (;;) {
    // The app is fetched again after each suspension, as it may be gone by then.
    app = cx.app();
    if (!app) co_return;
    const gui::Instant now = app->now();
    // A clock reading earlier than the start counts as no time passed.
    const gui::Duration elapsed = now > start ? now - start : gui::Duration::zero();
    if (elapsed >= period) co_return;
    // With a period of 600 ms the ticks fall at about 250, 500 and 750 ms, and the wait ends at
    // the third.
    co_await cx.timer(tick);
    if (sum(topics) != baseline) co_return;
  }
}

}  // namespace changes
