// The view test helpers, shared with the widget tests.
#include "../views_ui/fixture.cpp"
