#pragma once
// One Discord avatar per recipient on the repository's "recipient-avatars"
// branch, as avatars/<discord_user_id>.png. Stateless apart from the gh path;
// cheap to build, one per task, used on worker threads only.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace mw::github {

// A file read back from the branch.
struct BranchAvatar {
  std::string bytes;
  std::string sha;
};

// Client of the "recipient-avatars" branch; built per task on a worker thread.
class AvatarBranchClient {
 public:
  // Finds gh; the error text says it was not found.
  static std::expected<AvatarBranchClient, std::string> create();
  explicit AvatarBranchClient(std::string gh_path) : gh_path_(std::move(gh_path)) {}

  std::expected<void, std::string> ensure_branch() const;
  // The sha of the user's avatar file, nothing when there is none.
  std::expected<std::optional<std::string>, std::string> get_avatar_sha(std::string_view discord_user_id) const;
  // Returns the sha of the stored file; `sha` is the file being replaced.
  std::expected<std::string, std::string> upload_avatar(std::string_view discord_user_id, std::string_view bytes,
                                                        const std::optional<std::string>& sha) const;
  // The file's bytes and sha, nothing when there is no such file.
  std::expected<std::optional<BranchAvatar>, std::string> download_avatar(std::string_view discord_user_id) const;

 private:
  std::string gh_path_;
};

}  // namespace mw::github
