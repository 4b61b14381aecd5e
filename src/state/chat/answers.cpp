/*
 * Builds the JSON answers to an agent's questions and words a reply's cost, a wording that also
 * helps decide whether a reply is blank.
 */
#include "state/chat/answers.h"

#include <cmath>
#include <cstdio>

namespace chat {

json::Value question_answers(const std::vector<api::ChatQuestion>& questions, const QuestionChoices& choices) {
  json::Value answers = json::Value::object();
  static const std::vector<std::string> kNone;
  for (const auto& q : questions) {
    auto it = choices.find(q.question);
    const auto& labels = it == choices.end() ? kNone : it->second;
    json::Value v;
    if (q.multi_select) {
      v = json::Value::array();
      for (const auto& l : labels) v.push(l);
    } else {
      v = labels.empty() ? json::Value("") : json::Value(labels.front());
    }
    answers.set(q.question, std::move(v));  // a repeated question keeps its first place
  }
  return answers;
}

std::optional<std::string> cost_label(std::optional<double> cost) {
  // Written as !(x > 0) so that NaN is turned away too.
  if (!cost || !(*cost > 0)) return std::nullopt;
  // Keeps 0.004 from printing as "$0.00".
  if (*cost < 0.01) return "<$0.01";
  char buf[64];
  std::snprintf(buf, sizeof buf, "$%.2f", *cost);
  return std::string(buf);
}

bool is_blank_reply(const api::ChatMessage& m) {
  // Going through cost_label makes a zero or negative cost count as none; a missing output count
  // reads as zero.
  return m.role == api::ChatRole::Assistant && m.done && m.parts.empty() && !m.error && !cost_label(m.cost_usd) &&
         (!m.usage || !m.usage->output_tokens || *m.usage->output_tokens == 0);
}

}  // namespace chat
