// The drawing fixture of the shared builders' tests, for the settings builders too.
#include "../views_ui/fixture.cpp"
