/*
 * Draws a scene with OpenGL ES 3 into a texture kept per target, then copies that texture to the
 * window. A frame first asks the target's tracker what changed, then turns the primitives that
 * reach the damage into instance data, rasterising glyphs, icons and paths into atlases on the
 * way. The data is uploaded once and the recorded draws are replayed for each damaged rectangle.
 * Tiles and textures are cached between frames, and caches tied to an atlas are emptied together
 * with it, before any draw is recorded. The GL context must be current for calls that reach GL,
 * including destruction.
 */
#include "gui/render/gl_renderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

#include "gui/render/atlas.h"
#include "gui/render/render_common.h"
#include "gui/render/path_raster.h"
#include "gui/render/shaders.h"

namespace gui {

namespace {

using render_common::GlyphKeyHash;
using render_common::SvgKeyHash;

// Returns 0 on failure with the driver's log in `error`; the failed shader is already deleted
// then, so the caller has nothing to free.
GLuint compile(GLenum type, const std::string& src, std::string* error) {
  GLuint s = glCreateShader(type);
  const char* text = src.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    *error = log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// The GL names of one linked program and its vertex array. A location stays -1 when the program
// has no such uniform, and draw() uses that to tell whether a texture must be bound.
struct Program {
  GLuint program = 0;
  GLuint vao = 0;
  GLint viewport = -1;
  GLint atlas = -1;
  int vec4_count = 0;  // instance attributes, each a vec4
};

// Per-instance data is a run of vec4s; the unit quad's corner is attribute 0.
Result<Program> make_program(const char* name, const char* vs, const char* fs, int vec4_count, GLuint corner_vbo,
                             GLuint instance_vbo) {
  std::string error;
  GLuint v = compile(GL_VERTEX_SHADER, std::string(shaders::kCommon) + vs, &error);
  if (!v) return fail(std::string(name) + " vertex shader: " + error);
  GLuint f = compile(GL_FRAGMENT_SHADER, std::string(shaders::kCommon) + fs, &error);
  if (!f) {
    glDeleteShader(v);
    return fail(std::string(name) + " fragment shader: " + error);
  }
  Program p;
  p.program = glCreateProgram();
  glAttachShader(p.program, v);
  glAttachShader(p.program, f);
  glLinkProgram(p.program);
  // An attached shader is only marked for deletion; GL frees it along with the program.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p.program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(p.program, sizeof log, nullptr, log);
    return fail(std::string(name) + " program: " + log);
  }
  p.viewport = glGetUniformLocation(p.program, "u_viewport");
  p.atlas = glGetUniformLocation(p.program, "u_atlas");
  p.vec4_count = vec4_count;
  glGenVertexArrays(1, &p.vao);
  glBindVertexArray(p.vao);
  glBindBuffer(GL_ARRAY_BUFFER, corner_vbo);
  glEnableVertexAttribArray(0);
  // Attribute 0 has no divisor, so it steps per vertex and walks the four corners again for each
  // instance.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, instance_vbo);
  // A vec4 of floats is 16 bytes, so the quad's 14 make a stride of 224. With the corner that is
  // 15 attributes, one below the 16 that ES 3.0 guarantees.
  const GLsizei stride = vec4_count * 16;
  for (int i = 0; i < vec4_count; ++i) {
    glEnableVertexAttribArray(GLuint(i + 1));
    glVertexAttribPointer(GLuint(i + 1), 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(uintptr_t(i * 16)));
    // A divisor of 1 advances the attribute once per instance instead of once per vertex.
    glVertexAttribDivisor(GLuint(i + 1), 1);
  }
  glBindVertexArray(0);
  return p;
}

// Appends one vec4. The pushes for a primitive must match, in number and order, the attributes its
// program reads; one too few would shift all the instances after it.
void push(std::vector<float>& v, float a, float b, float c, float d) {
  v.push_back(a);
  v.push_back(b);
  v.push_back(c);
  v.push_back(d);
}
void push(std::vector<float>& v, const DeviceBounds& b) { push(v, b.origin.x, b.origin.y, b.size.width, b.size.height); }
void push(std::vector<float>& v, Rgba c) { push(v, c.r, c.g, c.b, c.a); }
void push(std::vector<float>& v, const Corners<float>& c) { push(v, c.top_left, c.top_right, c.bottom_right, c.bottom_left); }
// The bool is not read; it gives the texture rectangle an overload of its own beside the one for
// device bounds.
void push(std::vector<float>& v, const Bounds<float>& uv, bool) { push(v, uv.origin.x, uv.origin.y, uv.size.width, uv.size.height); }

// Copies RGBA pixels with colour multiplied by alpha, as the blend function in draw() expects.
// Adding 127 rounds to nearest: 200 at alpha 128 gives (25600 + 127) / 255 = 100.
std::vector<uint8_t> premultiplied(const uint8_t* rgba, size_t pixels) {
  std::vector<uint8_t> out(rgba, rgba + pixels * 4);
  for (size_t i = 0; i < pixels; ++i) {
    uint8_t* p = &out[i * 4];
    const unsigned a = p[3];
    for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((p[c] * a + 127) / 255);
  }
  return out;
}

}  // namespace

// Owns the GL objects and caches. The maps of glyphs, icons and paths hold tiles that point into
// the atlases, so none may outlive the clearing of its atlas.
struct GlRenderer::Impl {
  GLuint corner_vbo = 0, instance_vbo = 0;
  Program quad, shadow, underline, mono, poly;
  GlAtlas mono_atlas{AtlasFormat::Coverage, 1024};
  GlAtlas poly_atlas{AtlasFormat::Rgba, 1024};
  // Path masks stay from frame to frame, so a frame that only recolours its paths (a hover that
  // dims a graph's links) or pans them by whole pixels strokes none again; once the atlas is full
  // it starts afresh before the next frame.
  GlAtlas path_atlas{AtlasFormat::Coverage, 2048, 2};
  struct PathTile {
    std::optional<AtlasTile> tile;  // none: the mask covers nothing
    Bounds<int> bounds;             // relative to the path's anchor
  };
  static constexpr std::size_t kMaxPathTiles = 1u << 16;
  std::unordered_map<render_common::PathKey, PathTile, render_common::PathKeyHash> paths;
  std::size_t paths_rasterized = 0;
  std::unordered_map<RenderGlyphParams, std::optional<AtlasTile>, GlyphKeyHash> glyphs;
  std::unordered_map<SvgKey, std::optional<AtlasTile>, SvgKeyHash> svgs;
  struct ImageTexture {
    GLuint texture = 0;
    uint64_t last_frame = 0;
  };
  std::unordered_map<uint64_t, ImageTexture> images;
  // Counts calls to draw() over all targets together; image textures are aged by it.
  uint64_t frame = 0;
  // The offscreen frame of one window. `damage` describes what the texture holds, while the two
  // flags describe the window's own buffer, which may lag behind it.
  struct Target {
    GLuint fbo = 0, color = 0;
    Size<int> size{};
    render::DamageTracker damage;
    bool window_keeps = false;   // the window's buffer keeps its content across swaps
    bool window_synced = false;  // and holds the last frame of this target
  };
  std::unordered_map<uint32_t, Target> targets;
  std::vector<float> data;
  std::vector<GLuint> frame_textures;  // textures that live for one frame

