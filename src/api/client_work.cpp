// Issues, documents and attachments, the vault, dashboards, mentions and rendering.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "api/client.h"
#include "api/client_path.h"
#include "remote/connection.h"
#include "remote/text.h"

namespace api {

using json::Value;
using path::enc;
using path::text_or_null;

// --- issues ---

Result<std::vector<IssueEntry>> ApiClient::get_issues(const std::string& workspace) const {
  // The calls here come in three shapes: get_json parses the answer into the named type,
  // send_json_for sends a body and parses the answer, and write reports only success or failure.
  return get_json<std::vector<IssueEntry>>("/api/issues?workspace=" + enc(workspace));
}
Result<IssueEntry> ApiClient::post_issues(const NewIssue& issue) const {
  // The issue writes itself as JSON text, which is parsed back into a Value because send_json_for
  // takes one. If that parse fails the method returns here, before a request is made.
  Result<json::Value> body = detail::read_value(issue.to_json());
  if (!body) return body.take_error();
  return send_json_for<IssueEntry>("POST", "/api/issues", *body);
}
Result<IssueDetail> ApiClient::get_issue(const std::string& id) const {
  return get_json<IssueDetail>("/api/issues/" + enc(id));
}
Result<IssueEntry> ApiClient::patch_issue(const std::string& id, const IssuePatch& patch) const {
  // Takes the same route through text as post_issues, so a patch that cannot be read back never
  // reaches the hub.
  Result<Value> body = detail::read_value(patch.to_json());
  if (!body) return body.take_error();
  return send_json_for<IssueEntry>("PATCH", "/api/issues/" + enc(id), *body);
}
// The beforeId key is in the body whether or not before is given, while status is added only when
// there is one. A plain reorder therefore carries no status key.
Result<IssueEntry> ApiClient::post_issue_move(const std::string& id, const std::optional<std::string>& before,
                                              std::optional<IssueStatus> status) const {
  Value body = Value::object({{"beforeId", text_or_null(before)}});
  if (status) body.set("status", json::to_value(*status));
  return send_json_for<IssueEntry>("POST", "/api/issues/" + enc(id) + "/move", body);
}
// Without an agent the key is left out rather than sent as null, so the body then holds just
// spaceId and branch.
Result<StartedIssue> ApiClient::post_issue_start(const std::string& id, const std::string& space,
                                                 const std::string& branch,
                                                 const std::optional<json::Value>& agent) const {
  Value body = Value::object({{"spaceId", space}, {"branch", branch}});
  if (agent) body.set("agent", *agent);
  return send_json_for<StartedIssue>("POST", "/api/issues/" + enc(id) + "/start", body);
}
// The id in the path is the whole request; std::nullopt stands for no body.
Result<void> ApiClient::post_issue_review(const std::string& id) const {
  return write("POST", "/api/issues/" + enc(id) + "/review", std::nullopt);
}
Result<void> ApiClient::post_issue_comments(const std::string& id, const std::string& content) const {
  return write("POST", "/api/issues/" + enc(id) + "/comments", Value::object({{"content", content}}));
}
Result<std::vector<IssueSearchHit>> ApiClient::get_issues_search(const std::string& workspace,
                                                                 const std::string& query) const {
  return get_json<std::vector<IssueSearchHit>>("/api/issues/search?workspace=" + enc(workspace) + "&q=" + enc(query));
}
Result<std::vector<IssueLabel>> ApiClient::get_issue_labels(const std::string& workspace) const {
  return get_json<std::vector<IssueLabel>>("/api/issue-labels?workspace=" + enc(workspace));
}

// --- documents ---

Result<std::vector<DocumentEntry>> ApiClient::get_documents(const std::string& workspace) const {
  return get_json<std::vector<DocumentEntry>>("/api/documents?workspace=" + enc(workspace));
}
Result<DocumentDetail> ApiClient::get_document(const std::string& id) const {
  return get_json<DocumentDetail>("/api/documents/" + enc(id));
}
// All five keys are sent each time. The folder flag becomes the kind text: true gives "folder",
// false gives "document". An absent parent or before still has its key, through text_or_null.
Result<DocumentDetail> ApiClient::post_documents(const std::string& workspace, const std::optional<std::string>& parent,
                                                 bool folder, const std::string& title,
                                                 const std::optional<std::string>& before) const {
  return send_json_for<DocumentDetail>("POST", "/api/documents",
                                       Value::object({{"workspaceId", workspace},
                                                      {"parentId", text_or_null(parent)},
                                                      {"kind", folder ? "folder" : "document"},
                                                      {"title", title},
                                                      {"beforeId", text_or_null(before)}}));
}
// Only the fields that are given enter the body, so an absent field is different from an empty
// one. With title "A", no content and an empty links vector the body is {"title":"A","links":[]};
// with nothing given it is {} and is still sent.
Result<DocumentDetail> ApiClient::patch_document(const std::string& id, const std::optional<std::string>& title,
                                                 const std::optional<std::string>& content,
                                                 const std::optional<std::vector<DocumentLink>>& links) const {
  Value body = Value::object();
  if (title) body.set("title", *title);
  if (content) body.set("content", *content);
  // The vector is sent as one complete list, so an empty vector sends an empty array and does not
  // drop the key.
  if (links) {
    Value list = Value::array();
    for (const DocumentLink& link : *links) list.push(json::to_value(link));
    body.set("links", std::move(list));
  }
  return send_json_for<DocumentDetail>("PATCH", "/api/documents/" + enc(id), body);
}
Result<void> ApiClient::delete_document(const std::string& id) const {
  return write("DELETE", "/api/documents/" + enc(id), std::nullopt);
}
// Both keys are sent even when their values are absent, unlike patch_document, which leaves absent
// fields out. A caller that changes only the order must still pass the parent.
Result<void> ApiClient::post_document_move(const std::string& id, const std::optional<std::string>& parent,
                                           const std::optional<std::string>& before) const {
  return write("POST", "/api/documents/" + enc(id) + "/move",
               Value::object({{"parentId", text_or_null(parent)}, {"beforeId", text_or_null(before)}}));
}
Result<DocumentBacklinks> ApiClient::get_document_backlinks(const std::string& id) const {
  return get_json<DocumentBacklinks>("/api/documents/" + enc(id) + "/backlinks");
}
Result<std::vector<DocumentAttachment>> ApiClient::get_document_attachments(const std::string& id) const {
  return get_json<std::vector<DocumentAttachment>>("/api/documents/" + enc(id) + "/attachments");
}

namespace {
// Takes the error number as an argument so that a caller can save errno before a later close or
// unlink overwrites it.
std::string io_error(const std::string& what, int err) { return what + ": " + std::strerror(err); }

// Keeps only the last part of the path, so folder names stay out of the result. A file name on
// disk can be arbitrary bytes, so it passes through utf8_lossy before it is used as text.
std::string file_name_text(const std::filesystem::path& p) {
  return corvex::remote::utf8_lossy(p.filename().native());
}

// The whole file, or the read's error: a folder or a failing disk must not upload as empty bytes.
Result<std::string> read_whole_file(const std::string& path) {
  // Opening a folder read-only succeeds on POSIX systems; it is the first read that fails, and
  // that is how a folder is turned down. O_CLOEXEC keeps the descriptor from passing to a program
  // started meanwhile.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Failure(io_error(path, errno));
  std::string out;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A signal can interrupt a read before it has delivered anything; that is no error, so the
    // read is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, because close may set errno itself and the message would then name the wrong
      // error.
      int err = errno;
      ::close(fd);
      return Failure(io_error(path, err));
    }
    // Zero bytes means the end of the file, the only way out of the loop that counts as success.
    // An empty file gets here at once and yields an empty string.
    if (n == 0) break;
    // A read may fill only part of the buffer, so just the n bytes received are appended. A file
    // of 150000 bytes can arrive as 65536, 65536 and 18928.
    out.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}
}  // namespace

