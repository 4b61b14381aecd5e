#pragma once
// Free terminals (terminals the hub runs outside any space) and the paths found in terminal text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/fwd.h"
#include "result.h"

namespace json {
class Value;
}

namespace api {

struct FreeTerminal {
  std::string id;
  std::string folder;
  std::optional<std::string> tool;
  std::string title;
  std::optional<std::string> branch;

  static corvex::Result<FreeTerminal> from_json(std::string_view text);
  static corvex::Result<FreeTerminal> from_value(const json::Value& value);
  // The answer of GET /api/terminals.
  static corvex::Result<std::vector<FreeTerminal>> list_from_json(std::string_view text);

  bool operator==(const FreeTerminal&) const = default;
};
JSON_TYPE(FreeTerminal);

// One candidate string that the hub found to name a path.
struct TerminalPathHit {
  std::string text;
  std::string path;
  std::string kind;
  std::optional<std::string> conversation_id;
  bool openable = false;
  bool editable = false;
  double mtime_ms = 0;

  bool is_image() const { return kind == "image"; }
  // "mtimeMs" as whole milliseconds: NaN gives 0, values beyond the range give its nearest limit.
  int64_t mtime_ms_int() const;

  static corvex::Result<TerminalPathHit> from_value(const json::Value& value);
  // The answer of POST /api/panes/{id}/paths, which must be an array.
  static corvex::Result<std::vector<TerminalPathHit>> list_from_value(const json::Value& value);

  bool operator==(const TerminalPathHit&) const = default;
};
JSON_TYPE(TerminalPathHit);

// The hit for one candidate: the first whose text equals it byte for byte, or null.
const TerminalPathHit* find_path_hit(const std::vector<TerminalPathHit>& hits,
                                     std::string_view candidate);

}  // namespace api