  ~Impl() {
    for (Program* p : {&quad, &shadow, &underline, &mono, &poly}) {
      if (p->program) glDeleteProgram(p->program);
      if (p->vao) glDeleteVertexArrays(1, &p->vao);
    }
    if (present_program) glDeleteProgram(present_program);
    if (present_vao) glDeleteVertexArrays(1, &present_vao);
    for (auto& [id, img] : images) glDeleteTextures(1, &img.texture);
    for (auto& [id, t] : targets) release(t);
    if (corner_vbo) glDeleteBuffers(1, &corner_vbo);
    if (instance_vbo) glDeleteBuffers(1, &instance_vbo);
  }

  // Frees the GL objects and resets what was known about their content. Target has no destructor,
  // so this must run before an entry is erased.
  static void release(Target& t) {
    if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
    if (t.color) glDeleteTextures(1, &t.color);
    t.fbo = t.color = 0;
    t.size = {};
    t.damage.forget();
    t.window_synced = false;
  }

  // Returns the target's texture and framebuffer at the wanted size, making them if needed. A new
  // texture has undefined content, so the tracker is told to forget and the next damage is the
  // whole frame. The returned reference stays good while other targets are added, as an
  // unordered_map does not move its elements.
  Target& ensure_target(uint32_t id, Size<int> size) {
    Target& t = targets[id];
    if (t.fbo && t.size == size) return t;
    t.damage.forget();
    t.window_synced = false;
    // A texture of fixed size is made anew when the size changes.
    if (t.color) glDeleteTextures(1, &t.color);
    glGenTextures(1, &t.color);
    if (!t.fbo) glGenFramebuffers(1, &t.fbo);
    glBindTexture(GL_TEXTURE_2D, t.color);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, size.width, size.height);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    t.size = size;
    return t;
  }

