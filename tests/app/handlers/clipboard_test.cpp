// Copying texts to the clipboard inside the offscreen application.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <thread>

#include "app/handlers/external_pages.h"

namespace mw {
namespace {

std::string clipboard_text() { return QGuiApplication::clipboard()->text().toStdString(); }

// The samples hold two- and three-byte UTF-8 sequences and a line break. The empty text comes last
// and must replace the one before it.
TEST(Clipboard, CopiesUtf8TextWhole) {
  for (const std::string text : {"ann@example.com", "OD -1.25 / OS -1.50 \xc3\xa9\xe2\x9c\x93", "two\nlines", ""}) {
    EXPECT_TRUE(copy_to_clipboard(text)) << text;
    EXPECT_EQ(clipboard_text(), text);
  }
}

TEST(Clipboard, OnlyTheUiThreadMayUseIt) {
  ASSERT_TRUE(copy_to_clipboard("kept"));
  std::expected<void, std::string> from_worker;
  // Joining first makes the result ready to read. It starts out as a success, so the error below
  // can only come from the worker's call.
  std::thread([&] { from_worker = copy_to_clipboard("lost"); }).join();
  EXPECT_EQ(from_worker, std::unexpected("Failed to create clipboard: only the UI thread may use it"));
  EXPECT_EQ(clipboard_text(), "kept");
}

}  // namespace
}  // namespace mw
