import QtQuick.Dialogs

// The desktop's "open file" dialog (through the portal where there is one,
// else Qt's own), made on demand by app/window/file_dialog with its title
// and filters.
FileDialog {
    objectName: "OpenFileDialog"
    fileMode: FileDialog.OpenFile
}