  // The frame to the window: one triangle that copies the target texel for texel. A software
  // rasteriser builds its blit for a copy between formats on first use, which takes longer than
  // the rest of a window's first frame; this program is built with the others.
  GLuint present_program = 0, present_vao = 0;
  // With `rects`, only those (device pixels, rows from the top) are copied.
  void blit(const Target& t, const std::vector<render::PixelRect>* rects = nullptr) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, t.size.width, t.size.height);
    // Blending is off so the copy replaces the window's pixels, alpha included, instead of mixing
    // with them.
    glDisable(GL_BLEND);
    glUseProgram(present_program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t.color);
    glBindVertexArray(present_vao);
    if (rects) {
      glEnable(GL_SCISSOR_TEST);
      for (const render::PixelRect& r : *rects) {
        scissor(r, t.size.height);
        glDrawArrays(GL_TRIANGLES, 0, 3);
      }
      // The test is left off, because a later copy of the whole frame does not set it and would
      // otherwise be cut to the last rectangle.
      glDisable(GL_SCISSOR_TEST);
    } else {
      glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    glBindVertexArray(0);
    glEnable(GL_BLEND);
  }
  // GL counts rows from the bottom.
  static void scissor(const render::PixelRect& r, int height) { glScissor(r.x, height - r.y - r.height, r.width, r.height); }
};

GlRenderer::GlRenderer(TextSystem& text_system) : text_system_(text_system), impl_(std::make_unique<Impl>()) {}

GlRenderer::~GlRenderer() = default;

