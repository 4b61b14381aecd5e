/*
 * Maps free terminals and path hits to JSON, and offers two helpers on the parsed hits: one turns
 * the modification time into an integer, the other looks up a hit by its text. Lists are read as
 * one vector through the same element mapping as a single record.
 */
#include "api/records/terminal.h"

#include <cmath>
#include <limits>

#include "api/records/read.h"
#include "json/record.h"

namespace api {

JSON_TYPE(FreeTerminal) {
  static const auto r = json::Record<FreeTerminal>("FreeTerminal")
                            .required("id", &FreeTerminal::id)
                            .required("folder", &FreeTerminal::folder)
                            .optional_default("tool", &FreeTerminal::tool)
                            .defaulted("title", &FreeTerminal::title)
                            .optional_default("branch", &FreeTerminal::branch);
  return r;
}

// No key is registered as required, unlike the id and folder of a FreeTerminal. The time is stored
// as the double that was read and is narrowed only in mtime_ms_int.
JSON_TYPE(TerminalPathHit) {
  static const auto r = json::Record<TerminalPathHit>("TerminalPathHit")
                            .defaulted("text", &TerminalPathHit::text)
                            .defaulted("path", &TerminalPathHit::path)
                            .defaulted("kind", &TerminalPathHit::kind)
                            .optional_default("conversationId", &TerminalPathHit::conversation_id)
                            .defaulted("openable", &TerminalPathHit::openable, false)
                            .defaulted("editable", &TerminalPathHit::editable, false)
                            .defaulted("mtimeMs", &TerminalPathHit::mtime_ms, 0.0);
  return r;
}

corvex::Result<FreeTerminal> FreeTerminal::from_json(std::string_view text) {
  return records::read_text<FreeTerminal>(text);
}
corvex::Result<FreeTerminal> FreeTerminal::from_value(const json::Value& value) {
  return records::read_value<FreeTerminal>(value);
}
corvex::Result<std::vector<FreeTerminal>> FreeTerminal::list_from_json(std::string_view text) {
  return records::read_text<std::vector<FreeTerminal>>(text);
}

corvex::Result<TerminalPathHit> TerminalPathHit::from_value(const json::Value& value) {
  return records::read_value<TerminalPathHit>(value);
}
corvex::Result<std::vector<TerminalPathHit>> TerminalPathHit::list_from_value(const json::Value& value) {
  return records::read_value<std::vector<TerminalPathHit>>(value);
}

// Converting a double outside the int64_t range is undefined behaviour, so each such case is
// settled before the cast. NaN needs its own test because it compares false with everything and
// would slip past both bounds; the infinities are caught by the bounds. The cast then drops the
// fraction towards zero: 1500.9 gives 1500 and -1.5 gives -1.
int64_t TerminalPathHit::mtime_ms_int() const {
  if (std::isnan(mtime_ms)) return 0;
  // 2^63 is exactly representable; anything at or past it is the top of the range.
  if (mtime_ms >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  if (mtime_ms <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(mtime_ms);
}

// A linear search, so when texts repeat the earliest hit wins. The result points into hits: it
// must not outlive the vector or be used after the vector changes, and passing a temporary vector
// would leave it dangling.
const TerminalPathHit* find_path_hit(const std::vector<TerminalPathHit>& hits,
                                     std::string_view candidate) {
  for (const TerminalPathHit& hit : hits)
    if (hit.text == candidate) return &hit;
  return nullptr;
}

}  // namespace api
