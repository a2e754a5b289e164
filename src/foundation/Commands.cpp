#include "foundation/Commands.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "foundation/Escaping.h"
#include "foundation/Exceptions.h"
#include "foundation/Logging.h"
#include "foundation/SysUtil2.h"

namespace quillon {
namespace {

constexpr std::string_view kScheme = "app://";
constexpr std::string_view kListCommands = "listcommands";

// Reads one "name=value" pair off the front of rest, appends it to command
// and returns false when it was the last pair ("url" takes everything left).
bool ReadAttribute(TCommand& command, std::string_view& rest) {
    const std::size_t equals = rest.find('=');
    // A pair without "=" ends the parse with an error; a trailing "&" leaves rest empty, so the
    // caller's loop ends cleanly instead.
    if (equals == std::string_view::npos) throw Exception("Attribute must have a value");
    const std::string_view name = rest.substr(0, equals);
    rest.remove_prefix(equals + 1);

    // "url" takes the rest unsplit: "url=x?a=1&b=2" keeps "x?a=1&b=2" as its value.
    if (name == "url") {
        command.Add(std::string(name), std::string(rest), 0, true);
        rest = {};
        return false;
    }

    // A quote counts only when at least one more character follows it, so a value of a lone quote
    // is read unquoted.
    if (rest.size() >= 2 && (rest[0] == '"' || rest[0] == '\'')) {
        const char quote = rest[0];
        const std::size_t close = rest.find(quote, 1);
        if (close == std::string_view::npos) throw Exception("Unterminated string");
        // The quotes are dropped from the value but recorded: a='x&y'&b=2 gives a = x&y with quote
        // ', then b.
        command.Add(std::string(name), std::string(rest.substr(1, close - 1)), quote, true);
        rest.remove_prefix(close + 1);
        if (rest.empty()) return false;
        if (rest[0] != '&') throw Exception("Attributes must be separated by & character");
        rest.remove_prefix(1);
        return true;
    }

    // When no "&" is found, substr with npos takes the rest, so the last pair needs no separate
    // cut.
    const std::size_t amp = rest.find('&');
    command.Add(std::string(name), std::string(rest.substr(0, amp)), 0, true);
    if (amp == std::string_view::npos) {
        rest = {};
        return false;
    }
    rest.remove_prefix(amp + 1);
    return true;
}

}  // namespace

TCommand ParseAppCommand(std::string_view text) {
    // Decoding comes first, so a "%26" becomes "&" and separates pairs just as a literal one does.
    const std::string decoded = UnQuoteChars(text);
    std::string_view address = decoded;
    if (address.starts_with(kScheme)) address.remove_prefix(kScheme.size());

    std::string_view name = address;
    std::string_view rest;
    std::size_t separator = address.find('?');
    std::size_t separatorLength = 1;
    if (separator == std::string_view::npos) {
        separator = address.find("%3F");
        separatorLength = 3;
    }
    if (separator != std::string_view::npos) {
        name = address.substr(0, separator);
        rest = address.substr(separator + separatorLength);
    }
    if (name.ends_with('/')) name.remove_suffix(1);

    TCommand command(LowerCase(name));
    // ReadAttribute does all the work; the loop ends at an empty rest or at the last pair.
    while (!rest.empty() && ReadAttribute(command, rest)) {
    }
    return command;
}

// ---- TCommandManager ----

int TCommandManager::AddHandler(THandler handler, const void* owner, std::string key) {
    if (owner) {
        for (const auto& registration : handlers_) {
            if (registration->owner == owner && registration->key == key) return registration->id;
        }
    }
    // Numbers only grow and are never reused, so a stale number never removes a newer handler.
    const int id = nextId_++;
    handlers_.push_back(std::make_shared<Registration>(Registration{
        .id = id, .owner = owner, .key = std::move(key), .handler = std::move(handler)}));
    return id;
}

void TCommandManager::RemoveHandler(int id) {
    const auto found =
        std::find_if(handlers_.begin(), handlers_.end(),
                     [id](const auto& registration) { return registration->id == id; });
    if (found == handlers_.end()) return;
    (*found)->removed = true;
    handlers_.erase(found);
}

std::string TCommandManager::Execute(std::string_view text) {
    TCommand command = ParseAppCommand(text);
    std::string result;
    Dispatch(command, result);
    return result;
}

void TCommandManager::Dispatch(TCommand& command, std::string& result) {
    const bool toEveryHandler = command.Name() == kListCommands;
    // Handlers added meanwhile are absent from this copy.
    const auto handlers = handlers_;  // handlers may add or remove handlers
    std::string message;
    bool anyHandled = false;
    for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) {
        const Registration& registration = **it;
        if (registration.removed) continue;
        bool handled = false;
        try {
            registration.handler(*this, command, result, handled);
        } catch (const std::exception& e) {
            // The walk goes on to older handlers; handled is ignored from a handler that raised.
            message = "Error handling command: " + command.Name() + ": " + e.what();
            continue;
        }
        anyHandled = anyHandled || handled;
        // For "listcommands" the walk goes on past handlers that took it.
        if (handled && !toEveryHandler) break;
    }
    // An error message stays and is shown even when a later handler took the command.
    if (!anyHandled && message.empty()) {
        message = "No handler found for command '" + command.Name() + "'";
    }
    if (!message.empty()) ShowMessage(message);
}

void TCommandManager::DescribeGroup(const std::string& description, const std::string& groupName) {
    if (OnDescribeGroup) OnDescribeGroup(description, groupName);
}

void TCommandManager::DescribeCommand(const void* owner, const std::string& groupName,
                                      const std::string& help, const std::string& displayName) {
    if (OnDescribeCommand) OnDescribeCommand(owner, groupName, help, displayName);
}

void TCommandManager::DescribeCommands(const void* owner, std::string_view groupName,
                                       std::string_view description,
                                       std::span<const TCommandHelp> commands) {
    const std::string group(groupName);
    DescribeGroup(std::string(description), group);
    for (const TCommandHelp& command : commands)
        DescribeCommand(owner, group, std::string(command.Help), std::string(command.DisplayName));
}

void TCommandManager::ShowMessage(const std::string& message) {
    if (OnMessage)
        OnMessage(message);
    else
        TLog::EventLog().Write(message);
}

TCommandManager& CommandManager() {
    // A function-local static, built on its first use.
    static TCommandManager manager;
    return manager;
}

}  // namespace quillon
