#include "sample_types.h"

#include "json/record.h"

namespace sample {

JSON_TYPE(Forge) {
  static const json::Enum<Forge> e("Forge", {{"github", Forge::Github}, {"gitlab", Forge::Gitlab}});
  return e;
}

JSON_TYPE(Status) {
  static const json::Enum<Status> e(
      "Status", {{"open", Status::Open}, {"draft", Status::Draft}, {"merged", Status::Merged}, {"closed", Status::Closed}});
  return e;
}

JSON_TYPE(Base) {
  static const auto e =
      json::Enum<Base>("Base", {{"dark", Base::Dark}, {"light", Base::Light}}).alias("ridova", Base::Dark);
  return e;
}

JSON_TYPE(Single) {
  static const json::Enum<Single> e("Single", {{"only", Single::Only}});
  return e;
}

JSON_TYPE(Stage) {
  static const auto e =
      json::Enum<Stage>("Stage", {{"working", Stage::Working}, {"ready", Stage::Ready}}).other(Stage::Unknown);
  return e;
}

JSON_TYPE(Waiting) {
  static const auto e = json::Enum<Waiting>("Waiting", {{"queued", Waiting::Queued},
                                                        {"background", Waiting::Background},
                                                        {"other", Waiting::Other}})
                            .other(Waiting::Other);
  return e;
}

JSON_TYPE(Step) {
  static const auto r = json::Record<Step>("Step")
                            .required("name", &Step::name)
                            .required("number", &Step::number)
                            .optional("conclusion", &Step::conclusion)
                            .defaulted("canRerun", &Step::canRerun)
                            .defaulted("tags", &Step::tags);
  return r;
}

JSON_TYPE(Numbers) {
  static const auto r = json::Record<Numbers>("Numbers")
                            .defaulted("big", &Numbers::big)
                            .defaulted("ms", &Numbers::ms)
                            .defaulted("mtime", &Numbers::mtime)
                            .defaulted("ratio", &Numbers::ratio)
                            .defaulted("part", &Numbers::part)
                            .defaulted("small", &Numbers::small)
                            .defaulted("count", &Numbers::count, 9u);
  return r;
}

JSON_TYPE(One) {
  static const auto r = json::Record<One>("One").required("text", &One::text);
  return r;
}

JSON_TYPE(Defaults) {
  static const auto r = json::Record<Defaults>("Defaults")
                            .defaulted("zoom", &Defaults::zoom)
                            .optional_default("name", &Defaults::name)
                            .defaulted("status", &Defaults::status, Status::Draft);
  return r;
}

JSON_TYPE(Delta) {
  static const auto r = json::Record<Delta>::variant("Event::Delta")
                            .required("messageId", &Delta::messageId)
                            .required("part", &Delta::part)
                            .required("text", &Delta::text);
  return r;
}

JSON_TYPE(Failed) {
  static const auto r = json::Record<Failed>::variant("Event::Error").required("text", &Failed::text);
  return r;
}

JSON_TYPE(Message) {
  static const auto r = json::Record<Message>::variant("Event::Message").required("message", &Message::message);
  return r;
}

JSON_TYPE(Event) {
  static const auto u = json::Union<Event>("Event", "type")
                            .variant<Message>("message")
                            .variant<Delta>("delta")
                            .variant<Failed>("error");
  return u;
}

JSON_TYPE(Circle) {
  static const auto r = json::Record<Circle>::variant("Shape::Circle").optional("status", &Circle::status);
  return r;
}

JSON_TYPE(Unknown) {
  static const auto r = json::Record<Unknown>::variant("Shape::Unknown");
  return r;
}

JSON_TYPE(Shape) {
  static const auto u = json::Union<Shape>("Shape", "type").variant<Circle>("circle").other<Unknown>("unknown");
  return u;
}

JSON_TYPE(Rgb) {
  static const auto r =
      json::Record<Rgb>("Rgb").required("r", &Rgb::r).required("g", &Rgb::g).required("b", &Rgb::b);
  return r;
}

JSON_TYPE(Color) {
  static const auto u = json::Untagged<Color>("CheckLogColor").variant<std::uint8_t>().variant<Rgb>();
  return u;
}

JSON_TYPE(Entry) {
  static const auto r = json::Record<Entry>("Entry")
                            .required("id", &Entry::id)
                            .required("title", &Entry::title)
                            .optional("status", &Entry::status);
  return r;
}

JSON_TYPE(Detail) {
  static const auto r =
      json::Record<Detail>("Detail").required("content", &Detail::content).flatten(&Detail::entry);
  return r;
}

JSON_TYPE(Node) {
  static const auto r =
      json::Record<Node>("Node").required("id", &Node::id).defaulted("children", &Node::children).omit_empty();
  return r;
}

JSON_TYPE(Layout) {
  static const auto r = json::Record<Layout>("Layout")
                            .optional("sidebar_width", &Layout::sidebar_width)
                            .write_null()
                            .defaulted("sidebar_collapsed", &Layout::sidebar_collapsed)
                            .optional("zoom_percent", &Layout::zoom_percent)
                            .write_null()
                            .defaulted("sections", &Layout::sections)
                            .defaulted("muted", &Layout::muted)
                            .omit_empty();
  return r;
}

}  // namespace sample
