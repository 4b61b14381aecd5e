// The sidebar's test frame: the fixture hub, a test window and a sidebar on it.
#include "../sidebar_state/support.cpp"
