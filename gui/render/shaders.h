/*
 * Holds the GLSL text for one program per kind of primitive plus a last one that copies the
 * finished frame out. In the primitive programs the vertex stage stretches a corner from 0 to 1
 * over the box of one instance and hands the remaining attributes on flat, and the fragment stage
 * turns position into coverage. Those sources carry no version line, so the common block has to be
 * put before both stages; the copy pair has its own and must not get it. Attribute locations and
 * the meaning of each params component are fixed here, so the code that fills the instance buffers
 * must match them.
 */
#pragma once
// GLSL ES 3.00 sources of the renderer's programs. Positions are device pixels with the origin at
// the top left; colours arrive straight (not premultiplied) and leave premultiplied.
namespace gui::shaders {

// This string must come first in the joined source, because GLSL ES 3.00 accepts the version
// directive on the first line only. to_ndc flips y: in an 800 by 600 viewport (0, 0) becomes (-1,
// 1) and (800, 600) becomes (1, -1). Clips are x, y, width, height and cut hard, without a soft
// edge. rounded_sdf picks the radius by quadrant, limits it to the shorter half side and is
// negative inside: half size (50, 20) with radius 8 gives -20 at the centre, the distance to the
// nearest edge.
inline constexpr const char* kCommon = R"(#version 300 es
precision highp float;
uniform vec2 u_viewport;
vec4 to_ndc(vec2 p) { return vec4(p.x / u_viewport.x * 2.0 - 1.0, 1.0 - p.y / u_viewport.y * 2.0, 0.0, 1.0); }
float clip_mask(vec2 p, vec4 clip) {
  return step(clip.x, p.x) * step(p.x, clip.x + clip.z) * step(clip.y, p.y) * step(p.y, clip.y + clip.w);
}
// Signed distance to a rectangle (centre, half size) with a radius per corner: tl, tr, br, bl.
float rounded_sdf(vec2 p, vec2 center, vec2 half_size, vec4 radii) {
  vec2 q = p - center;
  float r = q.x < 0.0 ? (q.y < 0.0 ? radii.x : radii.w) : (q.y < 0.0 ? radii.y : radii.z);
  r = min(r, min(half_size.x, half_size.y));
  vec2 d = abs(q) - half_size + r;
  return min(max(d.x, d.y), 0.0) + length(max(d, 0.0)) - r;
}
vec4 premul(vec4 c) { return vec4(c.rgb * c.a, c.a); }
)";

// ---- quads: background (solid or linear gradient), per-side borders, per-corner radii ----
inline constexpr const char* kQuadVs = R"(
layout(location = 0) in vec2 a_corner;
layout(location = 1) in vec4 a_bounds;
layout(location = 2) in vec4 a_clip;
layout(location = 3) in vec4 a_radii;
layout(location = 4) in vec4 a_borders;
layout(location = 5) in vec4 a_border_top;
layout(location = 6) in vec4 a_border_right;
layout(location = 7) in vec4 a_border_bottom;
layout(location = 8) in vec4 a_border_left;
layout(location = 9) in vec4 a_params;
layout(location = 10) in vec4 a_stop0;
layout(location = 11) in vec4 a_stop1;
layout(location = 12) in vec4 a_stop2;
layout(location = 13) in vec4 a_stop3;
layout(location = 14) in vec4 a_stop_pos;
out vec2 v_pos;
flat out vec4 v_bounds, v_clip, v_radii, v_borders, v_bt, v_br, v_bb, v_bl, v_params, v_s0, v_s1, v_s2, v_s3, v_sp;
void main() {
  vec2 p = a_bounds.xy - 1.0 + a_corner * (a_bounds.zw + 2.0);
  v_pos = p;
  v_bounds = a_bounds; v_clip = a_clip; v_radii = a_radii; v_borders = a_borders;
  v_bt = a_border_top; v_br = a_border_right; v_bb = a_border_bottom; v_bl = a_border_left;
  v_params = a_params; v_s0 = a_stop0; v_s1 = a_stop1; v_s2 = a_stop2; v_s3 = a_stop3; v_sp = a_stop_pos;
  gl_Position = to_ndc(p);
}
)";

