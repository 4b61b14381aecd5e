/*
 * Checks how the host records are read from JSON: which fields may be missing, which are required
 * and what an error says. Each record is read by from_json, and HostConnectionReport can also be
 * built by from_value from JSON that is already parsed.
 */
#include <gtest/gtest.h>

#include "api/records/host.h"
#include "json/json.h"

namespace {

// Cuts the position off a parse error so that the tests compare only its wording. It searches from
// the end, so an earlier " at line " inside the message would stay.
std::string without_position(std::string m) {
  auto at = m.rfind(" at line ");
  if (at != std::string::npos) m.erase(at);
  return m;
}

TEST(HostWireRecords, HubHostDefaultsAndErrors) {
  // Only id and name are given. The rest takes its default, and an unknown field is skipped even
  // when it holds nested values.
  auto h = api::HubHost::from_json(R"({"id":"a","name":"A","extra":[1,{"x":2}]})");
  ASSERT_TRUE(h) << h.error().message;
  EXPECT_FALSE(h->local);
  EXPECT_TRUE(h->urls.empty());
  EXPECT_FALSE(h->default_name);

  // A null in an optional field reads the same as leaving it out.
  auto full = api::HubHost::from_json(
      R"({"id":"a","name":"N","local":true,"defaultName":null,"icon":"/i","urls":["http://x"],"publicKey":"k","relayUrl":null,"lastUrl":"http://x"})");
  ASSERT_TRUE(full) << full.error().message;
  EXPECT_TRUE(full->local);
  EXPECT_EQ(full->icon, "/i");
  EXPECT_FALSE(full->relay_url);

  // A record may also come as an array, with its values in field order and the missing ones at the
  // end left at their defaults.
  auto positional = api::HubHost::from_json(R"(["a","N"])");
  EXPECT_TRUE(positional) << positional.error().message;

  // A repeated field is an error; the second value does not replace the first.
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {R"({"name":"A"})", "missing field `id`"},
      {R"({"id":"a","name":"A","id":"b"})", "duplicate field `id`"},
  };
  for (const auto& c : cases) {
    auto r = api::HubHost::from_json(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(without_position(r.error().message), c.error);
  }
  auto list = api::HubHost::list_from_json(R"([{"id":"a","name":"A"},{"id":"b","name":"B","local":true}])");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->size(), 2u);
}

TEST(HostWireRecords, ClaimedAndOffer) {
  auto c = api::Claimed::from_json(R"({"token":"t","server":{"id":"s","name":"S","publicKey":null},"x":1})");
  ASSERT_TRUE(c) << c.error().message;
  EXPECT_EQ(c->token, "t");
  EXPECT_FALSE(c->server.public_key);

  // The server part is complete, so the missing token is the only thing to report.
  auto no_token = api::Claimed::from_json(R"({"server":{"id":"s","name":"S"}})");
  ASSERT_FALSE(no_token);
  EXPECT_EQ(without_position(no_token.error().message), "missing field `token`");
  // A number is not turned into a string, so this token is refused.
  EXPECT_FALSE(api::Claimed::from_json(R"({"token":5,"server":{"id":"s","name":"S"}})"));

  auto offer = api::PairingOffer::from_json(R"({"code":"ABCDE-FGHJK","link":"corvex://pair?v=1"})");
  ASSERT_TRUE(offer);
  EXPECT_TRUE(offer->urls.empty());
}

TEST(HostWireRecords, ConnectionReport) {
  // The second path has no target and still reads, while a null ms is kept as no value and not as
  // 0.
  auto r = api::HostConnectionReport::from_json(
      R"({"paths":[{"kind":"lan","target":"http://a","status":"ok","ms":null},
                   {"kind":"relay","status":"failed","ms":12,"failure":{"summary":"s.","action":"a."}}]})");
  ASSERT_TRUE(r) << r.error().message;
  ASSERT_EQ(r->paths.size(), 2u);
  EXPECT_FALSE(r->paths[0].ms);
  EXPECT_FALSE(r->paths[0].failure);
  EXPECT_FALSE(r->warning);
  EXPECT_EQ(r->paths[1].ms, 12u);
  EXPECT_EQ(r->paths[1].failure->action, "a.");

  // One path with a status of the wrong type refuses the whole report.
  EXPECT_FALSE(api::HostConnectionReport::from_json(R"({"paths":[{"kind":"lan","status":3}]})"));
  auto v = json::parse(R"({"paths":[],"warning":{"summary":"w","action":"x"}})");
  ASSERT_TRUE(v);
  auto from_value = api::HostConnectionReport::from_value(*v);
  ASSERT_TRUE(from_value);
  EXPECT_EQ(from_value->warning->summary, "w");
}

}  // namespace
