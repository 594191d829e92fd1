/*
 * Gives a product a picked image in two stages: a local preview first, then the upload. The
 * UI-thread handler opens the dialog and starts a detached worker for the chosen file. The worker
 * reads the bytes, caches them, posts the preview, and then goes through branch, upload and
 * database in that order, each step relying on the one before. It holds the window only weakly,
 * and the tasks it posts upgrade that reference on the UI thread, doing nothing once the window is
 * gone.
 */
#include "app/handlers/image_upload.h"

#include <QImage>
#include <QString>

#include <filesystem>

#include "app/actions/product_actions.h"
#include "app/core/ui_thread.h"
#include "app/dashboard/product_images.h"
#include "app/dashboard/product_tiles.h"
#include "app/handlers/add_product_handlers.h"
#include "app/remote/product_image_cache.h"
#include "app/window/file_dialog.h"
#include "app/window/main_window.h"
#include "integrations/github/branch_files.h"
#include "integrations/github/issue_bodies.h"
#include "integrations/github/issues_client.h"
#include "platform/log.h"
#include "platform/temp_file.h"
#include "platform/thread.h"
#include "service/db/repository.h"

namespace mw {
namespace {

const OpenFileRequest kProductImageRequest{
    .title = "Select product image", .filter_name = "Images", .extensions = {"jpg", "jpeg", "png", "webp"}};

// Toasts of the upload stay until something else hides or replaces them.
void show_upload_toast(MainWindow& window, std::string_view message, bool is_warning) {
  window.set_toast_message(std::string(message));
  window.set_toast_visible(true);
  window.set_toast_is_warning(is_warning);
}

// Runs the preview as one UI task, so the cached image, the detail and the toast change together.
// `cache_path` may be empty; the old cached image is then still evicted and the toast still shown.
void post_upload_started(const WeakWindow& window, const std::string& product_id,
                         std::optional<std::filesystem::path> cache_path) {
  post_to_ui([window, product_id, cache_path = std::move(cache_path)] {
    MainWindow* w = window.upgrade();
    if (!w) return;
    evict_cached_product_image(product_id);
    if (cache_path) {
      QImage image(QString::fromStdString(cache_path->string()));
      // A null QImage means the file could not be loaded or decoded; the detail then keeps the
      // image it has.
      if (!image.isNull()) {
        store_cached_product_image(product_id, image);
        w->set_detail_image(image);
        w->set_detail_has_image(true);
      }
    }
    show_upload_toast(*w, kImageUploading, false);
  });
}

// Writes the picked bytes into the image cache; the path the detail should
// show, or none when there is no cache folder.
std::optional<std::filesystem::path> cache_picked_image(const std::string& product_id, const std::string& bytes) {
  std::optional<std::filesystem::path> path = write_image_cache(product_id, bytes);
  if (!path) return std::nullopt;
  if (auto written = platform::write_file_atomically(*path, bytes); !written) {
    logf("[set-image] Cache write FAILED: {}", written.error());
  } else {
    logf("[set-image] Wrote local cache: {}", path->string());
    // Done only after the new file is written, so a failed write leaves the earlier variants on
    // disk.
    remove_stale_image_variants(product_id, *path);
  }
  return path;
}

}  // namespace

std::function<void(const std::string&)> make_on_product_sidecar_set_image(Session& session) {
  return [&session](const std::string& product_id) {
    MainWindow* w = session.window.upgrade();
    if (!w) return;
    logf("[set-image] Opening file picker for product {}", product_id);
    // The worker gets the client in use when the file is chosen.
    auto chosen = [&session, product_id](const std::filesystem::path& file) {
      const WeakWindow window = session.window;
      const std::optional<WorkerContext> context = session.connection.worker();
      // The thread outlives this callback, so it gets copies of the id, path, window reference and
      // context. The sink is built here, while still on the UI thread, because building it reads
      // the session.
      spawn_detached("set-image", [product_id, file, window, context, show = show_products_on_board(session)] {
        set_image_worker(product_id, file, window, context, show);
      });
    };
    auto cancelled = [] { log_line("[set-image] File picker cancelled"); };
    if (!open_file_dialog(*w, kProductImageRequest, std::move(chosen), std::move(cancelled)))
      log_line("[set-image] File picker could not be opened");
  };
}

// Blocks on disk and network, hence its own thread and by-value parameters. The preview is posted
// before `context` is looked at, so it appears without a configuration too; everything after that
// needs one.
void set_image_worker(std::string product_id, std::filesystem::path file, WeakWindow window,
                      std::optional<WorkerContext> context, ProductListSink show_products) {
  logf("[set-image] Selected: {}", file.string());
  auto bytes = platform::read_file(file);
  if (!bytes) {
    logf("Failed to read image file: {}", bytes.error());
    return;
  }
  post_upload_started(window, product_id, cache_picked_image(product_id, *bytes));
  if (!context) return;

  auto branch = github::ProductImagesBranchClient::create();
  if (!branch) {
    logf("ProductImagesBranchClient init failed: {}", branch.error());
    return;
  }
  if (auto ensured = branch->ensure_branch(); !ensured) {
    logf("Failed to ensure product-images branch: {}", ensured.error());
    return;
  }
  // GitHub wants the current sha of a file that is being replaced. A failed lookup and an image
  // that does not exist yet both end as no sha, and the upload is tried either way.
  const std::optional<std::string> sha = branch->get_image_sha(product_id).value_or(std::nullopt);
  if (auto uploaded = branch->upload_image(product_id, *bytes, sha); !uploaded) {
    logf("Image upload failed: {}", uploaded.error());
    post_to_ui([window] {
      if (MainWindow* w = window.upgrade()) show_upload_toast(*w, kImageUploadFailed, true);
    });
    return;
  }
  // Reached only after a successful upload, so a failed one leaves the product's stored address as
  // it was.
  actions::store_product_image_url(*context->database, product_id,
                                   github::ProductImagesBranchClient::raw_image_url(product_id));

  // The capture list runs `load_product_list` here on the worker, after the address was stored, so
  // the rows include it and the UI thread does no query. The lambda is mutable because it moves
  // the rows on to the sink.
  const bool posted = post_to_ui(
      [window, show_products = std::move(show_products), rows = load_product_list(context->database.get())]() mutable {
        MainWindow* w = window.upgrade();
        if (!w) return;
        show_products(*w, std::move(rows));
        w->invoke_refresh_products();
        show_upload_toast(*w, kImageUploaded, false);
      });
  if (!posted) log_line("[set-image] upgrade_in_event_loop failed: the event loop has ended");
}

}  // namespace mw
