#pragma once
// The pixel size of a PNG, GIF, JPEG or WebP image read from its first bytes, without decoding.
// Pure; never reads past the slice. Header values are returned as they stand (zero included).
#include <cstdint>
#include <optional>
#include <span>

namespace image_size {

enum class Format : std::uint8_t { Png, Gif, Jpeg, WebP };

struct Dimensions {
  std::uint32_t width = 0;
  Format format = Format::Png;
  std::uint32_t height = 0;
  bool operator==(const Dimensions&) const = default;
};

std::optional<Dimensions> dimensions(std::span<const std::uint8_t> bytes);

}  // namespace image_size
