#pragma once
// Which image format a payload holds (by content type, else by its first bytes), and the theme's
// faintest text colour as "#rrggbb" for code that takes colours as text.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ui {

enum class ImageFormat : std::uint8_t { Png, Jpeg, Webp, Gif, Svg, Bmp };

std::optional<ImageFormat> sniff_image_format(std::span<const std::uint8_t> bytes);
std::optional<ImageFormat> image_format(std::string_view content_type, std::span<const std::uint8_t> bytes);
std::string muted_hex();

}  // namespace ui
