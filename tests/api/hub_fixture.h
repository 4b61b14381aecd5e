#pragma once
// One fixture hub per test program, and clients of it as a paired host and as this computer.

#include <gtest/gtest.h>

#include <string>

#include "../remote/hub_process.h"
#include "api/client.h"
#include "json/json.h"
#include "remote/connection.h"

namespace api_test {

corvex::test::HubProcess& hub();

struct Seen {
  std::string method;
  std::string target;
  std::optional<std::string> body;
  std::optional<std::string> content_type;
};

// The latest request the hub received.
inline Seen last_request() {
  json::Value log = hub().requests();
  Seen s;
  if (!log.is_array() || log.as_array().empty()) return s;
  const json::Value& e = log.as_array().back();
  s.method = e.find("method")->as_string();
  s.target = e.find("target")->as_string();
  if (const json::Value* b = e.find("body"); b && b->is_string() && !b->as_string().empty()) s.body = b->as_string();
  if (const json::Value* h = e.find("headers")) {
    if (const json::Value* t = h->find("content-type"); t && t->is_string()) s.content_type = t->as_string();
  }
  return s;
}

// Answers the next request to any path shaped like `target` (same segment count) with this route.
inline void answer_next(const std::string& method, const std::string& target, const std::string& route_rest) {
  std::string p = target.substr(0, target.find('?'));
  std::string templ = "/api";
  size_t n = 0;
  for (size_t i = 5; i <= p.size();) {  // after "/api/"
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    templ += "/{s" + std::to_string(n++) + "}";
    i = j + 1;
  }
  hub().add_route("{\"method\":\"" + method + "\",\"path\":\"" + templ + "\",\"times\":1," + route_rest + "}");
}

class HubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(hub().started());
    hub().reset();
  }
  static corvex::remote::Host paired_host() {
    corvex::remote::Host h;
    h.id = hub().server_id();
    h.name = "Studio";
    h.urls = {hub().url()};
    h.token = hub().token();
    return h;
  }
  static api::ApiClient paired() { return api::ApiClient(corvex::remote::Connection::create(paired_host())); }
  static api::ApiClient local(std::string token) {
    corvex::remote::Host h = paired_host();
    h.id = "local";
    h.token = std::move(token);
    return api::ApiClient(corvex::remote::Connection::create(h));
  }
};

template <typename R>
std::string outcome(const R& r) {
  return r.ok() ? "ok" : r.error().message;
}

}  // namespace api_test
