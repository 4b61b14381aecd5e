/*
 * Builds the Error that a function returning a Result can return directly.
 */
#include "result.h"

namespace corvex {

Error fail(std::string message) { return Error(std::move(message)); }

}  // namespace corvex
