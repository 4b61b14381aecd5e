/*
 * Describes how pane records and the agent states around them are read from and written to the
 * hub's JSON. Each enum has one word table that serves both the codec and wire_name, so the two
 * cannot disagree on a word. PaneSummary nests the other records, so reading a pane also runs the
 * tables for its file, its mode, its activity and its waiting state. The from_json and from_value
 * pairs go through the shared readers and hand failure back in the Result.
 */
#include "api/records/pane.h"

#include "api/records/read.h"
#include "json/record.h"

namespace api {

namespace {

// The fallback turns a word outside this table into Other, so one new kind from the hub does not
// cost the whole pane. The word itself is not kept: WaitingKind has no room for it.
const json::Enum<WaitingKind>& waiting_kinds() {
  static const auto t = json::Enum<WaitingKind>("WaitingKind", {{"queued", WaitingKind::Queued},
                                                                {"background", WaitingKind::Background},
                                                                {"other", WaitingKind::Other}})
                            .other(WaitingKind::Other);
  return t;
}

// Unlike waiting_kinds, this table names no fallback value, and AgentActivity has no member that
// could stand for an unknown word.
const json::Enum<AgentActivity>& activities() {
  static const json::Enum<AgentActivity> t(
      "AgentActivity",
      {{"idle", AgentActivity::Idle}, {"working", AgentActivity::Working}, {"blocked", AgentActivity::Blocked}});
  return t;
}

const json::Enum<ConversationMode>& modes() {
  static const json::Enum<ConversationMode> t(
      "ConversationMode", {{"terminal", ConversationMode::Terminal}, {"chat", ConversationMode::Chat}});
  return t;
}

}  // namespace

JSON_TYPE(WaitingKind) { return waiting_kinds(); }
JSON_TYPE(AgentActivity) { return activities(); }
JSON_TYPE(ConversationMode) { return modes(); }

std::string_view wire_name(WaitingKind kind) { return waiting_kinds().name_of(kind); }
std::string_view wire_name(AgentActivity activity) { return activities().name_of(activity); }
std::string_view wire_name(ConversationMode mode) { return modes().name_of(mode); }

JSON_TYPE(PaneFileRef) {
  static const auto r = json::Record<PaneFileRef>("PaneFileRef")
                            .required("path", &PaneFileRef::path)
                            .required("name", &PaneFileRef::name);
  return r;
}

// "position" may be left off the array form (it comes before the required "since").
JSON_TYPE(AgentWaiting) {
  static const auto r = json::Record<AgentWaiting>("AgentWaiting")
                            .required("kind", &AgentWaiting::kind)
                            .required("command", &AgentWaiting::command)
                            .optional_default("position", &AgentWaiting::position)
                            .required("since", &AgentWaiting::since);
  return r;
}

// In the array form "mode", "tool", "file" and "waiting" may be left off where the array ends.
JSON_TYPE(PaneSummary) {
  // The order of these calls matters as well as the names, because the array form goes by
  // position. A new field put in the middle would shift the ones after it.
  static const auto r = json::Record<PaneSummary>("PaneSummary")
                            .required("id", &PaneSummary::id)
                            .required("number", &PaneSummary::number)
                            .optional("name", &PaneSummary::name)
                            .required("label", &PaneSummary::label)
                            .optional("conversationId", &PaneSummary::conversation_id)
                            .optional_default("mode", &PaneSummary::mode)
                            .optional("activity", &PaneSummary::activity)
                            .optional_default("tool", &PaneSummary::tool)
                            .optional("title", &PaneSummary::title)
                            .optional_default("file", &PaneSummary::file)
                            .optional_default("waiting", &PaneSummary::waiting);
  return r;
}

int64_t AgentWaiting::waited_ms(int64_t now_ms) const {
  // Saturating: a wild "since" from the hub must not overflow.
  if (now_ms <= since) return 0;
  // The subtraction is unsigned because the signed one could overflow: with now_ms at 1000 and
  // since at INT64_MIN the distance is 2^63 + 1000. Since now_ms is greater than since here, the
  // unsigned result is the true distance.
  uint64_t d = static_cast<uint64_t>(now_ms) - static_cast<uint64_t>(since);
  // The cap must come before the cast back to signed. A wait from 2000 to 5000 gives 3000, while
  // the 2^63 + 1000 case gives INT64_MAX.
  return d > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(d);
}

corvex::Result<PaneFileRef> PaneFileRef::from_json(std::string_view text) {
  return records::read_text<PaneFileRef>(text);
}
corvex::Result<PaneFileRef> PaneFileRef::from_value(const json::Value& value) {
  return records::read_value<PaneFileRef>(value);
}
corvex::Result<AgentWaiting> AgentWaiting::from_json(std::string_view text) {
  return records::read_text<AgentWaiting>(text);
}
corvex::Result<AgentWaiting> AgentWaiting::from_value(const json::Value& value) {
  return records::read_value<AgentWaiting>(value);
}
corvex::Result<PaneSummary> PaneSummary::from_json(std::string_view text) {
  return records::read_text<PaneSummary>(text);
}
corvex::Result<PaneSummary> PaneSummary::from_value(const json::Value& value) {
  return records::read_value<PaneSummary>(value);
}

}  // namespace api