// params holds the gradient flag, angle in degrees, stop count and opacity. Angle 0 runs upwards
// and 90 to the right; a 200 wide box at 90 has t = 0 on its left edge and 1 on its right.
// Coverage ramps over one pixel around the edge, which is why the vertex stage grows the box by a
// pixel. Borders replace the background instead of blending over it. Where two meet, the smaller
// depth in border widths wins: 1 pixel into a 4 wide top (0.25) beats 1 pixel into a 2 wide left
// (0.5). Absent sides get 1e9 and so never win.
inline constexpr const char* kQuadFs = R"(
in vec2 v_pos;
flat in vec4 v_bounds, v_clip, v_radii, v_borders, v_bt, v_br, v_bb, v_bl, v_params, v_s0, v_s1, v_s2, v_s3, v_sp;
out vec4 frag;
vec4 gradient(vec2 p) {
  float angle = radians(v_params.y);
  vec2 dir = vec2(sin(angle), -cos(angle));
  vec2 size = v_bounds.zw;
  float len = abs(size.x * dir.x) + abs(size.y * dir.y);
  float t = dot(p - (v_bounds.xy + size * 0.5), dir) / max(len, 1e-4) + 0.5;
  int n = int(v_params.z);
  vec4 c[4] = vec4[4](v_s0, v_s1, v_s2, v_s3);
  float pos[4] = float[4](v_sp.x, v_sp.y, v_sp.z, v_sp.w);
  if (n <= 1 || t <= pos[0]) return c[0];
  for (int i = 1; i < 4; ++i) {
    if (i >= n) break;
    if (t <= pos[i]) {
      float f = (t - pos[i - 1]) / max(pos[i] - pos[i - 1], 1e-5);
      return mix(c[i - 1], c[i], clamp(f, 0.0, 1.0));
    }
  }
  return c[n - 1];
}
void main() {
  vec2 p = v_pos;
  vec2 half_size = v_bounds.zw * 0.5;
  vec2 center = v_bounds.xy + half_size;
  float outer = clamp(0.5 - rounded_sdf(p, center, half_size, v_radii), 0.0, 1.0);
  vec4 bg = premul(v_params.x > 0.5 ? gradient(p) : v_s0);
  vec4 color = bg;
  vec4 b = v_borders;  // top right bottom left
  if (b.x + b.y + b.z + b.w > 0.0) {
    // A side without a border reaches past the edge: its partly covered pixels are the fill's.
    vec4 reach = mix(vec4(-1.0), b, step(vec4(1e-6), b));
    vec2 tl = v_bounds.xy + vec2(reach.w, reach.x);
    vec2 br = v_bounds.xy + v_bounds.zw - vec2(reach.y, reach.z);
    vec2 ihalf = max((br - tl) * 0.5, vec2(0.0));
    vec4 ir = max(v_radii - vec4(max(b.w, b.x), max(b.y, b.x), max(b.y, b.z), max(b.w, b.z)), vec4(0.0));
    float inner = (ihalf.x <= 0.0 || ihalf.y <= 0.0) ? 0.0 : clamp(0.5 - rounded_sdf(p, tl + ihalf, ihalf, ir), 0.0, 1.0);
    // The side whose band holds the point, measured in widths of that side.
    float dt = b.x > 0.0 ? (p.y - v_bounds.y) / b.x : 1e9;
    float dr = b.y > 0.0 ? (v_bounds.x + v_bounds.z - p.x) / b.y : 1e9;
    float db = b.z > 0.0 ? (v_bounds.y + v_bounds.w - p.y) / b.z : 1e9;
    float dl = b.w > 0.0 ? (p.x - v_bounds.x) / b.w : 1e9;
    vec4 bc = v_bt;
    float m = dt;
    if (dr < m) { m = dr; bc = v_br; }
    if (db < m) { m = db; bc = v_bb; }
    if (dl < m) { m = dl; bc = v_bl; }
    color = mix(premul(bc), bg, inner);
  }
  frag = color * outer * v_params.w * clip_mask(p, v_clip);
}
)";

// ---- shadows: a rounded box blurred by a Gaussian (sigma = blur / 2) ----
inline constexpr const char* kShadowVs = R"(
layout(location = 0) in vec2 a_corner;
layout(location = 1) in vec4 a_bounds;
layout(location = 2) in vec4 a_clip;
layout(location = 3) in vec4 a_radii;
layout(location = 4) in vec4 a_color;
layout(location = 5) in vec4 a_params;
out vec2 v_pos;
flat out vec4 v_bounds, v_clip, v_radii, v_color, v_params;
void main() {
  float margin = a_params.x * 1.5 + 1.0;
  vec2 p = a_bounds.xy - margin + a_corner * (a_bounds.zw + 2.0 * margin);
  v_pos = p;
  v_bounds = a_bounds; v_clip = a_clip; v_radii = a_radii; v_color = a_color; v_params = a_params;
  gl_Position = to_ndc(p);
}
)";

