/*
 * Turns the agent's context into a pick, compares it with a new pick, and words the labels and the
 * confirmation for the change. `pick_outcome` decides what the change amounts to, and
 * `pick_question` takes that outcome to choose between the new chat, restart and move texts. For a
 * chat beside this one, `launch_body` writes the pick as JSON. Names come from the options
 * catalogue, with the raw id as the fallback for tools and models it does not list.
 */
#include "views/chat/pick.h"

#include "state/home/prefs.h"

#include <unicode/unistr.h>

namespace chat {
namespace {

const api::AgentProviderOption* provider_of(const api::AgentOptionsCatalog& options, const std::string& tool) {
  for (const auto& p : options.providers)
    if (p.tool == tool) return &p;
  return nullptr;
}

std::string name_of(const api::AgentOptionsCatalog& options, const std::string& tool) {
  const auto* p = provider_of(options, tool);
  return p ? p->name : tool;
}

}  // namespace

AgentPick current_pick(const api::AgentContext& context) {
  AgentPick p;
  p.tool = context.tool;
  // A seat equal to the tool means no seat of its own, so it stays empty; `launch_body` does the
  // reverse and sends the tool as the seat.
  if (context.seat != context.tool) p.seat = context.seat;
  if (context.options) {
    p.model = context.options->model;
    p.effort = context.options->effort;
  }
  return p;
}

PickOutcome pick_outcome(const AgentPick& current, const AgentPick& pick, bool fresh) {
  // Only these four fields count. Picks that differ just in mode, caveman level or
  // `follows_default` are the same here, which is why `operator==` is not used.
  if (current.tool == pick.tool && current.seat == pick.seat && current.model == pick.model && current.effort == pick.effort)
    return PickOutcome::Same;
  if (fresh) return PickOutcome::ApplyNow;
  return current.tool == pick.tool ? PickOutcome::RestartOrMove : PickOutcome::NewChat;
}

json::Value launch_body(const AgentPick& pick) {
  json::Value body = json::Value::object({{"seat", json::Value(pick.seat ? *pick.seat : pick.tool)}});
  // A model or effort that was not chosen is left out of the body instead of being sent as null.
  if (pick.model) body.set("model", json::Value(*pick.model));
  if (pick.effort) body.set("effort", json::Value(*pick.effort));
  body.set("mode", json::Value(std::string("chat")));
  return body;
}

std::string effort_label(std::string_view effort) {
  if (effort.empty()) return {};
  if (effort == "xhigh") return "Extra high";
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(effort.data(), static_cast<int32_t>(effort.size())));
  // A first character outside the basic plane takes two UTF-16 units, and cutting between them
  // would break it.
  int32_t first_len = U16_IS_LEAD(u.charAt(0)) && u.length() > 1 ? 2 : 1;
  icu::UnicodeString head(u, 0, first_len);
  head.toUpper();
  // The rest is taken from the untouched string, since upper-casing can lengthen the head ("ß"
  // becomes "SS").
  head.append(icu::UnicodeString(u, first_len));
  std::string out;
  head.toUTF8String(out);
  return out;
}

std::string model_label(const api::AgentProviderOption* provider, const std::optional<std::string>& model,
                        const std::optional<std::string>& effort) {
  if (!model && !effort) return "Default";
  std::string out;
  // Without a catalogue entry the chosen model is still worth naming.
  if (!provider || home::model_input_kind(*provider) != "none") {
    out = model ? *model : std::string("Default model");
    // The catalogue's label replaces the id when the model is listed; otherwise the id stays.
    if (model && provider)
      for (const auto& m : provider->models)
        if (m.id == *model) {
          out = m.label;
          break;
        }
  }
  // The effort appears only for a provider that lists efforts. No model with effort "medium" gives
  // "Default model · Medium", or just "Medium" when the provider's model input kind is "none".
  if (provider && !provider->efforts.empty()) {
    if (!out.empty()) out += " \u00b7 ";
    out += effort ? effort_label(*effort) : std::string("Default effort");
  }
  return out;
}

std::string agent_picker_label(const AgentPick& choice, const api::AgentOptionsCatalog& options) {
  std::string name = name_of(options, choice.tool);
  if (!choice.caveman) return name;
  std::string_view level = *choice.caveman;
  std::string_view part = level == "caveman"     ? "Caveman"
                          : level == "ultracave" ? "Ultracave"
                          : level == "off"       ? (options.caveman.stated() ? "Plain" : "")
                                                 : "Off";
  // The part is empty for "off" when the hub states no caveman setting; the name then stands
  // without a separator.
  if (part.empty()) return name;
  return name + " \u00b7 " + std::string(part);
}

PickQuestion pick_question(const AgentPick& current, const AgentPick& pick, const api::AgentOptionsCatalog& options,
                           PickOutcome outcome) {
  if (outcome == PickOutcome::NewChat) {
    std::string now = name_of(options, current.tool), next = name_of(options, pick.tool);
    return {"New chat on " + next + "?",
            "This chat has messages and stays on " + now + ". A new chat on " + next +
                " opens beside it, empty: its messages do not go along.",
            "Open new chat"};
  }
  std::string model = model_label(provider_of(options, pick.tool), pick.model, pick.effort);
  // The label is empty for a provider with neither a model input nor efforts, and the sentences
  // below need a noun in either case.
  if (model == "Default" || model.empty()) model = "the CLI's defaults";
  // The tool is the same from here on, so an unchanged seat means only model or effort differ.
  if (pick.seat == current.seat) {
    return {"Restart on " + model + "?",
            name_of(options, pick.tool) +
                " takes its model when it starts: the agent restarts on the same session with the new one, from your next message.",
            "Restart"};
  }
  std::string account = "the default account";
  if (pick.seat)
    for (const auto& s : options.seats)
      if (s.seat == *pick.seat) {
        // The account is named by its email, then by its name, then by the seat id.
        account = s.email ? *s.email : s.name ? *s.name : s.seat;
        break;
      }
  return {"Move to " + account + "?",
          "The agent restarts on " + account + " with the same session and " + model + ", from your next message.", "Move"};
}

}  // namespace chat
