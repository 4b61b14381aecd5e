#pragma once
// The small answers of the hub writes that create workspaces, groups, spaces and drafts, close panes
// and move free terminals into spaces. Read from the parsed answer only.

#include <optional>
#include <string>
#include <string_view>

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

// The answer of a hub write once its status has passed the hub client's status check: the status
// and the body, not yet parsed.
struct WriteAnswer {
  int status = 200;
  std::string_view body;
};

// Whether an answer carried nothing: status 204, or a body of nothing but white space.
bool answered_nothing(const WriteAnswer& answer);

// "{method} {path} answered nothing".
corvex::Error answered_nothing_error(std::string_view method, std::string_view path);

// The parsed body of an answer that must carry one: nothing is the "answered nothing" error, a
// body that is not one JSON value the JSON reader's error.
corvex::Result<json::Value> parse_write_answer(std::string_view method, std::string_view path,
                                               const WriteAnswer& answer);

// Reads the record that a write answers with, from the parsed body.
template <typename Record>
corvex::Result<Record> read_write_answer(std::string_view method, std::string_view path,
                                         const WriteAnswer& answer) {
  corvex::Result<json::Value> value = parse_write_answer(method, path, answer);
  if (!value) return value.take_error();
  return Record::from_value(*value);
}

// The answer of DELETE /api/tabs/{id}/panes/{paneId}. The pane is gone once the hub answers, so an
// answer that carries nothing (204) is a success with no tab to take, not a failure; any other
// answer is read as a ClosedPane.
corvex::Result<ClosedPane> read_closed_pane_answer(std::string_view path, const WriteAnswer& answer);

}  // namespace api
