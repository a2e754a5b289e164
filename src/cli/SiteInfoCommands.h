#pragma once

// The commands that show sites: list and report.

#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "foundation/DateTime.h"

namespace quillon {

class TCliSession;
struct TRunSummary;

// What the next download of a site does, in words ("Full download", ...).
std::string ActionText(SiteAction action);
// "2026-12-13 07:30", or "never" for 0.
std::string DateText(TDateTime value);
// Rows as a table: columns padded to their widest cell, with a terminal, or
// separated by tabs without one. Every row has the same number of cells.
std::string FormatTable(const std::vector<std::vector<std::string>>& rows, bool aligned);

// "3 new, 1 changed, 40 unchanged, 1 failed, 2 refused": a run in one line,
// as the end of an update and the report say it.
std::string RunSummaryText(const TRunSummary& summary);

int RunListCommand(TCliSession& session);
int RunReportCommand(TCliSession& session, const TCommandLine& line);

}  // namespace quillon
