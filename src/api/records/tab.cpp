/*
 * Maps tabs and resolved tab targets to JSON, and gives the tab enumerations their words on the
 * wire. One table per enumeration serves both the JSON mapping and wire_name, so reading a record
 * and naming a value use the same spelling. The from_json and list functions start from text,
 * while from_value starts from a value that is already parsed.
 */
#include "api/records/tab.h"

#include "api/records/read.h"
#include "json/record.h"

namespace api {

namespace {

// The table sits inside a function so that it is built on first use, whatever order the program's
// static objects are initialised in. A new LabelSource value needs its own row here; no switch
// exists that would make the compiler point out a missing one.
const json::Enum<LabelSource>& label_sources() {
  static const json::Enum<LabelSource> t(
      "LabelSource",
      {{"name", LabelSource::Name}, {"agent", LabelSource::Agent}, {"number", LabelSource::Number}});
  return t;
}

const json::Enum<TabNaming>& namings() {
  static const json::Enum<TabNaming> t(
      "TabNaming", {{"agent", TabNaming::Agent}, {"number", TabNaming::Number}, {"both", TabNaming::Both}});
  return t;
}

}  // namespace

JSON_TYPE(LabelSource) { return label_sources(); }
JSON_TYPE(TabNaming) { return namings(); }

std::string_view wire_name(LabelSource source) { return label_sources().name_of(source); }
std::string_view wire_name(TabNaming naming) { return namings().name_of(naming); }

// The fallbacks for labelSource, naming and preview repeat the member initialisers in the struct.
// Change both places together, or a tab built in code and one read from JSON without these keys
// could start out different.
JSON_TYPE(TabSummary) {
  static const auto r = json::Record<TabSummary>("TabSummary")
                            .required("id", &TabSummary::id)
                            .required("spaceId", &TabSummary::space_id)
                            .required("number", &TabSummary::number)
                            .optional("name", &TabSummary::name)
                            .required("label", &TabSummary::label)
                            .defaulted("labelSource", &TabSummary::label_source, LabelSource::Number)
                            .defaulted("naming", &TabSummary::naming, TabNaming::Agent)
                            .required("panes", &TabSummary::panes)
                            .required("layout", &TabSummary::layout)
                            .optional("activity", &TabSummary::activity)
                            .optional_default("parentTabId", &TabSummary::parent_tab_id)
                            .defaulted("preview", &TabSummary::preview, false)
                            .optional_default("createdBy", &TabSummary::created_by);
  return r;
}

// The pane id travels beside the tab rather than inside it, and this mapping does not check that
// it names one of the tab's panes.
JSON_TYPE(TabTarget) {
  static const auto r = json::Record<TabTarget>("TabTarget")
                            .required("tab", &TabTarget::tab)
                            .required("paneId", &TabTarget::pane_id)
                            .optional_default("kind", &TabTarget::kind);
  return r;
}

corvex::Result<TabSummary> TabSummary::from_json(std::string_view text) {
  return records::read_text<TabSummary>(text);
}
corvex::Result<TabSummary> TabSummary::from_value(const json::Value& value) {
  return records::read_value<TabSummary>(value);
}
corvex::Result<std::vector<TabSummary>> TabSummary::list_from_json(std::string_view text) {
  return records::read_text<std::vector<TabSummary>>(text);
}
corvex::Result<TabTarget> TabTarget::from_json(std::string_view text) {
  return records::read_text<TabTarget>(text);
}

}  // namespace api
