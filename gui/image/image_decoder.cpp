/*
 * Turns encoded bytes into RGBA images or one-byte masks, and images back into PNG. decode_image
 * sends SVG data to svg_size and render_svg, and the rest to SDL_image. The SVG renderings share
 * render_argb, which parses the document and draws it with cairo into premultiplied pixels;
 * render_svg then undoes the premultiplication, while render_svg_coverage keeps the alpha alone.
 * Pixel rows are packed without padding in the results, though the libraries' surfaces may pad
 * theirs.
 */
#include "gui/image/image_decoder.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace gui {

uint64_t next_image_id() {
  // Counting starts at 1, so 0 is not given to an image. Relaxed order is enough because only the
  // uniqueness of the number matters.
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

// A guess from the first bytes, not a parse. "<svg" must come first, or follow an XML declaration,
// comment or doctype within 1024 bytes; "<html><svg>" is therefore not taken for SVG.
bool looks_like_svg(std::span<const uint8_t> bytes) {
  size_t i = 0;
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) i = 3;  // BOM
  while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\n' || bytes[i] == '\r' || bytes[i] == '\t')) ++i;
  std::string_view head(reinterpret_cast<const char*>(bytes.data()) + i, std::min<size_t>(bytes.size() - i, 1024));
  if (head.rfind("<svg", 0) == 0) return true;
  return (head.rfind("<?xml", 0) == 0 || head.rfind("<!--", 0) == 0 || head.rfind("<!DOCTYPE", 0) == 0) &&
         head.find("<svg") != std::string_view::npos;
}

namespace {

// Owns one reference to the handle and drops it on any return path. Pass it by reference: a copy
// would drop the same reference twice.
struct Rsvg {
  RsvgHandle* handle = nullptr;
  ~Rsvg() {
    if (handle) g_object_unref(handle);
  }
};

// Parses with no base location, so that references to other files cannot resolve.
Result<void> load_svg(std::span<const uint8_t> bytes, Rsvg& out) {
  GError* error = nullptr;
  // The null destroy function means the stream borrows the bytes without freeing them, so they
  // must stay alive until the parse below is done.
  GInputStream* stream = g_memory_input_stream_new_from_data(bytes.data(), static_cast<gssize>(bytes.size()), nullptr);
  out.handle = rsvg_handle_new_from_stream_sync(stream, nullptr, RSVG_HANDLE_FLAGS_NONE, nullptr, &error);
  if (stream) g_object_unref(stream);
  if (!out.handle) {
    // The text is copied before the GError that owns it is freed.
    std::string msg = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    return fail("not a valid SVG document: " + msg);
  }
  return {};
}

// Tries the size in pixels, then the viewBox, then 16x16. With width and height of 100% and a
// viewBox of 0 0 24 12, the first gives nothing and the result is 24x12.
Size<float> intrinsic(RsvgHandle* h) {
  gdouble w = 0, hh = 0;
  if (rsvg_handle_get_intrinsic_size_in_pixels(h, &w, &hh) && w > 0 && hh > 0) return {float(w), float(hh)};
  gboolean has_w, has_h, has_vb;
  RsvgLength lw, lh;
  RsvgRectangle vb;
  rsvg_handle_get_intrinsic_dimensions(h, &has_w, &lw, &has_h, &lh, &has_vb, &vb);
  if (has_vb && vb.width > 0 && vb.height > 0) return {float(vb.width), float(vb.height)};
  return {16, 16};
}

// Renders into premultiplied ARGB32 (native order); the error says why not.
Result<std::vector<uint32_t>> render_argb(std::span<const uint8_t> bytes, Size<int> size) {
  // Sides of 1 to 16384 pass; the largest square already takes 16384 * 16384 * 4 bytes, or 1 GiB.
  if (size.width <= 0 || size.height <= 0 || size.width > 16384 || size.height > 16384)
    return fail("invalid SVG size " + std::to_string(size.width) + "x" + std::to_string(size.height));
  Rsvg svg;
  if (auto r = load_svg(bytes, svg); !r) return r.error();
  // A new image surface is fully transparent, so pixels the document does not draw end with alpha
  // 0.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.width, size.height);
  cairo_t* cr = cairo_create(surface);
  RsvgRectangle viewport{0, 0, double(size.width), double(size.height)};
  GError* error = nullptr;
  bool ok = rsvg_handle_render_document(svg.handle, cr, &viewport, &error);
  cairo_destroy(cr);
  // cairo may hold back drawing, so it must be flushed before the pixel memory is read directly.
  cairo_surface_flush(surface);
  std::vector<uint32_t> out;
  if (ok) {
    out.resize(size_t(size.width) * size_t(size.height));
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // Row by row, because the stride can be larger than width * 4.
    for (int y = 0; y < size.height; ++y)
      std::memcpy(&out[size_t(y) * size_t(size.width)], data + size_t(y) * size_t(stride), size_t(size.width) * 4);
  }
  // Only after the copy, since data points into the surface; failed renderings pass here too.
  cairo_surface_destroy(surface);
  if (!ok) {
    std::string msg = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    return fail("could not render the SVG document: " + msg);
  }
  return out;
}

}  // namespace

