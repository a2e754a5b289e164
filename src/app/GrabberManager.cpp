/*
 * Answers the browser-address commands of the program's command dispatcher. The constructor
 * registers one handler lambda that forwards to HandleCommand, and the destructor removes it again
 * by the id that registration returned. A grabbrowser command builds a fresh source through the
 * factory and stores its address in address_. The other commands only read that stored value, so
 * they report something only after a grab.
 */
#include "app/GrabberManager.h"

#include <exception>
#include <string_view>
#include <utility>

#include "foundation/Commands.h"
#include "foundation/SysUtil2.h"

namespace quillon {
namespace {

constexpr std::string_view kGroupName = "Browser address grabber";
constexpr std::string_view kGroupDescription =
    "Commands to grab details of the webpage (etc) of the current browser window";

constexpr TCommandHelp kGrabberCommands[] = {
    {"GrabBrowser",
     "Grabs and stores the current browser details. NOTE: Must be called before other commands"},
    {"HaveBrowser",
     "Boolean: Returns True if a browser was found and details were extracted. GrabBrowser must be "
     "called first"},
    {"GrabberPath",
     "Returns a string containing the URL of the browser. GrabBrowser must be called first"},
};

}  // namespace

TGrabberManager::TGrabberManager(TCommandManager& commands, TSourceFactory newSource)
    : commands_(commands), newSource_(std::move(newSource)) {
    // The returned id is the only handle the destructor has for removing this handler. The lambda
    // captures this, so the handler must be gone before the manager is.
    registration_ =
        commands_.AddHandler([this](TCommandManager&, TCommand& command, std::string& result,
                                    bool& handled) { HandleCommand(command, result, handled); },
                             this);
}

TGrabberManager::~TGrabberManager() {
    commands_.RemoveHandler(registration_);
}

void TGrabberManager::HandleCommand(TCommand& command, std::string& result, bool& handled) {
    const std::string name = LowerCase(command.Name());
    // Set before the name is checked and cleared only in the final branch, so each of the four
    // names counts as handled even when its answer is empty.
    handled = true;
    if (name == "grabbrowser") {
        // A failed grab overwrites an earlier address with empty text, so havebrowser then answers
        // F.
        address_ = Grab();
        result = address_;
    } else if (name == "havebrowser") {
        result = BooleanResult(!address_.empty());
    } else if (name == "grabberpath") {
        result = address_;
    } else if (name == "listcommands") {
        DescribeCommands();
    } else {
        handled = false;
    }
}

std::string TGrabberManager::Grab() const {
    try {
        const std::unique_ptr<TAddressSource> source = newSource_ ? newSource_() : nullptr;
        return source ? source->CurrentAddress() : std::string();
    } catch (const std::exception&) {
        return {};
    }
}

void TGrabberManager::DescribeCommands() {
    commands_.DescribeCommands(this, kGroupName, kGroupDescription, kGrabberCommands);
}

}  // namespace quillon
