import QtQuick
import Merrowin

// The card's header column: the picture and name, the Shopify and GitHub
// issue rows (a link, or a notice while there is none), and the unit search
// with the add button. Its height follows the name's wrapped lines.
Column {
    id: header
    objectName: "header-column"
    required property ProductDetailBase detail
    readonly property real inner_width: detail.width - 24

    topPadding: 12
    bottomPadding: 12
    leftPadding: 12
    spacing: 8

    Item {
        objectName: "title-row"
        width: header.inner_width
        height: Math.max(64, titleColumn.height)

        ProductImageButton { detail: header.detail }

        Column {
            id: titleColumn
            objectName: "title-column"
            x: 72
            width: parent.width - 72

            Text {
                objectName: "product-name-text"
                width: parent.width
                text: header.detail.product_name
                color: Theme.text_primary
                font.pixelSize: 18
                font.weight: 700
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Loader {
                active: header.detail.selected_serial !== ""
                width: parent.width
                sourceComponent: Text {
                    objectName: "ProductDetailImageLabel"
                    text: header.detail.selected_serial
                    color: Theme.text_secondary
                    font.pixelSize: 11
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
    }

    Caption { objectName: "shopify-label"; width: header.inner_width; text: "Shopify:" }
    Loader {
        width: header.inner_width
        sourceComponent: header.detail.shopify_url !== "" ? pageLink : shopifyNotice
    }
    Caption { objectName: "issue-label"; width: header.inner_width; text: "GitHub issue:" }
    // One of the two is there; the column skips the other.
    Loader {
        visible: active
        width: header.inner_width
        active: header.detail.issue_url !== ""
        sourceComponent: issueLink
    }
    Loader {
        visible: active
        width: header.inner_width
        active: header.detail.issue_url === ""
        sourceComponent: issueNotice
    }

    ProductDetailSearchRow {
        detail: header.detail
        width: header.inner_width
    }

    Component {
        id: pageLink
        DetailLinkRow {
            objectName: "ProductPageLink"
            element: "page-link"
            text: "View Product Page"
            onClicked: header.detail.view_shopify(header.detail.product_id)
        }
    }
    Component {
        id: issueLink
        DetailLinkRow {
            objectName: "ProductIssueLink"
            element: "issue-link"
            text: header.detail.issue_url
            onClicked: header.detail.view_issue(header.detail.product_id)
        }
    }
    Component {
        id: shopifyNotice
        Notice { objectName: "ShopifyNotLinkedNotice"; text: "Not linked" }
    }
    Component {
        id: issueNotice
        Notice { objectName: "IssueNotSyncedNotice"; text: "Not synced" }
    }

    component Caption: Text {
        color: Theme.text_secondary
        font.pixelSize: 11
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    component Notice: Text {
        color: Theme.text_muted
        font.pixelSize: 12
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
