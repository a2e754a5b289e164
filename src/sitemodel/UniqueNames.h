#pragma once

// Local names that no other entry of a file list uses. Every fetched address
// gets a file of its own: two addresses never share a name, and no file takes
// a name that another entry's file needs as a folder, nor the reverse.

#include <string>
#include <string_view>

namespace quillon {

class TFileList;

// Whether a new entry cannot be stored under the full name: an entry of files
// has that local name, it is a folder holding one's, or it is a foreign name
// (a file of the user's in a shared folder).
bool IsLocalNameTaken(const TFileList& files, std::string_view name);

// name made free for a new entry of files. Each folder on its way that is an
// entry's file becomes the first "<folder>(<n>)", n counting from 2, that is
// none, so that every name below that folder moves to the same one. When the
// name itself is then taken, ".<n>" goes before its extension, n counting up
// from the number of entries (one of the next Count() + ForeignNameCount() + 1
// numbers is free).
std::string UniqueLocalName(const TFileList& files, std::string name);

}  // namespace quillon
