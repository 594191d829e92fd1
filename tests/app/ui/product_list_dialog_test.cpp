// The add-product dialog: the card's places, the fields as the window's
// texts, the discard paths, the error line and the validation texts, the
// guard against a second save, and the suggestion list.
#include "app/handlers/add_product_handlers.h"
#include "tests/app/ui/product_list_fixture.h"

namespace mw::test {
namespace {

// Drives the add-product dialog in a real window with mouse and key events, then reads back
// rectangles, colours, texts, focus and window properties. Unless a test binds its own callbacks,
// what the form asks for is collected as strings in `raised` and nothing acts on it, so the dialog
// stays open and a save stays unanswered until the test says otherwise. Two tests bind application
// handlers instead, to check the form and those handlers together. Positions are mostly taken
// relative to the card, and layout tests measure a baseline first and then check how far an
// optional line or list pushes the rest down.
class AddProductDialogTest : public ProductListTest {
 protected:
  // An element's rectangle relative to the card.
  QRectF in_card(const char* name) { return relative(item(name), item("AddProductForm")); }
  // The line is an element that exists only while there is an error, so a missing item, not an
  // empty or hidden one, means no error.
  bool error_line_present() { return item("AddProductErrorLine") != nullptr; }

  // The session of a program without a configuration, for the real handlers.
  std::unique_ptr<Session> session;
};

TEST_F(AddProductDialogTest, CardSitsCentredOnTheDimmedWindow) {
  // The dialog's items exist only while it is shown; the same lookup gives null again once the
  // property is cleared at the end of this test.
  EXPECT_EQ(item("AddProductDialog"), nullptr);
  open_dialog();
  ASSERT_NE(item("AddProductDialog"), nullptr);
  // The backdrop covers the whole 1200 x 760 window, and the card is centred on it: (1200 - 400) /
  // 2 = 400 and (760 - 380) / 2 = 190.
  EXPECT_EQ(geometry("add-product-backdrop"), QRectF(0, 0, 1200, 760));
  // `fromRgba` keeps the alpha byte, so this compares half-transparent black; `fromRgb` would drop
  // the alpha and compare opaque black.
  EXPECT_EQ(color_of(item("add-product-backdrop")), QColor::fromRgba(0x80000000));
  EXPECT_EQ(geometry("AddProductForm"), QRectF(400, 190, 400, 380));
  EXPECT_EQ(color_of(item("AddProductForm")), QColor::fromRgba(0xff242838));
  EXPECT_EQ(item("AddProductForm")->property("radius").toDouble(), 12);

  // A y or height of -1 means "not checked here", because it depends on font metrics or on the
  // cells above; x and width are compared for every entry. The numbers fit a 24 px margin: an
  // input is inset 8 px on both sides of its frame (24 + 8 = 32, 352 - 16 = 336), and the buttons
  // end at the right margin with 8 px between them (178 + 80 + 8 = 266, 266 + 110 = 376 = 400 -
  // 24).
  const struct {
    const char* name;
    QRectF rect;
  } places[] = {
      {"add-product-close-button", {360, 12, 28, 28}},   {"add-product-close-label", {360, 12, 28, 28}},
      {"add-product-name-frame", {24, -1, 352, 32}},     {"add-product-url-frame", {24, -1, 352, 32}},
      {"add-product-name-input", {32, -1, 336, 32}},     {"add-product-url-input", {32, -1, 336, 32}},
      {"add-product-title", {24, 24, 352, -1}},          {"add-product-tip", {24, -1, 352, -1}},
      {"add-product-discard-button", {178, -1, 80, 32}}, {"add-product-submit-button", {266, -1, 110, 32}},
  };
  for (const auto& place : places) {
    const QRectF rect = in_card(place.name);
    EXPECT_EQ(rect.x(), place.rect.x()) << place.name;
    if (place.rect.y() >= 0) {
      EXPECT_EQ(rect.y(), place.rect.y()) << place.name;
    }
    EXPECT_EQ(rect.width(), place.rect.width()) << place.name;
    if (place.rect.height() >= 0) {
      EXPECT_EQ(rect.height(), place.rect.height()) << place.name;
    }
  }
  // The column packs title, the two groups, the tip and the buttons from the
  // top: 8 px between cells, 4 px inside a group.
  EXPECT_EQ(in_card("add-product-name-label").top(), in_card("add-product-title").bottom() + 8);
  EXPECT_EQ(in_card("add-product-name-frame").top(), in_card("add-product-name-label").bottom() + 4);
  EXPECT_EQ(in_card("add-product-url-label").top(), in_card("add-product-name-frame").bottom() + 8);
  EXPECT_EQ(in_card("add-product-url-frame").top(), in_card("add-product-url-label").bottom() + 4);
  EXPECT_EQ(in_card("add-product-tip").top(), in_card("add-product-url-frame").bottom() + 8);
  EXPECT_EQ(in_card("add-product-submit-button").top(), in_card("add-product-tip").bottom() + 8);
  // The tip must wrap, and even with its extra lines the buttons have to end above the 24 px
  // bottom margin, at 356 or higher. A longer tip text or a larger font would break the second
  // check first.
  EXPECT_GT(item("add-product-tip")->property("lineCount").toInt(), 1);
  EXPECT_LE(in_card("add-product-submit-button").bottom(), 380 - 24);

  const struct {
    const char* name;
    const char* text;
  } texts[] = {{"add-product-title", "Add Product"},     {"add-product-close-label", "X"},
               {"add-product-name-label", "Name"},       {"add-product-url-label", "Shopify URL"},
               {"add-product-discard-label", "Discard"}, {"add-product-submit-label", "Add Product"}};
  for (const auto& t : texts) EXPECT_EQ(text_of(t.name), QString::fromUtf8(t.text)) << t.name;
  EXPECT_EQ(
      text_of("add-product-tip"),
      QStringLiteral("Tip: Set a product image after creating by clicking the image in the product detail panel."));
  EXPECT_EQ(color_of(item("add-product-discard-button")), QColor::fromRgba(0xff2a3050));
  EXPECT_EQ(color_of(item("add-product-submit-button")), QColor::fromRgba(0xff4a7cff));
  EXPECT_EQ(item("AddProductErrorLine"), nullptr);
  EXPECT_EQ(item("AddProductSuggestions"), nullptr);
  // The name takes the focus on opening.
  EXPECT_TRUE(item("add-product-name-input")->hasActiveFocus());
  EXPECT_FALSE(item("add-product-url-input")->hasActiveFocus());

  // The hover colour is polled for, not read once, since it need not be there the moment the
  // pointer arrives.
  hover(centre(item("add-product-close-button")));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return color_of(item("add-product-close-button")) == QColor::fromRgba(0xff3a4060); }, 2000));

  window->set_add_product_visible(false);
  settle();
  EXPECT_EQ(item("AddProductDialog"), nullptr);
}