Result<Size<float>> svg_size(std::span<const uint8_t> bytes) {
  Rsvg svg;
  if (auto r = load_svg(bytes, svg); !r) return r.error();
  return intrinsic(svg.handle);
}

Result<std::shared_ptr<const RenderImage>> render_svg(std::span<const uint8_t> bytes, Size<int> size) {
  auto argb = render_argb(bytes, size);
  if (!argb) return argb.error();
  auto img = std::make_shared<RenderImage>();
  img->id = next_image_id();
  img->size = size;
  img->rgba.resize(argb->size() * 4);
  for (size_t i = 0; i < argb->size(); ++i) {
    uint32_t p = (*argb)[i];
    // Shifts on the whole 32-bit value give the same channels on either byte order.
    uint32_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    uint8_t* d = &img->rgba[i * 4];
    // Divides the alpha back out, with a / 2 added for rounding: red 64 at alpha 128 gives (16320
    // + 64) / 128 = 128. Alpha 0 skips the division, and min caps a channel greater than its
    // alpha.
    d[0] = static_cast<uint8_t>(a ? std::min(255u, (r * 255 + a / 2) / a) : 0);
    d[1] = static_cast<uint8_t>(a ? std::min(255u, (g * 255 + a / 2) / a) : 0);
    d[2] = static_cast<uint8_t>(a ? std::min(255u, (b * 255 + a / 2) / a) : 0);
    d[3] = static_cast<uint8_t>(a);
  }
  return std::shared_ptr<const RenderImage>(std::move(img));
}

Result<std::vector<uint8_t>> render_svg_coverage(std::span<const uint8_t> bytes, Size<int> size) {
  auto argb = render_argb(bytes, size);
  if (!argb) return argb.error();
  std::vector<uint8_t> out(argb->size());
  // The colour is dropped, so a black and a white icon of the same shape give the same mask.
  for (size_t i = 0; i < argb->size(); ++i) out[i] = static_cast<uint8_t>((*argb)[i] >> 24);
  return out;
}

Result<std::vector<uint8_t>> render_svg_coverage(std::span<const uint8_t> bytes, Size<int> size, uint8_t quarter_turns) {
  // Turns wrap, so 5 is the same as 1.
  quarter_turns %= 4;
  if (quarter_turns == 0) return render_svg_coverage(bytes, size);
  // Draw at the turned size, then turn the mask a quarter at a time.
  Size<int> src = quarter_turns % 2 ? Size<int>{size.height, size.width} : size;
  auto cov = render_svg_coverage(bytes, src);
  if (!cov) return cov.error();
  std::vector<uint8_t> cur = std::move(cov.value());
  int w = src.width, h = src.height;
  for (uint8_t t = 0; t < quarter_turns; ++t) {
    // Counter-clockwise: the source's top-right corner becomes the top-left one.
    std::vector<uint8_t> next(cur.size());
    // w and h are those of cur, so next is h wide and w high. With w = 3 and h = 2, the rows abc,
    // def become cf, be, ad.
    for (int y = 0; y < w; ++y)
      for (int x = 0; x < h; ++x) next[std::size_t(y) * std::size_t(h) + std::size_t(x)] = cur[std::size_t(x) * std::size_t(w) + std::size_t(w - 1 - y)];
    cur = std::move(next);
    // Keeps w and h matching cur for the next turn; after the last one they equal size.
    std::swap(w, h);
  }
  return cur;
}

