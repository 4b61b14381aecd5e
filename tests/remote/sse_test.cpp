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
    sse::feed(d, input.substr(i, piece), [&](const std::string& data) { events.push_back(data); });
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
