// A theme file that reaches up into state through a relative path: refused as well.
#include "../state/probe.h"
#include "base/paths.h"