// The blur is solved along x with an approximate error function and summed along y in four steps.
// The range is 3 sigma each way, cut to the box: sigma 4 at the middle of a tall box samples at
// -9, -3, 3 and 9. Farther out than that the range is empty and alpha is 0, which matches the
// vertex margin of 1.5 blurs (3 sigma) plus a pixel; widen both together. Below sigma 0.05 a sharp
// box is drawn, since the formulas divide by sigma. Rows crossing a corner use a narrower half
// width, taken from the radius of the pixel's own quadrant.
inline constexpr const char* kShadowFs = R"(
in vec2 v_pos;
flat in vec4 v_bounds, v_clip, v_radii, v_color, v_params;
out vec4 frag;
float gaussian(float x, float sigma) { return exp(-(x * x) / (2.0 * sigma * sigma)) / (2.50662827 * sigma); }
vec2 erf2(vec2 x) {
  vec2 s = sign(x), a = abs(x);
  x = 1.0 + (0.278393 + (0.230389 + 0.078108 * (a * a)) * a) * a;
  x *= x;
  return s - s / (x * x);
}
float blur_along_x(float x, float y, float sigma, float corner, vec2 half_size) {
  float delta = min(half_size.y - corner - abs(y), 0.0);
  float curved = half_size.x - corner + sqrt(max(0.0, corner * corner - delta * delta));
  vec2 integral = 0.5 + 0.5 * erf2((x + vec2(-curved, curved)) * (0.70710678 / sigma));
  return integral.y - integral.x;
}
void main() {
  vec2 half_size = v_bounds.zw * 0.5;
  vec2 center = v_bounds.xy + half_size;
  vec2 q = v_pos - center;
  float sigma = v_params.x * 0.5;
  float alpha;
  if (sigma < 0.05) {
    alpha = clamp(0.5 - rounded_sdf(v_pos, center, half_size, v_radii), 0.0, 1.0);
  } else {
    float corner = q.x < 0.0 ? (q.y < 0.0 ? v_radii.x : v_radii.w) : (q.y < 0.0 ? v_radii.y : v_radii.z);
    corner = min(corner, min(half_size.x, half_size.y));
    float low = q.y - half_size.y, high = q.y + half_size.y;
    float start = clamp(-3.0 * sigma, low, high), end = clamp(3.0 * sigma, low, high);
    float step_y = (end - start) / 4.0;
    float y = start + step_y * 0.5;
    alpha = 0.0;
    for (int i = 0; i < 4; ++i) {
      alpha += blur_along_x(q.x, q.y - y, sigma, corner, half_size) * gaussian(y, sigma) * step_y;
      y += step_y;
    }
  }
  frag = premul(v_color) * alpha * v_params.y * clip_mask(v_pos, v_clip);
}
)";

// ---- underlines and strikethroughs: straight or wavy ----
inline constexpr const char* kUnderlineVs = R"(
layout(location = 0) in vec2 a_corner;
layout(location = 1) in vec4 a_bounds;
layout(location = 2) in vec4 a_clip;
layout(location = 3) in vec4 a_color;
layout(location = 4) in vec4 a_params;
out vec2 v_pos;
flat out vec4 v_bounds, v_clip, v_color, v_params;
void main() {
  float pad = a_params.x > 0.5 ? a_bounds.w * 1.5 + 1.0 : 1.0;
  vec2 p = vec2(a_bounds.x, a_bounds.y - pad) + a_corner * vec2(a_bounds.z, a_bounds.w + 2.0 * pad);
  v_pos = p;
  v_bounds = a_bounds; v_clip = a_clip; v_color = a_color; v_params = a_params;
  gl_Position = to_ndc(p);
}
)";

// Thickness 2 gives a wave of period 12 and amplitude 2.4, starting at the left edge of its box.
// Vertical distance overstates the true distance on steep parts, so without the slope division the
// line would look thinner there. The vertex padding of 1.5 thicknesses plus a pixel leaves room
// for the crests, so a larger amplitude needs more padding. Straight lines thinner than 0.75 are
// dimmed further: at 0.5 the centre gets 0.75 * 0.75, about 0.56.
inline constexpr const char* kUnderlineFs = R"(
in vec2 v_pos;
flat in vec4 v_bounds, v_clip, v_color, v_params;
out vec4 frag;
void main() {
  float thickness = max(v_bounds.w, 1e-3);
  float mid = v_bounds.y + v_bounds.w * 0.5;
  float alpha;
  if (v_params.x > 0.5) {
    float period = max(thickness * 6.0, 4.0);
    float amp = thickness * 1.2;
    float k = 6.2831853 / period;
    float x = v_pos.x - v_bounds.x;
    float wave = mid + amp * sin(k * x);
    // Distance to the wave, corrected for its slope.
    float slope = amp * k * cos(k * x);
    float d = abs(v_pos.y - wave) / sqrt(1.0 + slope * slope);
    alpha = clamp(thickness * 0.5 + 0.5 - d, 0.0, 1.0);
  } else {
    float d = abs(v_pos.y - mid);
    alpha = clamp(thickness * 0.5 + 0.5 - d, 0.0, 1.0) * min(1.0, thickness + 0.25);
  }
  frag = premul(v_color) * alpha * v_params.y * clip_mask(v_pos, v_clip);
}
)";

