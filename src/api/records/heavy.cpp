/*
 * Reads the queue of heavy commands and the list of shell agents from JSON, and decides which time
 * and which label their rows show. The tables only fill the fields; shown_time and label then
 * choose among them, so the optional fields matter as much by their absence as by their value.
 */
#include "api/records/heavy.h"

#include "api/records/read.h"
#include "json/record.h"

namespace api {

// "conversationId" may be left off where the array form ends, which then fails on "queuedAt".
JSON_TYPE(HeavyCommand) {
  static const auto r = json::Record<HeavyCommand>("HeavyCommand")
                            .required("id", &HeavyCommand::id)
                            .required("pid", &HeavyCommand::pid)
                            .required("command", &HeavyCommand::command)
                            .required("cwd", &HeavyCommand::cwd)
                            .optional_default("conversationId", &HeavyCommand::conversation_id)
                            .required("queuedAt", &HeavyCommand::queued_at)
                            .optional("startedAt", &HeavyCommand::started_at)
                            .required("state", &HeavyCommand::state)
                            .optional_default("priority", &HeavyCommand::priority);
  return r;
}

// A queue without "commands" reads as an empty one, but "slots" must be present.
JSON_TYPE(HeavyQueue) {
  static const auto r = json::Record<HeavyQueue>("HeavyQueue")
                            .required("slots", &HeavyQueue::slots)
                            .defaulted("commands", &HeavyQueue::commands);
  return r;
}

JSON_TYPE(ShellAgent) {
  static const auto r = json::Record<ShellAgent>("ShellAgent")
                            .required("spaceId", &ShellAgent::space_id)
                            .required("tabId", &ShellAgent::tab_id)
                            .required("paneId", &ShellAgent::pane_id)
                            .required("location", &ShellAgent::location)
                            .required("tool", &ShellAgent::tool)
                            .required("activity", &ShellAgent::activity)
                            .optional("title", &ShellAgent::title)
                            .defaulted("tabNumber", &ShellAgent::tab_number, 0u)
                            .defaulted("pane", &ShellAgent::pane, 0u)
                            .optional_default("tabName", &ShellAgent::tab_name)
                            .defaulted("numbered", &ShellAgent::numbered, false);
  return r;
}

// A start time alone is not enough. Queued at 1000 and started at 5000, a command shows 5000 while
// its state is "running" and 1000 in any other state; a running command with no start time also
// shows 1000.
int64_t HeavyCommand::shown_time() const {
  if (is_running() && started_at) return *started_at;
  return queued_at;
}

// The first source that applies wins: tab name, then tab number, then title, then the tool's name.
// A title is therefore ignored on a numbered tab.
std::string ShellAgent::label(std::string_view tool_name) const {
  if (tab_name) return *tab_name;
  if (numbered) {
    std::string out = "Tab " + std::to_string(tab_number);
    // `pane` counts from zero and the first pane is not mentioned: tab 3 gives "Tab 3" for pane 0
    // and "Tab 3 › 2" for pane 1. Widening before adding 1 keeps the largest 32-bit value from
    // wrapping to 0.
    if (pane != 0) out += " \u203a " + std::to_string(uint64_t{pane} + 1);
    return out;
  }
  if (title) return *title;
  return std::string(tool_name);
}

corvex::Result<HeavyCommand> HeavyCommand::from_json(std::string_view text) {
  return records::read_text<HeavyCommand>(text);
}
corvex::Result<HeavyQueue> HeavyQueue::from_json(std::string_view text) {
  return records::read_text<HeavyQueue>(text);
}
corvex::Result<ShellAgent> ShellAgent::from_json(std::string_view text) {
  return records::read_text<ShellAgent>(text);
}
corvex::Result<std::vector<ShellAgent>> ShellAgent::list_from_json(std::string_view text) {
  return records::read_text<std::vector<ShellAgent>>(text);
}

}  // namespace api
