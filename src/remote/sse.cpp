#include "remote/sse.h"

#include "remote/text.h"

namespace corvex::remote::sse {
namespace {
void take_line(SseDecoder& d, std::string_view raw, const EventHandler& on_event) {
  while (!raw.empty() && (raw.back() == '\n' || raw.back() == '\r')) raw.remove_suffix(1);
  if (raw.empty()) {
    if (!d.data.empty()) {
      on_event(d.data);
      d.data.clear();
    }
    return;
  }
  if (raw.size() < 5 || raw.substr(0, 5) != "data:") return;
  std::string text = utf8_lossy(raw.substr(5));
  if (!d.data.empty()) d.data.push_back('\n');
  std::string_view value = text;
  if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  d.data.append(value);
}
}  // namespace

void feed(SseDecoder& d, std::string_view bytes, const EventHandler& on_event) {
  // Lines wholly inside `bytes` are read in place; only a line split across feeds is gathered.
  size_t start = 0;
  if (!d.line.empty()) {
    size_t lf = bytes.find('\n');
    if (lf == std::string_view::npos) {
      d.line.append(bytes);
      return;
    }
    d.line.append(bytes.substr(0, lf + 1));
    std::string line = std::move(d.line);
    d.line.clear();
    take_line(d, line, on_event);
    start = lf + 1;
  }
  while (start < bytes.size()) {
    size_t lf = bytes.find('\n', start);
    if (lf == std::string_view::npos) {
      d.line.assign(bytes.substr(start));
      return;
    }
    take_line(d, bytes.substr(start, lf + 1 - start), on_event);
    start = lf + 1;
  }
}

}  // namespace corvex::remote::sse
