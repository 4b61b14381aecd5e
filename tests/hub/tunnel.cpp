#include "tunnel.h"

namespace fixture_hub::tunnel {

std::optional<std::string> encode(const Json& message) { return frame(message.dump()); }

std::optional<std::string> frame(std::string_view text) {
  if (text.size() > kMaxFrame) return std::nullopt;
  std::string out;
  out.reserve(4 + text.size());
  const auto n = static_cast<std::uint32_t>(text.size());
  out += static_cast<char>(n >> 24);
  out += static_cast<char>(n >> 16);
  out += static_cast<char>(n >> 8);
  out += static_cast<char>(n);
  out += text;
  return out;
}

std::optional<std::string> Decoder::feed(std::string_view bytes, std::vector<Json>& out) {
  buffer_.append(bytes);
  std::size_t p = 0;
  std::vector<Json> found;
  while (buffer_.size() - p >= 4) {
    auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(buffer_[p + i])); };
    const std::uint32_t n = (b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3);
    if (n > kMaxFrame) return "a tunnel message is over 16 MiB";
    if (buffer_.size() - p - 4 < n) break;
    Json value = Json::parse(buffer_.begin() + static_cast<std::ptrdiff_t>(p + 4),
                             buffer_.begin() + static_cast<std::ptrdiff_t>(p + 4 + n), nullptr, false);
    if (value.is_discarded()) return "a tunnel frame is not JSON";
    if (value.is_object() && value.contains("t") && value["t"].is_string()) found.push_back(std::move(value));
    p += 4 + n;
  }
  buffer_.erase(0, p);
  for (auto& m : found) out.push_back(std::move(m));
  return std::nullopt;
}

}  // namespace fixture_hub::tunnel
