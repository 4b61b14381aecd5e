#pragma once
// Libraries the program loads when first called (see lazy_libraries.cpp).
namespace lazy_libraries {

// From now until `release`, a first call waits before it loads its library (at most two
// seconds): the loader's work then does not compete with the first frame. Main calls it at start.
void hold();
// The first frame is shown: waiting calls go on.
void release();
// The program is closing: no library is loaded from now on (a call that would load one fails),
// and a load under way has ended.
void close();

}  // namespace lazy_libraries
