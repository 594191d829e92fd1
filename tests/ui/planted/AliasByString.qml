import QtQuick
import Merrowin

// A member of the window's own state named in a string.
Item {
    function keep_toast() {
        WindowState["toast_timer_runing"] = true
    }
}
