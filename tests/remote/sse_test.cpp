#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "remote/sse.h"

using namespace corvex::remote;

namespace {
std::vector<std::string> decode_in_pieces(std::string_view input, size_t piece) {
  sse::SseDecoder d;
  std::vector<std::string> events;
  for (size_t i = 0; i < input.size(); i += piece) {
    EXPECT_TRUE(sse::feed(d, input.substr(i, piece), [&](const std::string& data) { events.push_back(data); }).ok());
  }
  return events;
}
}  // namespace

TEST(Sse, EventsWhateverTheSplit) {
  struct Case {
    const char* input;
    std::vector<std::string> events;
  } cases[] = {
      {"data: a\r\ndata:b\r\n\r\n", {"a\nb"}},
      {"event: x\nid: 4\n\n", {}},
      {"data: one\n\n\n\ndata: two\n\n", {"one", "two"}},
      {"data:  spaced\n\n", {" spaced"}},
      {": comment\nretry: 300\ndata: {\"type\":\"changed\"}\n\n", {"{\"type\":\"changed\"}"}},
      {"data\ndat\ndata:\n\n", {}},  // short lines are ignored; an empty data line adds nothing
      {"data: x\ndata:\ndata: y\n\n", {"x\n\ny"}},
      {"data: cut in the middle", {}},
      {"data: caf\xC3\n\n", {"caf\xEF\xBF\xBD"}},
  };
  for (const auto& c : cases) {
    std::string_view in = c.input;
    for (size_t piece : {in.size(), size_t{1}, size_t{2}, size_t{3}, size_t{7}}) {
      if (piece == 0) continue;
      EXPECT_EQ(decode_in_pieces(in, piece), c.events) << c.input << " in pieces of " << piece;
    }
  }
}

// A line other than a data line, and an event's data lines together, have their limits; what is
// within them decodes, one byte more fails, however the bytes arrive.
TEST(Sse, LimitsWhateverTheSplit) {
  const std::string line_error = "the event stream sent a line over 1 MiB";
  const std::string event_error = "the event stream sent an event over 16 MiB";
  const std::string half(sse::kMaxEvent / 2 - 5, 'h');
  struct Case {
    std::string input;
    std::vector<size_t> events;  // their sizes
    std::string error;
  } cases[] = {
      {": " + std::string(sse::kMaxLine - 2, 'c') + "\ndata: a\n\n", {1}, ""},
      {": " + std::string(sse::kMaxLine - 1, 'c') + "\ndata: a\n\n", {}, line_error},
      {": " + std::string(sse::kMaxLine, 'c'), {}, line_error},  // never ended
      {"data:" + std::string(sse::kMaxEvent - 5, 'd') + "\n\n", {sse::kMaxEvent - 5}, ""},
      {"data:" + std::string(sse::kMaxEvent - 4, 'd') + "\n\n", {}, event_error},
      {"data:" + std::string(sse::kMaxEvent, 'd'), {}, event_error},  // never ended
      {"data: a\n\ndata:" + half + "\ndata:" + half + "\n\n", {1, 2 * half.size() + 1}, ""},
      {"data: a\n\ndata:" + half + "\ndata:" + half + "x\n\n", {1}, event_error},
  };
  for (const auto& c : cases) {
    std::string_view in = c.input;
    for (size_t piece : {in.size(), size_t{8192}, size_t{1} << 20}) {
      sse::SseDecoder d;
      std::vector<size_t> events;
      corvex::Result<void> r;
      for (size_t i = 0; i < in.size() && r.ok(); i += piece) {
        r = sse::feed(d, in.substr(i, piece), [&](const std::string& data) { events.push_back(data.size()); });
      }
      EXPECT_EQ(r.ok() ? "" : r.error().message, c.error) << in.substr(0, 20) << " in pieces of " << piece;
      EXPECT_EQ(events, c.events) << in.substr(0, 20) << " in pieces of " << piece;
    }
  }
}
