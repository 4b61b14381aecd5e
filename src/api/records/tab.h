#pragma once
// A tab of a space with its panes and layout, and the answer that resolves a tab id.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/creator.h"
#include "api/records/pane.h"
#include "api/records/pane_layout.h"
#include "json/fwd.h"
#include "result.h"

namespace json {
class Value;
}

namespace api {

// Where a tab's label comes from.
enum class LabelSource { Name, Agent, Number };

// How tabs are named; also the hub preference "tabNaming".
enum class TabNaming { Agent, Number, Both };

JSON_TYPE(LabelSource);
JSON_TYPE(TabNaming);

std::string_view wire_name(LabelSource source);
std::string_view wire_name(TabNaming naming);

struct TabSummary {
  std::string id;
  std::string space_id;
  uint32_t number = 0;
  std::optional<std::string> name;
  std::string label;
  LabelSource label_source = LabelSource::Number;
  TabNaming naming = TabNaming::Agent;
  std::vector<PaneSummary> panes;
  PaneLayout layout;
  std::optional<AgentActivity> activity;
  std::optional<std::string> parent_tab_id;
  bool preview = false;
  std::optional<Creator> created_by;

  static corvex::Result<TabSummary> from_json(std::string_view text);
  static corvex::Result<TabSummary> from_value(const json::Value& value);
  // The answer of GET /api/spaces/{id}/tabs: a JSON array of tabs.
  static corvex::Result<std::vector<TabSummary>> list_from_json(std::string_view text);

  bool operator==(const TabSummary&) const = default;
};
JSON_TYPE(TabSummary);

// A tab id resolved to the tab that holds it (GET /api/tabs/{id}).
struct TabTarget {
  TabSummary tab;
  std::string pane_id;
  std::optional<std::string> kind;

  static corvex::Result<TabTarget> from_json(std::string_view text);

  bool operator==(const TabTarget&) const = default;
};
JSON_TYPE(TabTarget);

}  // namespace api
