// The sidebar view's fixture (one demo hub per program, the sidebar in a 300 px column) serves the
// sections' tests as it stands.
#include "../sidebar_view/support.cpp"