// ---- monochrome sprites: a coverage tile tinted by a colour ----
inline constexpr const char* kMonoVs = R"(
layout(location = 0) in vec2 a_corner;
layout(location = 1) in vec4 a_bounds;
layout(location = 2) in vec4 a_clip;
layout(location = 3) in vec4 a_color;
layout(location = 4) in vec4 a_uv;
layout(location = 5) in vec4 a_params;
out vec2 v_pos;
out vec2 v_uv;
flat out vec4 v_clip, v_color, v_params;
void main() {
  vec2 p = a_bounds.xy + a_corner * a_bounds.zw;
  v_pos = p;
  v_uv = a_uv.xy + a_corner * a_uv.zw;
  v_clip = a_clip; v_color = a_color; v_params = a_params;
  gl_Position = to_ndc(p);
}
)";

// Coverage is read from the red channel alone and scales all four premultiplied components, so the
// result stays premultiplied: colour (1, 0, 0, 0.8) at coverage 0.5 gives (0.4, 0, 0, 0.4). The
// quad is not padded, so soft edges have to be in the tile itself.
inline constexpr const char* kMonoFs = R"(
uniform sampler2D u_atlas;
in vec2 v_pos;
in vec2 v_uv;
flat in vec4 v_clip, v_color, v_params;
out vec4 frag;
void main() {
  float coverage = texture(u_atlas, v_uv).r;
  frag = premul(v_color) * coverage * v_params.x * clip_mask(v_pos, v_clip);
}
)";

// ---- polychrome sprites: images and colour glyphs, with rounded corners and grayscale ----
inline constexpr const char* kPolyVs = R"(
layout(location = 0) in vec2 a_corner;
layout(location = 1) in vec4 a_bounds;
layout(location = 2) in vec4 a_clip;
layout(location = 3) in vec4 a_radii;
layout(location = 4) in vec4 a_uv;
layout(location = 5) in vec4 a_params;
out vec2 v_pos;
out vec2 v_uv;
flat out vec4 v_bounds, v_clip, v_radii, v_params;
void main() {
  vec2 p = a_bounds.xy + a_corner * a_bounds.zw;
  v_pos = p;
  v_uv = a_uv.xy + a_corner * a_uv.zw;
  v_bounds = a_bounds; v_clip = a_clip; v_radii = a_radii; v_params = a_params;
  gl_Position = to_ndc(p);
}
)";

// No premul call here, as a second multiplication would darken translucent pixels. Grey can be
// taken straight from premultiplied colour because the weighted sum is linear and its weights add
// up to 1, so it cannot exceed alpha. With all radii zero the mask is skipped, which keeps edge
// pixels at full strength when the bounds are fractional.
inline constexpr const char* kPolyFs = R"(
uniform sampler2D u_atlas;
in vec2 v_pos;
in vec2 v_uv;
flat in vec4 v_bounds, v_clip, v_radii, v_params;
out vec4 frag;
void main() {
  vec4 c = texture(u_atlas, v_uv);  // premultiplied in the texture
  if (v_params.x > 0.5) {
    float grey = dot(c.rgb, vec3(0.2126, 0.7152, 0.0722));
    c.rgb = vec3(grey);
  }
  vec2 half_size = v_bounds.zw * 0.5;
  float mask = 1.0;
  if (v_radii.x + v_radii.y + v_radii.z + v_radii.w > 0.0)
    mask = clamp(0.5 - rounded_sdf(v_pos, v_bounds.xy + half_size, half_size, v_radii), 0.0, 1.0);
  frag = c * mask * v_params.y * clip_mask(v_pos, v_clip);
}
)";

// The finished frame to the window, texel for texel.
inline constexpr const char* kPresentVs = R"(#version 300 es
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";
// The vertex stage needs no attributes: vertices 0, 1 and 2 land on (-1, -1), (3, -1) and (-1, 3),
// one triangle that covers the viewport. The texel comes from the window position, so pixel centre
// (10.5, 20.5) reads texel (10, 20) without filtering or a flip, and a scissored copy still reads
// the matching texels. The frame texture must be at least as large as the area drawn, since
// fetching outside it is undefined.
inline constexpr const char* kPresentFs = R"(#version 300 es
precision highp float;
uniform highp sampler2D u_frame;
out vec4 frag;
void main() { frag = texelFetch(u_frame, ivec2(gl_FragCoord.xy), 0); }
)";

}  // namespace gui::shaders
