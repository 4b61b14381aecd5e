// Web images of rendered markdown: the transfer stops at the byte limit (an endless or huge
// answer costs no more), error statuses fail, and a stalled answer ends at the time limit.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "../remote/hub_process.h"
#include "views/markdown/fetch.h"

namespace {

using namespace std::chrono_literals;

corvex::test::HubProcess& hub() {
  static auto* h = new corvex::test::HubProcess(std::vector<std::string>{});
  return *h;
}

TEST(WebImage, StopsReadingAtTheLimit) {
  ASSERT_TRUE(hub().started());
  hub().reset();
  std::string chunk(800, 'x');
  // Four chunks, then the answer stays open: only a reader that stops at the limit returns soon.
  hub().add_route(R"({"path":"/img/endless","stream":{"chunks":[")" + chunk + R"(",")" + chunk + R"(",")" + chunk +
                  R"(",")" + chunk + R"("],"hold":true}})");
  auto start = std::chrono::steady_clock::now();
  auto r = forge_text::fetch_web_image(hub().url() + "/img/endless", 1000, 10s);
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(r->size(), 1000u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST(WebImage, ErrorStatusesAndStallsFail) {
  ASSERT_TRUE(hub().started());
  hub().reset();
  hub().add_route(R"({"path":"/img/missing","status":404,"text":"no"})");
  hub().add_route(R"({"path":"/img/small","text":"png"})");
  hub().add_route(R"({"path":"/img/stalled","stream":{"chunks":["a"],"hold":true}})");
  auto missing = forge_text::fetch_web_image(hub().url() + "/img/missing", 1000);
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().message.find("status 404"), std::string::npos);
  auto small = forge_text::fetch_web_image(hub().url() + "/img/small", 1000);
  ASSERT_TRUE(small.ok());
  EXPECT_EQ(*small, "png");
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(forge_text::fetch_web_image(hub().url() + "/img/stalled", 1000, 1s).ok());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

}  // namespace
