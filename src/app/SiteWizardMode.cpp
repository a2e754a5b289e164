/*
 * Maps each wizard mode to the question asked before the wizard closes other than by OK.
 */
#include "app/SiteWizardMode.h"

namespace quillon {

std::string CloseQuestion(TSiteWizardMode mode) {
    switch (mode) {
        case wmImport:
            return "Exit without importing?";
        case wmEdit:
            return "Exit without changing details?";
        case wmNew:
            return "Exit without adding site?";
    }
    // Reached only for a value outside the three modes, since each listed case returns.
    return "Exit without saving?";
}

}  // namespace quillon