TEST_F(AddProductDialogTest, BackdropCloseAndDiscardEachDiscardOnceAndTheCardAbsorbsTheRest) {
  open_dialog();
  // The card spans x 400 to 800 and y 190 to 570, so the last four points lie just outside its
  // left, right, top and bottom edges, and the first two are near the window's corners. Six
  // backdrop clicks and the two buttons make the eight discards expected below; a click that
  // raised twice or not at all would change the count.
  for (QPoint outside :
       {QPoint(1, 1), QPoint(1198, 758), QPoint(399, 400), QPoint(801, 400), QPoint(600, 189), QPoint(600, 571)}) {
    click_at(outside);
  }
  click_item("add-product-close-button");
  click_item("add-product-discard-button");
  EXPECT_EQ(raised, std::vector<std::string>(8, "discard"));

  raised.clear();
  // Each click lands 2 px inside an element that has no action of its own. The card has to swallow
  // it, or it would fall through to the backdrop and discard the user's input.
  for (const char* inside : {"add-product-title", "add-product-name-label", "add-product-url-label", "add-product-tip",
                             "add-product-button-row"}) {
    click_at(item(inside)->mapToScene(QPointF(2, 2)).toPoint());
  }
  // These two points are inside the card's rectangle but outside its painted rounded corner: the
  // arc's centre is 10 px away on both axes, about 14 px in a straight line, against a radius of
  // 12. The whole rectangle absorbs clicks, not just the visible shape.
  click_at({402, 192});
  click_at({798, 568});
  EXPECT_TRUE(raised.empty());
}