// Builds the buffers and all programs up front. A failure returns early and destroys `r`, whose
// Impl deletes the programs already stored in it.
Result<std::unique_ptr<GlRenderer>> GlRenderer::create(TextSystem& text_system) {
  std::unique_ptr<GlRenderer> r(new GlRenderer(text_system));
  Impl& im = *r->impl_;
  // The unit quad in triangle strip order: top left, top right, bottom left, bottom right in the
  // frame's coordinates.
  const float corners[] = {0, 0, 1, 0, 0, 1, 1, 1};
  glGenBuffers(1, &im.corner_vbo);
  glBindBuffer(GL_ARRAY_BUFFER, im.corner_vbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  glGenBuffers(1, &im.instance_vbo);
  // `vec4s` must equal the number of four-float groups draw() pushes for one instance of that
  // program.
  struct ProgramSource {
    Program* out;
    const char* name;
    const char* vs;
    const char* fs;
    int vec4s;
  } sources[] = {
      {&im.quad, "quad", shaders::kQuadVs, shaders::kQuadFs, 14},
      {&im.shadow, "shadow", shaders::kShadowVs, shaders::kShadowFs, 5},
      {&im.underline, "underline", shaders::kUnderlineVs, shaders::kUnderlineFs, 4},
      {&im.mono, "monochrome sprite", shaders::kMonoVs, shaders::kMonoFs, 5},
      {&im.poly, "polychrome sprite", shaders::kPolyVs, shaders::kPolyFs, 5},
  };
  for (const auto& s : sources) {
    auto p = make_program(s.name, s.vs, s.fs, s.vec4s, im.corner_vbo, im.instance_vbo);
    if (!p) return p.error();
    *s.out = *p;
  }
  {
    std::string error;
    GLuint v = compile(GL_VERTEX_SHADER, shaders::kPresentVs, &error);
    if (!v) return fail("present vertex shader: " + error);
    GLuint f = compile(GL_FRAGMENT_SHADER, shaders::kPresentFs, &error);
    if (!f) {
      glDeleteShader(v);
      return fail("present fragment shader: " + error);
    }
    im.present_program = glCreateProgram();
    glAttachShader(im.present_program, v);
    glAttachShader(im.present_program, f);
    glLinkProgram(im.present_program);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(im.present_program, GL_LINK_STATUS, &ok);
    if (!ok) return fail("the present program does not link");
    glUseProgram(im.present_program);
    // The sampler is set once, since the copy uses texture unit 0 each time.
    glUniform1i(glGetUniformLocation(im.present_program, "u_frame"), 0);
    glUseProgram(0);
    // No attribute is enabled in this vertex array: the copy reads no buffer, and the shader makes
    // its own three vertices.
    glGenVertexArrays(1, &im.present_vao);
  }
  // A GL error flag stays set until it is read, so one check here covers the calls above.
  if (GLenum err = glGetError(); err != GL_NO_ERROR) return fail("GL error " + std::to_string(err) + " while setting up");
  return r;
}

// Returns true only if the window's framebuffer was written. It finds the damage, collects
// instances, replays them per region into the target, and then copies to the window if asked.
bool GlRenderer::draw(const Scene& scene, Size<int> size, Rgba clear, bool to_window, uint32_t target_id) {
  Impl& im = *impl_;
  stats_ = {};
  ++im.frame;
  // Both start as whole-frame damage, and stay so when the size is empty.
  damage_ = window_damage_ = {};
  if (size.width <= 0 || size.height <= 0) return false;
  Impl::Target& target = im.ensure_target(target_id, size);
  // The tracker now takes this scene as what the target holds, so the damage it returns has to be
  // drawn in this call.
  damage_ = target.damage.next(scene, size);
  // Images still shown keep their textures, drawn this frame or not.
  for (const PolychromeSprite& s : scene.polychrome_sprites())
    if (const auto* image = std::get_if<std::shared_ptr<const RenderImage>>(&s.source); image && *image)
      if (auto it = im.images.find((*image)->id); it != im.images.end()) it->second.last_frame = im.frame;
  // Nothing changed in the target, but the window may still lack its last frame. Then the copy
  // alone is enough, and `window_damage_` keeps saying the whole window was written.
  if (damage_.none()) {
    if (!to_window || target.window_synced) {
      window_damage_ = damage_;
      return false;
    }
    im.blit(target);
    target.window_synced = true;
    return true;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
  glViewport(0, 0, size.width, size.height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_SCISSOR_TEST);
  // A plain opaque quad over the whole frame at the bottom (a window's background) is drawn by
  // the clear: on a software rasteriser that is a third of a frame's fragments saved.
  auto batches = scene.batches();
  const Quad* backdrop = nullptr;
  if (!batches.empty() && batches.front().kind == PrimitiveKind::Quad && !batches.front().quads.empty()) {
    const Quad& q = batches.front().quads.front();
    if (render_common::covers_frame(q, float(size.width), float(size.height))) {
      backdrop = &q;
      clear = q.background.solid;
    }
  }
  // Colour is multiplied by alpha here because the target holds premultiplied pixels and a clear
  // does not go through blending.
  glClearColor(clear.r * clear.a, clear.g * clear.a, clear.b * clear.a, clear.a);
  glEnable(GL_BLEND);
  // Blending for premultiplied colour: the source is added as it is and the target is scaled by
  // what the source leaves uncovered.
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // Done before any draw is recorded, since recorded draws keep texture names and coordinates of
  // atlas tiles. The map goes with the atlas, or its entries would point at space that is handed
  // out again.
  if (im.path_atlas.full() || im.paths.size() > Impl::kMaxPathTiles) {
    im.path_atlas.clear();
    im.paths.clear();
  }
  // Glyph and icon atlases grow with every new size; past a bound they start afresh.
  if (im.mono_atlas.full() || im.poly_atlas.full()) {
    im.glyphs.clear();
    im.svgs.clear();
    im.mono_atlas.clear();
    im.poly_atlas.clear();
  }

  const float vw = float(size.width), vh = float(size.height);
  // Instances of the whole frame go into one buffer, uploaded once; each batch is a draw of a
  // range of it.
  struct Draw {
    Program* program;
    GLuint texture;
    size_t first_float;
    GLsizei count;
  };
  std::vector<Draw> draws;
  im.data.clear();
  size_t batch_start = 0;
  // Closes the instances pushed since the last flush into one draw. With 4 vec4s an underline
  // takes 16 floats, so 48 new floats make 3 instances. Nothing pushed means no draw, which covers
  // batches that were skipped whole.
  auto flush = [&](Program& p, GLuint texture) {
    const size_t floats_per = size_t(p.vec4_count) * 4;
    if (im.data.size() == batch_start) return;
    const auto count = static_cast<GLsizei>((im.data.size() - batch_start) / floats_per);
    draws.push_back({&p, texture, batch_start, count});
    batch_start = im.data.size();
  };

  // Finds a glyph's tile or rasterises it. Coloured glyphs go to the RGBA atlas, the rest to the
  // coverage atlas. A glyph with no bitmap is stored as an empty tile, so it is not rasterised
  // again until the caches are cleared.
  auto glyph_tile = [&](const RenderGlyphParams& params) -> std::optional<AtlasTile> {
    auto it = im.glyphs.find(params);
    if (it != im.glyphs.end()) return it->second;
    GlyphBitmap bm;
    std::optional<AtlasTile> tile;
    if (text_system_.rasterize_glyph(params, bm) && bm.size.width > 0 && bm.size.height > 0) {
      if (bm.color) {
        auto pm = premultiplied(bm.bytes.data(), size_t(bm.size.width) * size_t(bm.size.height));
        tile = im.poly_atlas.insert(bm.size.width, bm.size.height, pm.data());
      } else {
        tile = im.mono_atlas.insert(bm.size.width, bm.size.height, bm.bytes.data());
      }
    }
    im.glyphs.emplace(params, tile);
    return tile;
  };

  for (const PrimitiveBatch& batch : batches) {
    switch (batch.kind) {
      case PrimitiveKind::Quad:
        for (const Quad& q : batch.quads) {
          // The backdrop is recognised by its address, which works because this loop walks the
          // same `batches` it was taken from.
          if (&q == backdrop || !damage_.reaches(render::drawn_extent(q))) continue;
          push(im.data, q.bounds);
          push(im.data, q.content_mask.bounds);
          push(im.data, q.corner_radii);
          push(im.data, q.border_widths.top, q.border_widths.right, q.border_widths.bottom, q.border_widths.left);
          push(im.data, q.border_colors.top);
          push(im.data, q.border_colors.right);
          push(im.data, q.border_colors.bottom);
          push(im.data, q.border_colors.left);
          // The count is checked too: with no stops, the index `stop_count - 1` below would be -1.
          const bool gradient = q.background.kind == Background::Kind::LinearGradient && q.background.stop_count > 0;
          push(im.data, gradient ? 1.0f : 0.0f, q.background.angle, float(q.background.stop_count), q.opacity);
          if (gradient) {
            // Four slots are filled by repeating the last stop: two stops give stops 0, 1, 1, 1,
            // for colours and positions alike.
            for (int i = 0; i < 4; ++i) push(im.data, q.background.stops[size_t(std::min(i, q.background.stop_count - 1))].color);
            float pos[4];
            for (int i = 0; i < 4; ++i) pos[i] = q.background.stops[size_t(std::min(i, q.background.stop_count - 1))].position;
            push(im.data, pos[0], pos[1], pos[2], pos[3]);
          } else {
            // A solid fill uses the same slots with one colour, so both kinds of quad have 14
            // vec4s and can share a draw.
            for (int i = 0; i < 4; ++i) push(im.data, q.background.solid);
            push(im.data, 0, 1, 1, 1);
          }
        }
        flush(im.quad, 0);
        break;
      case PrimitiveKind::Shadow:
        for (const Shadow& s : batch.shadows) {
          if (!damage_.reaches(render::drawn_extent(s))) continue;
          push(im.data, s.bounds);
          push(im.data, s.content_mask.bounds);
          push(im.data, s.corner_radii);
          push(im.data, s.color);
          push(im.data, s.blur_radius, s.opacity, 0, 0);
        }
        flush(im.shadow, 0);
        break;
      case PrimitiveKind::Underline:
        for (const Underline& u : batch.underlines) {
          if (!damage_.reaches(render::drawn_extent(u))) continue;
          push(im.data, u.bounds);
          push(im.data, u.content_mask.bounds);
          push(im.data, u.color);
          push(im.data, u.wavy ? 1.0f : 0.0f, u.opacity, 0, 0);
        }
        flush(im.underline, 0);
        break;
      case PrimitiveKind::MonochromeSprite: {
        GLuint current = 0;
        for (const MonochromeSprite& s : batch.monochrome_sprites) {
          if (!damage_.reaches(render::drawn_extent(s))) continue;
          std::optional<AtlasTile> tile;
          if (const auto* g = std::get_if<RenderGlyphParams>(&s.source)) {
            tile = glyph_tile(*g);
          } else {
            const SvgKey& key = std::get<SvgKey>(s.source);
            auto it = im.svgs.find(key);
            // The callback may be unset or give coverage of the wrong length. Either way an empty
            // tile is stored, and the icon is not asked for again until the atlases are cleared.
            if (it == im.svgs.end()) {
              std::optional<AtlasTile> t;
              if (svg_)
                if (auto cov = svg_(key); cov && cov->size() == size_t(key.size.width) * size_t(key.size.height))
                  t = im.mono_atlas.insert(key.size.width, key.size.height, cov->data());
              it = im.svgs.emplace(key, t).first;
            }
            tile = it->second;
          }
          if (!tile) continue;
          // Flushed before this sprite is pushed: the waiting instances belong to the old texture,
          // and this one must not join them.
          if (current && tile->texture != current) flush(im.mono, current);
          current = tile->texture;
          push(im.data, s.bounds);
          push(im.data, s.content_mask.bounds);
          push(im.data, s.color);
          push(im.data, tile->uv, true);
          push(im.data, s.opacity, 0, 0, 0);
        }
        flush(im.mono, current);
        break;
      }
      case PrimitiveKind::PolychromeSprite: {
        GLuint current = 0;
        for (const PolychromeSprite& s : batch.polychrome_sprites) {
          if (!damage_.reaches(render::drawn_extent(s))) continue;
          GLuint texture = 0;
          Bounds<float> uv{{0, 0}, {1, 1}};
          if (const auto* g = std::get_if<RenderGlyphParams>(&s.source)) {
            auto tile = glyph_tile(*g);
            if (!tile) continue;
            texture = tile->texture;
            uv = tile->uv;
          } else {
            const auto& image = std::get<std::shared_ptr<const RenderImage>>(s.source);
            // Skips images with fewer than 4 bytes per pixel, as the upload would read past the
            // end of the data.
            if (!image || image->size.width <= 0 || image->size.height <= 0 ||
                image->rgba.size() < size_t(image->size.width) * size_t(image->size.height) * 4)
              continue;
            // Makes an entry with texture 0 for an image seen for the first time; that zero is
            // what triggers the upload. An image whose texture was given back starts here again.
            auto& entry = im.images[image->id];
            if (!entry.texture) {
              std::vector<uint8_t> pm;
              if (!image->premultiplied)
                pm = premultiplied(image->rgba.data(), size_t(image->size.width) * size_t(image->size.height));
              glGenTextures(1, &entry.texture);
              glBindTexture(GL_TEXTURE_2D, entry.texture);
              glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
              glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image->size.width, image->size.height, 0, GL_RGBA,
                           GL_UNSIGNED_BYTE, image->premultiplied ? image->rgba.data() : pm.data());
              glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
              glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
              glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
              glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            }
            // Set after the lookup, as a new entry begins at 0 and could look long unused to the
            // sweep at the end of draw().
            entry.last_frame = im.frame;
            texture = entry.texture;
          }
          if (current && texture != current) flush(im.poly, current);
          current = texture;
          push(im.data, s.bounds);
          push(im.data, s.content_mask.bounds);
          push(im.data, s.corner_radii);
          push(im.data, uv, true);
          push(im.data, s.grayscale ? 1.0f : 0.0f, s.opacity, 0, 0);
        }
        flush(im.poly, current);
        break;
      }
      case PrimitiveKind::Path: {
        GLuint current = 0;
        render_common::PathKey key;
        for (const Path& p : batch.paths) {
          if (!damage_.reaches(render::drawn_extent(p))) continue;
          Point<int> at;
          // `at` is the path's anchor, read below only when the path has a key. A path without one
          // is rasterised on each draw.
          const bool keyed = render_common::path_key(p, key, at);
          std::optional<AtlasTile> tile;
          Bounds<int> bounds;
          if (auto it = keyed ? im.paths.find(key) : im.paths.end(); it != im.paths.end()) {
            // A stored entry without a tile is a mask known to be empty, so there is nothing to
            // draw.
            if (!it->second.tile) continue;
            tile = it->second.tile;
            // Stored bounds are relative to the anchor. A mask at x 110 with its anchor at 100 is
            // kept as 10; when the path moves to 103 it is drawn at 113 from the same tile.
            bounds = {{it->second.bounds.origin.x + at.x, it->second.bounds.origin.y + at.y}, it->second.bounds.size};
          }
          PathMask mask;
          if (!tile) {
            mask = rasterize_path(p, p.content_mask.bounds);
            ++im.paths_rasterized;
            bounds = mask.bounds;
            const bool empty = mask.bounds.size.width <= 0 || mask.bounds.size.height <= 0;
            if (!empty) tile = im.path_atlas.insert(mask.bounds.size.width, mask.bounds.size.height, mask.coverage.data());
            // Kept only in the atlas: a mask on a texture of its own lives for this frame.
            if (keyed && (empty || tile))
              im.paths.emplace(key, Impl::PathTile{tile, {{bounds.origin.x - at.x, bounds.origin.y - at.y}, bounds.size}});
            if (empty) continue;
          }
          if (!tile) {
            // Larger than an atlas page: a texture of its own for this frame.
            GLuint tex = 0;
            glGenTextures(1, &tex);
            glBindTexture(GL_TEXTURE_2D, tex);
            // Coverage has one byte per pixel and no padding. With GL's default alignment of 4,
            // rows 5 pixels wide would be read as 8 bytes each.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, mask.bounds.size.width, mask.bounds.size.height, 0, GL_RED,
                         GL_UNSIGNED_BYTE, mask.coverage.data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            // Deleted only after the draws have been issued, since they run after this loop has
            // ended.
            im.frame_textures.push_back(tex);
            // The texture holds this mask alone, so its coordinates run from 0 to 1.
            tile = AtlasTile{tex, {{0, 0}, {1, 1}}, {{0, 0}, mask.bounds.size}};
          }
          // Paths use the same program and instance layout as monochrome sprites; only the texture
          // separates their draws.
          if (current && tile->texture != current) flush(im.mono, current);
          current = tile->texture;
          push(im.data, float(bounds.origin.x), float(bounds.origin.y), float(bounds.size.width), float(bounds.size.height));
          push(im.data, p.content_mask.bounds);
          push(im.data, p.color);
          push(im.data, tile->uv, true);
          push(im.data, p.opacity, 0, 0, 0);
        }
        flush(im.mono, current);
        break;
      }
    }
  }
  // Stays bound through the loop below: a vertex array does not store this binding, and the
  // attribute pointers set there take their buffer from it.
  glBindBuffer(GL_ARRAY_BUFFER, im.instance_vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(im.data.size() * sizeof(float)), im.data.data(), GL_STREAM_DRAW);
  // The whole frame, or each damaged rectangle under its scissor: cleared, then every draw.
  const std::vector<render::PixelRect> whole{render::PixelRect{0, 0, size.width, size.height}};
  const std::vector<render::PixelRect>& regions = damage_.full ? whole : damage_.rects;
  if (!damage_.full) glEnable(GL_SCISSOR_TEST);
  // Rectangles may overlap. Each one is cleared and then redrawn in full, so translucent
  // primitives are not blended twice where two meet. The draws hold what reaches any of the
  // rectangles, and the scissor keeps the rest out.
  for (const render::PixelRect& region : regions) {
  if (!damage_.full) Impl::scissor(region, size.height);
  // A clear obeys the scissor, so pixels outside the region keep the last frame.
  glClear(GL_COLOR_BUFFER_BIT);
  Program* bound = nullptr;
  for (const Draw& d : draws) {
    Program& p = *d.program;
    if (bound != &p) {
      glUseProgram(p.program);
      glUniform2f(p.viewport, vw, vh);
      if (p.atlas >= 0) glUniform1i(p.atlas, 0);
      glBindVertexArray(p.vao);
      bound = &p;
    }
    if (p.atlas >= 0) {
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, d.texture);
    }
    // ES 3.0 has no draw call with a first instance, so the pointers are moved to the start of the
    // range instead. After a single quad, `first_float` is 56: attribute 1 starts at byte 224 and
    // attribute 2 at byte 240.
    const GLsizei stride = p.vec4_count * 16;
    for (int i = 0; i < p.vec4_count; ++i)
      glVertexAttribPointer(GLuint(i + 1), 4, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(uintptr_t(d.first_float * sizeof(float) + size_t(i) * 16)));
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, d.count);
    // Counted per region: 5 draws over 3 rectangles report 15 calls, and their instances three
    // times.
    ++stats_.draw_calls;
    stats_.instances += size_t(d.count);
  }
  }
  // Later clears and copies of a whole frame need this off.
  glDisable(GL_SCISSOR_TEST);
  glBindVertexArray(0);
  if (!im.frame_textures.empty()) {
    glDeleteTextures(static_cast<GLsizei>(im.frame_textures.size()), im.frame_textures.data());
    im.frame_textures.clear();
  }

  // Images not drawn for a while give their textures back.
  for (auto it = im.images.begin(); it != im.images.end();) {
    // A texture last used at frame 10 goes at frame 131, when the difference is 121. Frames
    // without damage return earlier and delete nothing, though they still count.
    if (im.frame - it->second.last_frame > 120) {
      glDeleteTextures(1, &it->second.texture);
      it = im.images.erase(it);
    } else {
      ++it;
    }
  }

  if (!to_window) {
    // The target has moved on without the window, so the next copy must be a whole one even if
    // little changes.
    target.window_synced = false;
    return false;
  }
  // A window that kept the last frame takes the damage alone.
  if (target.window_keeps && target.window_synced && !damage_.full) {
    im.blit(target, &damage_.rects);
    window_damage_ = damage_;
  } else {
    im.blit(target);
    // The default value, meaning the whole window was written.
    window_damage_ = {};
  }
  target.window_synced = true;
  return true;
}