// Reads the whole file into memory before anything is sent, so a local read error costs no
// request. After that the send, the status check and the parse can each fail, and each returns its
// own error.
Result<DocumentAttachment> ApiClient::post_document_attachments(const std::string& id,
                                                                const std::string& file_path) const {
  std::filesystem::path p(file_path);
  std::string name = file_name_text(p);
  // A path that ends in a slash has an empty last part; the fallback keeps the name parameter
  // filled.
  if (name.empty()) name = "attachment";
  Result<std::string> bytes = read_whole_file(file_path);
  if (!bytes) return bytes.take_error();
  std::string target = "/api/documents/" + enc(id) + "/attachments?name=" + enc(name);
  // The body is raw bytes and not JSON, so this calls the connection directly and must run
  // check_status itself. The bytes are moved out and must not be read afterwards.
  corvex::Result<HubAnswer> answer =
      connection_->send("POST", target, std::string("application/octet-stream"), std::move(*bytes));
  if (!answer) return answer.take_error();
  Result<HubAnswer> checked = check_status("POST", target, std::move(*answer));
  if (!checked) return checked.take_error();
  // The body is parsed only after the status check, so an error answer is not mistaken for a
  // malformed record.
  json::Result<DocumentAttachment> record = json::from_text<DocumentAttachment>(checked->body);
  if (!record) return Failure::unreadable_answer(record.error().message);
  return std::move(*record);
}