TEST_F(AddProductDialogTest, DiscardThroughTheHandlerEmptiesTheFieldsForTheNextOpening) {
  // The application's handlers take the place of the recording ones, so a discard now really hides
  // the dialog and the list's add button really opens it.
  window->on_add_product_discard(make_on_add_product_discard(window->as_weak()));
  window->on_product_add_clicked(make_on_product_add_clicked(window->as_weak()));
  show_list();
  click_item("product-list-add-button");
  ASSERT_NE(item("AddProductDialog"), nullptr);
  click_item("add-product-name-input");
  type("Lens");
  click_item("add-product-url-input");
  type("https://s");
  EXPECT_EQ(window->get_add_product_name(), "Lens");
  EXPECT_EQ(window->get_add_product_shopify_url(), "https://s");
  window->set_add_product_validation_error("Product name is required");

  // Left of the card, so this is a backdrop click and takes the discard path with both fields
  // filled and an error showing.
  click_at({100, 700});
  EXPECT_EQ(item("AddProductDialog"), nullptr);
  // The keys go back to the window's key handler with the dialog.
  ASSERT_NE(root->activeFocusItem(), nullptr);
  EXPECT_EQ(root->activeFocusItem()->objectName(), QStringLiteral("key-handler"));
  click_item("product-list-add-button");
  EXPECT_EQ(text_of("add-product-name-input"), QString());
  EXPECT_EQ(text_of("add-product-url-input"), QString());
  EXPECT_FALSE(error_line_present());

  // Hidden by a direct write, the texts stay for the next opening.
  click_item("add-product-name-input");
  type("Cap");
  // Hiding the dialog without the discard handler separates the two effects: "Cap" is still there
  // after the add button reopens it, so the emptying seen above comes from discarding and not from
  // opening or closing.
  window->set_add_product_visible(false);
  settle();
  click_item("product-list-add-button");
  EXPECT_EQ(text_of("add-product-name-input"), QStringLiteral("Cap"));
}

TEST_F(AddProductDialogTest, FieldsAreTheWindowsTextsAndOnlyUserEditsRaiseCallbacks) {
  window->set_add_product_name("Lens");
  window->set_add_product_shopify_url("https://shop/p/1");
  open_dialog();
  EXPECT_EQ(text_of("add-product-name-input"), QStringLiteral("Lens"));
  EXPECT_EQ(text_of("add-product-url-input"), QStringLiteral("https://shop/p/1"));

  click_item("add-product-name-input");
  // The click puts the caret wherever the pointer hit the text; End moves it behind the last
  // character so that the typed one is appended.
  QTest::keyClick(root, Qt::Key_End);
  type("X");
  QTest::keyClick(root, Qt::Key_Backspace);
  settle();
  EXPECT_EQ(window->get_add_product_name(), "Lens");
  click_item("add-product-url-input");
  QTest::keyClick(root, Qt::Key_End);
  type("2");
  EXPECT_EQ(window->get_add_product_shopify_url(), "https://shop/p/12");

  // Values set by the program show at once and raise nothing.
  window->set_add_product_name("Cap");
  window->set_add_product_shopify_url("");
  settle();
  EXPECT_EQ(text_of("add-product-name-input"), QStringLiteral("Cap"));
  EXPECT_EQ(text_of("add-product-url-input"), QString());
  // Typing X and deleting it are two edits, hence "LensX" and then "Lens"; the URL has one. The
  // four values written by the test, two before opening and two after, add no entry.
  EXPECT_EQ(raised, (std::vector<std::string>{"name LensX", "name Lens", "url https://shop/p/12"}));
}

