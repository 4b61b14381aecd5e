#pragma once
// One connection to the demo hub for every issue page of the test program. The markdown renderer
// keeps each client it is handed for the run, with its idle sockets, so a connection per test
// would pile up until the hub refuses more.
#include <memory>

#include "../support/hub_page.h"

namespace issue_page_test {

inline std::shared_ptr<corvex::remote::Connection> connection() {
  static const std::shared_ptr<corvex::remote::Connection> shared = test_support::demo_connection();
  return shared;
}

inline api::ApiClient client() { return api::ApiClient(connection()); }

}  // namespace issue_page_test