// Copies the stored frame again without drawing the scene. Returns false if the target was never
// drawn, including one that exists only because its flag was set.
bool GlRenderer::present(uint32_t target) {
  auto it = impl_->targets.find(target);
  if (it == impl_->targets.end() || !it->second.fbo) return false;
  impl_->blit(it->second);
  it->second.window_synced = true;
  return true;
}

// May be called before the first draw: it creates an entry without a framebuffer, which
// ensure_target() completes later. A change of the flag drops the window's synced state, so the
// next copy is whole.
void GlRenderer::set_window_keeps_frames(uint32_t target, bool keeps) {
  Impl::Target& t = impl_->targets[target];
  if (t.window_keeps != keeps) t.window_synced = false;
  t.window_keeps = keeps;
}

// Makes the next draw() redraw the target in full, even for an unchanged scene. An unknown target
// is ignored.
void GlRenderer::redraw_whole(uint32_t target) {
  auto it = impl_->targets.find(target);
  if (it != impl_->targets.end()) it->second.damage.forget();
}

// Affects the window's copy alone: the target stays valid, so the next draw() to the window with
// an unchanged scene copies it whole without drawing any primitive.
void GlRenderer::forget_window_frame(uint32_t target) {
  auto it = impl_->targets.find(target);
  if (it != impl_->targets.end()) it->second.window_synced = false;
}

