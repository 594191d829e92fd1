// The start-return dialog: its texts and layout, its buttons and backdrop,
// and the card it acts on.
#include "tests/app/ui/card_tile_fixture.h"

namespace mw {
namespace {

class StartReturnTest : public test::CardTileTest {
 protected:
  static CardData card(std::string key, std::string name, std::string items) {
    return CardData{
        .recipient_name = std::move(name), .item_display_label = std::move(items), .package_id = std::move(key)};
  }
  void start_return(int index) {
    QMetaObject::invokeMethod(tile(index), "start_return", Q_ARG(QVariant, tile(index)->property("card_key")));
    settle();
  }
  bool shown() const { return state->property("start_return_open").toBool(); }
  // An element's rectangle relative to the dialog's box.
  QRectF in_box(const char* name) {
    const QRectF at = geometry(name);
    return at.isNull() ? at : at.translated(-420, -280);
  }
  void click_item(const char* name) { click(geometry(name).center().toPoint()); }
};

TEST_F(StartReturnTest, ShowsTheCardsRecipientAndProductsAboveTheButtons) {
  set_cards({card("c1", "Ada Lovelace", "Lens, Case"), card("c2", "", "")});
  start_return(0);
  EXPECT_EQ(geometry("StartReturnBackdrop"), QRectF(0, 0, 1200, 760));
  EXPECT_EQ(color_of(item("StartReturnBackdrop")).name(QColor::HexArgb), QStringLiteral("#80000000"));
  EXPECT_EQ(in_box("StartReturnBox"), QRectF(0, 0, 360, 200));
  EXPECT_EQ(text_of(item("StartReturnTitle")), QStringLiteral("Start Return"));
  EXPECT_EQ(text_of(item("StartReturnMessage")), QStringLiteral("Open Shopify return page for Ada Lovelace?"));
  EXPECT_EQ(text_of(item("StartReturnProducts")), QStringLiteral("Products: Lens, Case"));
  EXPECT_EQ(in_box("StartReturnTitle").topLeft(), QPointF(20, 20));
  EXPECT_EQ(in_box("StartReturnCancelButton"), QRectF(122, 148, 70, 32));
  EXPECT_EQ(in_box("StartReturnOpenButton"), QRectF(200, 148, 140, 32));
  EXPECT_EQ(color_of(item("StartReturnOpenButton")), QColor("#c07820"));
  EXPECT_EQ(color_of(item("StartReturnCancelButton")).alpha(), 0);
  // Each text row is as high as it needs plus an equal share of the rest.
  const double title_share = item("StartReturnTitle")->height() - item("StartReturnTitle")->implicitHeight();
  const double message_share = item("StartReturnMessage")->height() - item("StartReturnMessage")->implicitHeight();
  EXPECT_GT(title_share, 0);
  EXPECT_DOUBLE_EQ(title_share, message_share);

  // Hover looks.
  EXPECT_TRUE(hover(geometry("StartReturnOpenButton").center().toPoint(),
                    [&] { return color_of(item("StartReturnOpenButton")) == QColor("#f0a030"); }));
  EXPECT_TRUE(hover(geometry("StartReturnCancelButton").center().toPoint(),
                    [&] { return color_of(item("StartReturnCancelButton")) == QColor("#3a4060"); }));

  // A card without products or recipient: no products line, the message as is.
  state->setProperty("start_return_open", false);
  start_return(1);
  EXPECT_EQ(item("StartReturnProducts"), nullptr);
  EXPECT_EQ(text_of(item("StartReturnMessage")), QStringLiteral("Open Shopify return page for ?"));
  EXPECT_EQ(in_box("StartReturnCancelButton").y(), 148);
}

TEST_F(StartReturnTest, OnlyOpenReturnPageRaisesAndOnlyAfterTheDialogIsGone) {
  set_cards({card("c1", "Ada", ""), card("c2", "Grace", "Widget")});
  bool shown_while_raised = true;
  window->on_card_start_return([&](int index) {
    raised.push_back("card_start_return " + std::to_string(index));
    shown_while_raised = shown();
  });
  const struct {
    const char* name;
    QPoint at;  // nullptr name: a point in the window
    bool closes;
  } clicks[] = {
      {"StartReturnBox", {}, false},
      {"StartReturnTitle", {}, false},
      {nullptr, {100, 100}, true},
      {"StartReturnCancelButton", {}, true},
  };
  for (const auto& c : clicks) {
    start_return(1);
    click(c.name ? geometry(c.name).center().toPoint() : c.at);
    EXPECT_EQ(shown(), !c.closes) << (c.name ? c.name : "backdrop");
    EXPECT_EQ(item("StartReturnDialog") != nullptr, !c.closes);
  }
  EXPECT_TRUE(raised.empty());

  start_return(1);
  click_item("StartReturnOpenButton");
  EXPECT_FALSE(shown());
  EXPECT_FALSE(shown_while_raised);
  EXPECT_EQ(raised, std::vector<std::string>{"card_start_return 1"});
}

// The dialog opens with the ring on "Open Return Page", which Return
// presses; Shift+Tab as a keyboard sends it goes to "Cancel" and back; the
// keys go to the board when it closes.
TEST_F(StartReturnTest, OpensOnTheButtonReturnPressesAndTheKeysWalkBothWays) {
  set_cards({card("c1", "Ada", "Widget")});
  start_return(0);
  ASSERT_EQ(focus_name(), QStringLiteral("StartReturnOpenFocus"));
  EXPECT_TRUE(ring_lit(item("StartReturnOpenFocus")));
  shift_tab();
  EXPECT_EQ(focus_name(), QStringLiteral("StartReturnCancelFocus"));
  EXPECT_TRUE(ring_lit(item("StartReturnCancelFocus")));
  shift_tab();
  EXPECT_EQ(focus_name(), QStringLiteral("StartReturnOpenFocus"));
  key(Qt::Key_Return);
  EXPECT_EQ(raised, std::vector<std::string>{"card_start_return 0"});
  EXPECT_EQ(focus_name(), QStringLiteral("key-handler"));
}

TEST_F(StartReturnTest, ActsOnTheCardItWasOpenedForWhereverItsRowIsNow) {
  set_cards({card("c1", "Ada", ""), card("c2", "Grace", ""), card("c3", "Alan", "")});
  start_return(1);
  set_cards({card("c2", "Grace", ""), card("c3", "Alan", "")});
  click_item("StartReturnOpenButton");
  EXPECT_EQ(raised, std::vector<std::string>{"card_start_return 0"});

  // A card that left the board is not replaced by whatever took its row:
  // nothing is raised and a warning says so.
  raised.clear();
  start_return(1);
  set_cards({card("c2", "Grace", ""), card("c4", "Edsger", "")});
  click_item("StartReturnOpenButton");
  EXPECT_FALSE(shown());
  EXPECT_TRUE(raised.empty());
  EXPECT_TRUE(window->get_toast_visible());
  EXPECT_TRUE(window->get_toast_is_warning());
  EXPECT_EQ(window->get_toast_message(), "That card is no longer on the board. Nothing was changed.");
}

}  // namespace
}  // namespace mw
