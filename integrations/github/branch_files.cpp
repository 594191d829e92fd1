/*
 * Keeps files on a GitHub branch by running gh api and reading its JSON answers, with the names
 * for each branch supplied by a BranchFiles template argument. Lookup and download share
 * read_file, which checks the key and turns a not-found answer into an empty optional. Upload
 * checks the key itself and sends its body on standard input. The branch has to exist before an
 * upload can land on it, which is what ensure_branch provides. Failures come back as error texts.
 */
#include "integrations/github/branch_files.h"

#include <fmt/format.h>

#include <algorithm>

#include "integrations/github/base64.h"
#include "integrations/github/endpoint_path.h"
#include "integrations/github/gh_runner.h"
#include "integrations/http/url_encoding.h"
#include "platform/json_read.h"

namespace mw::github {
namespace {

using nlohmann::json;

// `failure` goes in front of the parser's own text, so the message tells which answer could not be
// read.
std::expected<json, std::string> parse(const std::string& text, std::string_view failure) {
  auto answer = platform::parse_json(text);
  if (!answer) return std::unexpected(fmt::format("{}: {}", failure, answer.error()));
  return std::move(*answer);
}

// Only the key is percent-encoded; folder and extension come from the constant tables and go in as
// they are. Callers run checked_key first.
std::string file_endpoint(const BranchFiles& files, std::string_view key) {
  return fmt::format("repos/{}/{}/contents/{}/{}{}", kRepoOwner, kRepoName, files.folder, http::percent_encode(key),
                     files.extension);
}

}  // namespace

// Looks the ref up, and if that does not succeed makes a commit and then a ref pointing to it. The
// order matters, since a ref needs an existing commit. Calling it again once the branch exists
// costs one lookup and changes nothing.
template <const BranchFiles& kFiles>
std::expected<void, std::string> BranchClient<kFiles>::ensure_branch() const {
  const std::string& gh_path = gh_path_;
  const BranchFiles& files = kFiles;
  auto ref = run_gh(gh_path, {"api", fmt::format("repos/{}/{}/git/ref/heads/{}", kRepoOwner, kRepoName, files.branch)});
  if (!ref) return std::unexpected(ref.error());
  // An unsuccessful exit of any kind goes on to creation, so a lasting problem surfaces as the
  // error of a later step.
  if (ref->success()) return {};

  // Members in this order, no blanks: the body GitHub's commit endpoint takes.
  const nlohmann::ordered_json commit_body = {
      {"message", files.orphan_message}, {"tree", kEmptyTreeSha}, {"parents", json::array()}};
  std::string new_sha;
  {
    // The empty parents list makes this a root commit that shares no history with other branches.
    // No branch names it until the ref is created, so a failure in between leaves no half-made
    // branch.
    auto commit = run_gh_with_input(
        gh_path,
        {"api", "--method", "POST", fmt::format("repos/{}/{}/git/commits", kRepoOwner, kRepoName), "--input", "-"},
        commit_body.dump());
    if (!commit) return std::unexpected(commit.error());
    if (!commit->success()) {
      return std::unexpected(fmt::format("Failed to create orphan commit: {}", lossy(commit->stderr_text)));
    }
    auto answer = parse(lossy(commit->stdout_text), "Failed to parse commit response");
    if (!answer) return std::unexpected(answer.error());
    // find and end must come from the same JSON value; an answer that is not an object takes the
    // end iterator and is reported as lacking a sha.
    const auto sha = answer->is_object() ? answer->find("sha") : answer->end();
    if (sha == answer->end() || !sha->is_string())
      return std::unexpected(std::string("Missing 'sha' in commit response"));
    new_sha = sha->get<std::string>();
  }

  // The sha comes from GitHub, so it travels as a raw -f field like the ref.
  auto create =
      run_gh(gh_path, {"api", "--method", "POST", fmt::format("repos/{}/{}/git/refs", kRepoOwner, kRepoName), "-f",
                       fmt::format("ref=refs/heads/{}", files.branch), "-f", fmt::format("sha={}", new_sha)});
  if (!create) return std::unexpected(create.error());
  if (create->success()) return {};
  // Both streams are kept because the refusal can show in either. When two tasks both miss the
  // ref, the slower one ends here and still succeeds; its own commit is left without a ref.
  const std::string out = lossy(create->stdout_text);
  const std::string err = lossy(create->stderr_text);
  // Someone else made the branch first: that is what we wanted.
  if ((create->exit_code == 1 && err.contains("422")) || out.contains(R"("status":"422")") ||
      out.contains("Reference already exists")) {
    return {};
  }
  return std::unexpected(fmt::format("{}: {}", files.branch_failure, err));
}

namespace {

// The contents answer for the key's file, or nothing when there is none.
std::expected<std::optional<json>, std::string> read_file(const std::string& gh_path, const BranchFiles& files,
                                                          std::string_view key) {
  // Runs before gh does, so a bad key costs no request and cannot change which endpoint is called.
  auto checked = checked_key(key);
  if (!checked) return std::unexpected(checked.error());
  // Without the ref parameter GitHub would read the repository's default branch.
  auto run = run_gh(gh_path, {"api", fmt::format("{}?ref={}", file_endpoint(files, key), files.branch)});
  if (!run) return std::unexpected(run.error());
  if (!run->success()) {
    const std::string err = lossy(run->stderr_text);
    // A missing file is recognised by text, on stderr or in the JSON on stdout. Callers rely on it
    // being no error: it is the normal state before a first upload.
    if (err.contains("404") || lossy(run->stdout_text).contains(R"("message":"Not Found")")) {
      return std::optional<json>();
    }
    return std::unexpected(fmt::format("gh api error: {}", err));
  }
  auto answer = parse(lossy(run->stdout_text), "Failed to parse contents response");
  if (!answer) return std::unexpected(answer.error());
  return std::optional<json>(std::move(*answer));
}

}  // namespace

// Gives the value upload needs to replace a file. An answer without a text sha counts as nothing
// here, whereas download treats it as an error.
template <const BranchFiles& kFiles>
std::expected<std::optional<std::string>, std::string> BranchClient<kFiles>::file_sha(std::string_view key) const {
  auto answer = read_file(gh_path_, kFiles, key);
  if (!answer) return std::unexpected(answer.error());
  if (!*answer) return std::optional<std::string>();
  const json& contents = **answer;
  const auto sha = contents.is_object() ? contents.find("sha") : contents.end();
  if (sha == contents.end() || !sha->is_string()) return std::optional<std::string>();
  return std::optional<std::string>(sha->get<std::string>());
}

// Pass the sha from file_sha or download to replace an existing file, since GitHub refuses to
// overwrite one without its current sha. Pass nothing to create the file. The sha returned is the
// one to use for the next replacement.
template <const BranchFiles& kFiles>
std::expected<std::string, std::string> BranchClient<kFiles>::upload(std::string_view key, std::string_view bytes,
                                                                     const std::optional<std::string>& sha) const {
  const std::string& gh_path = gh_path_;
  const BranchFiles& files = kFiles;
  auto checked = checked_key(key);
  if (!checked) return std::unexpected(checked.error());
  // A std::map-backed object writes its members in byte order:
  // branch, content, message, sha.
  json body = {{"message", fmt::format("{}{}", files.upload_message_prefix, key)},
               {"branch", files.branch},
               {"content", base64_encode(bytes)}};
  // For a new file the member is left out altogether, not sent as null.
  if (sha) body["sha"] = *sha;
  // The message holds the raw key, so invalid UTF-8 could reach dump, which throws by default; the
  // replace handler substitutes such bytes instead. Standard input keeps the image off the command
  // line, whose length is limited.
  auto run = run_gh_with_input(gh_path, {"api", "--method", "PUT", file_endpoint(files, key), "--input", "-"},
                               body.dump(-1, ' ', false, json::error_handler_t::replace), remote::CallKind::Upload);
  if (!run) return std::unexpected(run.error());
  if (!run->success()) return std::unexpected(fmt::format("{}: {}", files.upload_failure, lossy(run->stderr_text)));
  auto answer = parse(lossy(run->stdout_text), "Failed to parse upload response");
  if (!answer) return std::unexpected(answer.error());
  // The answer also describes the commit, which has a sha of its own; the file's is the one under
  // "content". Testing with contains first matters because at throws on a missing path.
  const json::json_pointer pointer("/content/sha");
  if (!answer->contains(pointer) || !answer->at(pointer).is_string()) {
    return std::unexpected(std::string("Missing '/content/sha' in upload response"));
  }
  return answer->at(pointer).get<std::string>();
}

// Needs both content and sha as texts, so a returned file can be replaced later without a second
// lookup.
template <const BranchFiles& kFiles>
std::expected<std::optional<BranchFile>, std::string> BranchClient<kFiles>::download(std::string_view key) const {
  auto answer = read_file(gh_path_, kFiles, key);
  if (!answer) return std::unexpected(answer.error());
  if (!*answer) return std::optional<BranchFile>();
  const json& contents = **answer;
  const auto member = [&](const char* name) -> const json* {
    const auto it = contents.is_object() ? contents.find(name) : contents.end();
    return it != contents.end() && it->is_string() ? &*it : nullptr;
  };
  const json* content = member("content");
  if (content == nullptr) return std::unexpected(std::string("Missing 'content' field in contents response"));
  const json* sha = member("sha");
  if (sha == nullptr) return std::unexpected(std::string("Missing 'sha' field in contents response"));
  // GitHub wraps the base64 text at 60 columns with line feeds.
  std::string text = content->get<std::string>();
  // The decoder refuses line breaks, so they are removed before it sees the text.
  std::erase(text, '\n');
  auto bytes = base64_decode(text);
  if (!bytes) return std::unexpected(fmt::format("{}: {}", kFiles.decode_failure, bytes.error()));
  return std::optional<BranchFile>(BranchFile{std::move(*bytes), sha->get<std::string>()});
}

// The member definitions live in this source file, so other files link against these
// instantiations. A further BranchFiles table needs its own line here.
template class BranchClient<kProductImageFiles>;
template class BranchClient<kAvatarFiles>;

// Builds the address from names alone, so it returns one even when no image was uploaded. Product
// "42" ends in product-images/images/42.jpg.
std::string ProductImagesBranchClient::raw_image_url(std::string_view product_id) {
  const BranchFiles& files = kProductImageFiles;
  return fmt::format("https://raw.githubusercontent.com/{}/{}/{}/{}/{}{}", kRepoOwner, kRepoName, files.branch,
                     files.folder, http::percent_encode(product_id), files.extension);
}

}  // namespace mw::github
