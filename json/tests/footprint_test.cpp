// What a parsed Value holds on the heap, counted by the allocator, and the resident peak while it
// is read: a large answer read as a value costs a few times its text, not tens of times.

#include <gtest/gtest.h>
#include <malloc.h>

#include <fstream>
#include <string>

#include "json/json.h"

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

// Bytes the allocator has handed out and not had back, from the heap and from maps of their own.
std::size_t live_bytes() {
  struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

double held_per_byte(const std::string& text) {
  std::size_t before = live_bytes();
  json::Result<json::Value> v = json::parse(text);
  EXPECT_TRUE(v);
  std::size_t held = live_bytes() - before;
  return static_cast<double>(held) / static_cast<double>(text.size());
}

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
std::size_t status_kib(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field + ":", 0) == 0) return std::stoul(line.substr(field.size() + 1));
  return 0;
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
  const auto before = static_cast<long long>(live_bytes());
  { auto v = json::parse(text); }
  { auto v = json::parse(text.substr(0, text.size() - 1)); }  // fails at the end: partial lists freed
  // The allocator's per-thread caches of small freed chunks count as in use: some KiB, where a
  // leaked parse would be megabytes.
  EXPECT_LE(static_cast<long long>(live_bytes()) - before, 32 << 10);
}

// The peak while reading, not only what is held after: a long list of one-digit numbers, the
// densest text there is for values of 16 bytes (eight times its text), read as the outer list of
// an answer and as a member's list. A copy of the elements out of the reader's stack when the list
// closes, or a stack grown by copying, would add as much again.
TEST(Footprint, ReadingALongListOfNumbersPeaksNearWhatItHolds) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's realloc always copies";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "AddressSanitizer's realloc always copies";
#endif
#endif
  for (const char* shape : {"[%]", "{\"data\":[%]}"}) {
    SCOPED_TRACE(shape);
    const std::string s = shape;
    std::string text = s.substr(0, s.find('%'));
    const std::size_t count = 25u << 20;  // 50 MiB of text
    text.reserve(2 * count + 16);
    for (std::size_t i = 0; i < count; ++i) text += i ? ",1" : "1";
    text += s.substr(s.find('%') + 1);
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak from here on
    const std::size_t rss = status_kib("VmRSS");
    {
      auto v = json::parse(text);
      ASSERT_TRUE(v);
      const json::Value& list = v->is_array() ? *v : *v->find("data");
      ASSERT_EQ(list.size(), count);
    }
    const double peak = static_cast<double>(status_kib("VmHWM") - rss) * 1024.0;
    EXPECT_LE(peak / static_cast<double>(text.size()), 9.0);  // about 8.4
  }
}
