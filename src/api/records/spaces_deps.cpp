#include "api/records/spaces_deps.h"

#include "json/record.h"

namespace api {

// SpaceKind lives with the other enumeration strings in api/enums.h.


}  // namespace api