// Also loses the `window_keeps` flag, which starts as false if the same id is used again.
void GlRenderer::drop_target(uint32_t target) {
  auto it = impl_->targets.find(target);
  if (it == impl_->targets.end()) return;
  Impl::release(it->second);
  impl_->targets.erase(it);
}

std::size_t GlRenderer::paths_rasterized() const { return impl_->paths_rasterized; }

void GlRenderer::finish() { glFinish(); }

// Reads a target back as straight-alpha RGBA with rows from the top, or nothing if it was never
// drawn. It reads the offscreen texture, not the window.
std::optional<RenderImage> GlRenderer::read_frame(uint32_t target) {
  Impl& im = *impl_;
  auto it = im.targets.find(target);
  if (it == im.targets.end() || !it->second.fbo || it->second.size.width <= 0) return std::nullopt;
  const int w = it->second.size.width, h = it->second.size.height;
  std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, it->second.fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  RenderImage out;
  // Each frame read gets a new id, as textures are cached and sprites hashed by image id. Starting
  // at 2^62 keeps these ids far above small ones.
  static uint64_t next_id = 1ull << 62;
  out.id = next_id++;
  out.size = {w, h};
  out.rgba.resize(pixels.size());
  const size_t row = size_t(w) * 4;
  for (int y = 0; y < h; ++y) {
    // GL returns the bottom row first, so rows are taken in reverse.
    const uint8_t* src = &pixels[size_t(h - 1 - y) * row];
    uint8_t* dst = &out.rgba[size_t(y) * row];
    for (size_t x = 0; x < row; x += 4) {
      const unsigned a = src[x + 3];
      // Undoes the multiplication by alpha, rounding to nearest: 100 at alpha 128 gives (25500 +
      // 64) / 128 = 199, so a round trip may be off by a step. The cap at 255 catches colours
      // larger than their alpha, and alpha 0 gives black instead of a division by zero.
      for (int c = 0; c < 3; ++c)
        dst[x + size_t(c)] = a ? static_cast<uint8_t>(std::min(255u, (src[x + size_t(c)] * 255u + a / 2) / a)) : 0;
      dst[x + 3] = static_cast<uint8_t>(a);
    }
  }
  return out;
}

}  // namespace gui
