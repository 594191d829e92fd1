/*
 * Serves avatar images on one GitHub branch by pairing the stored gh path with a fixed table of
 * names, kAvatars, and handing both to the shared branch-file functions. The branch check, sha
 * lookup and upload pass straight through, errors included. Download does more: it takes the JSON
 * answer, picks out two text members and decodes the image. An absent file travels as an empty
 * optional, apart from the error side.
 */
#include "integrations/github/avatar_branch_client.h"

#include <fmt/format.h>

#include <algorithm>

#include "integrations/github/base64.h"
#include "integrations/github/branch_files.h"
#include "integrations/github/gh_runner.h"

namespace mw::github {
namespace {

constexpr BranchFiles kAvatars = {
    .branch = "recipient-avatars",
    .folder = "avatars",
    .extension = ".png",
    .upload_message_prefix = "chore(avatars): update ",
    .upload_file_prefix = "avatar-upload-",
    .upload_failure = "Failed to upload avatar",
    .orphan_message = "chore: initialize recipient-avatars orphan branch",
    .orphan_file_prefix = "merro-win-orphan-commit",
    .branch_failure = "Failed to create recipient-avatars branch ref",
};

}  // namespace

std::expected<AvatarBranchClient, std::string> AvatarBranchClient::create() {
  auto gh = require_gh_binary();
  if (!gh) return std::unexpected(std::move(gh.error()));
  return AvatarBranchClient(std::move(*gh));
}

std::expected<void, std::string> AvatarBranchClient::ensure_branch() const {
  // The namespace qualifier is needed: a bare ensure_branch would find this member, which takes no
  // arguments, and hide the free function.
  return github::ensure_branch(gh_path_, kAvatars);
}

std::expected<std::optional<std::string>, std::string> AvatarBranchClient::get_avatar_sha(
    std::string_view discord_user_id) const {
  return branch_file_sha(gh_path_, kAvatars, discord_user_id);
}

std::expected<std::string, std::string> AvatarBranchClient::upload_avatar(std::string_view discord_user_id,
                                                                          std::string_view bytes,
                                                                          const std::optional<std::string>& sha) const {
  return upload_branch_file(gh_path_, kAvatars, discord_user_id, bytes, sha);
}

std::expected<std::optional<BranchAvatar>, std::string> AvatarBranchClient::download_avatar(
    std::string_view discord_user_id) const {
  auto answer = read_branch_file(gh_path_, kAvatars, discord_user_id);
  if (!answer) return std::unexpected(answer.error());
  // The answer has two layers: the outer one tells failure from success, the inner one tells a
  // missing file from a found one.
  if (!*answer) return std::optional<BranchAvatar>();
  const nlohmann::json& contents = **answer;
  const auto member = [&](const char* key) -> const nlohmann::json* {
    // A null pointer covers an absent member, a member that is not text and an answer that is not
    // an object. It points into `answer`, which must outlive it.
    const auto it = contents.is_object() ? contents.find(key) : contents.end();
    return it != contents.end() && it->is_string() ? &*it : nullptr;
  };
  const nlohmann::json* content = member("content");
  if (content == nullptr) return std::unexpected(std::string("Missing 'content' field in contents response"));
  const nlohmann::json* sha = member("sha");
  if (sha == nullptr) return std::unexpected(std::string("Missing 'sha' field in contents response"));
  // GitHub wraps the base64 text at 60 columns with line feeds.
  std::string text = content->get<std::string>();
  // base64_decode rejects line breaks, so they must go first. Other whitespace stays in and fails
  // the decode.
  std::erase(text, '\n');
  auto bytes = base64_decode(text);
  if (!bytes) return std::unexpected(fmt::format("Failed to decode base64 avatar content: {}", bytes.error()));
  return std::optional<BranchAvatar>(BranchAvatar{std::move(*bytes), sha->get<std::string>()});
}

}  // namespace mw::github
