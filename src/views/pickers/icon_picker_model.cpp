// The icon picker's model: opening state, colour rules, the upload checks and the save flow.
#include <cerrno>
#include "views/ui/zoomed_input.h"
#include <cstring>
#include <fstream>

#include "api/client.h"
#include "gui/image/image_decoder.h"
#include "kit/root.h"
#include "hosts/registry_hub.h"
#include "base/unicode_text.h"
#include "views/pickers/icon_picker.h"

namespace icon_picker {

namespace {

bool is_glyph_or_letter(const PickerChoice& c) {
  const auto* custom = std::get_if<choice::Custom>(&c);
  return custom && (std::holds_alternative<shape::Glyph>(custom->shape) || std::holds_alternative<shape::Letter>(custom->shape));
}

}  // namespace

std::optional<std::string> parse_hex_color(std::string_view text) {
  text = unicode_text::trim(text);
  while (!text.empty() && text.front() == '#') text.remove_prefix(1);
  std::string digits;
  for (char c : text) {
    char l = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (!((l >= '0' && l <= '9') || (l >= 'a' && l <= 'f'))) return std::nullopt;
    digits += l;
  }
  if (digits.size() == 3) digits = {digits[0], digits[0], digits[1], digits[1], digits[2], digits[2]};
  if (digits.size() != 6) return std::nullopt;
  return "#" + digits;
}

bool color_field_invalid(std::string_view text) {
  return !unicode_text::trim(text).empty() && !parse_hex_color(text);
}

std::optional<UploadFormat> sniff_upload(std::span<const std::uint8_t> b) {
  auto at = [&](std::size_t i, std::string_view s) {
    if (b.size() < i + s.size()) return false;
    for (std::size_t k = 0; k < s.size(); ++k)
      if (b[i + k] != static_cast<std::uint8_t>(s[k])) return false;
    return true;
  };
  if (b.size() >= 4 && b[0] == 0x89 && at(1, "PNG")) return UploadFormat::Png;
  if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return UploadFormat::Jpeg;
  if (at(0, "GIF")) return UploadFormat::Gif;
  if (b.size() >= 12 && at(0, "RIFF") && at(8, "WEBP")) return UploadFormat::Webp;
  if (b.size() >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 1 && b[3] == 0) return UploadFormat::Ico;
  // The first 512 bytes as text: invalid sequences only matter as non-matching characters here.
  std::string head(reinterpret_cast<const char*>(b.data()), std::min<std::size_t>(b.size(), 512));
  std::string_view t = head;
  {
    std::size_t i = 0, start = 0;
    while (i < t.size()) {
      std::size_t before = i;
      if (!unicode_text::is_white_space(unicode_text::next(t, i))) {
        start = before;
        break;
      }
      start = i;
    }
    t.remove_prefix(start);
  }
  std::string lower;
  lower.reserve(t.size());
  for (char c : t) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (lower.rfind("<svg", 0) == 0) return UploadFormat::Svg;
  if (lower.rfind("<?xml", 0) == 0 && lower.find("<svg") != std::string::npos) return UploadFormat::Svg;
  return std::nullopt;
}

bool matches(std::string_view query, std::string_view text) {
  std::string q = unicode_text::to_lower(query);
  std::string t = unicode_text::to_lower(text);
  for (const auto& word : unicode_text::split_white_space(q))
    if (t.find(word) == std::string::npos) return false;
  return true;
}

PickerShape default_shape(Kind kind) {
  switch (kind) {
    case Kind::Folder: return shape::Glyph{"folder"};
    case Kind::Space: return shape::Glyph{"box"};
    case Kind::Branch: return shape::Glyph{"git-branch"};
    case Kind::Workspace: return shape::Letter{};
    case Kind::Host: return shape::Glyph{"monitor"};
    default: return shape::Glyph{"box"};
  }
}

bool has_custom_icon(const Subject& s) { return s.appearance && s.appearance->custom.has_value(); }

bool tintable(const Subject& s) {
  if (!s.appearance || s.appearance->custom) return true;
  return s.appearance->source == api::IconSource::Custom || s.appearance->source == api::IconSource::Default;
}

json::Value custom_object(const PickerShape& sh, const std::optional<std::string>& color, bool fill_background) {
  json::Value shape_value = std::visit(
      [](const auto& v) -> json::Value {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, shape::Glyph>) return json::Value::object({{"type", "glyph"}, {"glyph", v.id}});
        else if constexpr (std::is_same_v<T, shape::Letter>) return json::Value::object({{"type", "letter"}});
        else if constexpr (std::is_same_v<T, shape::Emoji>) return json::Value::object({{"type", "emoji"}, {"emoji", v.text}});
        else return json::Value::object({{"type", "image"}});
      },
      sh);
  bool tinted = std::holds_alternative<shape::Glyph>(sh) || std::holds_alternative<shape::Letter>(sh);
  json::Value out = json::Value::object({{"shape", std::move(shape_value)}});
  if (!tinted) {
    out.set("color", json::Value(nullptr));
    return out;
  }
  out.set("color", color ? json::Value(*color) : json::Value(nullptr));
  out.set("fill", fill_background ? "background" : "icon");
  return out;
}

