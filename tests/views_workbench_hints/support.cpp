// The sidebar tree's fixture (one demo hub per program, the tree drawn in a test window) serves
// the hint cards and the new-pane request as it stands.
#include "../sidebar_tree/support.cpp"
#include "../sidebar_tree/tree_support.cpp"