Result<std::shared_ptr<const RenderImage>> decode_image(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return fail("empty image data");
  if (looks_like_svg(bytes)) {
    auto size = svg_size(bytes);
    if (!size) return size.error();
    // Rounded up and at least 1, so 0.4 x 20.2 becomes 1x21. A document larger than render_argb's
    // limit comes back as an error.
    return render_svg(bytes, {std::max(1, static_cast<int>(std::ceil(size->width))),
                              std::max(1, static_cast<int>(std::ceil(size->height)))});
  }
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return fail(std::string("could not read the image: ") + SDL_GetError());
  // The 1 hands rw over: it is closed by this call on failure as well.
  SDL_Surface* surface = IMG_Load_RW(rw, 1);
  if (!surface) return fail(std::string("could not decode the image: ") + IMG_GetError());
  // RGBA32 names the byte order in memory, R, G, B, A on any machine, which is the layout rgba
  // holds.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(surface);
  if (!rgba) return fail(std::string("could not convert the image: ") + SDL_GetError());
  auto img = std::make_shared<RenderImage>();
  img->id = next_image_id();
  img->size = {rgba->w, rgba->h};
  img->rgba.resize(size_t(rgba->w) * size_t(rgba->h) * 4);
  // SDL requires the lock before pixels is read on surfaces that need one, such as RLE-encoded
  // ones.
  SDL_LockSurface(rgba);
  for (int y = 0; y < rgba->h; ++y)
    std::memcpy(&img->rgba[size_t(y) * size_t(rgba->w) * 4], static_cast<const uint8_t*>(rgba->pixels) + size_t(y) * size_t(rgba->pitch),
                size_t(rgba->w) * 4);
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  return std::shared_ptr<const RenderImage>(std::move(img));
}

Result<std::vector<uint8_t>> encode_png(const RenderImage& image) {
  if (image.size.width <= 0 || image.size.height <= 0 ||
      image.rgba.size() < size_t(image.size.width) * size_t(image.size.height) * 4)
    return fail("no pixels to encode");
  // The surface borrows image's pixels instead of copying them, so freeing it leaves them alone.
  // The const_cast is there for SDL's signature; the surface is used here only as the source of
  // the encoding.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.rgba.data()), image.size.width,
                                                      image.size.height, 32, image.size.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!s) return fail(std::string("could not wrap the pixels: ") + SDL_GetError());
  std::vector<uint8_t> out;
  // SDL_image writes PNG to an SDL_RWops; a growing buffer is built from a custom one.
  struct Sink {
    // A size or seek of -1 reports that the stream cannot do it: the sink only appends.
    static Sint64 size(SDL_RWops*) { return -1; }
    static Sint64 seek(SDL_RWops*, Sint64, int) { return -1; }
    static size_t read(SDL_RWops*, void*, size_t, size_t) { return 0; }
    static size_t write(SDL_RWops* ctx, const void* ptr, size_t size, size_t num) {
      auto* v = static_cast<std::vector<uint8_t>*>(ctx->hidden.unknown.data1);
      const auto* p = static_cast<const uint8_t*>(ptr);
      v->insert(v->end(), p, p + size * num);
      // SDL expects the number of items, not bytes; fewer than num would mean a failed write.
      return num;
    }
    // Frees the SDL_RWops alone, as the vector belongs to encode_png.
    static int close(SDL_RWops* ctx) {
      SDL_FreeRW(ctx);
      return 0;
    }
  };
  SDL_RWops* sink = SDL_AllocRW();
  sink->size = Sink::size;
  sink->seek = Sink::seek;
  sink->read = Sink::read;
  sink->write = Sink::write;
  sink->close = Sink::close;
  sink->type = SDL_RWOPS_UNKNOWN;
  sink->hidden.unknown.data1 = &out;
  // The 1 makes the call close the sink through Sink::close, so it must not be used or freed
  // afterwards.
  int rc = IMG_SavePNG_RW(s, sink, 1);
  SDL_FreeSurface(s);
  if (rc != 0) return fail(std::string("could not encode PNG: ") + IMG_GetError());
  return out;
}

}  // namespace gui
