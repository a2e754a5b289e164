#pragma once

// The app:// commands through which the program's pages propose the address
// of the page the user is looking at in a web browser.

#include <functional>
#include <memory>
#include <string>

#include "app/AddressSource.h"

namespace quillon {

class TCommand;
class TCommandManager;

// Registers one handler with the dispatcher for its lifetime. Its commands
// (names in lower case):
//   grabbrowser   asks a new source for the current address, remembers it
//                 and answers it (empty when there is none)
//   havebrowser   "T" when the remembered address is not empty, else "F"
//   grabberpath   the remembered address
//   listcommands  publishes the group and the help of the three above
// Every other command is left to the next handler.
//
// Main thread only. The dispatcher must outlive the manager.
class TGrabberManager {
public:
    // Makes the source of one grab; a source is used once and then freed.
    using TSourceFactory = std::function<std::unique_ptr<TAddressSource>()>;

    TGrabberManager(TCommandManager& commands, TSourceFactory newSource);
    ~TGrabberManager();
    TGrabberManager(const TGrabberManager&) = delete;
    TGrabberManager& operator=(const TGrabberManager&) = delete;

private:
    void HandleCommand(TCommand& command, std::string& result, bool& handled);
    // A failing or missing source gives an empty address and no report.
    std::string Grab() const;
    void DescribeCommands();

    TCommandManager& commands_;
    TSourceFactory newSource_;
    std::string address_;
    int registration_;
};

}  // namespace quillon
