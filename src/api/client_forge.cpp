// Pull requests, checks, branches, the pipeline and the CI runners.
#include "api/client.h"
#include "api/client_path.h"

namespace api {

using json::Value;
using path::enc;
using path::text_or_null;

namespace {
// The common prefix of the calls on one pull request: space "s1" and number 42 give
// "/api/spaces/s1/pull-requests/42". The space is encoded here, so callers pass it raw and append
// a suffix that starts with a slash.
std::string pull_request(const std::string& space, std::uint32_t number) {
  return "/api/spaces/" + enc(space) + "/pull-requests/" + std::to_string(number);
}
// Takes the path by value and extends that copy. The path must not have a query yet, because the
// workspace is added with "?"; a second "?" would not start a new parameter. Without a workspace
// the path returns unchanged.
std::string with_workspace(std::string p, const std::optional<std::string>& workspace) {
  if (workspace) p += "?workspace=" + enc(*workspace);
  return p;
}
}  // namespace

// --- listings and refreshes ---

Result<std::vector<PullRequestGroup>> ApiClient::get_pull_requests(const std::optional<std::string>& workspace) const {
  return get_json<std::vector<PullRequestGroup>>(with_workspace("/api/pull-requests", workspace));
}
// The refresh answers with the same list of groups that get_pull_requests reads, so a caller can
// show the reply without asking again.
Result<std::vector<PullRequestGroup>> ApiClient::post_pull_requests_refresh(
    const std::optional<std::string>& workspace) const {
  return send_json_for<std::vector<PullRequestGroup>>(
      "POST", with_workspace("/api/pull-requests/refresh", workspace), std::nullopt);
}
// Refreshes one space and reads a different record from the refresh above. The path is built by
// hand because pull_request() needs a number and this call has none.
Result<RefreshedPullRequests> ApiClient::post_space_pull_requests_refresh(const std::string& space) const {
  return send_json_for<RefreshedPullRequests>("POST", "/api/spaces/" + enc(space) + "/pull-requests/refresh",
                                              std::nullopt);
}
Result<PullRequestSet> ApiClient::get_pull_requests_set(const std::string& issue) const {
  // The issue is a query value here, and no space takes part in the path.
  return get_json<PullRequestSet>("/api/pull-requests/set?issue=" + enc(issue));
}

// --- one pull request ---

Result<PullRequestView> ApiClient::get_space_pull_request(const std::string& space, std::uint32_t number) const {
  return get_json<PullRequestView>(pull_request(space, number));
}
Result<PullRequestFileList> ApiClient::get_space_pull_request_files(const std::string& space, std::uint32_t number,
                                                                    const std::optional<std::string>& commit) const {
  std::string p = pull_request(space, number) + "/files";
  // The commit is the sole parameter, so it starts the query with "?". Without it the path ends at
  // "/files" and the server decides what to list.
  if (commit) p += "?commit=" + enc(*commit);
  return get_json<PullRequestFileList>(p);
}
Result<PullRequestDiffLines> ApiClient::get_space_pull_request_lines(const std::string& space, std::uint32_t number,
                                                                     const std::string& file, const std::string& scheme,
                                                                     const std::optional<std::string>& commit) const {
  // The file's path is encoded because it may hold slashes and other characters that have a
  // meaning in URLs. These two parameters are always present.
  std::string p = pull_request(space, number) + "/lines?path=" + enc(file) + "&scheme=" + scheme;
  // Joined with "&", not "?" as in the files call, since path and scheme already opened the query.
  // For example: "/lines?path=a.cpp&scheme=dark&commit=abc".
  if (commit) p += "&commit=" + enc(*commit);
  return get_json<PullRequestDiffLines>(p);
}
Result<void> ApiClient::put_space_pull_request(const std::string& space, std::uint32_t number, const std::string& file,
                                               bool viewed) const {
  // The file goes in the JSON body, so it is not percent-encoded as in the lines call. The flag is
  // sent as it is, so the same request carries both viewed and not viewed.
  return write("PUT", pull_request(space, number) + "/viewed", Value::object({{"path", file}, {"viewed", viewed}}));
}
Result<std::vector<PullRequestCommitEntry>> ApiClient::get_space_pull_request_commits(const std::string& space,
                                                                                      std::uint32_t number) const {
  return get_json<std::vector<PullRequestCommitEntry>>(pull_request(space, number) + "/commits");
}
Result<std::vector<PullRequestThread>> ApiClient::get_space_pull_request_threads(const std::string& space,
                                                                                 std::uint32_t number) const {
  return get_json<std::vector<PullRequestThread>>(pull_request(space, number) + "/threads");
}
Result<ChecksView> ApiClient::get_space_pull_request_checks(const std::string& space, std::uint32_t number) const {
  return get_json<ChecksView>(pull_request(space, number) + "/checks");
}
Result<CheckJobLog> ApiClient::get_space_pull_request_check_job_log(const std::string& space, std::uint32_t number,
                                                                    std::uint64_t job) const {
  // The job id is 64 bits wide while the pull request number is 32, so the two must not be passed
  // through the same narrower type. Job 7 ends the path with "/checks/jobs/7/log".
  return get_json<CheckJobLog>(pull_request(space, number) + "/checks/jobs/" + std::to_string(job) + "/log");
}
// The name does not show it, but this posts to the "rerun-failed" endpoint of one check run. The
// run is a 64-bit id under "/checks/runs/", separate from the job ids used for logs.
Result<void> ApiClient::post_space_pull_request(const std::string& space, std::uint32_t number,
                                                std::uint64_t run) const {
  return write("POST", pull_request(space, number) + "/checks/runs/" + std::to_string(run) + "/rerun-failed",
               std::nullopt);
}

// --- branches and remotes ---

Result<BranchListing> ApiClient::get_space_branches(const std::string& space) const {
  return get_json<BranchListing>("/api/spaces/" + enc(space) + "/branches");
}
Result<void> ApiClient::post_space_branch_switch(const std::string& space, const BranchSource& source) const {
  // The branch source writes itself as JSON and is nested under "source"; its fields are not at
  // the top level of the body.
  return write("POST", "/api/spaces/" + enc(space) + "/branch/switch", Value::object({{"source", source.to_value()}}));
}
Result<void> ApiClient::post_space_remote_fetch(const std::string& space, const std::string& remote) const {
  // Space and remote are encoded separately, so a slash inside a remote's name does not add a path
  // segment.
  return write("POST", "/api/spaces/" + enc(space) + "/remotes/" + enc(remote) + "/fetch", std::nullopt);
}

// --- the pipeline ---

Result<PipelineView> ApiClient::get_pipeline(const std::string& workspace) const {
  return get_json<PipelineView>("/api/pipeline?workspace=" + enc(workspace));
}
Result<void> ApiClient::post_pipeline_batches(const std::string& workspace, const std::vector<std::string>& issues,
                                              const std::string& version) const {
  // The workspace travels in the body as "workspaceId" here, while get_pipeline sends it as the
  // query value "workspace".
  return write("POST", "/api/pipeline/batches",
               Value::object({{"workspaceId", workspace}, {"issues", path::text_array(issues)}, {"version", version}}));
}

// --- runners ---

Result<RunnersOverview> ApiClient::get_runners() const { return get_json<RunnersOverview>("/api/runners"); }
// The caller builds the whole body, which is sent unchanged. The reply has to read as an
// AddedRunner, or the call fails even though the request was sent.
Result<AddedRunner> ApiClient::post_runners(const json::Value& runner) const {
  return send_json_for<AddedRunner>("POST", "/api/runners", runner);
}
Result<void> ApiClient::post_runner(const std::string& host, const std::string& name, const std::string& action) const {
  // A runner is addressed by host and name together, each encoded as its own segment, followed by
  // the action that picks the endpoint.
  return write("POST", "/api/runners/" + enc(host) + "/" + enc(name) + "/" + action, std::nullopt);
}
// Uses the same host and name address as post_runner. The optional github value is a query
// parameter, and leaving it out leaves the path without a query.
Result<void> ApiClient::delete_runner(const std::string& host, const std::string& name,
                                      const std::optional<std::string>& github) const {
  std::string p = "/api/runners/" + enc(host) + "/" + enc(name);
  if (github) p += "?github=" + enc(*github);
  return write("DELETE", p, std::nullopt);
}
Result<void> ApiClient::post_runners_hosts(const std::optional<std::string>& ssh,
                                           const std::optional<std::string>& run_as) const {
  // The presence of ssh chooses the transport. With a value such as "box" the body starts as
  // {"transport":"ssh","ssh":"box"}; without one it is {"transport":"local"} and has no "ssh" key
  // at all.
  Value body = ssh ? Value::object({{"transport", "ssh"}, {"ssh", *ssh}}) : Value::object({{"transport", "local"}});
  // Added after the choice, so both transports carry "runAs", as null when no user is given.
  body.set("runAs", text_or_null(run_as));
  return write("POST", "/api/runners/hosts", body);
}
Result<void> ApiClient::delete_runners_host(const std::string& host) const {
  return write("DELETE", "/api/runners/hosts/" + enc(host), std::nullopt);
}
Result<void> ApiClient::put_runners_manager(bool manager) const {
  // The wanted state is sent as a value, so repeating the call with the same flag asks for the
  // same state again.
  return write("PUT", "/api/runners/manager", Value::object({{"manager", manager}}));
}

}  // namespace api