// Takes the bytes by value so that a caller can move a large buffer in without a copy. The result
// is the path the hub answers with, not the name passed in.
Result<std::string> ApiClient::put_attachment(const std::string& name, std::string bytes) const {
  std::string target = "/api/attachments/" + enc(name);
  corvex::Result<HubAnswer> answer =
      connection_->send("PUT", target, std::string("application/octet-stream"), std::move(bytes));
  if (!answer) return answer.take_error();
  Result<HubAnswer> checked = check_status("PUT", target, std::move(*answer));
  if (!checked) return checked.take_error();
  Result<Value> value = detail::read_value(checked->body);
  if (!value) return value.take_error();
  // The path must be present and be a string; find gives null for a missing key. JSON that lacks
  // it falls through to the failure below, even though the upload had a good status.
  if (const Value* stored = value->find("path"); stored && stored->is_string()) return stored->as_string().str();
  return Failure("PUT " + target + " answered no path");
}

// The target is either the complete new file or left as it was: bytes go to a partial file, which
// is synced and then renamed. On each failure after the partial is opened, it is removed again.
Result<void> ApiClient::download_attachment(const std::string& hub_path, const std::string& target) const {
  std::filesystem::path dest(target);
  std::filesystem::path folder = dest.parent_path();
  // A bare file name has no parent folder, so there is nothing to create and the partial lands in
  // the current folder.
  if (!folder.empty()) {
    std::error_code ec;
    // The overload with an error code reports a failure instead of throwing; folders that already
    // exist are not an error.
    std::filesystem::create_directories(folder, ec);
    if (ec) return Failure(folder.string() + ": " + ec.message());
  }
  // Written beside the target and renamed over it, so a broken download never leaves half a file.
  std::filesystem::path partial = folder / ("." + file_name_text(dest) + ".part");
  // For the target /a/b/x.png the partial is /a/b/.x.png.part. Being in the same folder keeps both
  // on one file system, which rename needs. O_TRUNC drops whatever an earlier, interrupted
  // download left there.
  int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return Failure(io_error(partial.string(), errno));
  // Shared by the two callbacks below: the chunk callback sets it, and the stop callback reads it
  // to end the stream.
  std::optional<std::string> write_error;
  // A write that failed ends the download at once: the rest could not be kept anyway.
  corvex::Result<void> streamed = corvex::remote::http_stream::get(
      *connection_, hub_path, [&] { return write_error.has_value(); }, [&](std::string_view chunk) {
        // The first test makes a chunk that still arrives after a failed write do nothing, so the
        // first error is the one kept.
        while (!write_error && !chunk.empty()) {
          ssize_t n = ::write(fd, chunk.data(), chunk.size());
          if (n < 0 && errno == EINTR) continue;
          // A write of zero bytes sets no errno, so it is reported as EIO. Treating it as an error
          // also keeps the loop from spinning without progress.
          if (n <= 0) {
            write_error = io_error(partial.string(), n < 0 ? errno : EIO);
            break;
          }
          // A write may take only part of the chunk. If 600 of 1000 bytes are written, the next
          // pass writes the remaining 400.
          chunk.remove_prefix(static_cast<size_t>(n));
        }
      });
  std::optional<std::string> failure;
  // An error from the stream comes first, but a failed write counts even when the stream reports
  // success.
  if (!streamed) failure = streamed.error().message;
  else if (write_error) failure = write_error;
  if (!failure) {
    int rc;
    // The data must be on disk before the rename; otherwise a crash could leave the final name on
    // a file whose contents never arrived. A sync can also bring up write errors that were delayed
    // until now.
    do rc = ::fsync(fd);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) failure = io_error(partial.string(), errno);
  }
  // The target has not been touched at this point, so a file from an earlier download survives.
  // Unlinking before the close is fine on POSIX systems.
  if (failure) {
    ::unlink(partial.c_str());
    ::close(fd);
    return Failure(*failure);
  }
  // Rename replaces an existing target in one step, so a reader sees either the old file or the
  // new one.
  if (::rename(partial.c_str(), dest.c_str()) != 0) {
    // Kept before unlink and close, since both may change errno.
    int err = errno;
    ::unlink(partial.c_str());
    ::close(fd);
    return Failure(io_error(target, err));
  }
  ::close(fd);
  return {};
}

