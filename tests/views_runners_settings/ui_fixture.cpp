// The drawing fixture of the shared builders' tests, for the settings line rows.
#include "../views_ui/fixture.cpp"