TEST_F(AddProductDialogTest, ErrorLineSitsUnderTheNameOnOneLineInsideTheCardAndPushesTheRestDown) {
  open_dialog();
  // Both positions are measured before any error is set. Every case below is compared with these
  // values, not with the previous case, so the shift must be exactly one line's height plus the 4
  // px gap and must not add up from case to case.
  const double url_top = in_card("add-product-url-label").top();
  const double button_top = in_card("add-product-submit-button").top();
  // A text longer than the card is cut inside it; the pointer on it shows
  // the whole text.
  const struct {
    const char* error;
    bool cut;
  } cases[] = {{"Product name is required", false},
               {"Could not save product to GitHub. Check your connection and try again.", true},
               {"GitHub is not set up. Fill in the Settings first.", false},
               {"   ", false}};
  // The error is replaced without being cleared in between, so the line also has to follow a
  // change of text. The last case is only blanks: the line shows for any non-empty text and does
  // not trim it.
  for (const auto& c : cases) {
    window->set_add_product_validation_error(c.error);
    settle();
    ASSERT_TRUE(error_line_present()) << c.error;
    QQuickItem* line = item("AddProductErrorLine");
    const QRectF rect = in_card("AddProductErrorLine");
    EXPECT_EQ(text_of("AddProductErrorLine"), QString::fromUtf8(c.error));
    EXPECT_EQ(rect.topLeft(), QPointF(24, in_card("add-product-name-frame").bottom() + 4)) << c.error;
    EXPECT_EQ(rect.width(), 352);
    EXPECT_EQ(line->property("lineCount").toInt(), 1) << c.error;
    EXPECT_EQ(line->property("truncated").toBool(), c.cut) << c.error;
    EXPECT_LE(line->property("contentWidth").toDouble(), 352) << c.error;
    QObject* tip = tip_of(line);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->property("text").toString(), QString::fromUtf8(c.error));
    if (c.cut) {
      // The whole text in the window's own tip colours, below the line (off
      // the Name field), wrapped inside the window.
      hover(line->mapToScene(QPointF(100, line->height() / 2)));
      ASSERT_TRUE(QTest::qWaitFor([&] { return tip->property("visible").toBool(); }, 500)) << c.error;
      QQuickItem* box = item("AddProductErrorLine-tip-box");
      QQuickItem* words = item("AddProductErrorLine-tip-text");
      ASSERT_TRUE(box && words);
      EXPECT_EQ(color_of(box), QColor("#2d3348"));
      EXPECT_EQ(box->property("border").value<QObject*>()->property("color").value<QColor>(), QColor("#4a5578"));
      EXPECT_EQ(color_of(words), QColor("#e0e4f0"));
      EXPECT_EQ(words->property("text").toString(), QString::fromUtf8(c.error));
      const QRectF shown = geometry(box);
      EXPECT_GE(shown.top(), geometry(line).bottom());
      EXPECT_GE(shown.left(), 0);
      EXPECT_LE(shown.right(), root->width());
      EXPECT_LE(shown.bottom(), root->height());
      // Moving the pointer away closes the tip before the next case, which would otherwise start
      // with a tip still open.
      hover({100, 100});
      EXPECT_TRUE(QTest::qWaitFor([&] { return !tip->property("visible").toBool(); }, 1000)) << c.error;
    } else {
      EXPECT_FALSE(tip_shows(line)) << c.error;
    }
    EXPECT_EQ(color_of(line), QColor::fromRgba(0xffe05050));
    EXPECT_EQ(in_card("add-product-url-label").top(), url_top + rect.height() + 4) << c.error;
    EXPECT_EQ(in_card("add-product-submit-button").top(), button_top + rect.height() + 4) << c.error;
  }
  window->set_add_product_validation_error("");
  settle();
  EXPECT_FALSE(error_line_present());
  EXPECT_EQ(in_card("add-product-url-label").top(), url_top);
}

// The application's own handlers answer the form: a blank name is refused
// with its text, and the first edit of the name takes the error away while
// an edit of the URL does not.
TEST_F(AddProductDialogTest, TheHandlersValidationTextsShowAndGo) {
  // Submitting needs a session, while the name handler works on the window alone.
  session = std::make_unique<Session>(window->as_weak());
  window->on_add_product_submit(make_on_add_product_submit(*session));
  window->on_add_product_name_changed(make_on_add_product_name_changed(window->as_weak()));
  open_dialog();
  click_item("add-product-name-input");
  type("  ");
  // The second click refuses the name with the very text already on show; the line must still be
  // there afterwards.
  for (int i = 0; i < 2; ++i) {
    click_item("add-product-submit-button");
    ASSERT_TRUE(error_line_present());
    EXPECT_EQ(text_of("AddProductErrorLine"), QStringLiteral("Product name is required"));
  }
  click_item("add-product-url-input");
  type("u");
  EXPECT_TRUE(error_line_present());
  click_item("add-product-name-input");
  type("L");
  EXPECT_FALSE(error_line_present());
  // The refusal treats blanks as no name, but the field keeps them as typed: the new letter
  // follows the two spaces.
  EXPECT_EQ(window->get_add_product_name(), "  L");
}

