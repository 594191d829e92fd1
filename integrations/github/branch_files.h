#pragma once
// Files kept on an orphan branch of the program's repository through gh's
// contents and Git database endpoints: one product image per product on
// "product-images", one Discord avatar per recipient on "recipient-avatars".
// Both are one design with different names: `BranchFiles` holds those names,
// `BranchClient` is the one implementation, and `ProductImagesBranchClient`
// and `AvatarBranchClient` give it each branch's operations by their names.

#include <nlohmann/json.hpp>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "integrations/github/gh_runner.h"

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

// The one implementation behind both clients: the branch `kFiles` names;
// stateless apart from the gh path. Every key must be one name component.
template <const BranchFiles& kFiles>
class BranchClient {
 public:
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

// One product image per product id on "product-images"; cheap to build, one
// per task, used on worker threads only.
class ProductImagesBranchClient {
 public:
  static std::expected<ProductImagesBranchClient, std::string> create() {
    auto gh = require_gh_binary();
    if (!gh) return std::unexpected(std::move(gh.error()));
    return ProductImagesBranchClient(std::move(*gh));
  }
  explicit ProductImagesBranchClient(std::string gh_path) : files_(std::move(gh_path)) {}

  std::expected<void, std::string> ensure_branch() const { return files_.ensure_branch(); }
  std::expected<std::optional<std::string>, std::string> get_image_sha(std::string_view product_id) const {
    return files_.file_sha(product_id);
  }
  std::expected<std::string, std::string> upload_image(std::string_view product_id, std::string_view bytes,
                                                       const std::optional<std::string>& sha) const {
    return files_.upload(product_id, bytes, sha);
  }
  // The public raw-file address of the product's image; runs nothing.
  static std::string raw_image_url(std::string_view product_id);

 private:
  BranchClient<kProductImageFiles> files_;
};

// One Discord avatar per Discord user id on "recipient-avatars"; cheap to
// build, one per task, used on worker threads only.
class AvatarBranchClient {
 public:
  static std::expected<AvatarBranchClient, std::string> create() {
    auto gh = require_gh_binary();
    if (!gh) return std::unexpected(std::move(gh.error()));
    return AvatarBranchClient(std::move(*gh));
  }
  explicit AvatarBranchClient(std::string gh_path) : files_(std::move(gh_path)) {}

  std::expected<void, std::string> ensure_branch() const { return files_.ensure_branch(); }
  std::expected<std::optional<std::string>, std::string> get_avatar_sha(std::string_view discord_user_id) const {
    return files_.file_sha(discord_user_id);
  }
  std::expected<std::string, std::string> upload_avatar(std::string_view discord_user_id, std::string_view bytes,
                                                        const std::optional<std::string>& sha) const {
    return files_.upload(discord_user_id, bytes, sha);
  }
  std::expected<std::optional<BranchFile>, std::string> download_avatar(std::string_view discord_user_id) const {
    return files_.download(discord_user_id);
  }

 private:
  BranchClient<kAvatarFiles> files_;
};

}  // namespace mw::github
