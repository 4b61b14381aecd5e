#pragma once
// The small answers of the hub writes that create workspaces, groups, spaces and drafts, close panes
// and move free terminals into spaces. Read from the parsed answer only; what counts as no answer
// at all is the hub client's (ApiClient::send_json).

#include <optional>
#include <string>

#include "api/records/tab.h"
#include "json/value.h"
#include "json/fwd.h"
#include "result.h"

namespace api {

// What a create request made or kept.
struct Created {
  std::string id;

  static corvex::Result<Created> from_value(const json::Value& value);
  bool operator==(const Created&) const = default;
};
JSON_TYPE(Created);

// A new draft space and the tab the hub opened in it.
struct DraftStarted {
  std::string id;
  TabSummary tab;

  static corvex::Result<DraftStarted> from_value(const json::Value& value);
  bool operator==(const DraftStarted&) const = default;
};
JSON_TYPE(DraftStarted);

// The tab a pane was closed from, after the close.
struct ClosedPane {
  std::optional<TabSummary> tab;

  static corvex::Result<ClosedPane> from_value(const json::Value& value);
  bool operator==(const ClosedPane&) const = default;
};
JSON_TYPE(ClosedPane);

// The space a free terminal became and the tab that now holds the terminal.
struct FreeTerminalSpace {
  std::string space_id;
  TabSummary tab;

  static corvex::Result<FreeTerminalSpace> from_value(const json::Value& value);
  bool operator==(const FreeTerminalSpace&) const = default;
};
JSON_TYPE(FreeTerminalSpace);

}  // namespace api
