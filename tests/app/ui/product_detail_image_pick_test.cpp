// The image square's pick: the handler opens the desktop's file dialog over
// the window, a chosen picture shows in the detail at once and goes to the
// upload worker, a cancelled dialog changes nothing.
#include <QDir>
#include <QImage>
#include <QUrl>

#include "app/handlers/image_upload.h"
#include "tests/app/stderr_log.h"
#include "tests/app/ui/product_detail_fixture.h"
#include "tests/support/temp_env.h"

namespace mw {
namespace {

class ProductImagePick : public test::ProductDetailTest {
 protected:
  void SetUp() override {
    ProductDetailTest::SetUp();
    if (HasFatalFailure()) return;
    // Without a configuration the worker only caches and shows the picture.
    session = std::make_unique<Session>(window->as_weak());
    window->on_product_sidecar_set_image(make_on_product_sidecar_set_image(*session));
    picked = env.root() / "pick me.png";
    QImage picture(3, 3, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(QString::fromStdString(picked.string()), "PNG"));
    show_product();
  }
  std::unique_ptr<Session> session;
  QObject* dialog() const { return root->findChild<QObject*>(QStringLiteral("OpenFileDialog")); }

  test::TempEnv env;
  std::filesystem::path picked;
};

TEST_F(ProductImagePick, AChosenFileIsShownAndUploaded) {
  click_item("image-box-touch");
  ASSERT_NE(dialog(), nullptr);
  EXPECT_EQ(dialog()->property("title").toString(), "Select product image");
  EXPECT_EQ(dialog()->property("nameFilters").toStringList(),
            QStringList{QStringLiteral("Images (*.jpg *.jpeg *.png *.webp)")});
  EXPECT_TRUE(dialog()->property("visible").toBool());
  EXPECT_EQ(dialog()->property("currentFolder").toUrl().toLocalFile(), QDir::homePath());  // no Pictures folder
  // A second pick while the dialog is open opens no second one.
  window->invoke_on_product_sidecar_set_image("P1");
  EXPECT_EQ(root->findChildren<QObject*>(QStringLiteral("OpenFileDialog")).size(), 1u);

  dialog()->setProperty("selectedFile", QUrl::fromLocalFile(QString::fromStdString(picked.string())));
  // The dialog's answer as the desktop gives it (Qt's own dialog would take
  // its answer from its folder view).
  QMetaObject::invokeMethod(dialog(), "accepted");
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->get_toast_message() == kImageUploading; }, 5000));
  EXPECT_TRUE(window->get_detail_has_image());
  EXPECT_EQ(QColor(window->get_detail_image().pixel(1, 1)), QColor(Qt::blue));
  settle();
  EXPECT_NE(item("ProductDetailImage"), nullptr);
  EXPECT_TRUE(QTest::qWaitFor([&] { return dialog() == nullptr; }, 1000));
}

TEST_F(ProductImagePick, ACancelledDialogChangesNothingAndTheNextPickOpensAgain) {
  test::StderrLog log(env.root() / "stderr.log");
  click_item("image-box-touch");
  ASSERT_NE(dialog(), nullptr);
  QMetaObject::invokeMethod(dialog(), "reject");
  EXPECT_TRUE(QTest::qWaitFor([&] { return dialog() == nullptr; }, 1000));
  QTest::qWait(50);
  EXPECT_TRUE(log.wait_for("[set-image] File picker cancelled", 1000));
  EXPECT_EQ(window->get_toast_message(), "");
  EXPECT_FALSE(window->get_detail_has_image());
  click_item("image-box-touch");
  EXPECT_NE(dialog(), nullptr);
}

}  // namespace
}  // namespace mw
