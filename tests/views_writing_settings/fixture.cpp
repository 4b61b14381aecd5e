// The drawing fixture of the shared builders' tests, for the settings builders here too.
#include "../views_ui/fixture.cpp"
