// The sidebar state's fixture (one demo hub per program, a sidebar on a test window) serves the
// tree's tests as it stands.
#include "../sidebar_state/support.cpp"
