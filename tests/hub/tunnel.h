// Tunnel frames: a 4-byte big-endian length and one JSON message tagged by "t".
#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fixture_hub::tunnel {

using Json = nlohmann::ordered_json;

inline constexpr std::uint32_t kMaxFrame = 16u * 1024u * 1024u;

// The encoded frame, or nothing when the JSON is over the limit.
std::optional<std::string> encode(const Json& message);
// The frame of a message already in its JSON text.
std::optional<std::string> frame(std::string_view text);

// Incremental decoder over the decrypted stream; keeps partial frames between calls.
class Decoder {
 public:
  // Appends `bytes` and gives the complete messages, or an error text (the stream is then unusable).
  std::optional<std::string> feed(std::string_view bytes, std::vector<Json>& out);

 private:
  std::string buffer_;
};

}  // namespace fixture_hub::tunnel
