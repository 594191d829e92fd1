#pragma once
// Files kept on an orphan branch of the program's repository through gh's
// contents and Git database endpoints: one product image per product on
// "product-images", one Discord avatar per recipient on "recipient-avatars".
// Both are one design with different names; `BranchFiles` holds those names
// and `BranchClient` serves either.

#include <nlohmann/json.hpp>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace mw::github {

// The values in which the branches differ.
struct BranchFiles {
  std::string_view branch;                 // "product-images"
  std::string_view folder;                 // "images"
  std::string_view extension;              // ".jpg"
  std::string_view upload_message_prefix;  // "chore(product-images): update "
  std::string_view upload_failure;         // "Failed to upload product image"
  std::string_view orphan_message;         // "chore: initialize product-images orphan branch"
  std::string_view branch_failure;         // "Failed to create product-images branch ref"
  std::string_view decode_failure;         // "Failed to decode base64 product image content"
};

// images/<product_id>.jpg
inline constexpr BranchFiles kProductImageFiles = {
    .branch = "product-images",
    .folder = "images",
    .extension = ".jpg",
    .upload_message_prefix = "chore(product-images): update ",
    .upload_failure = "Failed to upload product image",
    .orphan_message = "chore: initialize product-images orphan branch",
    .branch_failure = "Failed to create product-images branch ref",
    .decode_failure = "Failed to decode base64 product image content",
};

// avatars/<discord_user_id>.png
inline constexpr BranchFiles kAvatarFiles = {
    .branch = "recipient-avatars",
    .folder = "avatars",
    .extension = ".png",
    .upload_message_prefix = "chore(avatars): update ",
    .upload_failure = "Failed to upload avatar",
    .orphan_message = "chore: initialize recipient-avatars orphan branch",
    .branch_failure = "Failed to create recipient-avatars branch ref",
    .decode_failure = "Failed to decode base64 avatar content",
};

// Git's id of the empty tree, the root of a fresh orphan branch.
inline constexpr std::string_view kEmptyTreeSha = "4b825dc642cb6eb9a060e54bf8d69288fbee4904";

// A file read back from a branch.
struct BranchFile {
  std::string bytes;
  std::string sha;
};

// Client of the branch `kFiles` names; stateless apart from the gh path,
// cheap to build, one per task, used on worker threads only. Every key must
// be one name component.
template <const BranchFiles& kFiles>
class BranchClient {
 public:
  // Finds gh; the error text says it was not found.
  static std::expected<BranchClient, std::string> create();
  explicit BranchClient(std::string gh_path) : gh_path_(std::move(gh_path)) {}

  // Makes sure the branch exists, creating it on an orphan commit of the
  // empty tree; a reference that already exists counts as success.
  std::expected<void, std::string> ensure_branch() const;
  // The sha of the key's file, nothing when the file is missing or the
  // answer names no sha.
  std::expected<std::optional<std::string>, std::string> file_sha(std::string_view key) const;
  // Writes the key's file (replacing the one with `sha` when given) and
  // returns the stored file's sha.
  std::expected<std::string, std::string> upload(std::string_view key, std::string_view bytes,
                                                 const std::optional<std::string>& sha) const;
  // The key's file, nothing when there is no such file.
  std::expected<std::optional<BranchFile>, std::string> download(std::string_view key) const;

 private:
  std::string gh_path_;
};

// The two clients are one design over two branches.
using ProductImagesBranchClient = BranchClient<kProductImageFiles>;
using AvatarBranchClient = BranchClient<kAvatarFiles>;

// The public raw-file address of the product's image on its branch; runs nothing.
std::string raw_image_url(std::string_view product_id);

}  // namespace mw::github
