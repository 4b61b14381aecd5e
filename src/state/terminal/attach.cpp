/*
 * Peels the attach header off a stream's first chunk and supplies what a client needs to resume:
 * split_header decodes the JSON through the AttachHeader record, utf16_length measures output in
 * the unit offsets use, and resume_value joins stream and offset.
 */
#include "state/terminal/attach.h"

#include "json/json.h"
#include "json/record.h"

namespace terminal_attach {
namespace {
constexpr std::string_view kOpening = "\x1b_corvex-attach;";
}

JSON_TYPE(PtySize) {
  static const auto r = json::Record<PtySize>("PtySize").required("cols", &PtySize::cols).required("rows", &PtySize::rows);
  return r;
}

JSON_TYPE(AttachHeader) {
  static const auto r = json::Record<AttachHeader>("AttachHeader")
                            .required("stream", &AttachHeader::stream)
                            .required("offset", &AttachHeader::offset)
                            .optional_default("size", &AttachHeader::size)
                            .defaulted("resumed", &AttachHeader::resumed, false);
  return r;
}

std::optional<Split> split_header(std::string_view chunk) {
  if (chunk.size() < kOpening.size() || chunk.substr(0, kOpening.size()) != kOpening) return std::nullopt;
  if (chunk.size() < kOpening.size() + 2) return std::nullopt;
  std::size_t end = chunk.find("\x1b\\", kOpening.size());
  if (end == std::string_view::npos) return std::nullopt;
  auto header = json::from_text<AttachHeader>(chunk.substr(kOpening.size(), end - kOpening.size()));
  if (!header) return std::nullopt;
  // The 2 skips ESC and the backslash. The rest is a view into the caller's buffer, which must
  // outlive the Split.
  return Split{std::move(*header), chunk.substr(end + 2)};
}

std::uint64_t utf16_length(std::string_view bytes) {
  std::uint64_t n = 0;
  for (unsigned char b : bytes) {
    if (b >= 0x80 && b <= 0xBF) continue;
    // "a" followed by a four-byte emoji gives 1 + 2 = 3: the emoji's lead byte stands for its
    // surrogate pair.
    n += b >= 0xF0 ? 2 : 1;
  }
  return n;
}

std::string resume_value(const std::optional<std::pair<std::string, std::uint64_t>>& attach) {
  if (!attach) return {};
  return attach->first + ":" + std::to_string(attach->second);
}

}  // namespace terminal_attach
