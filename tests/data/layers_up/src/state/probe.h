#pragma once
// A state header that reaches up into the views: the layer check must refuse it.
#include "views/app/app.h"
