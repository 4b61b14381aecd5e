// What a pick of another agent, seat, model or effort does to a chat, and the texts it asks with.
#include <gtest/gtest.h>

#include "json/json.h"
#include "views/chat/pick.h"

namespace {

using chat::AgentPick;
using chat::PickOutcome;
using Opt = std::optional<std::string>;

// The caveman level stays unset; the label cases that need one set it themselves.
AgentPick pick(std::string tool, Opt seat = {}, Opt model = {}, Opt effort = {}) {
  AgentPick p;
  p.tool = std::move(tool);
  p.seat = std::move(seat);
  p.model = std::move(model);
  p.effort = std::move(effort);
  return p;
}

// Claude has models, efforts and an account with an email; codex has none of them. Tests copy
// codex and add one feature at a time to see what each adds to a label.
api::AgentOptionsCatalog catalog() {
  api::AgentOptionsCatalog c;
  api::AgentProviderOption claude;
  claude.tool = "claude";
  claude.name = "Claude Code";
  claude.models = {{"opus", "Opus"}, {"sonnet", "Sonnet"}};
  claude.efforts = {"low", "xhigh"};
  api::AgentProviderOption codex;
  codex.tool = "codex";
  codex.name = "Codex";
  c.providers = {claude, codex};
  api::SeatAccount work;
  work.tool = "claude";
  work.seat = "claude:work";
  work.email = "dev@example.com";
  c.seats = {work};
  return c;
}

TEST(ChatPick, OutcomesAndTheCurrentChoice) {
  api::AgentContext ctx;
  ctx.tool = "claude";
  ctx.seat = "claude";  // the tool's own default account: no seat
  AgentPick current = chat::current_pick(ctx);
  EXPECT_FALSE(current.seat);
  struct Case {
    AgentPick pick;
    bool fresh;
    PickOutcome want;
  };
  // The same pick of codex applies at once in a fresh chat and needs a new chat in one with
  // messages. Within one tool, a changed effort or seat means a restart or a move instead, and an
  // unchanged pick means nothing to do.
  const Case cases[] = {
      {pick("claude"), false, PickOutcome::Same},
      {pick("codex"), true, PickOutcome::ApplyNow},
      {pick("codex"), false, PickOutcome::NewChat},
      {pick("claude", {}, {}, "low"), false, PickOutcome::RestartOrMove},
      {pick("claude", "claude:work"), false, PickOutcome::RestartOrMove},
  };
  for (const auto& c : cases) EXPECT_EQ(chat::pick_outcome(current, c.pick, c.fresh), c.want) << c.pick.tool;

  // With no seat picked the tool's own name goes out as the seat, and an unset model or effort is
  // left out of the body.
  EXPECT_EQ(json::to_text(chat::launch_body(pick("codex"))), R"({"seat":"codex","mode":"chat"})");
  EXPECT_EQ(json::to_text(chat::launch_body(pick("claude", "claude:work", "opus", "low"))),
            R"({"seat":"claude:work","model":"opus","effort":"low","mode":"chat"})");
}

TEST(ChatPick, LabelsAndQuestions) {
  auto c = catalog();
  const auto* claude = &c.providers[0];
  // Model and effort both unset collapse into one word instead of naming two defaults.
  EXPECT_EQ(chat::model_label(claude, std::nullopt, std::nullopt), "Default");
  EXPECT_EQ(chat::model_label(claude, "opus", "xhigh"), "Opus \u00b7 Extra high");
  // A model the catalogue does not list is shown by its id. As this provider has efforts, the
  // missing one is named too.
  EXPECT_EQ(chat::model_label(claude, "haiku", std::nullopt), "haiku \u00b7 Default effort");
  // A provider without a model list and without a model input takes no model; with no efforts either, no part.
  api::AgentProviderOption effort_only = c.providers[1];
  effort_only.efforts = {"low"};
  api::AgentProviderOption free_input = c.providers[1];
  free_input.model_input = "free";
  EXPECT_EQ(chat::model_label(&effort_only, std::nullopt, "low"), "Low");
  // This provider has a model input but no efforts, so the "low" passed in does not show.
  EXPECT_EQ(chat::model_label(&free_input, std::nullopt, "low"), "Default model");
  EXPECT_EQ(chat::model_label(&c.providers[1], "gpt", std::nullopt), "");
  // Without a provider there is nothing to look up, and the model's id stands alone.
  EXPECT_EQ(chat::model_label(nullptr, "gpt", std::nullopt), "gpt");
  EXPECT_EQ(chat::effort_label("medium"), "Medium");
  // One letter becomes two here, so the first letter cannot be changed in place.
  EXPECT_EQ(chat::effort_label("\u00dfig"), "SSig");  // the full upper-case mapping

  // The agent picker: the tool's name (the id for a tool the catalogue lacks) and its caveman level.
  api::AgentOptionsCatalog with_setting = c;
  with_setting.caveman.state = api::CavemanSetting::State::Off;
  struct LabelCase {
    std::string tool;
    Opt caveman;
    bool hub_has_setting;
    std::string want;
  };
  // The level "off" adds nothing while the hub has no such setting and reads "Plain" once it has.
  // A level that is not known, such as "loud", reads "Off".
  const LabelCase labels[] = {
      {"claude", {}, true, "Claude Code"},
      {"claude", "caveman", false, "Claude Code \u00b7 Caveman"},
      {"claude", "ultracave", false, "Claude Code \u00b7 Ultracave"},
      {"claude", "off", false, "Claude Code"},
      {"claude", "off", true, "Claude Code \u00b7 Plain"},
      {"claude", "loud", false, "Claude Code \u00b7 Off"},
      {"gemini", "caveman", false, "gemini \u00b7 Caveman"},
  };
  for (const auto& l : labels) {
    AgentPick choice = pick(l.tool);
    choice.caveman = l.caveman;
    EXPECT_EQ(chat::agent_picker_label(choice, l.hub_has_setting ? with_setting : c), l.want) << l.tool << " " << l.caveman.value_or("-");
  }

  AgentPick current = pick("claude");
  auto restart = chat::pick_question(current, pick("claude", {}, {}, "low"), c, PickOutcome::RestartOrMove);
  EXPECT_EQ(restart.title, "Restart on Default model \u00b7 Low?");
  EXPECT_EQ(restart.confirm, "Restart");
  // Going from opus back to no model leaves neither a model nor an effort to name, so the title
  // speaks of the defaults.
  auto defaults = chat::pick_question(pick("claude", {}, "opus"), pick("claude"), c, PickOutcome::RestartOrMove);
  EXPECT_EQ(defaults.title, "Restart on the CLI's defaults?");
  // The account is named by the email the catalogue holds for the seat, not by the seat's id.
  auto move = chat::pick_question(current, pick("claude", "claude:work"), c, PickOutcome::RestartOrMove);
  EXPECT_EQ(move.title, "Move to dev@example.com?");
  auto unknown = chat::pick_question(current, pick("claude", "claude:other"), c, PickOutcome::RestartOrMove);
  EXPECT_EQ(unknown.title, "Move to the default account?");
  auto beside = chat::pick_question(current, pick("codex"), c, PickOutcome::NewChat);
  EXPECT_EQ(beside.title, "New chat on Codex?");
  EXPECT_EQ(beside.message,
            "This chat has messages and stays on Claude Code. A new chat on Codex opens beside it, empty: its messages do not go along.");
}

}  // namespace
