/*
 * Keeps product images on a dedicated branch by handing one fixed description of that branch, and
 * the stored gh path, to the shared branch file helpers. A caller obtains a client from create,
 * ensures the branch, reads the current sha and passes it on to the upload that replaces the file.
 * Errors from the helpers reach the caller unchanged.
 */
#include "integrations/github/product_images_branch_client.h"

#include <fmt/format.h>

#include "integrations/github/branch_files.h"
#include "integrations/github/endpoint_path.h"
#include "integrations/github/gh_runner.h"
#include "integrations/http/url_encoding.h"

namespace mw::github {
namespace {

// The helper calls and raw_image_url both read these values, so a changed branch, folder or
// extension moves uploads and public addresses together, but not images already stored.
constexpr BranchFiles kProductImages = {
    .branch = "product-images",
    .folder = "images",
    .extension = ".jpg",
    .upload_message_prefix = "chore(product-images): update ",
    .upload_file_prefix = "product-image-upload-",
    .upload_failure = "Failed to upload product image",
    .orphan_message = "chore: initialize product-images orphan branch",
    .orphan_file_prefix = "merro-win-product-images-orphan-commit",
    .branch_failure = "Failed to create product-images branch ref",
};

}  // namespace

std::expected<ProductImagesBranchClient, std::string> ProductImagesBranchClient::create() {
  auto gh = require_gh_binary();
  if (!gh) return std::unexpected(std::move(gh.error()));
  return ProductImagesBranchClient(std::move(*gh));
}

std::expected<void, std::string> ProductImagesBranchClient::ensure_branch() const {
  return github::ensure_branch(gh_path_, kProductImages);
}

std::expected<std::optional<std::string>, std::string> ProductImagesBranchClient::get_image_sha(
    std::string_view product_id) const {
  return branch_file_sha(gh_path_, kProductImages, product_id);
}

std::expected<std::string, std::string> ProductImagesBranchClient::upload_image(
    std::string_view product_id, std::string_view bytes, const std::optional<std::string>& sha) const {
  return upload_branch_file(gh_path_, kProductImages, product_id, bytes, sha);
}

std::string raw_image_url(std::string_view product_id) {
  // The id is encoded because it is one path segment here; a raw "?" or "#" in it would end the
  // path early.
  return fmt::format("https://raw.githubusercontent.com/{}/{}/{}/{}/{}{}", kRepoOwner, kRepoName, kProductImages.branch,
                     kProductImages.folder, http::percent_encode(product_id), kProductImages.extension);
}

}  // namespace mw::github
