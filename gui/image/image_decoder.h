#pragma once
// Decoding images from memory: PNG, JPEG, WebP, GIF (first frame), ICO, BMP and the other raster
// formats SDL2_image reads; SVG through librsvg, rendered at a size. Nothing is read from disk or
// the network: an SVG's references to other files are not followed.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "gui/result.h"
#include "gui/scene.h"

namespace gui {

// A fresh id for a decoded image (the renderer caches uploads by it).
uint64_t next_image_id();

bool looks_like_svg(std::span<const uint8_t> bytes);

// Decodes a raster image (RGBA8, straight alpha); SVG data is rendered at its own size.
Result<std::shared_ptr<const RenderImage>> decode_image(std::span<const uint8_t> bytes);

// The intrinsic size of an SVG document, in its own pixels (from its width/height or viewBox).
Result<Size<float>> svg_size(std::span<const uint8_t> bytes);
// Renders an SVG document scaled to fit `size` device pixels, centred (aspect ratio kept).
Result<std::shared_ptr<const RenderImage>> render_svg(std::span<const uint8_t> bytes, Size<int> size);
// The alpha of an SVG rendered at `size`, one byte a pixel: a monochrome icon's coverage.
Result<std::vector<uint8_t>> render_svg_coverage(std::span<const uint8_t> bytes, Size<int> size);
// The same, with the drawing turned counter-clockwise by `quarter_turns` (the mask stays `size`).
Result<std::vector<uint8_t>> render_svg_coverage(std::span<const uint8_t> bytes, Size<int> size, uint8_t quarter_turns);

// Encodes RGBA8 as PNG (screenshots, reference images in tests).
Result<std::vector<uint8_t>> encode_png(const RenderImage& image);

}  // namespace gui
