#pragma once
// The handlers that archive and unarchive cards by hand, undo the last
// archive from the toast, and show or hide archived cards. The archive store
// saves itself; the handlers mirror its states into the board rows (matched
// by the card key, the row's `recipient_name`) and redraw. UI thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/handlers/board_cells.h"

namespace mw {

// The key of the card archived last, for the toast's Undo.
using ArchiveUndo = std::vector<std::string>;

std::function<void(int)> make_card_archive(BoardCells cells, std::shared_ptr<ArchiveUndo> undo, WeakWindow toast);
std::function<void(int)> make_card_archive_now(BoardCells cells, std::shared_ptr<ArchiveUndo> undo, WeakWindow toast);
std::function<void(int)> make_card_unarchive(BoardCells cells, WeakWindow toast);
std::function<void()> make_toast_undo(BoardCells cells, std::shared_ptr<ArchiveUndo> undo);
std::function<void()> make_toggle_show_archived(BoardCells cells);

}  // namespace mw
