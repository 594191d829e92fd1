#pragma once
// Files kept on an orphan branch of the program's repository through gh's
// contents and Git database endpoints. The product image and avatar clients
// are this one design with different names; `BranchFiles` holds those names.

#include <nlohmann/json.hpp>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace mw::github {

// The values in which the two branch clients differ.
struct BranchFiles {
  std::string_view branch;                 // "product-images"
  std::string_view folder;                 // "images"
  std::string_view extension;              // ".jpg"
  std::string_view upload_message_prefix;  // "chore(product-images): update "
  std::string_view upload_file_prefix;     // "product-image-upload-"
  std::string_view upload_failure;         // "Failed to upload product image"
  std::string_view orphan_message;         // "chore: initialize product-images orphan branch"
  std::string_view orphan_file_prefix;     // "merro-win-product-images-orphan-commit"
  std::string_view branch_failure;         // "Failed to create product-images branch ref"
};

// Git's id of the empty tree, the root of a fresh orphan branch.
inline constexpr std::string_view kEmptyTreeSha = "4b825dc642cb6eb9a060e54bf8d69288fbee4904";

// Makes sure the branch exists, creating it on an orphan commit of the empty
// tree; a reference that already exists counts as success.
std::expected<void, std::string> ensure_branch(const std::string& gh_path, const BranchFiles& files);

// The contents answer for the key's file, or nothing when there is no such
// file. The key must be one name component.
std::expected<std::optional<nlohmann::json>, std::string> read_branch_file(const std::string& gh_path,
                                                                           const BranchFiles& files,
                                                                           std::string_view key);

// The sha of the key's file, nothing when the file is missing or the answer
// names no sha.
std::expected<std::optional<std::string>, std::string> branch_file_sha(const std::string& gh_path,
                                                                       const BranchFiles& files, std::string_view key);

// Writes the key's file (replacing the one with `sha` when given) and returns
// the stored file's sha.
std::expected<std::string, std::string> upload_branch_file(const std::string& gh_path, const BranchFiles& files,
                                                           std::string_view key, std::string_view bytes,
                                                           const std::optional<std::string>& sha);

}  // namespace mw::github