Opening opening_state(const Subject& s) {
  Opening o{choice::Automatic{}, 0, std::nullopt, false};
  if (!has_custom_icon(s)) return o;
  const api::IconCustom& custom = *s.appearance->custom;
  bool tinted = false;
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, api::IconGlyph>) {
          o.choice = choice::Custom{shape::Glyph{v.glyph}};
          tinted = true;
        } else if constexpr (std::is_same_v<T, api::IconLetter>) {
          o.choice = choice::Custom{shape::Letter{}};
          tinted = true;
        } else if constexpr (std::is_same_v<T, api::IconEmoji>) {
          o.choice = choice::Custom{shape::Emoji{v.emoji}};
          o.tab = 1;
        } else if constexpr (std::is_same_v<T, api::IconImage>) {
          o.choice = choice::Custom{shape::Image{v.url}};
          o.tab = 2;
        }
      },
      static_cast<const std::variant<api::IconGlyph, api::IconLetter, api::IconEmoji, api::IconImage, api::IconDefault,
                                     api::IconUnknown>&>(custom.shape));
  o.color = custom.color;
  if (tinted) {
    if (custom.fill) o.fill_background = *custom.fill == api::IconFill::Background;
    else if (s.appearance->fill) o.fill_background = *s.appearance->fill == api::IconFill::Background;
    else o.fill_background = s.kind == Kind::Workspace || s.kind == Kind::Host;
  }
  return o;
}

OnPick apply_to_item(std::shared_ptr<const api::ApiClient> hub, Kind kind, std::string id) {
  using corvex::remote::IconItemKind;
  IconItemKind k = kind == Kind::Folder      ? IconItemKind::Group
                   : kind == Kind::Workspace ? IconItemKind::Workspace
                   : kind == Kind::Host      ? IconItemKind::Host
                                             : IconItemKind::Space;
  return [hub = std::move(hub), k, id = std::move(id)](const IconChange& change) {
    return corvex::remote::registry::apply_icon_change(*hub, k, id, change);
  };
}

