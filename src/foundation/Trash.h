#pragma once

// The user's trash as desktops share it: a trashed file lives in "files/" of
// the trash folder, and "info/<name>.trashinfo" records where it came from and
// when, so that a file manager can restore it.

#include <optional>
#include <string>

namespace quillon {

// The user's trash folder, $XDG_DATA_HOME/Trash/ (by default
// ~/.local/share/Trash/), ending with "/". Not created here.
std::string TrashFolder();

// Moves the file at path (anything but a folder; a symbolic link is moved as
// the link) into the user's trash and returns the name it got in "files/":
// its own name, or when that is taken or too long for its info file, the
// name with a number or a random mark before its extension. The trash
// folders are created (owner-only) when missing. A file on another file
// system than the trash is copied there and then removed. Returns nothing,
// leaving the file where it was, when it is missing, is a folder, or cannot
// be moved.
std::optional<std::string> MoveToTrash(const std::string& path);

}  // namespace quillon
