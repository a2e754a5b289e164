#pragma once

// The "app://" command language of the program's own pages, and the
// process-wide dispatcher that hands each command to the parts of the program
// that answer it (the panel, the main window, the paused-site list, ...).

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/BkParseHTML.h"

namespace quillon {

// A command: its name in lower case and its attributes in order. Attribute
// names are lower-cased (unless they begin with '"'); values keep their case.
// Find and Value look from the last attribute back, so a repeated
// attribute's last occurrence wins.
class TCommand : public TTag {
public:
    using TTag::TTag;
};

// Percent-decodes an "app://" address ("%" and two characters become the byte
// they spell in hexadecimal, a space when they are not hexadecimal; "+"
// stays) and reads it as a command:
//   "app://" (exactly so) is dropped; the name runs to the first "?", or to
//   the first "%3F" when there is no "?"; a trailing "/" of the name is
//   dropped. The rest is "name=value" pairs separated by "&". A value in
//   double or single quotes runs to the same quote and may hold "&". A pair
//   whose name is exactly "url" takes the whole rest of the text as its value.
// Raises Exception "Attribute must have a value", "Unterminated string" or
// "Attributes must be separated by & character".
TCommand ParseAppCommand(std::string_view text);

// Hands commands to registered handlers, the most recently added first,
// until one of them sets "handled". Main thread only.
//
// A handler that raises is reported as "Error handling command: <name>:
// <message>" and the command goes on to the next handler; a command no
// handler takes is reported as "No handler found for command '<name>'".
// Only the last such report of one dispatch is kept and passed to OnMessage
// once the dispatch is over. "listcommands" is offered to every handler, so
// that each of them can publish the help of its commands.
// One command as a handler publishes it for "listcommands".
struct TCommandHelp {
    std::string_view DisplayName;
    std::string_view Help;
};

class TCommandManager {
public:
    using THandler =
        std::function<void(TCommandManager&, TCommand&, std::string& result, bool& handled)>;
    using TMessageEvent = std::function<void(const std::string& message)>;
    using TDescribeGroupEvent =
        std::function<void(const std::string& description, const std::string& groupName)>;
    using TDescribeCommandEvent =
        std::function<void(const void* owner, const std::string& groupName, const std::string& help,
                           const std::string& displayName)>;

    TCommandManager() = default;
    TCommandManager(const TCommandManager&) = delete;
    TCommandManager& operator=(const TCommandManager&) = delete;

    // Registers a handler and returns the number that removes it again. A
    // handler is known by its owner and a key naming it within that owner
    // (one owner may register several handlers under different keys):
    // registering the same owner and key again adds nothing and returns the
    // first registration's number. Handlers without an owner are always new.
    int AddHandler(THandler handler, const void* owner, std::string key = {});
    // Unknown numbers are ignored. The order of the other handlers stays. A
    // handler removed while a command is being dispatched is not called.
    void RemoveHandler(int id);

    // ParseAppCommand, then Dispatch; returns the result. Parse errors are
    // raised to the caller; handler errors are reported as described above.
    std::string Execute(std::string_view text);
    // Offers the command to the handlers (above). A handler added while a
    // command is dispatched sees only later commands.
    void Dispatch(TCommand& command, std::string& result);

    // Used by handlers answering "listcommands"; passed on to the events
    // below, nothing is kept.
    void DescribeGroup(const std::string& description, const std::string& groupName);
    void DescribeCommand(const void* owner, const std::string& groupName, const std::string& help,
                         const std::string& displayName);
    // DescribeGroup, then DescribeCommand for each command of the group.
    void DescribeCommands(const void* owner, std::string_view groupName,
                          std::string_view description, std::span<const TCommandHelp> commands);

    // Shows a dispatch report to the user; unassigned, the report goes to the
    // event log.
    TMessageEvent OnMessage;
    TDescribeGroupEvent OnDescribeGroup;
    TDescribeCommandEvent OnDescribeCommand;

private:
    struct Registration {
        int id;
        const void* owner;
        std::string key;
        THandler handler;
        bool removed = false;
    };

    void ShowMessage(const std::string& message);

    // Oldest first. Shared so that a dispatch in progress keeps the
    // registrations it is walking alive.
    std::vector<std::shared_ptr<Registration>> handlers_;
    int nextId_ = 1;
};

// The program's one dispatcher.
TCommandManager& CommandManager();

// "T" or "F", the texts of boolean command results.
inline std::string BooleanResult(bool value) {
    return value ? "T" : "F";
}

}  // namespace quillon
