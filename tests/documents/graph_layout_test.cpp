#include "state/documents/graph_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "state/documents/graph_camera.h"

namespace {

using graph_layout::GraphLayout;
using Links = std::vector<std::pair<std::string, std::string>>;

GraphLayout settled(std::vector<std::string> ids, const Links& links, const GraphLayout* previous = nullptr) {
  GraphLayout g = graph_layout::make(std::move(ids), links, previous);
  graph_layout::simulate(g);
  return g;
}

TEST(GraphLayout, FreshRunCoolsForThreeHundredStepsAndComesToRest) {
  GraphLayout empty = graph_layout::make({}, {}, nullptr);
  EXPECT_FLOAT_EQ(empty.alpha, 1.0f);
  int steps = 0;
  while (empty.alpha >= graph_layout::kAlphaFloor) {
    graph_layout::step(empty);
    ++steps;
  }
  EXPECT_EQ(steps, 300);

  GraphLayout one = graph_layout::make({"a"}, {}, nullptr);
  EXPECT_NEAR(one.states[0].x, 7.0711f, 1e-3);
  EXPECT_NEAR(one.states[0].y, 0.f, 1e-6);
  graph_layout::simulate(one);
  EXPECT_NEAR(one.states[0].x, 0.f, 1e-4);
  EXPECT_NEAR(one.states[0].y, 0.f, 1e-4);
  EXPECT_LT(one.alpha, graph_layout::kAlphaFloor);
}

TEST(GraphLayout, TwoLinkedNodesStaySymmetricAboutTheOrigin) {
  GraphLayout g = graph_layout::make({"a", "b"}, {{"a", "b"}}, nullptr);
  while (g.alpha >= graph_layout::kAlphaFloor) {
    graph_layout::step(g);
    ASSERT_NEAR(g.states[0].x, -g.states[1].x, 1e-3);
    ASSERT_NEAR(g.states[0].y, -g.states[1].y, 1e-3);
  }
  // The spring pulls them to about its rest length against the repulsion.
  const float d = std::hypot(g.states[0].x - g.states[1].x, g.states[0].y - g.states[1].y);
  EXPECT_GT(d, 20.f);
  EXPECT_LT(d, 80.f);
}

TEST(GraphLayout, KnownNodesKeepTheirPlaces) {
  GraphLayout first = settled({"a", "b", "c"}, {{"a", "b"}, {"b", "c"}});

  // The same ids: no step runs, every state is the saved one.
  GraphLayout same = graph_layout::make({"a", "b", "c"}, {{"a", "b"}, {"b", "c"}}, &first);
  EXPECT_LT(same.alpha, graph_layout::kAlphaFloor);
  graph_layout::simulate(same);
  EXPECT_EQ(same.states, first.states);

  // One removed: nothing is new, nothing moves.
  GraphLayout fewer = settled({"a", "c"}, {}, &first);
  EXPECT_EQ(fewer.states[0], first.states[0]);
  EXPECT_EQ(fewer.states[1], first.states[2]);

  // One added: the known ones are pinned and keep their exact places; only the new one moves,
  // starting on the spiral at its list index.
  GraphLayout grown = graph_layout::make({"a", "b", "c", "d"}, {{"c", "d"}}, &first);
  EXPECT_EQ(grown.pinned, (std::vector<std::uint8_t>{1, 1, 1, 0}));
  EXPECT_FLOAT_EQ(grown.alpha, 1.0f);
  const auto seed = graph_layout::seed_positions({"a", "b", "c", "d"}, {});
  EXPECT_EQ(grown.states[3], seed[3]);
  graph_layout::simulate(grown);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(grown.states[i].x, first.states[i].x);
    EXPECT_EQ(grown.states[i].y, first.states[i].y);
  }
  EXPECT_NE(grown.states[3], seed[3]);
  EXPECT_EQ(grown.pinned, (std::vector<std::uint8_t>(4, 0)));
}

