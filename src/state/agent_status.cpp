/*
 * Turns a seat string and a conversation record into the label and status line shown for an agent.
 * input_for reduces the record to the few facts the decision needs, and text picks the first of
 * them that applies, asking fmt_text for the wording of a wait. The label comes from the seat, or
 * from a fallback one, through lookup. Time is passed in as a number, and summarize is where the
 * wall clock enters, so text gives the same answer for the same input and time.
 */
#include "state/agent_status.h"

#include <chrono>

#include "base/unicode_text.h"

namespace agent_tool {

const std::array<CatalogueEntry, 17> kCatalogue{{
    {"claude", "Claude Code"}, {"codex", "Codex"},         {"gemini", "Gemini CLI"},      {"opencode", "OpenCode"},
    {"antigravity", "Antigravity"}, {"copilot", "GitHub Copilot"}, {"kiro", "Kiro"},      {"commandcode", "Command Code"},
    {"cursor", "Cursor"},      {"qwen", "Qwen Code"},      {"kimi", "Kimi"},              {"grok", "Grok"},
    {"kilo", "Kilo Code"},     {"devin", "Devin"},         {"amp", "Amp"},                {"aider", "Aider"},
    {"pi", "Pi"},
}};

ToolEntry lookup(std::string_view seat) {
  ToolEntry e;
  auto colon = seat.find(':');
  // With no colon, find gives npos and substr takes the whole string.
  e.tool = std::string(seat.substr(0, colon));
  if (colon == std::string_view::npos) {
    e.seat = "Active seat";
  } else {
    // "tool:seat", or "tool::seat" as the hub also writes it.
    std::string_view rest = seat.substr(colon + 1);
    // One extra colon at most is dropped: "claude::work" gives "work", and "claude:" leaves the
    // seat empty.
    if (!rest.empty() && rest.front() == ':') rest.remove_prefix(1);
    e.seat = std::string(rest);
  }
  e.name = e.tool;
  for (const auto& c : kCatalogue)
    if (c.id == e.tool) e.name = std::string(c.name);
  return e;
}

std::string name_or_agent(const std::optional<std::string>& seat, const std::optional<std::string>& fallback) {
  // A seat that is present but empty still wins over the fallback and yields an empty name.
  const std::optional<std::string>& taken = seat ? seat : fallback;
  if (!taken) return "Agent";
  ToolEntry e = lookup(*taken);
  if (taken->find(':') != std::string::npos) return e.name + " \u00b7 " + *taken;
  return e.name;
}

}  // namespace agent_tool

namespace fmt_text {

std::string elapsed(std::int64_t s) {
  if (s < 60) return std::to_string(s) + "s";
  if (s < 3600) return std::to_string(s / 60) + " min";
  // Both divisions drop the remainder: 7199 seconds give h = 1 and m = 119 % 60 = 59, so "1h 59
  // min".
  std::int64_t h = s / 3600, m = (s / 60) % 60;
  if (m == 0) return std::to_string(h) + "h";
  return std::to_string(h) + "h " + std::to_string(m) + " min";
}

std::string ordinal(std::uint32_t n) {
  const char* suffix = "th";
  // 11, 12 and 13 keep "th" in each hundred: 112 % 100 is 12, so "112th", while 122 gives "122nd".
  if (n % 100 != 11 && n % 100 != 12 && n % 100 != 13) {
    if (n % 10 == 1) suffix = "st";
    else if (n % 10 == 2) suffix = "nd";
    else if (n % 10 == 3) suffix = "rd";
  }
  return std::to_string(n) + suffix;
}

std::string elapsed_since(const api::AgentWaiting& w, std::int64_t now_ms) {
  const std::int64_t ms = w.waited_ms(now_ms);
  const std::int64_t s = ms / 1000 + (ms % 1000 >= 500 ? 1 : 0);  // to the nearest second, halves up
  std::string e = elapsed(s);
  // A queued wait without a position reads as first in line. Every other kind gets the background
  // wording below, so callers must pick out the kinds it fits, as text does.
  if (w.kind == api::WaitingKind::Queued)
    return "Waiting for a build slot: " + w.command + " (" + ordinal(w.position.value_or(1)) + " in line, " + e + ")";
  return "Running in background: " + w.command + " (" + e + ")";
}

}  // namespace fmt_text