corvex::Result<std::string> read_upload(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return corvex::fail(std::strerror(errno));
  std::string bytes(kMaxUploadBytes + 1, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (in.bad()) return corvex::fail(std::strerror(errno));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

UploadOutcome check_upload(const corvex::Result<std::string>& read) {
  if (!read) return {"Could not read the file (" + read.error().message + ").", std::nullopt};
  const std::string& bytes = *read;
  if (bytes.size() > kMaxUploadBytes) return {std::string(kTooLarge), std::nullopt};
  std::span<const std::uint8_t> span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  auto format = sniff_upload(span);
  if (!format) return {std::string(kWrongFormat), std::nullopt};
  choice::Upload up;
  up.bytes = bytes;
  up.format = *format;
  // A file that passes the checks but does not decode keeps no preview; the hub decides. An SVG
  // is drawn at the preview's size: its own may be thousands of pixels, gigabytes once drawn.
  constexpr int kSvgPreview = 128;
  auto image = *format == UploadFormat::Svg ? gui::render_svg(span, {kSvgPreview, kSvgPreview}) : gui::decode_image(span);
  if (image) up.image = *image;
  return {std::nullopt, std::move(up)};
}

// ---- the picker's operations

bool Picker::colour_applies() const {
  if (is_glyph_or_letter(choice)) return true;
  if (std::holds_alternative<choice::Automatic>(choice)) return tintable(subject);
  return false;
}

std::optional<IconChange> Picker::pending_change() const {
  namespace ic = corvex::remote::icon_change;
  if (std::holds_alternative<choice::Automatic>(choice)) {
    if (has_custom_icon(subject)) return IconChange(ic::Reset{});
    return std::nullopt;
  }
  if (const auto* c = std::get_if<choice::Custom>(&choice)) return IconChange(ic::Set{custom_object(c->shape, color, fill_background)});
  if (const auto* u = std::get_if<choice::Upload>(&choice)) return IconChange(ic::Upload{u->bytes});
  return IconChange(ic::FromUrl{std::get<choice::Url>(choice).url});
}

void Picker::select_choice(PickerChoice c, gui::Context<Picker>& cx) {
  choice = std::move(c);
  message.reset();
  cx.notify();
}

void Picker::set_color(std::optional<std::string> value, gui::Context<Picker>& cx) {
  if (value && std::holds_alternative<choice::Automatic>(choice) && tintable(subject))
    choice = choice::Custom{default_shape(subject.kind)};
  color = std::move(value);
  cx.notify();
}

void Picker::set_fill(std::size_t option, gui::Context<Picker>& cx) {
  if (std::holds_alternative<choice::Automatic>(choice) && tintable(subject))
    choice = choice::Custom{default_shape(subject.kind)};
  fill_background = option == 1;
  cx.notify();
}

void Picker::pick_swatch(std::optional<std::string> hex, gui::Context<Picker>& cx) {
  if (colour_applies()) {
    color_input.update(cx.app(), [&](kit::TextEditor& t, gui::Context<kit::TextEditor>& tc) { t.set_text(hex.value_or(""), tc); });
    set_color(hex, cx);
  }
  cx.notify();
}

void Picker::set_tab(std::uint8_t t, gui::Context<Picker>& cx) {
  tab = t;
  cx.notify();
}

void Picker::use_url(std::string url, gui::Context<Picker>& cx) {
  choice = choice::Url{std::move(url)};
  message.reset();
  cx.notify();
}

void Picker::choose_file(gui::Window&, gui::Context<Picker>& cx) {
  auto self = cx.weak_entity();
  gui::AsyncApp acx = cx.app().to_async();
  cx.app().platform().prompt_for_paths(gui::PathPromptOptions::open_file("Choose icon"), [self, acx](gui::PathPromptResult r) {
    if (!r || r->empty()) return;
    gui::App* app = acx.app();
    if (!app) return;
    std::filesystem::path path = r->front();
    // Read and checked on the background executor: only the chosen path, never more than the limit.
    app->spawn([self, path](gui::AsyncApp acx) -> gui::Task<void> {
      auto checked = acx.background_spawn([path] { return check_upload(read_upload(path)); });
      UploadOutcome outcome = co_await checked;
      gui::App* app = acx.app();
      if (!app) co_return;
      self.update(*app, [&](Picker& me, gui::Context<Picker>& c) {
        if (outcome.upload) {
          me.choice = std::move(*outcome.upload);
          me.message.reset();
        } else {
          me.message = outcome.message;
        }
        c.notify();
      });
    }).detach();
  });
}

void Picker::confirm(gui::Window& w, gui::Context<Picker>& cx) {
  auto change = pending_change();
  if (busy) return;
  bool tinted_choice = is_glyph_or_letter(choice) || (std::holds_alternative<choice::Automatic>(choice) && tintable(subject));
  if (tinted_choice && color_field_invalid(color_input.read(cx.app()).text())) return;
  if (!change) {
    kit::close_dialog(w, cx.app());
    return;
  }
  finish(std::move(*change), w, cx);
}

void Picker::finish(IconChange change, gui::Window& w, gui::Context<Picker>& cx) {
  // One save at a time: a reset started while a save is in flight would race it on the hub.
  if (busy) return;
  busy = true;
  message.reset();
  cx.notify();
  auto self = cx.weak_entity();
  auto pick = on_pick;
  auto done = on_done;
  gui::WindowId wid = w.id();
  cx.spawn([self, pick, done, wid, change = std::move(change)](gui::WeakEntity<Picker>, gui::AsyncApp acx) -> gui::Task<void> {
    auto call = acx.background_spawn([pick, change] { return (*pick)(change); });
    corvex::Result<void> result = co_await call;
    gui::App* app = acx.app();
    if (!app) co_return;
    gui::Window* win = app->window(wid);
    if (!win) co_return;
    if (!result) {
      self.update(*app, [&](Picker& me, gui::Context<Picker>& c) {
        me.busy = false;
        me.message = result.error().message;
        c.notify();
      });
      co_return;
    }
    // Only the picker's own dialog closes, and only while it is open.
    kit::DialogId dialog = 0;
    self.update(*app, [&](Picker& me, gui::Context<Picker>&) { dialog = me.dialog; });
    if (dialog) kit::close_dialog(*win, *app, dialog);
    if (done && *done) (*done)(*win, *app);
  }).detach();
}

gui::Entity<Picker> inputs(Subject subject, OnPick on_pick, OnDone on_done, gui::Window& w, gui::App& cx) {
  Opening o = opening_state(subject);
  auto field = [&](const char* placeholder, float height) {
    return ui::zoomed_input(cx, kit::EditorOptions::input(gui::SharedString(std::string(placeholder))), {.font_size = 14, .height = height});
  };
  auto color_input = field("#3b82f6", 28);
  if (o.color)
    color_input.update(cx, [&](kit::TextEditor& t, gui::Context<kit::TextEditor>& tc) { t.set_text(*o.color, tc); });
  auto search_input = field("Search", 26);
  auto url_input = field("https://example.com/icon.png", 28);

  auto picker = cx.new_entity<Picker>([&](gui::Context<Picker>& c) {
    Picker p;
    p.choice = o.choice;
    p.subject = std::move(subject);
    p.color = o.color;
    p.color_input = color_input;
    p.search_input = search_input;
    p.url_input = url_input;
    p.fill_background = o.fill_background;
    p.tab = o.tab;
    p.on_pick = std::make_shared<const OnPick>(std::move(on_pick));
    p.on_done = std::make_shared<const OnDone>(std::move(on_done));
    p.window = w.id();
    p.subscriptions.push_back(c.subscribe(color_input, [](Picker& me, gui::Entity<kit::TextEditor> field,
                                                           const kit::EditorEvent& e, gui::Context<Picker>& c) {
      if (e.kind == kit::EditorEvent::Kind::Change) {
        std::string text = field.read(c.app()).text();
        if (unicode_text::trim(text).empty()) me.set_color(std::nullopt, c);
        else if (auto hex = parse_hex_color(text)) me.set_color(*hex, c);
        c.notify();
      } else if (e.kind == kit::EditorEvent::Kind::Enter) {
        if (gui::Window* win = c.app().window(me.window)) me.confirm(*win, c);
      }
    }));
    auto redraw = [](Picker&, gui::Entity<kit::TextEditor>, const kit::EditorEvent& e, gui::Context<Picker>& c) {
      if (e.kind == kit::EditorEvent::Kind::Change) c.notify();
    };
    p.subscriptions.push_back(c.subscribe(search_input, redraw));
    p.subscriptions.push_back(c.subscribe(url_input, redraw));
    return p;
  });

  kit::DialogOptions options;
  options.width = menu_draw::zpx(460);
  kit::DialogId dialog = kit::open_dialog(w, cx, options, [picker](gui::Window& w, gui::App& app) {
    auto parts = render_dialog(picker, w, app);
    const Picker& p = picker.read(app);
    return kit::DialogContent{std::move(parts.title), std::move(parts.body), std::move(parts.footer),
                              {p.search_input.read(app).focus_handle(), p.url_input.read(app).focus_handle(),
                               p.color_input.read(app).focus_handle()},
                              menu_draw::zpx(460)};
  });
  picker.update(cx, [dialog](Picker& p, gui::Context<Picker>&) { p.dialog = dialog; });
  return picker;
}

}  // namespace icon_picker
