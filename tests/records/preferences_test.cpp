/*
 * Reads a preferences record and checks its defaults, its errors and the answers it gives about
 * agent tools. `tabNaming` is the one required field. read_both returns the record for inputs on
 * which the two readers agree, while text_error and value_error are called separately where their
 * results may differ.
 */
#include "api/records/preferences.h"

#include "../support/records.h"

namespace {
using api::Preferences;
using namespace records_test;

TEST(Preferences, AMinimalRecordTakesEveryDefault) {
  auto p = read_both<Preferences>(R"({"tabNaming": "agent"})");
  EXPECT_EQ(p.tab_naming, "agent");
  EXPECT_EQ(p.storage_dir, "");
  EXPECT_FALSE(p.custom_storage_dir || p.custom_agent_limit || p.custom_agent_default);
  EXPECT_FALSE(p.agent_limit || p.agent_launcher || p.home_dir || p.agent_rtk || p.agent_default);
  EXPECT_FALSE(p.agent_caveman.has_value());
  // `tabNaming` is the first element, and the other seventeen may be left out, so this equals the
  // minimal object.
  EXPECT_EQ(read_both<Preferences>(R"(["agent"])"), p);
}

TEST(Preferences, ReadingRules) {
  // A field that may be missing need not accept null: `agentLimit` takes it, `storageDir` and
  // `customStorageDir` don't. `tabNaming` is any string, not a fixed list. Numbers written as
  // floats are refused even when whole, and 1e3 appears in the message as `1000.0`. An unknown key
  // such as `theme` is skipped together with its nested content.
  const ErrorCase cases[] = {
      {R"({})", "missing field `tabNaming`"},
      {R"([])", "invalid length 0, expected struct Preferences with 18 elements"},
      {R"({"tabNaming": "x"})", ""},
      {R"({"tabNaming": "agent", "agentLimit": null})", ""},
      {R"({"tabNaming": "agent", "agentLimit": 4294967295})", ""},
      {R"({"tabNaming": "agent", "agentLimit": -1})", "invalid value: integer `-1`, expected u32"},
      {R"({"tabNaming": "agent", "agentLimit": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"tabNaming": "agent", "agentLimit": 3.0})", "invalid type: floating point `3.0`, expected u32"},
      {R"({"tabNaming": "agent", "defaultAgentLimit": 1e3})", "invalid type: floating point `1000.0`, expected u32"},
      {R"({"tabNaming": null})", "invalid type: null, expected a string"},
      {R"({"tabNaming": "agent", "agentCaveman": 1})", "invalid type: integer `1`, expected a string"},
      {R"({"tabNaming": "agent", "agentRtk": null, "homeDir": null, "agentDefault": null})", ""},
      {R"({"tabNaming": "agent", "storageDir": null})", "invalid type: null, expected a string"},
      {R"({"tabNaming": "agent", "customStorageDir": null})", "invalid type: null, expected a boolean"},
      {R"({"tabNaming": "agent", "agentRtk": {"claude": 1}})", "invalid type: integer `1`, expected a boolean"},
      {R"({"tabNaming": "agent", "agentRtk": []})", "invalid type: sequence, expected a map"},
      {R"({"tabNaming": "agent", "theme": [1, {"a": null}]})", ""},
      {R"("agent")", "invalid type: string \"agent\", expected struct Preferences"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_error<Preferences>(c.text), c.error) << c.text;
    EXPECT_EQ(value_error<Preferences>(c.text), c.error) << c.text;
  }
  EXPECT_EQ(text_error<Preferences>(R"({"tabNaming": "a", "tabNaming": "b"})"), "duplicate field `tabNaming`");
  // The parsed value no longer shows that the key came twice, so only the text reader can reject
  // it.
  EXPECT_EQ(value_error<Preferences>(R"({"tabNaming": "a", "tabNaming": "b"})"), "");
  // One element more than the eighteen fields. The text reader stops after the last field and
  // finds something where the array should end, while the value reader knows the full count and
  // reports 19.
  std::string nineteen = R"(["a", "", "", false, null, null, false, null, null, null, null, null, null, null, null, null, false, null, 1])";
  EXPECT_EQ(text_error<Preferences>(nineteen), "trailing characters");
  EXPECT_EQ(value_error<Preferences>(nineteen), "invalid length 19, expected fewer elements in array");
}

TEST(Preferences, CavemanHasThreeStatesAndRtkDefaultsToOn) {
  auto absent = read_both<Preferences>(R"({"tabNaming": "agent"})");
  auto null = read_both<Preferences>(R"({"tabNaming": "agent", "agentCaveman": null})");
  auto set = read_both<Preferences>(R"({"tabNaming": "agent", "agentCaveman": "caveman"})");
  // The outer optional tells whether the key was given and the inner one whether it held a level.
  // Absent leaves the outer empty; null sets the outer and leaves the inner empty. Flattening the
  // two would lose that difference.
  EXPECT_FALSE(absent.agent_caveman.has_value());
  ASSERT_TRUE(null.agent_caveman.has_value());
  EXPECT_FALSE(null.agent_caveman->has_value());
  EXPECT_EQ(set.caveman_level(), "caveman");
  EXPECT_EQ(null.caveman_level(), "");
  // An unknown level is kept without a reading error, but caveman_level() answers as it does for
  // null.
  EXPECT_EQ(read_both<Preferences>(R"({"tabNaming": "agent", "agentCaveman": "loud"})").caveman_level(), "");

  auto rtk = read_both<Preferences>(R"({"tabNaming": "agent", "agentRtk": {"claude": false, "codex": true}})");
  ASSERT_TRUE(rtk.agent_rtk);
  EXPECT_EQ(rtk.agent_rtk->size(), 2u);
  EXPECT_FALSE(rtk.rtk_on("claude"));
  // A tool is on unless its switch says false, so an empty map and a missing map give the same
  // answer.
  EXPECT_TRUE(read_both<Preferences>(R"({"tabNaming": "agent", "agentRtk": {}})").rtk_on("claude"));
  EXPECT_TRUE(absent.rtk_on("claude"));
  // A tool named twice keeps its later switch on both roads.
  EXPECT_TRUE(read_both<Preferences>(R"({"tabNaming": "agent", "agentRtk": {"claude": false, "claude": true}})").rtk_on("claude"));
  // The array form keeps the null of the three-state field apart from its absence.
  auto array_null = read_both<Preferences>(R"(["agent", "", "", false, null, null, false, null, null, null, null, null])");
  ASSERT_TRUE(array_null.agent_caveman.has_value());
  EXPECT_FALSE(array_null.agent_caveman->has_value());
  // agentCaveman is the twelfth element. Eleven elements stop just before it, whereas the twelve
  // above end with its null.
  EXPECT_FALSE(read_both<Preferences>(R"(["agent", "", "", false, null, null, false, null, null, null, null])").agent_caveman.has_value());
  EXPECT_TRUE(read_both<Preferences>(R"({"tabNaming": "both", "agentLauncher": "direct"})").launches_directly());
}

}  // namespace
