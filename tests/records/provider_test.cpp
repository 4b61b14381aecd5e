/*
 * Reads ProviderStatus records from JSON text, one at a time and as a list, and checks the values
 * or the exact error message that comes back. A record may be an object, where keys pick the
 * fields, or an array, where position does. Short inputs of either form fall back to the defaults
 * that the first test pins.
 */
#include "api/records/provider.h"

#include "../support/records.h"

namespace {

using namespace api;
using records_test::error_of;

TEST(ProviderStatus, EmptyObject) {
  auto p = ProviderStatus::from_json("{}");
  ASSERT_TRUE(p) << p.error().message;
  EXPECT_EQ(*p, ProviderStatus{});
  EXPECT_EQ(p->model_input, "");
  EXPECT_EQ(*ProviderStatus::from_json("[]"), *p);
}

TEST(ProviderStatus, Cases) {
  // Absence and null differ: path takes null, while hooks and modelInput may be left out but
  // refuse it. Keys match by exact case, so SignIn is an unknown key: its 5 is not type-checked
  // and it does not count as a repeat of signIn. The array form has 16 places, so a 17th element
  // is reported as trailing characters.
  records_test::expect_cases(
      {
          {R"({"path": null, "version": "1.2.3"})", "ok"},
          {R"({"signIn": "unknown"})", "ok"},
          {R"({"signIn": "maybe", "SignIn": 5})", "ok"},
          {R"({"hooks": null})", "invalid type: null, expected a boolean"},
          {R"({"hooks": "yes"})", "invalid type: string \"yes\", expected a boolean"},
          {R"({"modelInput": null})", "invalid type: null, expected a string"},
          {R"({"version": true})", "invalid type: boolean `true`, expected a string"},
          {R"({"efforts": {}})", "invalid type: map, expected a sequence"},
          {R"({"login": 5})", "invalid type: integer `5`, expected a string"},
          {R"({"models": [null]})", "invalid type: null, expected struct AgentModelOption"},
          {R"({"models": [{}]})", "ok"},
          {R"({"tool": "a", "tool": "b"})", "duplicate field `tool`"},
          {R"(["t", "n", "/bin/t", "1", "signed-in", "me", true, false, true, "list", [], [], "i", "l", "d", false])",
           "ok"},
          {R"(["t", "n", "/bin/t", "1", "signed-in", "me", true, false, true, "list", [], [], "i", "l", "d", false, 1])",
           "trailing characters"},
      },
      [](std::string_view t) { return ProviderStatus::from_json(t); });

  // Four elements reach as far as version; the fields after it keep their defaults.
  auto four = ProviderStatus::from_json(R"(["t", "n", null, "1.2.3"])");
  ASSERT_TRUE(four);
  EXPECT_EQ(four->tool, "t");
  EXPECT_EQ(four->version, "1.2.3");
  EXPECT_EQ(four->path, std::nullopt);
  EXPECT_EQ(four->sign_in, "");
  auto flags = ProviderStatus::from_json(R"({"hooks": true, "seats": false, "SignIn": "signed-in"})");
  ASSERT_TRUE(flags);
  EXPECT_TRUE(flags->hooks);
  EXPECT_FALSE(flags->resume || flags->seats);
  EXPECT_EQ(flags->sign_in, "");
}

TEST(ProviderStatus, List) {
  auto none = ProviderStatus::list_from_json("[]");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  EXPECT_EQ(error_of(ProviderStatus::list_from_json(R"([{}, {"custom": null}])")),
            "invalid type: null, expected a boolean");
  // Forms can be mixed: the model inside this positional record is a keyed object.
  auto full = ProviderStatus::list_from_json(
      R"([["t", "n", "/bin/t", "1", "signed-in", "me", true, false, true, "list", [{"id": "m", "label": "M"}], ["low"], "i", "l", "d", true]])");
  ASSERT_TRUE(full) << full.error().message;
  const ProviderStatus& p = (*full)[0];
  EXPECT_EQ(p.account, "me");
  EXPECT_EQ(p.models, (std::vector<AgentModelOption>{{"m", "M"}}));
  EXPECT_EQ(p.efforts, std::vector<std::string>{"low"});
  EXPECT_EQ(p.docs, "d");
  EXPECT_TRUE(p.custom);
}

}  // namespace