TEST(GraphLayout, UnknownEndsAreDroppedAndSelfLinksCountTwiceTowardTheDegree) {
  GraphLayout g = graph_layout::make({"a", "b"}, {{"a", "x"}, {"a", "a"}, {"a", "b"}}, nullptr);
  EXPECT_EQ(g.links, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 0}, {0, 1}}));
  // With the self-link a's degree is 3, so the spring to b leans on b: the run differs from one
  // without it, though the self-link itself pulls nothing.
  GraphLayout plain = settled({"a", "b"}, {{"a", "b"}});
  graph_layout::simulate(g);
  EXPECT_NE(g.states, plain.states);
}

// Points in a few dense clumps and a sparse spread, as a settled graph has them.
std::vector<graph_layout::NodeState> scattered(std::size_t n) {
  std::vector<graph_layout::NodeState> st;
  std::uint32_t seed = 7;
  auto unit = [&seed] { return static_cast<float>((seed = seed * 1664525u + 1013904223u) >> 8) / 16777216.f; };
  for (std::size_t i = 0; i < n; ++i) {
    const float cx = i % 3 == 0 ? 0 : static_cast<float>(i % 5) * 300 - 600;
    const float spread = i % 3 == 0 ? 1500 : 80;
    st.push_back({cx + (unit() - 0.5f) * spread, (unit() - 0.5f) * spread, 0, 0});
  }
  st.push_back(st[10]);  // two nodes on one spot
  return st;
}

TEST(GraphLayout, CellSummedRepulsionIsCloseToEveryPairAndRepeatable) {
  const auto st = scattered(3000);
  const auto exact = graph_layout::repulsion(st, -120, 0);
  const auto approx = graph_layout::repulsion(st, -120, graph_layout::kTheta);
  double err = 0, total = 0, worst = 0;
  for (std::size_t i = 0; i < st.size(); ++i) {
    const double e = std::hypot(approx[i].x - exact[i].x, approx[i].y - exact[i].y);
    err += e;
    total += std::hypot(exact[i].x, exact[i].y);
    worst = std::max(worst, e);
  }
  // Off by a small share of the typical push, on average and at the worst node (where the
  // pushes from all sides nearly cancel, a share of its own would be no measure).
  const double typical = total / static_cast<double>(st.size());
  EXPECT_LT(err / total, 0.02);
  EXPECT_LT(worst, 0.1 * typical);
  const auto again = graph_layout::repulsion(st, -120, graph_layout::kTheta);
  for (std::size_t i = 0; i < st.size(); ++i) ASSERT_TRUE(again[i].x == approx[i].x && again[i].y == approx[i].y);
}

// `groups` hubs, each with `per` leaves linked to it, and a ring of links between the hubs.
std::pair<std::vector<std::string>, Links> clusters(std::size_t groups, std::size_t per) {
  std::vector<std::string> ids;
  Links links;
  for (std::size_t g = 0; g < groups; ++g) {
    const std::string hub = "h" + std::to_string(g);
    ids.push_back(hub);
    links.emplace_back(hub, "h" + std::to_string((g + 1) % groups));
    for (std::size_t k = 0; k < per; ++k) {
      ids.push_back(hub + "-" + std::to_string(k));
      links.emplace_back(hub, ids.back());
    }
  }
  return {ids, links};
}

