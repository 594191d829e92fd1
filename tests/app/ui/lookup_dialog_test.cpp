// The lookup dialog's frame, its ways to close, the search field, the
// move-unit choice bar and the create-product form.
#include "tests/app/ui/lookup_fixture.h"

namespace mw::test {
namespace {

TEST_F(LookupDialogTest, OpensOverADimmedWindowWithTheCardsName) {
  EXPECT_EQ(dialog(), nullptr);  // made when it first opens
  open();
  ASSERT_TRUE(dialog()->isVisible());
  // 0x66 is the alpha, 102 of 255, so the window shows through at 40 percent black. fromRgba is
  // needed because QColor's plain QRgb constructor ignores alpha.
  EXPECT_EQ(color_of(item("lookup-backdrop")), QColor::fromRgba(0x66000000));
  EXPECT_EQ(geometry("lookup-panel"), QRectF(360, 90, 480, 580));
  EXPECT_EQ(text_of("lookup-title"), "Shipment Product Lookup");
  EXPECT_EQ(text_of("lookup-card-line"), "Adding item to Ines Okafor");
  // These rectangles are relative to the panel, so this frame starts at (384, 166) in the window.
  // It ends at 76 + 36 = 112, and the list follows 8 below at 120 and ends at 564, 16 above the
  // panel's bottom edge.
  EXPECT_EQ(in_panel("lookup-search-frame"), QRectF(24, 76, 432, 36));
  EXPECT_EQ(in_panel("lookup-result-list"), QRectF(24, 120, 432, 444));
  // The opening request focused the search input.
  EXPECT_TRUE(item("lookup-search-input")->hasActiveFocus());
}

TEST_F(LookupDialogTest, CloseButtonEscapeAndOneBackdropClickClose) {
  open();
  // The close handler only logs, so the dialog is still open for the Escape that follows and for
  // the clicks further down.
  click_on("lookup-close-area");
  key(Qt::Key_Escape);  // in the search input
  EXPECT_EQ(raised, (std::vector<std::string>{"close", "close"}));

  raised.clear();
  click(QPointF(100, 100));  // one click on the dimmed window, with the input focused
  EXPECT_EQ(raised, std::vector<std::string>{"close"});
  // The panel covers x 360 to 840 and y 90 to 670, so this point is (240, 10) inside it, above the
  // search frame. The log must still hold just the one "close" from the backdrop.
  click(QPointF(600, 100));  // inside the panel, on no control
  EXPECT_EQ(raised, std::vector<std::string>{"close"});
  // Takes the focus off the search input, so that this Escape is handled without the input's help.
  item("lookup-key-scope")->forceActiveFocus();
  key(Qt::Key_Escape);  // in the key scope
  EXPECT_EQ(raised, (std::vector<std::string>{"close", "close"}));
}

TEST_F(LookupDialogTest, TypingRaisesTheQueryAndHidesThePlaceholder) {
  open();
  ASSERT_NE(item("LookupSearchPlaceholder"), nullptr);
  type("hs");
  EXPECT_EQ(window->get_lookup_search_text(), "hs");
  EXPECT_EQ(item("LookupSearchPlaceholder"), nullptr);
  key(Qt::Key_Backspace);
  key(Qt::Key_Backspace);
  key(Qt::Key_Return);
  // Each edit raises the whole text, not the typed character. The last entry is the emptied query,
  // "search " with nothing after it, and Return adds no entry.
  EXPECT_EQ(raised, (std::vector<std::string>{"search h", "search hs", "search h", "search "}));
  EXPECT_NE(item("LookupSearchPlaceholder"), nullptr);

  // A text set by the program shows without raising anything.
  raised.clear();
  // A lone space looks empty on screen but counts as text, so the placeholder must go.
  window->set_lookup_search_text(" ");
  settle();
  EXPECT_EQ(item("lookup-search-input")->property("text").toString(), " ");
  EXPECT_EQ(item("LookupSearchPlaceholder"), nullptr);
  EXPECT_TRUE(raised.empty());
}

TEST_F(LookupDialogTest, TheMovePromptAsksAndMovesTheLastUnitOffered) {
  open();
  // HS-104 is the fixture's one unit that is not available, so expanding the headset gives one
  // move prompt to click.
  window->set_lookup_expanded_product_id("p-headset");
  settle();
  click_on("MoveUnitPrompt-area");
  ASSERT_NE(item("MoveUnitChoice"), nullptr);
  EXPECT_EQ(text_of("MoveUnitQuestion"), "HS-104 is assigned to Mara Velde. Move it to this card?");
  EXPECT_EQ(in_panel("MoveUnitChoice"), QRectF(24, 120, 432, 80));
  // The bar takes the list's old top at 120. The list moves down by the bar's 80 plus a gap of 8
  // and loses the same 88 in height, 444 - 88 = 356, so its bottom stays at 564.
  EXPECT_EQ(in_panel("lookup-result-list"), QRectF(24, 208, 432, 356));

  click_on("KeepHereArea");
  EXPECT_EQ(item("MoveUnitChoice"), nullptr);
  EXPECT_EQ(in_panel("lookup-result-list").height(), 444);
  EXPECT_TRUE(raised.empty());

  // The question outlives the body: the create form and back keep it.
  click_on("MoveUnitPrompt-area");
  click_on("CreateNewProductArea");
  click_on("CreateProductBackButton-area");
  ASSERT_NE(item("MoveUnitChoice"), nullptr);
  // The serial and product are kept from the moment the prompt was clicked, while the card is read
  // when "Move it" is clicked. With the id emptied in between, the logged line ends in a bare "|".
  window->set_lookup_card_id("");
  click_on("MoveItArea");
  EXPECT_EQ(raised, (std::vector<std::string>{"force_reassign HS-104|p-headset|"}));
  EXPECT_EQ(item("MoveUnitChoice"), nullptr);
  EXPECT_FALSE(window->get_lookup_move_prompt_open());
}

TEST_F(LookupDialogTest, TheCreateFormRequiresANameAndSendsBothTextsAsTyped) {
  open();
  click_on("CreateNewProductArea");
  ASSERT_NE(item("CreateProductForm"), nullptr);
  EXPECT_EQ(item("ProductLookupBody"), nullptr);
  EXPECT_TRUE(item("CreateProductNameInput")->hasActiveFocus());
  EXPECT_EQ(in_panel("CreateProductNameFrame"), QRectF(24, 104, 432, 36));
  EXPECT_EQ(in_panel("CreateProductButton"), QRectF(24, 268, 80, 32));

  // With no name, the click shows the notice instead of raising the callback, and a second click
  // changes neither.
  click_on("CreateProductButton-area");
  click_on("CreateProductButton-area");
  EXPECT_TRUE(raised.empty());
  ASSERT_NE(item("NameRequiredNotice"), nullptr);
  // The name frame ends at 104 + 36 = 140, so the notice sits 2 below it.
  EXPECT_EQ(in_panel("NameRequiredNotice").topLeft(), QPointF(24, 142));
  // The notice keeps clear of the URL field's label below it.
  EXPECT_LE(in_panel("NameRequiredNotice").bottom() + 4, in_panel("CreateProductUrlLabel").top());
  EXPECT_EQ(border_of(item("CreateProductNameFrame")), QColor("#e05050"));

  click_on("CreateProductUrlInput");
  type("x");
  EXPECT_NE(item("NameRequiredNotice"), nullptr);  // the URL does not clear it
  // Empties the URL again, which is why the line logged below ends in "|".
  key(Qt::Key_Backspace);
  click_on("CreateProductNameInput");
  // A single space is enough of a name: it clears the notice and is sent untrimmed. The 2 in the
  // logged line is the card index that open() set.
  type(" ");
  EXPECT_EQ(item("NameRequiredNotice"), nullptr);
  click_on("CreateProductButton-area");
  EXPECT_EQ(raised, (std::vector<std::string>{"create_product 2| |"}));

  // "Back" keeps the texts; "Create New Product" starts empty.
  click_on("CreateProductBackButton-area");
  // Read from the dialog's own property, because the name input goes away with the form.
  EXPECT_EQ(dialog_value("lookup_create_name").toString(), " ");
  click_on("CreateNewProductArea");
  EXPECT_EQ(item("CreateProductNameInput")->property("text").toString(), "");
  EXPECT_EQ(item("NameRequiredNotice"), nullptr);
  // The log still holds the create_product line, so only its last entry is compared. Escape closes
  // from inside the form too.
  key(Qt::Key_Escape);
  EXPECT_EQ(raised.back(), "close");
}

TEST_F(LookupDialogTest, TheFormShowsTheImageLookupsProgressOrItsResultNeverBoth) {
  open();
  click_on("CreateNewProductArea");
  EXPECT_EQ(item("FetchingImageNotice"), nullptr);
  EXPECT_EQ(item("CreateProductImageIcon"), nullptr);
  // The image address is set before the fetch flag, so a result is already there while the
  // progress shows. The icon's absence below then comes from the flag and not from a missing
  // address.
  window->set_shopify_image_url("https://cdn.example/p.png");
  window->set_shopify_fetching_image(true);
  settle();
  EXPECT_EQ(text_of("FetchingImageNotice"), "Fetching image...");
  EXPECT_EQ(in_panel("FetchingImageNotice").topLeft(), QPointF(24, 222));
  EXPECT_EQ(item("CreateProductImageIcon"), nullptr);
  window->set_shopify_fetching_image(false);
  settle();
  EXPECT_EQ(item("FetchingImageNotice"), nullptr);
  // The icon takes the notice's top left corner, (24, 222), once the flag drops. It ends at 222 +
  // 36 = 258, 10 above the create button.
  EXPECT_EQ(in_panel("CreateProductImageIcon"), QRectF(24, 222, 36, 36));
}

// One row of the hover table. The colours are read by QColor, where eight digits start with the
// alpha, so "#00000000" is fully transparent and the six-digit ones are opaque.
struct HoverCase {
  const char* painted;  // the element whose colour changes
  const char* area;     // the touch area the pointer is over
  const char* idle;
  const char* hovered;
};

TEST_F(LookupDialogTest, ButtonsLightUpOnlyUnderThePointer) {
  const HoverCase cases[] = {
      {"lookup-close-button", "lookup-close-area", "#00000000", "#3a4060"},
      {"CreateNewProductButton", "CreateNewProductArea", "#00000000", "#2d3348"},
      {"CreateNewUnitButton", "CreateNewUnitArea", "#00000000", "#2d3348"},
      {"LookupProductAddAction", "LookupProductAddAction-area", "#00000000", "#4a7cff"},
      {"NewSerialOkButton", "NewSerialOkArea", "#4a7cff", "#3a6aee"},
      {"MoveItButton", "MoveItArea", "#3a5299", "#f0a030"},
      {"KeepHereButton", "KeepHereArea", "#00000000", "#2d3348"},
  };
  // Both ids must name the same product, since the serial field shows only under the expanded
  // product it was opened for. The pad has no units, so its field and "Create New Unit" come
  // directly below its row.
  window->set_lookup_expanded_product_id("p-pad");
  window->set_lookup_new_unit_product_id("p-pad");
  open();
  // Opens the bar through its property, with no unit behind it, just to have "Move it" and "Keep
  // Here" on screen.
  window->set_lookup_move_prompt_open(true);
  settle();
  for (const HoverCase& hover_case : cases) {
    SCOPED_TRACE(hover_case.painted);
    QQuickItem* painted = item(hover_case.painted);
    ASSERT_NE(painted, nullptr);
    // Parks the pointer outside the panel first, which ends the previous row's hover, so every row
    // starts from its idle colour.
    hover(QPointF(100, 700));
    // Polls for up to two seconds instead of reading once, so a colour that takes time to change
    // still passes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return color_of(painted) == QColor(hover_case.idle); }, 2000));
    QQuickItem* area = item(hover_case.area);
    hover(area->mapToScene(QPointF(area->width() / 2, area->height() / 2)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return color_of(painted) == QColor(hover_case.hovered); }, 2000));
  }
}

}  // namespace
}  // namespace mw::test
