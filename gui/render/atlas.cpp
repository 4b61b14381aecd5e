/*
 * Packs sprites into GL textures and reports where each went. insert asks the packer of each
 * texture in turn for room, adds a texture when none has any and the limit allows, then uploads
 * the pixels. textures_ and packers_ grow together, so one index serves both. After clear the same
 * space is handed out again, so tiles returned earlier must no longer be drawn.
 */
#include "gui/render/atlas.h"

#include <GLES3/gl3.h>

namespace gui {

std::optional<Point<int>> ShelfPacker::allocate(int w, int h) {
  const int pw = w + 1, ph = h + 1;  // one pixel of padding right and below
  if (pw > size_ || ph > size_) return std::nullopt;
  // The lowest shelf that fits with little waste; else a new shelf.
  Shelf* best = nullptr;
  // Bounds the waste: a sprite 9 high needs 10 with padding and accepts shelves 10 to 17 high, the
  // lowest first.
  for (auto& s : shelves_)
    if (s.height >= ph && s.height <= ph + ph / 2 + 2 && s.next_x + pw <= size_ && (!best || s.height < best->height))
      best = &s;
  if (!best) {
    if (next_y_ + ph > size_) {
      // No room for a new shelf: take any shelf that is tall enough.
      for (auto& s : shelves_)
        if (s.height >= ph && s.next_x + pw <= size_) {
          best = &s;
          break;
        }
      if (!best) return std::nullopt;
    } else {
      shelves_.push_back({next_y_, ph, 0});
      next_y_ += ph;
      // Taken after push_back, which may move the shelves in memory.
      best = &shelves_.back();
    }
  }
  Point<int> at{best->next_x, best->y};
  best->next_x += pw;
  return at;
}

GlAtlas::GlAtlas(AtlasFormat format, int texture_size, std::size_t max_textures)
    : format_(format), size_(texture_size), max_textures_(max_textures) {}

GlAtlas::~GlAtlas() {
  if (!textures_.empty()) glDeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
}

uint32_t GlAtlas::new_texture() {
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  if (format_ == AtlasFormat::Coverage)
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, size_, size_, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
  else
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size_, size_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  textures_.push_back(tex);
  packers_.emplace_back(size_);
  return tex;
}

std::optional<AtlasTile> GlAtlas::insert(int w, int h, const uint8_t* pixels) {
  // A side equal to the texture's is refused because its padding would not fit: a texture of 1024
  // takes at most 1023.
  if (w <= 0 || h <= 0 || w >= size_ || h >= size_) return std::nullopt;
  std::optional<Point<int>> at;
  size_t index = 0;
  for (; index < packers_.size(); ++index)
    if ((at = packers_[index].allocate(w, h))) break;
  if (!at) {
    if (textures_.size() >= max_textures_) {
      full_ = true;
      return std::nullopt;
    }
    new_texture();
    index = packers_.size() - 1;
    at = packers_[index].allocate(w, h);
    if (!at) return std::nullopt;
  }
  glBindTexture(GL_TEXTURE_2D, textures_[index]);
  // Rows are tightly packed. With GL's default alignment of 4, a coverage row 5 wide would be read
  // as 8 bytes and the sprite would come out skewed.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, at->x, at->y, w, h, format_ == AtlasFormat::Coverage ? GL_RED : GL_RGBA,
                  GL_UNSIGNED_BYTE, pixels);
  const float s = float(size_);
  AtlasTile tile;
  tile.texture = textures_[index];
  tile.pixels = {{at->x, at->y}, {w, h}};
  tile.uv = {{float(at->x) / s, float(at->y) / s}, {float(w) / s, float(h) / s}};
  return tile;
}

void GlAtlas::clear() {
  full_ = false;
  for (auto& p : packers_) p.clear();
}

}  // namespace gui
