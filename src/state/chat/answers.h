#pragma once
// The chat view's answers to an agent's questions, its blank-reply test and its cost text.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "api/records/chat.h"
#include "api/records/chat_part.h"
#include "json/value.h"

namespace chat {

// Chosen option labels per question text, in the order they were chosen.
using QuestionChoices = std::map<std::string, std::vector<std::string>>;

// The "answers" object posted for one question request: a string per single-choice question (its
// first chosen label, "" when none), an array per multi-select question; keys in question order.
json::Value question_answers(const std::vector<api::ChatQuestion>& questions, const QuestionChoices& choices);
// "<$0.01", "$0.25", or none for no cost or one not above zero.
std::optional<std::string> cost_label(std::optional<double> cost);
// A finished reply of the agent with nothing to show: no parts, no error, no cost, no output.
bool is_blank_reply(const api::ChatMessage& message);

}  // namespace chat