namespace agent_status {

AgentStatusInput input_for(const api::ConversationSummary& c) {
  AgentStatusInput in;
  if (c.ended) {
    if (c.ended->exit_code) in.ended = EndedWithCode{*c.ended->exit_code};
    else in.ended = Ended{};
  }
  in.waiting = c.waiting ? &*c.waiting : nullptr;
  in.detail = c.last_action;
  // Starts false for an empty list, so a conversation without steps never counts as done.
  bool all_done = !c.steps.empty();
  for (const auto& s : c.steps) all_done = all_done && s.done;
  // A queued or background wait means that something is still going on, so it rules out "done"
  // even when all steps are.
  in.done_unseen = c.activity == api::AgentActivity::Idle && (!c.waiting || c.waiting->kind == api::WaitingKind::Other) &&
                   all_done && !c.seen;
  in.stopped = !c.ended && !c.terminal_open;
  in.lost = c.lost_at.has_value();
  in.activity = c.activity;
  return in;
}

std::string shorten_detail(std::string_view detail) {
  std::string joined;
  for (std::string_view word : unicode_text::split_white_space(detail)) {
    if (!joined.empty()) joined += ' ';
    joined += word;
  }
  std::u32string chars = unicode_text::to_u32(joined);
  if (chars.size() <= 80) return joined;
  // 79 characters and the ellipsis make 80. Cutting the UTF-32 form keeps a multi-byte character
  // whole, and trailing white space goes so that the ellipsis follows a word.
  std::u32string head = chars.substr(0, 79);
  while (!head.empty() && unicode_text::is_white_space(head.back())) head.pop_back();
  return unicode_text::to_utf8(head) + "\u2026";
}

std::string text(const AgentStatusInput& in, std::int64_t now_ms) {
  // The order is the priority: an end hides a loss, a loss hides a stop, and a stop hides the
  // activity.
  if (std::holds_alternative<Ended>(in.ended)) return "Ended";
  if (auto* e = std::get_if<EndedWithCode>(&in.ended)) return "Ended (exit " + std::to_string(e->code) + ")";
  if (in.lost) return "Lost: it stopped reporting";
  if (in.stopped) return "Stopped";
  switch (in.activity) {
    case api::AgentActivity::Idle:
      if (in.waiting && (in.waiting->kind == api::WaitingKind::Queued || in.waiting->kind == api::WaitingKind::Background))
        return fmt_text::elapsed_since(*in.waiting, now_ms);
      if (in.done_unseen) return "Done, not seen yet";
      return "Idle";
    case api::AgentActivity::Working:
      if (in.detail && !unicode_text::trim(*in.detail).empty()) return "Working: " + shorten_detail(*in.detail);
      return "Working";
    // Leaves the switch for the shared ending, which also gives a result for a value outside the
    // enum.
    case api::AgentActivity::Blocked: break;
  }
  return "Needs you";
}

std::int64_t wall_clock_ms() {
  auto d = std::chrono::system_clock::now().time_since_epoch();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
  return ms < 0 ? 0 : static_cast<std::int64_t>(ms);
}

AgentSummary summarize(const std::optional<std::string>& seat, const std::optional<std::string>& fallback,
                       const AgentStatusInput& in) {
  return {agent_tool::name_or_agent(seat, fallback), text(in, wall_clock_ms()), std::nullopt};
}

AgentSummary for_row(const api::ConversationSummary& c, const std::optional<std::string>& fallback) {
  return summarize(c.seat, fallback, input_for(c));
}

}  // namespace agent_status
