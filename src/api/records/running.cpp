/*
 * Reads the listing of what runs in each space: processes with their workers, containers and
 * builds. RunningListing::from_json is the one way in; the other types have no reader of their own
 * and are reached through the nested tables, from listing to space to item. Most fields that
 * describe load or ownership may be left off, and the choice between a zero and an empty optional
 * decides whether a caller can tell "not reported" from "nothing used". The one rule computed here
 * is which container states count as active.
 */
#include "api/records/running.h"

#include "api/records/read.h"
#include "json/record.h"

namespace api {

JSON_TYPE(RunningWorker) {
  // Only pid is required. Absent text reads as empty and absent processes or memoryBytes as 0, but
  // cpuPercent stays none, so an unmeasured worker differs from one that uses 0 percent.
  static const auto r = json::Record<RunningWorker>("RunningWorker")
                            .required("pid", &RunningWorker::pid)
                            .defaulted("name", &RunningWorker::name)
                            .defaulted("command", &RunningWorker::command)
                            .defaulted("label", &RunningWorker::label)
                            .defaulted("processes", &RunningWorker::processes, 0u)
                            .optional_default("cpuPercent", &RunningWorker::cpu_percent)
                            .defaulted("memoryBytes", &RunningWorker::memory_bytes, uint64_t{0});
  return r;
}

JSON_TYPE(RunningProcess) {
  // The entries from canStop on may be left off. Without canStop the process reads as not
  // stoppable, so offers_stop() is false unless the hub says otherwise; a corvex value turns it
  // off even when canStop is true. Memory is optional here, unlike in a worker or a build, where
  // an absent figure becomes 0. Children are workers, which have no children themselves, so the
  // tree is one level deep.
  static const auto r = json::Record<RunningProcess>("RunningProcess")
                            .required("pid", &RunningProcess::pid)
                            .required("name", &RunningProcess::name)
                            .required("command", &RunningProcess::command)
                            .optional("cwd", &RunningProcess::cwd)
                            .required("ports", &RunningProcess::ports)
                            .optional("startedAt", &RunningProcess::started_at)
                            .defaulted("canStop", &RunningProcess::can_stop, false)
                            .optional_default("label", &RunningProcess::label)
                            .optional_default("cpuPercent", &RunningProcess::cpu_percent)
                            .optional_default("memoryBytes", &RunningProcess::memory_bytes)
                            .defaulted("children", &RunningProcess::children)
                            .optional_default("agentId", &RunningProcess::agent_id)
                            .optional_default("corvex", &RunningProcess::corvex);
  return r;
}

JSON_TYPE(PublishedPort) {
  // Both ports are 16-bit, so they hold 0 to 65535. The host port comes first in the array form;
  // swapping the two entries would exchange them there without any type error.
  static const auto r = json::Record<PublishedPort>("PublishedPort")
                            .required("host", &PublishedPort::host)
                            .required("container", &PublishedPort::container)
                            .required("protocol", &PublishedPort::protocol);
  return r;
}

JSON_TYPE(RunningContainer) {
  // state is required but kept as free text, and is_active() judges it. health and the two compose
  // fields are separate optionals, so a project name doesn't promise a service name.
  static const auto r = json::Record<RunningContainer>("RunningContainer")
                            .required("id", &RunningContainer::id)
                            .required("name", &RunningContainer::name)
                            .required("image", &RunningContainer::image)
                            .required("state", &RunningContainer::state)
                            .optional("health", &RunningContainer::health)
                            .optional("composeProject", &RunningContainer::compose_project)
                            .optional("composeService", &RunningContainer::compose_service)
                            .required("ports", &RunningContainer::ports)
                            .optional("startedAt", &RunningContainer::started_at);
  return r;
}

JSON_TYPE(RunningBuild) {
  // position, queuedAt and startedAt are optional whatever the state is; is_queued() goes by the
  // state text alone, so check each before use. The plain optional cpuPercent follows the
  // defaulted processes, so the array form must fill processes to reach it. An absent memoryBytes
  // reads as 0.
  static const auto r = json::Record<RunningBuild>("RunningBuild")
                            .required("id", &RunningBuild::id)
                            .required("pid", &RunningBuild::pid)
                            .required("command", &RunningBuild::command)
                            .required("cwd", &RunningBuild::cwd)
                            .required("state", &RunningBuild::state)
                            .optional("position", &RunningBuild::position)
                            .optional("queuedAt", &RunningBuild::queued_at)
                            .optional("startedAt", &RunningBuild::started_at)
                            .defaulted("processes", &RunningBuild::processes, 0u)
                            .optional("cpuPercent", &RunningBuild::cpu_percent)
                            .defaulted("memoryBytes", &RunningBuild::memory_bytes, uint64_t{0})
                            .defaulted("canStop", &RunningBuild::can_stop, false)
                            .optional_default("agentId", &RunningBuild::agent_id)
                            .optional_default("label", &RunningBuild::label);
  return r;
}

JSON_TYPE(SpaceRunning) {
  // processes and containers must be present even when empty, while an absent builds reads as an
  // empty list.
  static const auto r = json::Record<SpaceRunning>("SpaceRunning")
                            .required("spaceId", &SpaceRunning::space_id)
                            .required("processes", &SpaceRunning::processes)
                            .required("containers", &SpaceRunning::containers)
                            .defaulted("builds", &SpaceRunning::builds);
  return r;
}

JSON_TYPE(RunningListing) {
  // The three errors are independent of each other and of spaces, so one listing can carry results
  // together with an error for one source. An empty list of containers alone doesn't show that
  // none run: look at containerError too.
  static const auto r = json::Record<RunningListing>("RunningListing")
                            .required("spaces", &RunningListing::spaces)
                            .optional("processError", &RunningListing::process_error)
                            .optional("containerError", &RunningListing::container_error)
                            .optional_default("buildError", &RunningListing::build_error);
  return r;
}

bool RunningContainer::is_active() const {
  // Compares whole words, case included. Any other state, such as "exited" or "created", is
  // inactive, and health plays no part.
  return state == "running" || state == "paused" || state == "restarting";
}

corvex::Result<RunningListing> RunningListing::from_json(std::string_view text) {
  return records::read_text<RunningListing>(text);
}

}  // namespace api
