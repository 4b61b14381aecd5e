/*
 * Passes the client layout to ObjectWrites as JSON, starting from the loaded layout.
 */
#include "state/app/layout_writes.h"

#include "base/object_writes.h"
#include "json/json.h"

namespace state {

LayoutWrites::LayoutWrites(const ClientLayout& loaded)
    : writes_(std::make_unique<ObjectWrites>(json::to_value(as_written(loaded)))) {}

// Defined here because deleting the held ObjectWrites needs its complete type.
LayoutWrites::~LayoutWrites() = default;

void LayoutWrites::write(const std::filesystem::path& path, const ClientLayout& layout) {
  (void)writes_->write(path, json::to_value(as_written(layout)));
}

}  // namespace state
