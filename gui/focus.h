#pragma once
// Focus handles: an element that tracks a handle (`.track_focus(handle)`) is focused when its
// window's focus is that handle.
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace gui {

class Window;
using FocusId = uint64_t;

struct FocusRegistry {
  FocusId next = 1;
  std::unordered_map<FocusId, int> live;  // handle counts per id
};

class FocusHandle {
 public:
  FocusHandle() = default;
  FocusHandle(FocusId id, std::weak_ptr<FocusRegistry> registry);
  FocusHandle(const FocusHandle& o);
  FocusHandle& operator=(const FocusHandle& o);
  FocusHandle(FocusHandle&& o) noexcept;
  FocusHandle& operator=(FocusHandle&& o) noexcept;
  ~FocusHandle();

  FocusId id() const { return id_; }
  explicit operator bool() const { return id_ != 0; }

  void focus(Window& window) const;
  // This handle is the window's focus.
  bool is_focused(const Window& window) const;
  // The window's focus is this handle or inside the element that tracks it.
  bool contains_focused(const Window& window) const;
  // This handle is the focus or the focus is an ancestor of its element.
  bool within_focused(const Window& window) const;

  bool operator==(const FocusHandle& o) const { return id_ == o.id_; }

 private:
  void retain();
  void release();
  FocusId id_ = 0;
  std::weak_ptr<FocusRegistry> registry_;
};

}  // namespace gui
