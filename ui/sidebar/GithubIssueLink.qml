import QtQuick
import Merrowin

// The last entry of the recipient sidebar while it has a link: the caption
// "GitHub issue" over the "View on GitHub" line, 2 px apart.
Column {
    id: block
    objectName: "GithubIssueLink"
    signal clicked()

    spacing: 2

    SidebarText {
        objectName: "github-issue-caption"
        width: block.width
        font.pixelSize: 11
        color: Theme.text_secondary
        text: "GitHub issue"
    }
    SidebarLinkLine {
        objectName: "github-issue-link-line"
        width: block.width
        text: "View on GitHub"
        onClicked: block.clicked()
    }
}
