// What a parsed Value holds on the heap, counted by the allocator: a large answer read as a value
// costs a few times its text, not tens of times.

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <new>
#include <string>

#include "json/json.h"

namespace {
std::size_t g_live = 0;  // bytes the allocator handed out and has not had back
}  // namespace

void* operator new(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  g_live += malloc_usable_size(p);
  return p;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  g_live -= malloc_usable_size(p);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

// A listing shaped like the hub's answers: records with short and long strings, numbers, flags,
// nulls, nested records and small lists.
std::string listing(std::size_t bytes) {
  std::string out = "[";
  for (int i = 0; out.size() < bytes; ++i) {
    std::string n = std::to_string(i);
    if (i) out += ",";
    out += R"({"id":"c-)" + n + R"(","spaceId":"s-)" + std::to_string(i % 40) + R"(","title":"Refactor the cart totals and their tests )" +
           n + R"(","seat":"claude:opus","activity":")" + (i % 3 ? "idle" : "working") +
           R"(","terminalOpen":true,"lastActivityAt":)" + std::to_string(1700000000000 + i) +
           R"(,"lastAction":"Ran the unit tests: 214 passed, 2 failed","unread":)" + std::to_string(i % 9) +
           R"(,"model":null,"steps":[{"name":"Read","done":true},{"name":"Edit","done":false}],"labels":["ui","p)" +
           std::to_string(i % 4) + R"("],"usage":{"input":)" + std::to_string(1000 + i * 37) + R"(,"cost":0.25}})";
  }
  return out + "]";
}

// The worst shape: nothing but short numbers in small lists.
std::string numbers(std::size_t bytes) {
  std::string out = "[";
  for (int i = 0; out.size() < bytes; ++i) {
    if (i) out += ",";
    out += "[" + std::to_string(i % 1000) + "," + std::to_string(i % 7) + ",0.5,true,null]";
  }
  return out + "]";
}

double held_per_byte(const std::string& text) {
  std::size_t before = g_live;
  json::Result<json::Value> v = json::parse(text);
  EXPECT_TRUE(v);
  std::size_t held = g_live - before;
  return static_cast<double>(held) / static_cast<double>(text.size());
}

}  // namespace

TEST(Footprint, ValueOfALargeAnswerCostsAFewTimesItsText) {
  const std::string text = listing(8u << 20);
  EXPECT_LE(held_per_byte(text), 3.0);  // about 2.3
}

TEST(Footprint, ShortNumbersCostTheMost) {
  const std::string text = numbers(4u << 20);
  EXPECT_LE(held_per_byte(text), 6.0);  // about 4.8
}

TEST(Footprint, ParsingLeavesNothingBehind) {
  const std::string text = listing(1u << 20);
  std::size_t before = g_live;
  { auto v = json::parse(text); }
  { auto v = json::parse(text.substr(0, text.size() - 1)); }  // fails at the end: partial lists freed
  EXPECT_EQ(g_live, before);
}
