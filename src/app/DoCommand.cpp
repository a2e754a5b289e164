/*
 * Builds the text of the command that a docommand names, from its command attribute and the
 * remaining attributes written as a query.
 */
#include "app/DoCommand.h"

#include "foundation/Commands.h"
#include "foundation/Exceptions.h"

namespace quillon {

std::string DoCommandText(const TCommand& command) {
    const TAttr* target = command.Find("command");
    if (!target) throw Exception(std::string(kDoCommandNeedsCommand));
    std::string text = target->value.AsString() + "?";
    for (const TAttr& attr : command.Attrs()) {
        // Attributes are compared by address, so only the found attribute is skipped, not others
        // with the same name.
        if (&attr == target) continue;
        text += attr.name + "=\"" + attr.value.AsString() + "\"&";
    }
    // With no other attributes the text ends in "?"; otherwise it ends in "&".
    return text;
}

}  // namespace quillon