TEST_F(AddProductDialogTest, AddProductIsIgnoredWhileASaveRuns) {
  // The recording callback never answers, so the first click leaves a save running and the second
  // must be dropped. Writing a validation error is what counts as the answer and lets the next
  // click through.
  window->set_add_product_name("Lens");
  open_dialog();
  click_item("add-product-submit-button");
  click_item("add-product-submit-button");
  EXPECT_EQ(raised, (std::vector<std::string>{"submit"}));

  // A failed save answers with its error; the next click saves again and
  // takes the stale error away until the new answer arrives.
  window->set_add_product_validation_error(std::string(kProductIssueRefused));
  settle();
  click_item("add-product-submit-button");
  EXPECT_EQ(raised.size(), 2u);
  EXPECT_FALSE(error_line_present());
  click_item("add-product-submit-button");
  EXPECT_EQ(raised.size(), 2u);
  // The same text as in the first failure: it must show again and end the second save, even though
  // its value is not new.
  window->set_add_product_validation_error(std::string(kProductIssueRefused));
  settle();
  EXPECT_TRUE(error_line_present());
  click_item("add-product-submit-button");
  EXPECT_EQ(raised.size(), 3u);

  // A new showing of the dialog starts without a save of its own.
  window->set_add_product_visible(false);
  settle();
  open_dialog();
  click_item("add-product-submit-button");
  EXPECT_EQ(raised, std::vector<std::string>(4, "submit"));
}

TEST_F(AddProductDialogTest, SuggestionsShowUnderTheUrlOnlyWhenAllowedAndFed) {
  open_dialog();
  const double tip_top = in_card("add-product-tip").top();
  const std::vector<std::pair<QString, QString>> eight = {{"One", "v1"},   {"Two", "v2"},  {"Three", "v3"},
                                                          {"Four", "v4"},  {"Five", "v5"}, {"Six", "v6"},
                                                          {"Seven", "v7"}, {"Eight", "v8"}};
  // A row is 28 px high and the list stops growing at five: 2 rows give 56, 5 give 140, and 8
  // still give 140. The list needs both the flag and at least one row; either one alone shows
  // nothing.
  const struct {
    bool shown;
    int rows;
    double height;  // 0: no list
  } cases[] = {{false, 3, 0},  {true, 0, 0},   {true, 1, 28}, {true, 2, 56},
               {true, 5, 140}, {true, 8, 140}, {false, 0, 0}};
  for (const auto& c : cases) {
    set_suggestions(c.shown, {eight.begin(), eight.begin() + c.rows});
    EXPECT_EQ(item("AddProductSuggestions") != nullptr, c.height > 0) << c.shown << " " << c.rows;
    if (c.height == 0) {
      // An absent list takes no room, not even its 4 px gap, so the tip is back at its baseline,
      // also after a case that had pushed it down.
      EXPECT_EQ(in_card("add-product-tip").top(), tip_top);
      continue;
    }
    EXPECT_EQ(in_card("AddProductSuggestions"),
              QRectF(24, in_card("add-product-url-frame").bottom() + 4, 352, c.height))
        << c.rows;
    EXPECT_EQ(in_card("add-product-tip").top(), tip_top + c.height + 4) << c.rows;
    EXPECT_EQ(color_of(item("AddProductSuggestions")), QColor::fromRgba(0xff2d3348));
  }
}

