#pragma once
// Small builders of hub records for the workbench tests.
#include <gtest/gtest.h>

#include <string>

#include "api/records/tab.h"

namespace wb_test {

inline api::TabSummary tab(const std::string& json) {
  auto t = api::TabSummary::from_json(json);
  EXPECT_TRUE(t) << (t ? "" : t.error().message) << "\n" << json;
  return t ? *t : api::TabSummary{};
}

// A tab of single-pane or split form: panes given as JSON objects, layout as JSON.
inline std::string tab_json(const std::string& id, int number, const std::string& panes, const std::string& layout,
                            const std::string& extra = "") {
  return "{\"id\":\"" + id + "\",\"spaceId\":\"s-web\",\"number\":" + std::to_string(number) + ",\"label\":\"" + id +
         "\",\"panes\":[" + panes + "],\"layout\":" + layout + extra + "}";
}
inline std::string pane_json(const std::string& id, const std::string& extra = "") {
  return "{\"id\":\"" + id + "\",\"number\":1,\"label\":\"" + id + "\"" + extra + "}";
}
inline std::string leaf_json(const std::string& id) { return "{\"kind\":\"pane\",\"paneId\":\"" + id + "\"}"; }
inline std::string split_json(const std::string& id, const std::string& dir, double ratio, const std::string& a,
                              const std::string& b) {
  return "{\"kind\":\"split\",\"id\":\"" + id + "\",\"direction\":\"" + dir + "\",\"ratio\":" + std::to_string(ratio) +
         ",\"first\":" + a + ",\"second\":" + b + "}";
}
// A tab with one pane of the same id + "-p".
inline std::string single_tab_json(const std::string& id, int number, const std::string& pane_extra = "",
                                   const std::string& extra = "") {
  return tab_json(id, number, pane_json(id + "-p", pane_extra), leaf_json(id + "-p"), extra);
}

}  // namespace wb_test
