#pragma once
// The entry point of the first-run flow: `app::launch_onboarding` (declared with the root view)
// builds the onboarding view with what it needs of the window (the hub connection, the sidebar's
// workspace, the theme setting, the marker path, its two fields and the imports panel), starts
// its first loads and hands it to the root view, replacing any shown before.
#include "views/onboarding/onboarding.h"
