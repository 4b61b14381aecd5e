/*
 * Checks how a workspace graph, its nodes and its edges are read from JSON, both as objects with
 * named keys and as arrays with values by position. The `graph` helper wraps node and edge
 * fragments into a whole document, and J turns the single-quoted literals into JSON text. Each
 * successful read is asserted before its result is dereferenced, and each failing one is matched
 * against its error text. Unknown kind words are tolerated, while required keys, value types and
 * number ranges are strict.
 */
#include "api/records/graph.h"

#include "../support/records.h"

using namespace records_test;
using api::WorkspaceGraph;
using Node = api::WorkspaceGraphNodeKind;
using Edge = api::WorkspaceGraphEdgeKind;

namespace {

// Both arguments are the inside of a JSON array, so the caller joins several elements with commas.
// The `edges` key is written even when the argument is left out, giving an empty list.
std::string graph(std::string_view nodes, std::string_view edges = "") {
  return J("{'nodes':[" + std::string(nodes) + "],'edges':[" + std::string(edges) + "]}");
}

// An empty list is valid but a missing key is not. In `[[]]` the outer array is the graph and the
// inner one its nodes, so one of two positions is filled and the error counts 1.
TEST(WorkspaceGraphRead, EmptyAndMissing) {
  auto g = WorkspaceGraph::from_json(graph(""));
  ASSERT_TRUE(reads(g));
  EXPECT_TRUE(g->nodes.empty() && g->edges.empty());
  EXPECT_TRUE(fails_with(WorkspaceGraph::from_json(J("{'nodes':[]}")), "missing field `edges`"));
  EXPECT_TRUE(fails_with(WorkspaceGraph::from_json(J("[[]]")),
                         "invalid length 1, expected struct WorkspaceGraph with 2 elements"));
}

// Words match by exact case, so `Document` becomes Other just as an empty or unknown word does. A
// kind may also be an object with one key and a null value, and an unknown key there is Other too.
TEST(WorkspaceGraphRead, NodeKinds) {
  struct Case {
    const char* kind;
    Node expected;
  };
  const Case cases[] = {{"'document'", Node::Document}, {"'folder'", Node::Folder}, {"'group'", Node::Group},
                        {"'space'", Node::Space},       {"'issue'", Node::Issue},   {"'Document'", Node::Other},
                        {"''", Node::Other},            {"'new'", Node::Other},     {"{'folder':null}", Node::Folder},
                        {"{'zzz':null}", Node::Other}};
  for (const auto& c : cases) {
    auto g = WorkspaceGraph::from_json(graph("{'id':'n','kind':" + std::string(c.kind) +
                                             ",'label':'L','workspaceId':'w','degree':0}"));
    ASSERT_TRUE(reads(g)) << c.kind;
    EXPECT_EQ(g->nodes[0].kind, c.expected) << c.kind;
    EXPECT_FALSE(g->nodes[0].status);
  }
}

// A node array ends with an optional status, so five values are enough and a sixth may be null. An
// edge's target need not be a listed node: `nowhere` is kept as read.
TEST(WorkspaceGraphRead, EdgesAndArrays) {
  auto g = WorkspaceGraph::from_json(graph(
      "['n1','space','S','w',4294967295],['n2','issue','I','w',1,null],{'id':'n3','kind':'group','label':'G',"
      "'workspaceId':'w','degree':2,'status':'open'}",
      "{'source':'n1','target':'nowhere','kind':'wiki'},['n1','n2',{'contains':null}],{'source':'a','target':'b','kind':'x'}"));
  ASSERT_TRUE(reads(g));
  ASSERT_EQ(g->nodes.size(), 3u);
  EXPECT_EQ(g->nodes[0].degree, 4294967295u);
  EXPECT_FALSE(g->nodes[1].status);
  EXPECT_EQ(g->nodes[2].status, "open");
  ASSERT_EQ(g->edges.size(), 3u);
  EXPECT_EQ(g->edges[0].kind, Edge::Wiki);
  EXPECT_EQ(g->edges[0].target, "nowhere");
  EXPECT_EQ(g->edges[1].kind, Edge::Contains);
  EXPECT_EQ(g->edges[2].kind, Edge::Other);
}

// A degree is never clamped or rounded: 4294967295 is the largest u32, so one more fails, as do -1
// and 1.5. A kind of the wrong shape is an error, unlike an unknown word.
TEST(WorkspaceGraphRead, Failures) {
  struct Case {
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {graph("['n','space','S','w']"), "invalid length 4, expected struct WorkspaceGraphNode with 6 elements"},
      {graph("{'id':'n','kind':'space','label':'L','workspaceId':'w','degree':-1}"),
       "invalid value: integer `-1`, expected u32"},
      {graph("{'id':'n','kind':'space','label':'L','workspaceId':'w','degree':4294967296}"),
       "invalid value: integer `4294967296`, expected u32"},
      {graph("{'id':'n','kind':'space','label':'L','workspaceId':'w','degree':1.5}"),
       "invalid type: floating point `1.5`, expected u32"},
      {graph("{'id':'n','label':'L','workspaceId':'w','degree':1}"), "missing field `kind`"},
      {graph("", "{'source':'a','target':'b','kind':3}"), "expected value"},
      {graph("", "{'source':'a','target':'b','kind':null}"), "expected value"},
      {graph("", "{'source':'a','target':'b','kind':{'link':1}}"), "invalid type: integer `1`, expected unit"},
      {graph("", "{'source':'a','target':'b','kind':{'link':null,'wiki':null}}"), "expected value"},
      {graph("", "{'source':'a','kind':'link'}"), "missing field `target`"},
  };
  for (const auto& c : cases) EXPECT_TRUE(fails_with(WorkspaceGraph::from_json(c.text), c.error)) << c.text;
}

// Nodes and edges also read without a graph around them, and object keys may come in any order.
TEST(WorkspaceGraphRead, ElementReaders) {
  auto node = api::WorkspaceGraphNode::from_json(J("['n','folder','F','w',3]"));
  ASSERT_TRUE(reads(node));
  EXPECT_EQ(*node, (api::WorkspaceGraphNode{"n", Node::Folder, "F", "w", 3, std::nullopt}));
  auto edge = api::WorkspaceGraphEdge::from_json(J("{'target':'b','kind':'LINK','source':'a'}"));
  ASSERT_TRUE(reads(edge));
  EXPECT_EQ(*edge, (api::WorkspaceGraphEdge{"a", "b", Edge::Other}));
  EXPECT_TRUE(fails_with(api::WorkspaceGraphEdge::from_json(J("['a','b']")),
                         "invalid length 2, expected struct WorkspaceGraphEdge with 3 elements"));
  EXPECT_TRUE(fails_with(api::WorkspaceGraphNode::from_json(J("{'id':'n','kind':'issue','label':'L','workspaceId':'w'}")),
                         "missing field `degree`"));
}

}  // namespace
