#pragma once
// One image per product on the repository's "product-images" branch, as
// images/<product_id>.jpg. Stateless apart from the gh path; cheap to build,
// one per task, used on worker threads only.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace mw::github {

// Client of the "product-images" branch; built per task on a worker thread.
class ProductImagesBranchClient {
 public:
  // Finds gh; the error text says it was not found.
  static std::expected<ProductImagesBranchClient, std::string> create();
  explicit ProductImagesBranchClient(std::string gh_path) : gh_path_(std::move(gh_path)) {}

  std::expected<void, std::string> ensure_branch() const;
  // The sha of the product's image file, nothing when there is none.
  std::expected<std::optional<std::string>, std::string> get_image_sha(std::string_view product_id) const;
  // Returns the sha of the stored file; `sha` is the file being replaced.
  std::expected<std::string, std::string> upload_image(std::string_view product_id, std::string_view bytes,
                                                       const std::optional<std::string>& sha) const;

 private:
  std::string gh_path_;
};

// The public raw-file address of the product's image on the branch; runs nothing.
std::string raw_image_url(std::string_view product_id);

}  // namespace mw::github
