import QtQuick
import QtQuick.Controls
import Merrowin

// The recipient sidebar as its parts reach it (their `sidebar`): the
// recipient's fields, the editors' flags and drafts, the eight requests and
// the functions the parts call. `RecipientSidebar` is this with the panel
// drawn; the parts name this type rather than `RecipientSidebar`, since
// `RecipientSidebar` makes them and the engine refuses two files that need
// each other's type.
Rectangle {
    id: panel

    // The avatar as an image://mw/ URL, empty when there is none.
    property string avatar: ""
    property bool has_avatar: false
    property string initial: "?"
    property string name: ""
    // False for a name without a project recipient: only the name shows, and
    // nothing can be edited or copied.
    property bool has_recipient: true
    property string discord_username: ""
    property string email: ""
    property string shopify_url: ""
    property string link: ""
    property string purpose: ""
    property color purpose_color: Theme.hover
    property var purpose_options: []
    property string rx_od: ""
    property string rx_os: ""
    property bool editing_discord_username: false
    property bool editing_purpose: false
    property bool editing_rx_od: false
    property bool editing_rx_os: false
    property string discord_username_input: ""
    // The Purpose's working value; a choice in the popup saves at once, so
    // nothing is typed into it yet.
    property string purpose_input: ""
    property string rx_od_input: ""
    property string rx_os_input: ""
    signal copy_rx()
    signal close()
    signal save_discord_username(string value)
    signal save_purpose(string value)
    signal save_rx_od(string value)
    signal save_rx_os(string value)
    signal view_link()
    signal view_profile()

    // The Purpose popup opened last; a closed popup destroys itself and then
    // reads as null.
    property Popup purpose_popup: null
    // Takes the keyboard focus back from an editor or the popup: the panel's
    // focus scope, which the panel sets.
    property Item focus_scope: null
    readonly property real row_width: width - 24
    readonly property bool any_editing: editing_purpose || editing_rx_od || editing_rx_os || editing_discord_username

    // Inline editing of one field, named by its key ("rx_od", "rx_os",
    // "discord_username"): the value, its `<key>_input` draft, its
    // `editing_<key>` flag and its `save_<key>` signal (`save_field`). Only
    // the start of an edit and Escape copy the value into the draft; Enter
    // saves a changed draft as typed.
    function start_edit(key) {
        panel[key + "_input"] = panel[key]
        panel["editing_" + key] = true
    }
    function accept_edit(key) {
        panel["editing_" + key] = false
        const draft = panel[key + "_input"]
        if (draft !== panel[key])
            save_field(key, draft)
        focus_scope.forceActiveFocus()
    }
    // Each signal named in full, so a misspelt one fails the lint.
    function save_field(key, draft) {
        if (key === "rx_od")
            panel.save_rx_od(draft)
        else if (key === "rx_os")
            panel.save_rx_os(draft)
        else if (key === "discord_username")
            panel.save_discord_username(draft)
    }
    function cancel_edit(key) {
        panel["editing_" + key] = false
        panel[key + "_input"] = panel[key]
        focus_scope.forceActiveFocus()
    }
    // Closes every editor; the drafts keep their text.
    function stop_editing() {
        editing_purpose = false
        editing_rx_od = false
        editing_rx_os = false
        editing_discord_username = false
    }
    // Escape closes the open editors first, the panel only once none is open.
    function escape_pressed() {
        if (any_editing)
            stop_editing()
        else
            close()
    }

    function choose_purpose(option) {
        editing_purpose = false
        save_purpose(option)
        const popup = purpose_popup
        purpose_popup = null
        if (popup)
            popup.close()
    }
}
