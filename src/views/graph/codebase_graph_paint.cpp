/*
 * Paints the codebase views onto a canvas: a graph of linked groups, a stack of architecture
 * layers and a treemap of files. Each paint entry point records the canvas bounds in its captures,
 * brings its view state up to date (a fitted camera or a cached tile layout) and then draws back
 * to front, so later shapes cover earlier ones. Graph layouts stay in layout units and pass
 * through the camera to reach window pixels, while treemap tiles are laid out at 100 % and
 * multiplied by the interface zoom. Hover and selection alter how things are drawn, not where they
 * lie.
 */
#include "views/graph/codebase_graph_paint.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <vector>

#include "gui/window.h"
#include "theme/palette.h"
#include "views/ui/common.h"

namespace codebase_graph {

using gui::px;
using P = gui::Point<gui::Pixels>;

// Green marks what the highlighted item points to and the indigo below marks what points to it.
// Graph edges and treemap outlines share this pair, so a change here reaches all the views.
gui::Hsla import_green() { return theme::to_hsla(0x26a644); }
gui::Hsla importer_indigo() { return theme::to_hsla(0x5e6ad2); }

// The index wraps at eight, so series 9 gets the colour of series 1. Most entries carry a darker
// shade for light themes; cases 6 and 7 use one value for both.
gui::Hsla series_colour(std::size_t index) {
  const auto& p = theme::palette();
  const bool dark = p.is_dark;
  switch (index % 8) {
    case 0: return p.accent;
    case 1: return theme::to_hsla(dark ? 0xf0b44c : 0x7f4800);
    case 2: return theme::to_hsla(dark ? 0xc39bff : 0x6530b5);
    case 3: return theme::to_hsla(dark ? 0x45cfe0 : 0x04586c);
    case 4: return theme::to_hsla(dark ? 0xff86b6 : 0x962054);
    case 5: return theme::to_hsla(dark ? 0x5fd68c : 0x0f6128);
    case 6: return theme::to_hsla(0x5e6ad2);
    default: return theme::to_hsla(0xf0bf00);
  }
}

// Accepts exactly seven characters, '#' and six hex digits. Anything else, or text the parser
// rejects, falls back to the faint foreground, so callers always get a drawable colour.
gui::Hsla colour_text(std::string_view text) {
  if (text.size() == 7 && text[0] == '#' &&
      std::all_of(text.begin() + 1, text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
    if (auto v = theme::parse_color(text)) return theme::to_hsla(*v);
  return theme::palette().fg_faint;
}

// Each colour entry is a pair, first for light themes and second for dark ones. An index past the
// list gives the faint colour instead of reading out of range.
gui::Hsla file_colour(const codebase_layout::CodebaseModel& model, std::size_t file) {
  if (file >= model.colours.size()) return theme::palette().fg_faint;
  return colour_text(theme::palette().is_dark ? model.colours[file].second : model.colours[file].first);
}

namespace {

// Multiplies the colour's own alpha rather than replacing it, so a translucent theme colour stays
// proportionally translucent. Factors above 1 are capped, so they cannot make a colour more
// opaque.
gui::Hsla alpha(gui::Hsla c, double k) {
  c.a *= static_cast<float>(std::min(k, 1.0));
  return c;
}

// One line of canvas text in Inter; x and y relative to the canvas origin, y the line box's top.
void paint_label(P origin, gui::Window& w, gui::App& cx, const std::string& text, gui::Hsla colour, bool centred, double x, double y,
                 double size, gui::FontWeight weight) {
  if (text.empty()) return;
  gui::TextSystem& ts = cx.text_system();
  // The single run has to span the whole text, and its length is counted in bytes, not characters.
  gui::FontRun run{text.size(), ts.resolve_font(gui::Font{"Inter", weight, gui::FontStyle::Normal})};
  auto line = ts.shape_line(gui::SharedString(text), px(static_cast<float>(size)), std::span(&run, 1));
  if (!line) return;
  // The width is known only after shaping, so x changes from the centre to the left edge here.
  if (centred) x -= line->width.value / 2;
  w.paint_line({origin.x + px(static_cast<float>(x)), origin.y + px(static_cast<float>(y + 1.5))}, *line, colour);
}

// Fills a triangle whose point is at tip and which faces away from from. At zoom 1, a tip at (10,
// 0) seen from (0, 0) puts the base corners at (3, 3.5) and (3, -3.5).
void paint_arrow(gui::Window& w, gui::Hsla colour, P tip, P from) {
  const double z = ui::zoom();
  double ux = tip.x.value - from.x.value, uy = tip.y.value - from.y.value;
  // The floor avoids dividing by zero when both points coincide; the direction is then zero and
  // the triangle collapses onto the tip.
  const double len = std::max(std::hypot(ux, uy), 0.001);
  ux /= len, uy /= len;
  const double bx = tip.x.value - 7 * z * ux, by = tip.y.value - 7 * z * uy, half = 3.5 * z;
  auto pt = [](double x, double y) { return P{px(static_cast<float>(x)), px(static_cast<float>(y))}; };
  w.paint_path({{tip, pt(bx - half * uy, by + half * ux), pt(bx + half * uy, by - half * ux), tip}}, colour, true);
}

// Gives 97 points for 96 segments; the last one lands back on the first, which closes the outline.
std::vector<P> circle_path(double cx, double cy, double r) {
  std::vector<P> out;
  for (int i = 0; i <= 96; ++i) {
    const double t = i / 96.0 * 2 * std::numbers::pi;
    out.push_back({px(static_cast<float>(cx + r * std::cos(t))), px(static_cast<float>(cy + r * std::sin(t)))});
  }
  return out;
}

// Maps layout units to window pixels as canvas origin plus pan plus coordinate times scale: with
// ox 100, pan_x 50 and scale 2, x = 10 lands at 170. The camera is held by reference, so it must
// outlive the Screen.
struct Screen {
  double ox, oy;
  const Camera& cam;
  P at(double x, double y) const {
    return {px(static_cast<float>(ox + cam.pan_x + x * cam.scale)), px(static_cast<float>(oy + cam.pan_y + y * cam.scale))};
  }
};

// Samples a quadratic Bézier at 17 points, in layout units, and converts each to the screen. The
// curve meets both end points but is only pulled towards (qx, qy), and it arrives along the line
// from there to the end.
std::vector<P> quad_edge(const Screen& s, double x0, double y0, double qx, double qy, double x1, double y1) {
  std::vector<P> out;
  for (int i = 0; i <= 16; ++i) {
    const double t = i / 16.0, u = 1 - t;
    out.push_back(s.at(u * u * x0 + 2 * u * t * qx + t * t * x1, u * u * y0 + 2 * u * t * qy + t * t * y1));
  }
  return out;
}

// The cubic counterpart, with 21 points. a to d are the weights of the start, the two control
// points and the end, and they add up to 1 at each step.
std::vector<P> cubic_edge(const Screen& s, double x0, double y0, double ax, double ay, double bx, double by, double x1, double y1) {
  std::vector<P> out;
  for (int i = 0; i <= 20; ++i) {
    const double t = i / 20.0, u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    out.push_back(s.at(a * x0 + b * ax + c * bx + d * x1, a * y0 + b * ay + c * by + d * y1));
  }
  return out;
}

// Takes window pixels, unlike paint_label, which adds the canvas origin itself. That is why
// callers subtract s.ox and s.oy for text but not for shapes.
void quad(gui::Window& w, double x, double y, double width, double height, double radius, gui::Hsla fill, double border = 0,
          gui::Hsla border_colour = gui::transparent()) {
  w.paint_quad({{px(static_cast<float>(x)), px(static_cast<float>(y))}, {px(static_cast<float>(width)), px(static_cast<float>(height))}},
               gui::Corners<gui::Pixels>::all(px(static_cast<float>(radius))), fill, gui::Edges<gui::Pixels>::all(px(static_cast<float>(border))),
               border_colour);
}

// Ignores direction: a link from h to i counts the same as one from i to h.
bool linked(const std::vector<codebase_layout::GroupLink>& links, std::size_t i, std::size_t h) {
  for (const auto& l : links)
    if ((l.from == i && l.to == h) || (l.from == h && l.to == i)) return true;
  return false;
}

// Draws clusters, then links, then nodes, so the discs hide the starts of the lines. Groups,
// nodes, labels, agents and lead files are parallel lists sharing one index, which the links and
// the highlighted and selected values use too.
void paint_dependencies(const GraphCaptures& c, const codebase_layout::DependencyLayout& d, Screen s, gui::Window& w, gui::App& cx) {
  const auto& p = theme::palette();
  const auto H = c.highlighted;
  const P origin{px(static_cast<float>(s.ox)), px(static_cast<float>(s.oy))};
  const double scale = s.cam.scale;
  // Sizes that do not follow the camera (text, dots, strokes) follow the interface zoom.
  const double z = ui::zoom();
  const float fz = static_cast<float>(z);
  const double d0 = H ? 0.4 : 1;
  for (const auto& cl : d.clusters) {
    const P centre = s.at(cl.x, cl.y);
    const double r = cl.radius * scale;
    // A square whose corner radius is half its side comes out as a disc.
    quad(w, centre.x.value - r, centre.y.value - r, 2 * r, 2 * r, r, alpha(p.fg_faint, 0.05 * d0));
    w.paint_path({circle_path(centre.x.value, centre.y.value, r)}, alpha(p.line, d0), false, px(1), {px(4 * fz), px(3 * fz)});
    paint_label(origin, w, cx, cl.key, alpha(p.fg_subtle, d0), true, centre.x.value - s.ox, centre.y.value - r - 18 * z - s.oy, 12 * z,
                gui::FontWeight::Semibold);
  }
  // Starting at 1 keeps the later division by top valid even if the weights are all zero.
  std::uint64_t top = 1;
  for (const auto& l : d.links) top = std::max(top, l.weight);
  for (const auto& l : d.links) {
    const auto& a = d.nodes[l.from];
    const auto& b = d.nodes[l.to];
    const bool from_h = H && l.from == *H, to_h = H && l.to == *H;
    // The control point is the midpoint pulled 18 % towards the layout origin, so links bow
    // inwards. Ends at (100, 0) and (0, 100) have their midpoint at (50, 50) and the control point
    // at (41, 41).
    const double qx = (a.x + b.x) / 2 * 0.82, qy = (a.y + b.y) / 2 * 0.82;
    double ux = b.x - qx, uy = b.y - qy;
    const double len = std::max(std::hypot(ux, uy), 1.0);
    ux /= len, uy /= len;
    const double ex = b.x - ux * (b.radius + 2), ey = b.y - uy * (b.radius + 2);
    // The square root keeps heavy links from swamping the picture: weight 100 adds ten times the
    // width of weight 1, not a hundred times.
    const double sw = std::sqrt(static_cast<double>(l.weight));
    gui::Hsla colour;
    double width;
    // Outgoing is tested first, so it wins if a link is both. With no hover, other links range
    // from 0.18 to 0.58 in opacity by their share of the heaviest weight; under a hover they drop
    // to 0.05.
    if (from_h) colour = alpha(import_green(), 0.9), width = 1.5 + 0.35 * sw;
    else if (to_h) colour = alpha(importer_indigo(), 0.9), width = 1.5 + 0.35 * sw;
    else colour = alpha(p.fg_faint, H ? 0.05 : 0.18 + 0.4 * static_cast<double>(l.weight) / static_cast<double>(top)), width = 0.8 + 0.35 * sw;
    w.paint_path({quad_edge(s, a.x, a.y, qx, qy, ex, ey)}, colour, false, px(static_cast<float>(width * z)));
    if (from_h || to_h) paint_arrow(w, colour, s.at(ex, ey), s.at(qx, qy));
  }
  std::vector<double> widths, priorities;
  for (std::size_t i = 0; i < d.groups.size(); ++i) {
    // Labels are drawn at a size that follows the zoom but not the camera, so their widths are
    // scaled by z alone.
    widths.push_back(label_width(d.labels[i]) * z);
    priorities.push_back(static_cast<double>(d.groups[i].files.size()));
  }
  const auto shown = codebase_layout::place_labels(d.nodes, widths, priorities, scale, 14 * z);
  for (std::size_t i = 0; i < d.groups.size(); ++i) {
    const auto& n = d.nodes[i];
    const auto& g = d.groups[i];
    const P cp = s.at(n.x, n.y);
    const double x = cp.x.value, y = cp.y.value, r = n.radius * scale;
    // The test for no highlight must come first, as the later terms dereference H.
    const bool near = !H || i == *H || linked(d.links, i, *H);
    const double dim = near ? 1 : 0.18;
    const bool sel = c.selected && i == *c.selected;
    quad(w, x - r, y - r, 2 * r, 2 * r, r, alpha(p.panel, dim), sel ? 2 * z : 1, alpha(sel ? p.fg : p.fg_faint, dim));
    // An empty group counts as unchanged, which also avoids dividing by zero.
    const double f = g.files.empty() ? 0 : static_cast<double>(g.changed_count) / static_cast<double>(g.files.size());
    if (f > 0) {
      const double rho = std::max(r - 2 * z, 0.5);
      // A full circle uses 48 segments and smaller shares use fewer: a quarter changed gives 12.
      // Two is the least.
      const int steps = std::max(2, static_cast<int>(std::ceil(48 * f)));
      std::vector<P> wedge{P{px(static_cast<float>(x)), px(static_cast<float>(y))}};
      for (int k = 0; k <= steps; ++k) {
        // Sine for x and minus cosine for y start the wedge at twelve o'clock and run clockwise,
        // since y grows downwards. With a quarter changed, it ends at three o'clock.
        const double th = k * (2 * std::numbers::pi * f) / steps;
        wedge.push_back({px(static_cast<float>(x + rho * std::sin(th))), px(static_cast<float>(y - rho * std::cos(th)))});
      }
      wedge.push_back(wedge.front());
      w.paint_path({std::move(wedge)}, alpha(p.warning, 0.55 * dim), true);
    }
    const auto& ags = d.agents[i];
    // Shows at most four agent dots. The first is centred 0.75 r right of and above the node's
    // centre, and each further one sits 7 zoomed pixels to the left, so they touch without
    // overlapping.
    for (std::size_t k = 0; k < std::min<std::size_t>(4, ags.size()); ++k)
      quad(w, x + 0.75 * r - (7.0 * static_cast<double>(k) + 3.5) * z, y - 0.75 * r - 3.5 * z, 7 * z, 7 * z, 3.5 * z, alpha(series_colour(ags[k]), dim),
           1.5 * z, p.panel);
    if (r > 11 * z)
      paint_label(origin, w, cx, std::to_string(g.files.size()), alpha(p.fg_subtle, dim), true, x - s.ox, y - 7 * z - s.oy, 10 * z,
                  gui::FontWeight::Normal);
    // A label that place_labels turned down still appears while its node is hovered or linked with
    // the hovered one.
    if (!(shown[i] || (H && (i == *H || linked(d.links, i, *H))))) continue;
    const double lw = widths[i];
    const double x0 = x - lw / 2, y0 = y + r + 2 * z;
    if (c.model) {
      quad(w, x0 - 3 * z, y0, lw + 2 * z, 14 * z, 4 * z, alpha(p.app, 0.85 * dim));
      const std::size_t lead = d.lead_files[i];
      if (lead < c.model->icons.size() && !c.model->icons[lead].empty())
        w.paint_svg({{px(static_cast<float>(x0)), px(static_cast<float>(y0 + z))}, {px(12 * fz), px(12 * fz)}}, gui::SharedString(c.model->icons[lead]),
                    alpha(file_colour(*c.model, lead), dim));
    }
    paint_label(origin, w, cx, d.labels[i], alpha(p.fg, dim), false, x0 + 16 * z - s.ox, y0 - s.oy, 11 * z, gui::FontWeight::Medium);
  }
}

// Draws bands, then links, then blocks. Blocks, boxes and their agents share one index, and the
// link ends index the boxes and layer_of as well.
void paint_architecture(const GraphCaptures& c, const codebase_layout::ArchitectureLayout& a, Screen s, gui::Window& w, gui::App& cx) {
  const auto& p = theme::palette();
  const auto H = c.highlighted;
  const P origin{px(static_cast<float>(s.ox)), px(static_cast<float>(s.oy))};
  // Text in the blocks grows with the camera but stops at 1.4 times its size, while the boxes go
  // on growing.
  const double scale = s.cam.scale, zs = std::min(scale, 1.4);
  // Sizes that do not follow the camera (band labels, dots, strokes, the least icon) follow the interface zoom.
  const double z = ui::zoom();
  const float fz = static_cast<float>(z);
  const double wc = a.layers.width;
  const auto& bands = a.layers.bands;
  for (std::size_t k = 0; k < bands.size(); ++k) {
    const P tl = s.at(-wc / 2 - 100, bands[k].top);
    const P br = s.at(wc / 2 + 100, bands[k].top + bands[k].height);
    quad(w, tl.x.value, tl.y.value, br.x.value - tl.x.value, br.y.value - tl.y.value, 10 * scale, alpha(p.fg_faint, 0.05));
    // The last band is tested before the first, so a lone band is called "Base" and not "Top".
    const std::string label = k + 1 == bands.size() ? "Base" : k == 0 ? "Top" : "Layer " + std::to_string(bands[k].layer);
    const P lp = s.at(-wc / 2 - 88, bands[k].top + 8);
    paint_label(origin, w, cx, label, p.fg_faint, false, lp.x.value - s.ox, lp.y.value - s.oy, 11 * z, gui::FontWeight::Medium);
  }
  std::uint64_t top = 1;
  for (const auto& l : a.links) top = std::max(top, l.weight);
  const auto& boxes = a.layers.boxes;
  const auto& lay = a.layers.layer_of;
  for (const auto& l : a.links) {
    const auto& A = boxes[l.from];
    const auto& B = boxes[l.to];
    const bool from_h = H && l.from == *H, to_h = H && l.to == *H;
    // A link counts as down only when its target has a strictly lower layer number. Links within a
    // layer or upwards are therefore dashed and in the danger colour, unless they touch the
    // hovered block.
    const bool down = lay[l.to] < lay[l.from];
    gui::Hsla colour;
    if (from_h) colour = alpha(import_green(), 0.95);
    else if (to_h) colour = alpha(importer_indigo(), 0.95);
    else if (down) colour = alpha(p.fg_faint, H ? 0.05 : 0.22 + 0.35 * static_cast<double>(l.weight) / static_cast<double>(top));
    else colour = alpha(p.danger, H ? 0.05 : 0.7);
    const bool dashed = !(from_h || to_h) && !down;
    const double acx = A.x + A.width / 2, bcx = B.x + B.width / 2;
    double sx, sy, c1x, c1y, c2x, c2y, ex, ey;
    if (A.layer == B.layer) {
      // Same-layer links arch above both boxes, higher the further apart they are. For boxes at
      // equal height with centres 200 apart, the control points sit 0.18 * 200 + 18 = 54 above the
      // tops.
      const double yc = std::min(A.y, B.y) - (std::abs(B.y - A.y) / 2 + 0.18 * std::abs(bcx - acx) + 18);
      sx = acx, sy = A.y, c1x = acx, c1y = yc, c2x = bcx, c2y = yc, ex = bcx, ey = B.y - 3;
    } else if (down) {
      // Both control points lie at half height directly below the start and above the end, so the
      // line leaves and arrives vertically.
      const double m = (A.y + A.height + B.y) / 2;
      sx = acx, sy = A.y + A.height, c1x = acx, c1y = m, c2x = bcx, c2y = m, ex = bcx, ey = B.y - 4;
    } else {
      // Upward links leave and enter on the right side, swinging out past whichever box reaches
      // further right so that they clear both.
      const double X = std::max(A.x + A.width, B.x + B.width) + 40 + 0.2 * std::abs(B.y - A.y);
      sx = A.x + A.width, sy = A.y + A.height / 2, c1x = X, c1y = sy, c2x = X, c2y = B.y + B.height / 2, ex = B.x + B.width + 4, ey = c2y;
    }
    std::vector<gui::Pixels> dashes;
    if (dashed) dashes = {px(4 * fz), px(3 * fz)};
    w.paint_path({cubic_edge(s, sx, sy, c1x, c1y, c2x, c2y, ex, ey)}, colour, false,
                 px(static_cast<float>((0.8 + 0.45 * std::sqrt(static_cast<double>(l.weight))) * z)), std::move(dashes));
    // The second control point lies on the curve's final tangent, so the arrowhead lines up with
    // the end of the line.
    paint_arrow(w, colour, s.at(ex, ey), s.at(c2x, c2y));
  }
  const double icon = std::max(12 * z, 12 * zs);
  // Under a hover, the blocks linked with the hovered one either way keep their colours.
  std::vector<bool> near(a.blocks.size(), !H);
  if (H) {
    if (*H < near.size()) near[*H] = true;
    for (const auto& l : a.links) {
      if (l.to == *H && l.from < near.size()) near[l.from] = true;
      if (l.from == *H && l.to < near.size()) near[l.to] = true;
    }
  }
  for (std::size_t i = 0; i < a.blocks.size(); ++i) {
    const auto& b = a.blocks[i];
    const auto& box = boxes[i];
    const P tl = s.at(box.x, box.y);
    const double x = tl.x.value, y = tl.y.value, bw = box.width * scale, bh = box.height * scale;
    const double dim = near[i] ? 1 : 0.25;
    const bool sel = c.selected && i == *c.selected;
    quad(w, x, y, bw, bh, 8 * scale, alpha(p.panel, dim), sel ? 1.5 * z : 1, alpha(sel ? p.fg : p.panel_line, dim));
    w.paint_svg({{px(static_cast<float>(x + 10 * scale)), px(static_cast<float>(y + 13 * scale - icon / 2))}, {px(static_cast<float>(icon)), px(static_cast<float>(icon))}},
                "icons/folder.svg", alpha(p.fg_subtle, dim));
    // The room in screen pixels is divided by the text scale to give a width at the unscaled font
    // size. A box 200 wide at scale 1 and zoom 1 leaves 118; at scale 2 it leaves about 174, so
    // more of the name fits.
    const double name_w = ((box.width - 70) * scale - icon) / zs;
    const double nx = x + 10 * scale + icon + 5 * z;
    paint_label(origin, w, cx, fit_label(b.label, name_w), alpha(p.fg, dim), false, nx - s.ox, y + 8 * scale - s.oy, 12 * zs, gui::FontWeight::Semibold);
    // Right-aligned by an estimate of 5.6 units per character rather than a measured width, so a
    // different font size needs a new estimate.
    const std::string count = std::to_string(b.files.size()) + " files";
    paint_label(origin, w, cx, count, alpha(p.fg_faint, dim), false,
                x + box.width * scale - 10 * scale - 5.6 * zs * static_cast<double>(count.size()) - s.ox, y + 9 * scale - s.oy, 10 * zs,
                gui::FontWeight::Normal);
    paint_label(origin, w, cx, fit_label(b.folder.empty() ? "·" : b.folder, name_w), alpha(p.fg_faint, dim), false, nx - s.ox,
                y + 25 * scale - s.oy, 10.5 * zs, gui::FontWeight::Normal);
    const double track = std::max(box.width - 20, 4.0);
    quad(w, x + 10 * scale, y + 46 * scale, track * scale, 5 * scale, 2.5 * scale, alpha(p.fg_faint, 0.15 * dim));
    const double nf = std::max<double>(1, static_cast<double>(b.files.size()));
    // The bar is at least 4 units wide so that a small share stays visible: 1 changed file of 100
    // on a 160 unit track would be 1.6.
    if (b.changed_count > 0)
      quad(w, x + 10 * scale, y + 46 * scale, std::max(static_cast<double>(b.changed_count) / nf * (box.width - 20), 4.0) * scale, 5 * scale,
           2.5 * scale, alpha(p.warning, dim));
    // Starts at the same left edge as the changed bar and is painted over it, so the order of
    // these two matters.
    if (b.written_count > 0)
      quad(w, x + 10 * scale, y + 46 * scale, std::max(static_cast<double>(b.written_count) / nf * (box.width - 20), 4.0) * scale, 5 * scale,
           2.5 * scale, alpha(p.accent_bright, dim));
    const auto& ags = a.agents[i];
    for (std::size_t k = 0; k < std::min<std::size_t>(5, ags.size()); ++k)
      quad(w, x + box.width * scale - (9.0 * static_cast<double>(k) + 13) * scale - 3.5 * z, y + 33 * scale - 3.5 * z, 7 * z, 7 * z, 3.5 * z,
           alpha(series_colour(ags[k]), dim), 1.5 * z, p.panel);
  }
}

}  // namespace

// Stores the canvas bounds before anything else, so they are current even when the mode has no
// layout and nothing is drawn.
void paint_graph(const GraphCaptures& c, gui::Bounds<gui::Pixels> b, gui::Window& w, gui::App& cx) {
  *c.bounds = {true, b.origin.x.value, b.origin.y.value, b.size.width.value, b.size.height.value};
  codebase_layout::Rect lb;
  if (c.mode == GraphMode::Dependencies && c.deps) lb = c.deps->bounds;
  else if (c.mode == GraphMode::Architecture && c.arch) lb = c.arch->bounds;
  else return;
  Camera& cam = *c.camera;
  const double cw = b.size.width.value, ch = b.size.height.value;
  // Fits on first use, and again when the canvas size changes, but leaves a camera alone once its
  // moved flag is set.
  if (!cam.set || (!cam.moved && (cam.fit_width != cw || cam.fit_height != ch))) {
    // The room kept free for the header above and the legend below grows with them.
    const double z = ui::zoom();
    const double pad = (c.mode == GraphMode::Dependencies ? 64 : 48) * z, top = 56 * z, bottom = 130 * z;
    const double aw = cw - pad, ah = ch - top - bottom - pad;
    // Takes the tighter of the two fits. A 1000 by 800 canvas at zoom 1 in dependencies mode
    // leaves 936 by 550, so a 1000 by 1000 layout gets scale 0.55.
    const double sx = aw / lb.width, sy = ah / lb.height;
    double scale = std::isnan(sy) ? sx : std::min(sx, sy);
    // The upper limit stops a tiny graph from being blown up; the lower one also catches a
    // negative scale from a canvas smaller than the reserved room.
    scale = std::max(std::min(scale, 1.5), 0.05);
    // The pan puts the layout's centre in the middle of the free area. Storing cw and ch makes the
    // next frame's size check match, so the fit does not repeat.
    cam = {true, cw / 2 - (lb.x + lb.width / 2) * scale, top + (ch - top - bottom) / 2 - (lb.y + lb.height / 2) * scale, scale, false, cw, ch};
    w.request_animation_frame();
  }
  Screen s{b.origin.x.value, b.origin.y.value, cam};
  if (c.mode == GraphMode::Dependencies) paint_dependencies(c, *c.deps, s, w, cx);
  else paint_architecture(c, *c.arch, s, w, cx);
}

void paint_treemap(const TreemapCaptures& c, gui::Bounds<gui::Pixels> b, gui::Window& w, gui::App& cx) {
  const auto& p = theme::palette();
  const double width = b.size.width.value, height = b.size.height.value;
  // Has to be worked out before the next statement overwrites the old bounds.
  const bool resized = !c.bounds->known || c.bounds->width != b.size.width.value || c.bounds->height != b.size.height.value;
  *c.bounds = {true, b.origin.x.value, b.origin.y.value, b.size.width.value, b.size.height.value};
  if (!c.model) return;
  const auto& m = *c.model;
  // Tiles are laid out at 100 % on the canvas shrunk by the zoom and drawn magnified, so title
  // strips, labels and the size limits for text all grow together.
  const double z = ui::zoom();
  // The layout is reused until the focus, the canvas size or the zoom differs from what it was
  // made for. Hover, selection and paint mode affect drawing alone and need no new layout.
  if (!(c.cache->tiles && c.cache->focus == c.focus && c.cache->width == width && c.cache->height == height && c.cache->zoom == z)) {
    auto tiles = std::make_shared<std::vector<codebase_layout::TreemapTile>>();
    // Lays out the folder at the end of the path to the focus. A canvas 1200 wide at zoom 1.5 is
    // treated as 800 wide.
    codebase_layout::treemap(*codebase_layout::find_path(m.root, c.focus).back(), {0, 0, width / z, height / z}, 0, std::nullopt, m.files, *tiles);
    *c.cache = {c.focus, width, height, std::move(tiles), z};
  }
  if (resized) w.request_animation_frame();
  const auto& tiles = *c.cache->tiles;
  // The file whose relations are outlined: a hovered file tile wins, otherwise the selected path
  // is looked up. Hovering a folder falls through to the selection.
  std::optional<std::size_t> F;
  if (c.hovered && *c.hovered < tiles.size() && tiles[*c.hovered].kind == codebase_layout::TreemapTile::Kind::File) F = tiles[*c.hovered].file;
  else if (c.selected)
    for (std::size_t i = 0; i < m.files.size() && !F; ++i)
      if (m.files[i].path == *c.selected) F = i;
  std::uint64_t top = 1;
  for (auto n : m.importer_counts) top = std::max(top, n);
  const P origin = b.origin;
  const double ox = b.origin.x.value, oy = b.origin.y.value;
  auto has = [](const std::vector<codebase_layout::Index>& v, std::size_t x) { return std::find(v.begin(), v.end(), x) != v.end(); };
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    const auto& t = tiles[i];
    if (t.width < 1 || t.height < 1 || t.depth == 0) continue;
    // Canvas pixels of the tile; the tile's own numbers stay at 100 % for the limits below.
    const double x = ox + t.x * z, y = oy + t.y * z, tw = t.width * z, th = t.height * z;
    const float icon = static_cast<float>(12 * z);
    if (t.kind == codebase_layout::TreemapTile::Kind::Folder) {
      quad(w, x, y, tw, th, 0, alpha(p.fg_faint, 0.05), 1, p.line);
      if (!t.header) continue;
      if (c.hovered && *c.hovered == i) quad(w, x + 1, y + 1, tw - 2, 17 * z, 0, p.hover);
      double offset = 6;
      if (t.width > 60) {
        w.paint_svg({{px(static_cast<float>(x + 5 * z)), px(static_cast<float>(y + 3 * z))}, {px(icon), px(icon)}}, "icons/folder.svg", p.fg_subtle);
        offset = 21;
      }
      // Both the text and its room are scaled by z, so fitting at 100 % gives the right cut at any
      // zoom.
      paint_label(origin, w, cx, fit_label(t.name, t.width - offset - 6), t.depth == 1 ? p.fg : p.fg_subtle, false, (t.x + offset) * z, (t.y + 2) * z,
                  11 * z, t.depth == 1 ? gui::FontWeight::Semibold : gui::FontWeight::Medium);
      continue;
    }
    const std::size_t f = t.file;
    gui::Hsla colour = p.fg_faint;
    // Files that the paint mode has nothing to say about keep this faint grey wash.
    double k = 0.12;
    switch (c.paint) {
      case GraphPaint::Changes:
        if (m.files[f].written) colour = p.accent_bright, k = 0.7;
        else if (m.files[f].changed) colour = p.warning, k = 0.6;
        break;
      case GraphPaint::Agents: {
        k = 0.1;
        // The default iterator stands in when there is no agent map; the next condition checks the
        // map first, so it is not compared or dereferenced.
        auto it = c.agents ? c.agents->find(f) : codebase_layout::AgentMap::const_iterator{};
        if (c.agents && it != c.agents->end() && !it->second.empty()) {
          // With a filter, only that agent's files are coloured; without one, a file takes the
          // colour of the first agent listed for it.
          if (c.agent_filter) {
            if (has(it->second, *c.agent_filter)) colour = series_colour(*c.agent_filter), k = 0.75;
          } else {
            colour = series_colour(it->second.front()), k = 0.75;
          }
        }
        break;
      }
      case GraphPaint::Language: colour = file_colour(m, f), k = 0.45; break;
      case GraphPaint::Imported:
        colour = importer_indigo();
        // The square root lifts the low counts: with a top of 100, a file with 25 importers gets
        // 0.06 + 0.8 * 0.5 = 0.46, and one with none stays at 0.06.
        k = 0.06 + 0.8 * std::sqrt(static_cast<double>(f < m.importer_counts.size() ? m.importer_counts[f] : 0) / static_cast<double>(top));
        break;
    }
    const bool focus = F && f == *F;
    const bool imported_by_f = F && has(m.imports[*F], f);
    const bool importing_f = F && has(m.importers[*F], f);
    const bool related = focus || imported_by_f || importing_f;
    const double em = !F || related ? 1 : 0.35;
    // Half a pixel off each side leaves a gap between neighbours, and the floor keeps very small
    // tiles from getting a negative size.
    const double inset = 0.5 * z, iw = std::max(tw - 2 * inset, 0.0), ih = std::max(th - 2 * inset, 0.0);
    quad(w, x + inset, y + inset, iw, ih, std::min({tw / 4, th / 4, 2 * z}), alpha(colour, std::clamp(k * em, 0.0, 1.0)));
    // When two files import each other, green wins, because imported_by_f is tested before the
    // indigo fallback.
    if (related)
      quad(w, x + inset, y + inset, iw, ih, 2 * z, gui::transparent(), 2 * z, focus ? p.fg : imported_by_f ? import_green() : importer_indigo());
    // These limits compare the tile's size at 100 %, so a zoom change alters them only through the
    // new layout.
    if (!(t.width > 44 && t.height > 15)) continue;
    double offset = 4;
    if (t.width > 60) {
      if (f < m.icons.size() && !m.icons[f].empty())
        w.paint_svg({{px(static_cast<float>(x + 4 * z)), px(static_cast<float>(y + 2.5 * z))}, {px(icon), px(icon)}}, gui::SharedString(m.icons[f]),
                    alpha(file_colour(m, f), em));
      // The icon's space is kept even when the file has none, so names line up across tiles.
      offset = 19;
    }
    paint_label(origin, w, cx, fit_label(t.name, t.width - offset - 4), alpha(p.fg, em), false, (t.x + offset) * z, (t.y + 2) * z, 10.5 * z,
                gui::FontWeight::Medium);
    if (t.height > 30)
      paint_label(origin, w, cx, std::to_string(m.files[f].lines) + " lines", alpha(p.fg_faint, em), false, (t.x + 4) * z, (t.y + 15) * z, 10 * z,
                  gui::FontWeight::Normal);
  }
}

}  // namespace codebase_graph