TEST(GraphLayout, ABigGraphSettlesWithNodesApartAndLinkedNodesNear) {
  // Past the exact sum: the cell-summed repulsion must still spread and group the graph.
  auto [ids, links] = clusters(40, 39);
  ASSERT_GT(ids.size(), graph_layout::kExactNodes);
  GraphLayout g = settled(ids, links);
  EXPECT_LT(g.alpha, graph_layout::kAlphaFloor);
  const auto& st = g.states;
  auto dist = [&](std::size_t a, std::size_t b) { return std::hypot(st[a].x - st[b].x, st[a].y - st[b].y); };
  double linked = 0, apart = 0;
  for (const auto& [s, t] : g.links) linked += dist(s, t);
  linked /= static_cast<double>(g.links.size());
  std::size_t pairs = 0, close = 0;
  for (std::size_t i = 0; i < st.size(); i += 7)
    for (std::size_t j = i + 1; j < st.size(); j += 13, ++pairs) {
      apart += dist(i, j);
      if (dist(i, j) < 0.5) ++close;
    }
  apart /= static_cast<double>(pairs);
  EXPECT_LT(linked * 4, apart);  // a leaf lies by its hub, far from most other nodes
  EXPECT_LT(close * 100, pairs);  // nodes do not pile up on one spot
  EXPECT_EQ(settled(ids, links).states, st);

  // Ten times bigger (20,000 nodes, 20,000 links) still finishes, every place finite.
  auto [big_ids, big_links] = clusters(400, 49);
  GraphLayout big = settled(big_ids, big_links);
  EXPECT_LT(big.alpha, graph_layout::kAlphaFloor);
  for (const auto& s : big.states) ASSERT_TRUE(std::isfinite(s.x) && std::isfinite(s.y));
}

TEST(GraphCamera, FitsOnceAndZoomsAroundThePointer) {
  using graph_camera::Vec;
  EXPECT_FALSE(graph_camera::fit({}, {}, 800, 600));
  auto fit = graph_camera::fit({{-100, -50}, {100, 50}}, {10, 10}, 800, 600);
  ASSERT_TRUE(fit);
  EXPECT_EQ(fit->world_centre, (Vec{0, 0}));
  EXPECT_FLOAT_EQ(fit->base_scale, std::min(640.f / 220, 440.f / 120));
  // A tiny canvas and a huge layout clamp to [0.2, 4].
  EXPECT_FLOAT_EQ(graph_camera::fit({{0, 0}}, {1}, 2000, 2000)->base_scale, 4.f);
  EXPECT_FLOAT_EQ(graph_camera::fit({{-1e5f, 0}, {1e5f, 0}}, {1, 1}, 800, 600)->base_scale, 0.2f);

  const Vec centre{400, 300};
  auto view = graph_camera::view_of(*fit, centre, {0, 0}, 1);
  const Vec pointer{520, 260};
  const Vec world{(pointer.x - 400) / view.scale, (pointer.y - 300) / view.scale};
  auto pz = graph_camera::zoom_at(view, *fit, centre, pointer, graph_camera::wheel_factor(1, true));
  auto after = graph_camera::view_of(*fit, centre, pz.pan, pz.zoom);
  EXPECT_NEAR(after.scale / view.scale, std::exp2(0.2f), 1e-4);
  EXPECT_NEAR(after.to_screen(world).x, pointer.x, 1e-3);
  EXPECT_NEAR(after.to_screen(world).y, pointer.y, 1e-3);
  EXPECT_FLOAT_EQ(graph_camera::wheel_factor(100, false), graph_camera::wheel_factor(1, true));
  // The scale stays within [0.05, 20].
  auto far = graph_camera::zoom_at(view, *fit, centre, pointer, 1e6f);
  EXPECT_FLOAT_EQ(graph_camera::scale_of(far.zoom, fit->base_scale), 20.f);

  // Focusing a node brings it to the centre at a zoom of at least 2.5, and keeps a larger one.
  auto focused = graph_camera::focus_on(*fit, {50, 20}, 1, 2.5f);
  EXPECT_FLOAT_EQ(focused.zoom, 2.5f);
  auto v2 = graph_camera::view_of(*fit, centre, focused.pan, focused.zoom);
  EXPECT_NEAR(v2.to_screen({50, 20}).x, 400, 1e-3);
  EXPECT_NEAR(v2.to_screen({50, 20}).y, 300, 1e-3);
  EXPECT_FLOAT_EQ(graph_camera::focus_on(*fit, {50, 20}, 3, 2.5f).zoom, 3.f);
}

}  // namespace
