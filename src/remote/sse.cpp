#include "remote/sse.h"

#include "remote/text.h"

namespace corvex::remote::sse {
namespace {
constexpr std::string_view kData = "data:";

// `raw` bytes of a line without its line feed, ended or not: within its limit?
Result<void> check_length(SseDecoder& d, bool data_line, size_t raw) {
  if (data_line ? d.event_bytes + raw <= kMaxEvent : raw <= kMaxLine) return ok();
  d = SseDecoder{};
  return fail(data_line ? "the event stream sent an event over 16 MiB" : "the event stream sent a line over 1 MiB");
}

Result<void> take_line(SseDecoder& d, std::string_view raw, const EventHandler& on_event) {
  raw.remove_suffix(1);  // the line feed
  bool data_line = raw.substr(0, kData.size()) == kData;
  if (auto r = check_length(d, data_line, raw.size()); !r) return r;
  while (!raw.empty() && (raw.back() == '\n' || raw.back() == '\r')) raw.remove_suffix(1);
  if (raw.empty()) {
    d.event_bytes = 0;
    if (!d.data.empty()) {
      on_event(d.data);
      d.data.clear();
    }
    return ok();
  }
  if (!data_line) return ok();
  d.event_bytes += raw.size();
  std::string text = utf8_lossy(raw.substr(kData.size()));
  if (!d.data.empty()) d.data.push_back('\n');
  std::string_view value = text;
  if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  d.data.append(value);
  return ok();
}

// The bytes of an unended line so far: `d.line` and then `more`.
Result<void> keep_partial(SseDecoder& d, std::string_view more) {
  std::string head = d.line.substr(0, kData.size());
  head.append(more.substr(0, kData.size() - head.size()));
  if (auto r = check_length(d, head == kData, d.line.size() + more.size()); !r) return r;
  d.line.append(more);
  return ok();
}
}  // namespace

Result<void> feed(SseDecoder& d, std::string_view bytes, const EventHandler& on_event) {
  // Lines wholly inside `bytes` are read in place; only a line split across feeds is gathered.
  size_t start = 0;
  if (!d.line.empty()) {
    size_t lf = bytes.find('\n');
    if (lf == std::string_view::npos) return keep_partial(d, bytes);
    if (auto r = keep_partial(d, bytes.substr(0, lf)); !r) return r;
    d.line.push_back('\n');
    std::string line = std::move(d.line);
    d.line.clear();
    if (auto r = take_line(d, line, on_event); !r) return r;
    start = lf + 1;
  }
  while (start < bytes.size()) {
    size_t lf = bytes.find('\n', start);
    if (lf == std::string_view::npos) return keep_partial(d, bytes.substr(start));
    if (auto r = take_line(d, bytes.substr(start, lf + 1 - start), on_event); !r) return r;
    start = lf + 1;
  }
  return ok();
}

}  // namespace corvex::remote::sse
