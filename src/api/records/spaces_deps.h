#pragma once
// Records of other subsystems that the space and agent records carry.

#include <optional>
#include <string>
#include <string_view>

#include "api/enums.h"
#include "api/records/optimization.h"
#include "json/fwd.h"

namespace api {



}  // namespace api
