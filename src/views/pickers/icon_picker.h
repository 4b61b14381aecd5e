#pragma once
// The icon picker: the dialog in which the user gives a group, space, branch, workspace or host
// its own icon (a catalogue glyph, the initial, an emoji, a picture from a file or an address) with
// a colour and a fill. The picker never talks to the hub: the caller's `on_pick` does, run on the
// background executor, and its failure is shown in the dialog.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "api/records/icon.h"
#include "gui/window.h"
#include "json/value.h"
#include "kit/root.h"
#include "kit/text_editor.h"
#include "hosts/host_icons.h"
#include "result.h"
#include "views/menu/draw.h"

namespace api {
class ApiClient;
}

namespace icon_picker {

using Kind = menu_draw::EntityKind;

// What the picker edits: the entity's icon as the hub reports it, its name and its current
// picture (loaded by the caller), and its kind.
struct Subject {
  std::optional<api::IconAppearance> appearance;
  std::string name;
  std::shared_ptr<const gui::RenderImage> image;
  Kind kind = Kind::Space;
};

namespace shape {
struct Glyph {
  std::string id;
  bool operator==(const Glyph&) const = default;
};
struct Letter {
  bool operator==(const Letter&) const = default;
};
struct Emoji {
  std::string text;
  bool operator==(const Emoji&) const = default;
};
// Keeps the picture the subject shows; its address is never sent.
struct Image {
  std::string url;
  bool operator==(const Image&) const = default;
};
}  // namespace shape
using PickerShape = std::variant<shape::Glyph, shape::Letter, shape::Emoji, shape::Image>;

enum class UploadFormat : std::uint8_t { Png, Jpeg, Gif, Webp, Ico, Svg };

namespace choice {
struct Automatic {
  bool operator==(const Automatic&) const = default;
};
struct Custom {
  PickerShape shape;
  bool operator==(const Custom&) const = default;
};
struct Upload {
  std::shared_ptr<const gui::RenderImage> image;  // the preview, decoded after the checks
  std::string bytes;
  UploadFormat format = UploadFormat::Png;
  bool operator==(const Upload& o) const { return bytes == o.bytes && format == o.format; }
};
struct Url {
  std::string url;
  bool operator==(const Url&) const = default;
};
}  // namespace choice
using PickerChoice = std::variant<choice::Automatic, choice::Custom, choice::Upload, choice::Url>;

// What the caller stores: a custom object, uploaded bytes, an address, or the automatic icon.
using IconChange = corvex::remote::IconChange;
using OnPick = std::function<corvex::Result<void>(const IconChange&)>;
using OnDone = std::function<void(gui::Window&, gui::App&)>;

inline constexpr std::size_t kMaxUploadBytes = 524'288;

// ---- rules

// " #ABC", "abc" and "##aabbcc" give "#aabbcc"; "#abcd", "#ggg" and "" give none.
std::optional<std::string> parse_hex_color(std::string_view text);
// Not empty once trimmed, and not a colour.
bool color_field_invalid(std::string_view text);
// The accepted image formats, by the first bytes.
std::optional<UploadFormat> sniff_upload(std::span<const std::uint8_t> bytes);
// Every white-space separated word of the query occurs in the text (case folded).
bool matches(std::string_view query, std::string_view text);
PickerShape default_shape(Kind kind);
// Whether a colour has something to tint: not while a detected or inherited picture shows.
bool tintable(const Subject& s);
bool has_custom_icon(const Subject& s);
// The JSON object of a custom choice.
json::Value custom_object(const PickerShape& shape, const std::optional<std::string>& color, bool fill_background);

struct Opening {
  PickerChoice choice;
  std::uint8_t tab = 0;
  std::optional<std::string> color;
  bool fill_background = false;
};
Opening opening_state(const Subject& s);

// The callback the sidebar, workspace entries and hosts pass: the icon endpoints of the item's
// kind (0 groups, 1 and 2 spaces, 3 workspaces, 4 hosts).
OnPick apply_to_item(std::shared_ptr<const api::ApiClient> hub, Kind kind, std::string id);

// ---- the picker

class Picker {
 public:
  PickerChoice choice;
  Subject subject;
  std::optional<std::string> color;
  std::optional<std::string> message;
  gui::Entity<kit::TextEditor> color_input;
  gui::Entity<kit::TextEditor> search_input;
  gui::Entity<kit::TextEditor> url_input;
  bool fill_background = false;
  bool busy = false;
  std::uint8_t tab = 0;
  kit::DialogId dialog = 0;  // the dialog that holds it: a save's answer closes only that one

  std::shared_ptr<const OnPick> on_pick;
  std::shared_ptr<const OnDone> on_done;

  bool colour_applies() const;
  // The change Save would hand over; none when nothing changes.
  std::optional<IconChange> pending_change() const;

  void select_choice(PickerChoice c, gui::Context<Picker>& cx);
  void set_color(std::optional<std::string> value, gui::Context<Picker>& cx);
  void set_fill(std::size_t option, gui::Context<Picker>& cx);
  void pick_swatch(std::optional<std::string> hex, gui::Context<Picker>& cx);
  void set_tab(std::uint8_t t, gui::Context<Picker>& cx);
  void use_url(std::string url, gui::Context<Picker>& cx);
  void choose_file(gui::Window& w, gui::Context<Picker>& cx);
  void confirm(gui::Window& w, gui::Context<Picker>& cx);
  void finish(IconChange change, gui::Window& w, gui::Context<Picker>& cx);

  // Held while the dialog shows; released with it.
  std::vector<gui::Subscription> subscriptions;
  gui::WindowId window = 0;
};

// A chosen file after the checks: the message to show, or the accepted upload with its preview.
struct UploadOutcome {
  std::optional<std::string> message;
  std::optional<choice::Upload> upload;
};
// Reads at most one byte more than an icon may have, so a huge file is never read whole.
corvex::Result<std::string> read_upload(const std::filesystem::path& path);
// Size, then format, then the preview's decoding; meant for the background executor.
UploadOutcome check_upload(const corvex::Result<std::string>& read);

// Opens the picker's dialog on the window's root for `subject`.
gui::Entity<Picker> inputs(Subject subject, OnPick on_pick, OnDone on_done, gui::Window& w, gui::App& cx);

// The dialog's content for one draw (title, body, footer), built from the picker.
struct DialogParts {
  gui::AnyElement title, body, footer;
};
DialogParts render_dialog(const gui::Entity<Picker>& picker, gui::Window& w, gui::App& cx);

// The texts the picker shows.
inline constexpr std::string_view kTooLarge = "Icons can be at most 512 KB.";
inline constexpr std::string_view kWrongFormat = "Use a PNG, JPEG, GIF, WebP, ICO or SVG image.";

}  // namespace icon_picker
