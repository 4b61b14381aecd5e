#pragma once
// The onboarding's small builders: use cards, launcher and folder rows with their check marks,
// step headers, text links and fields, key caps, readiness rows with their badge and command box,
// the next-step and stepper buttons, theme cards, the pairing code's cells and the drawn pieces
// (QR code, logo flight, dot burst). Functions of what they are given and the palette.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/records/enums.h"
#include "api/records/setup.h"
#include "gui/app.h"
#include "gui/element.h"
#include "state/onboarding/onboarding.h"
#include "theme/setting.h"

namespace kit {
class TextEditor;
}

namespace onboarding {

class Onboarding;
struct OnboardingEvent;
using Self = gui::WeakEntity<Onboarding>;

// A list of elements made from the arguments, moved in (braces would copy them).
template <class... E>
std::vector<gui::AnyElement> elements(E&&... e) {
  std::vector<gui::AnyElement> v;
  v.reserve(sizeof...(e));
  (v.push_back(gui::AnyElement(std::forward<E>(e))), ...);
  return v;
}

// The product's name as the wordmark, in a box `height` tall (already scaled).
gui::AnyElement wordmark(float height, gui::Hsla color);
// A key cap: normal, or for inside an accent-coloured button.
gui::AnyElement kbd(std::string key, bool on_accent);
// 16 px, the accent "check" icon when checked, empty but as wide when not.
gui::AnyElement check_mark(bool checked);

gui::AnyElement mode_card(api::AppMode current, api::AppMode mode, std::string_view icon, std::string title,
                          std::string description, const Self& self);
gui::AnyElement launcher_rows(std::optional<bool> seats_in_effect, const Self& self);
std::vector<gui::AnyElement> folder_rows(const std::vector<api::FolderSuggestion>& folders, const std::string& chosen,
                                         const Self& self);
std::vector<gui::AnyElement> folder_skeleton_rows(std::size_t from, std::size_t to);
gui::AnyElement step_header(std::string title, std::string note);
gui::Div text_link(gui::SharedString id, std::string label);
gui::AnyElement text_field(const gui::Entity<kit::TextEditor>& input, bool highlighted, float width);

gui::AnyElement readiness_badge(bool missing);
gui::AnyElement command_box(std::string id, std::string command);
std::vector<gui::AnyElement> check_rows(const std::vector<ReadinessRow>& rows, std::size_t expected, bool loading,
                                        std::uint64_t revealed);

gui::AnyElement next_step_button(gui::SharedString id, gui::SharedString label, OnboardingEvent event, const Self& self,
                                 gui::App& cx);
gui::AnyElement limit_button(gui::SharedString id, gui::SharedString label, bool enabled, std::int32_t step,
                             std::uint32_t max, const Self& self, gui::App& cx);
// System, Dark and Light, as the settings page draws them.
gui::AnyElement theme_cards(const theme::ThemeSetting& current, const Self& self);

// One cell per character of the code; a hyphen is a short bar.
std::vector<gui::AnyElement> pairing_code_cells(const std::string& code);
gui::AnyElement qr_canvas(PairingQr qr, float side);
// The flying mark and wordmark over the root, between the measured boxes; none until measured.
std::optional<gui::AnyElement> brand_mark(const Box& root, const Box& mark_from, const Box& word_from, const Box& mark_to,
                                          const Box& word_to, float t);
// The welcome's mark box at intro progress t: the dot canvas and the crisp mark growing in.
gui::AnyElement intro_frame_children(gui::Div box, float t);

}  // namespace onboarding
