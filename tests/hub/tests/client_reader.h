// The program's own readers of the hub's answers, kept to their own file: the program's JSON
// library names a namespace `json`, which the hub tests use as nlohmann's type.
#pragma once
#include <cstddef>
#include <string>

namespace hubtest {

// What the program makes of a documents graph's body: the error it reports (empty when it reads),
// how many nodes and edges it holds, and how many carry a kind it does not know.
struct ReadGraph {
  std::string error;
  std::size_t nodes = 0, edges = 0, unknown_kinds = 0;
};
ReadGraph read_graph_as_the_program(const std::string& body);

}  // namespace hubtest
