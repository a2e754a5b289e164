#pragma once

// What the site wizard was opened for, and the question it asks before it
// closes other than by OK.

#include <cstdint>
#include <string>

namespace quillon {

enum TSiteWizardMode : std::uint8_t { wmImport = 0, wmEdit = 1, wmNew = 2 };

// "Exit without importing?", "Exit without changing details?" or "Exit
// without adding site?" (answered Yes or No; No keeps the wizard open).
std::string CloseQuestion(TSiteWizardMode mode);

}  // namespace quillon
