#pragma once

#include <string>

#include "engine/DownloadTypes.h"

namespace quillon {

// The file a segment's part is written to: the target itself for part 0,
// "<target>.<part>" otherwise.
std::string PartFileName(const std::string& target, int partNumber);

// Joins the part files of one file (segments of that file, any order) into
// target and deletes them. The parts must cover the file from offset 0 without
// a gap; a part may run past the next one's start. False (nothing changed)
// when they do not. Files are written, renamed and deleted through
// TBeneathFolder(folder).
bool JoinPartFiles(const std::string& folder, const std::string& target, TFileSegmentList segments);

}  // namespace quillon
