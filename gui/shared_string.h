#pragma once
// An immutable, cheaply copied string: labels travel through every frame without being copied.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace gui {

class SharedString {
 public:
  SharedString() = default;
  // A string literal is referenced, never copied. (A char array that is not a literal must be
  // passed as std::string or std::string_view.)
  template <std::size_t N>
  SharedString(const char (&literal)[N]) : view_(literal, N - 1) {}
  SharedString(std::string s)
      : owned_(std::make_shared<const std::string>(std::move(s))), view_(*owned_) {}
  explicit SharedString(std::string_view s) : SharedString(std::string(s)) {}
  static SharedString copy(std::string_view s) { return SharedString(std::string(s)); }

  std::string_view view() const { return view_; }
  operator std::string_view() const { return view_; }
  std::string str() const { return std::string(view_); }
  const char* data() const { return view_.data(); }
  std::size_t size() const { return view_.size(); }
  bool empty() const { return view_.empty(); }

  friend bool operator==(const SharedString& a, const SharedString& b) { return a.view_ == b.view_; }
  friend bool operator==(const SharedString& a, std::string_view b) { return a.view_ == b; }
  friend bool operator==(const SharedString& a, const char* b) { return a.view_ == std::string_view(b); }
  friend auto operator<=>(const SharedString& a, const SharedString& b) { return a.view_ <=> b.view_; }

 private:
  std::shared_ptr<const std::string> owned_;
  std::string_view view_;
};

}  // namespace gui

template <>
struct std::hash<gui::SharedString> {
  std::size_t operator()(const gui::SharedString& s) const noexcept {
    return std::hash<std::string_view>()(s.view());
  }
};