TEST_F(AddProductDialogTest, ChoosingARowRaisesItsValueAndTheHighlightFollowsThePointer) {
  open_dialog();
  set_suggestions(true, {{"One", "v1"}, {"", "v2"}, {"Three", "v3"}, {"Four", "v4"}, {"Five", "v5"}, {"Six", "v6"}});
  QQuickItem* list = item("AddProductSuggestions");
  ASSERT_NE(list, nullptr);
  // Aims at the middle of a row, worked out from the 28 px pitch and not from an item, so it can
  // also aim at a row that is scrolled out of view.
  const auto at_row = [&](int row, double x = 100) { return list->mapToScene(QPointF(x, 28 * row + 14)).toPoint(); };
  // Looks the row up by its model index, since the order in which the items are found says nothing
  // certain about it. A row that is not there gives an invalid colour, which matches no expected
  // highlight.
  const auto row_colour = [&](int row) {
    for (QQuickItem* found : items("AddProductSuggestionItem")) {
      if (found->property("index").toInt() == row) return color_of(found);
    }
    return QColor();
  };
  std::vector<QQuickItem*> rows = items("AddProductSuggestionItem");
  // Five rows fit the list; whether the view has also made the sixth is left open.
  ASSERT_GE(rows.size(), 5u);
  EXPECT_EQ(relative(rows[2], list), QRectF(0, 56, 352, 28));
  EXPECT_EQ(text_of("add-product-suggestion-label"), QStringLiteral("One"));
  EXPECT_EQ(relative(item("add-product-suggestion-label"), rows[0]).x(), 8);

  click_at(at_row(2));
  click_at(at_row(0, 10));  // on the label
  click_at(at_row(1));      // an empty label still takes its row
  // Row 5 is aimed at y = 28 * 5 + 14 = 154, beyond the list's 140 px, so the click reaches the
  // card below and must not choose "v6".
  click_at(at_row(5));      // the sixth row lies below the list
  EXPECT_EQ(raised, (std::vector<std::string>{"suggestion v3", "suggestion v1", "suggestion v2"}));
  EXPECT_NE(item("AddProductSuggestions"), nullptr);

  hover(at_row(0));
  ASSERT_TRUE(QTest::qWaitFor([&] { return row_colour(0) == QColor::fromRgba(0xff2a3050); }, 2000));
  hover(at_row(1));
  // Waiting for row 1 to light up first makes sure the pointer's move has been handled before row
  // 0 is checked for having lost its highlight.
  ASSERT_TRUE(QTest::qWaitFor([&] { return row_colour(1) == QColor::fromRgba(0xff2a3050); }, 2000));
  EXPECT_EQ(row_colour(0).alpha(), 0);
  hover({600, 700});
  ASSERT_TRUE(QTest::qWaitFor([&] { return row_colour(1).alpha() == 0; }, 2000));
}

// The card opens with the caret in the name: what is typed there is the
// name, and Return adds it.
TEST_F(AddProductDialogTest, TheNameHasTheCaretWhenTheCardOpens) {
  // These callbacks replace the recording ones. Nothing is clicked before typing, so the letters
  // reach the name only if opening the dialog gave it the focus.
  std::vector<std::string> names;
  window->on_add_product_name_changed([&](const std::string& text) { names.push_back(text); });
  bool submitted = false;
  window->on_add_product_submit([&] { submitted = true; });
  open_dialog();
  ASSERT_NE(root->activeFocusItem(), nullptr);
  EXPECT_EQ(root->activeFocusItem()->objectName(), QStringLiteral("add-product-name-input"));
  type("Wipes");
  EXPECT_EQ(window->get_add_product_name(), "Wipes");
  EXPECT_EQ(names.back(), "Wipes");
  key(Qt::Key_Return);
  EXPECT_TRUE(submitted);
  // Return submits without adding anything to the name.
  EXPECT_EQ(window->get_add_product_name(), "Wipes");
}

// Tab, Tab puts the ring on Discard; Shift+Tab, as a keyboard sends it,
// goes back up the same way.
TEST_F(AddProductDialogTest, ShiftTabWalksBackUpTheCard) {
  open_dialog();
  // The names met on the way forward are recorded and then expected in reverse, so the way back is
  // checked against the real tab order; only the stop on Discard is fixed by name.
  std::vector<QString> forward{focus_name()};
  for (int i = 0; i < 2; ++i) {
    key(Qt::Key_Tab);
    forward.push_back(focus_name());
  }
  EXPECT_EQ(forward.back(), QStringLiteral("add-product-discard-button-focus"));
  EXPECT_TRUE(ring_lit(item("add-product-discard-button-focus")));
  shift_tab();
  EXPECT_EQ(focus_name(), forward[1]);
  shift_tab();
  EXPECT_EQ(focus_name(), forward[0]);
}

}  // namespace
}  // namespace mw::test
