#pragma once
// A diagram drawn by the hub: SVG text with its size.

#include "json/fwd.h"
#include "result.h"

#include <string>

namespace json {
class Value;
}

namespace api {

struct RenderedDiagram {
  std::string svg;
  float width = 0;
  float height = 0;

  // The answer of POST /api/diagrams/svg, parsed first.
  static corvex::Result<RenderedDiagram> from_value(const json::Value& value);
  bool operator==(const RenderedDiagram&) const = default;
};
JSON_TYPE(RenderedDiagram);

}  // namespace api
