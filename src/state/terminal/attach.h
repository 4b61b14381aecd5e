#pragma once
// The attach header at the start of a terminal stream's first message: ESC "_corvex-attach;"
// JSON ESC "\". It names the hub stream, the position in it, the pty size and whether the hub
// continued the stream the client asked to resume.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "json/fwd.h"

namespace terminal_attach {

struct PtySize {
  std::uint16_t cols = 0, rows = 0;
  bool operator==(const PtySize&) const = default;
};

struct AttachHeader {
  std::string stream;
  std::uint64_t offset = 0;
  std::optional<PtySize> size;
  bool resumed = false;
  bool operator==(const AttachHeader&) const = default;
};

JSON_TYPE(PtySize);
JSON_TYPE(AttachHeader);

struct Split {
  AttachHeader header;
  std::string_view rest;  // the bytes after the terminator, inside the chunk given
};

// The header and what follows it, or none when the chunk does not begin with a complete, valid
// header (then the whole chunk is output).
std::optional<Split> split_header(std::string_view chunk);

// The length of `bytes` in UTF-16 code units, as the hub counts stream offsets: continuation bytes
// count 0, lead bytes of four-byte sequences count 2, every other byte 1.
std::uint64_t utf16_length(std::string_view bytes);

// The resume query value: "stream:offset", or empty without a stream.
std::string resume_value(const std::optional<std::pair<std::string, std::uint64_t>>& attach);

}  // namespace terminal_attach
