/*
 * Reads a drawn diagram from an already parsed answer.
 */
#include "api/records/diagram.h"

#include "api/records/read.h"
#include "json/record.h"

namespace api {

JSON_TYPE(RenderedDiagram) {
  // The size is required along with the SVG text, so the zero width and height of the struct never
  // stand in for missing ones.
  static const auto r = json::Record<RenderedDiagram>("RenderedDiagram")
                            .required("svg", &RenderedDiagram::svg)
                            .required("width", &RenderedDiagram::width)
                            .required("height", &RenderedDiagram::height);
  return r;
}

corvex::Result<RenderedDiagram> RenderedDiagram::from_value(const json::Value& value) {
  return records::read_value<RenderedDiagram>(value);
}

}  // namespace api