// --- the vault ---

Result<std::vector<VaultEntry>> ApiClient::get_vault_tree(const std::optional<std::string>& workspace) const {
  // Without a workspace the whole parameter is dropped, rather than sent with an empty value.
  return get_json<std::vector<VaultEntry>>(workspace ? "/api/vault/tree?workspace=" + enc(*workspace)
                                                     : "/api/vault/tree");
}
// There are three outcomes: a document, an empty optional when the hub answers 404, and an error
// for the rest. A caller must test the Result before the optional inside it.
Result<std::optional<VaultDocument>> ApiClient::get_vault_document(const std::optional<std::string>& workspace,
                                                                   const std::string& file) const {
  std::string p = "/api/vault/document?path=" + enc(file);
  if (workspace) p += "&workspace=" + enc(*workspace);
  Result<VaultDocument> r = get_json<VaultDocument>(p);
  if (r) return std::optional<VaultDocument>(std::move(*r));
  if (r.error().is_status(404)) return std::optional<VaultDocument>();
  return r.take_error();
}
// Builds its query as get_vault_document does, but a 404 gets no special handling here and comes
// back as get_image reports it.
Result<Image> ApiClient::get_vault_raw(const std::optional<std::string>& workspace, const std::string& file) const {
  std::string p = "/api/vault/raw?path=" + enc(file);
  if (workspace) p += "&workspace=" + enc(*workspace);
  return get_image(p);
}

// --- dashboards ---

Result<std::vector<Dashboard>> ApiClient::get_dashboards(const std::string& workspace) const {
  Result<std::vector<Dashboard>> r = get_json<std::vector<Dashboard>>("/api/dashboards?workspace=" + enc(workspace));
  // A 404 is turned into an empty list, so callers cannot tell it from a workspace without
  // dashboards. Other errors pass through unchanged; get_dashboard, for a single id, does not make
  // this exception.
  if (!r && r.error().is_status(404)) return std::vector<Dashboard>();
  return r;
}
Result<Dashboard> ApiClient::get_dashboard(const std::string& id) const {
  return get_json<Dashboard>("/api/dashboards/" + enc(id));
}
Result<Dashboard> ApiClient::post_dashboards(const std::string& conversation, const std::string& page) const {
  return send_json_for<Dashboard>("POST", "/api/dashboards",
                                  Value::object({{"conversationId", conversation}, {"path", page}}));
}
Result<void> ApiClient::delete_dashboard(const std::string& id) const {
  return write("DELETE", "/api/dashboards/" + enc(id), std::nullopt);
}
// No body is needed to ask for the refresh, but the answer is parsed as a Dashboard, so an
// unreadable answer is a failure here.
Result<Dashboard> ApiClient::post_dashboard_refresh(const std::string& id) const {
  return send_json_for<Dashboard>("POST", "/api/dashboards/" + enc(id) + "/refresh", std::nullopt);
}
// The page comes back as the bytes of the answer and is not parsed as JSON.
Result<std::string> ApiClient::get_dashboard_page(const std::string& id) const {
  return get_bytes("/api/dashboards/" + enc(id) + "/page");
}

// --- mentions and rendering ---

Result<std::vector<Mentionable>> ApiClient::get_mentionables() const {
  return get_json<std::vector<Mentionable>>("/api/mentionables");
}
Result<HighlightedCode> ApiClient::post_highlight(const std::string& code, const std::string& file_name,
                                                  const std::string& scheme) const {
  return send_json_for<HighlightedCode>(
      "POST", "/api/highlight", Value::object({{"code", code}, {"fileName", file_name}, {"scheme", scheme}}));
}
// The palette is a ready JSON value and is nested in the body unchanged; its shape is up to the
// caller.
Result<RenderedDiagram> ApiClient::post_diagrams_svg(const std::string& source, const json::Value& palette) const {
  return send_json_for<RenderedDiagram>("POST", "/api/diagrams/svg",
                                        Value::object({{"source", source}, {"palette", palette}}));
}

}  // namespace api
