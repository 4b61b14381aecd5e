#pragma once
// Texture atlases: rectangles packed in shelves into fixed-size GL textures (one coverage byte per
// pixel for monochrome sprites, RGBA8 for polychrome ones), filled once and reused across frames.
#include <cstdint>
#include <optional>
#include <vector>

#include "gui/geometry.h"

namespace gui {

// Packs rectangles into a square of `size` pixels in rows ("shelves") of similar heights.
class ShelfPacker {
 public:
  explicit ShelfPacker(int size) : size_(size) {}
  // Top-left of a free w × h rectangle (with one pixel of padding kept free around it), or none.
  std::optional<Point<int>> allocate(int w, int h);
  void clear() { shelves_.clear(); next_y_ = 0; }
  int size() const { return size_; }

 private:
  struct Shelf {
    int y, height, next_x;
  };
  int size_;
  int next_y_ = 0;
  std::vector<Shelf> shelves_;
};

enum class AtlasFormat : uint8_t { Coverage, Rgba };

struct AtlasTile {
  uint32_t texture = 0;     // GL texture name
  Bounds<float> uv;         // normalised texture coordinates
  Bounds<int> pixels;       // where in the texture
};

// A growing set of GL textures of one format. Needs a current GL context for every call.
class GlAtlas {
 public:
  // At most `max_textures` textures; an insert that needs more fails and marks the atlas full.
  GlAtlas(AtlasFormat format, int texture_size, std::size_t max_textures = 8);
  ~GlAtlas();
  GlAtlas(const GlAtlas&) = delete;
  GlAtlas& operator=(const GlAtlas&) = delete;

  // Uploads `pixels` (w × h, tightly packed, 1 or 4 bytes a pixel) and returns where they went;
  // none when the rectangle is larger than a texture.
  std::optional<AtlasTile> insert(int w, int h, const uint8_t* pixels);
  // Forgets every tile (their texture space is reused); textures stay allocated.
  void clear();
  std::size_t texture_count() const { return textures_.size(); }
  bool full() const { return full_; }

 private:
  uint32_t new_texture();
  AtlasFormat format_;
  int size_;
  std::size_t max_textures_;
  bool full_ = false;
  std::vector<uint32_t> textures_;
  std::vector<ShelfPacker> packers_;
};

}  // namespace gui
