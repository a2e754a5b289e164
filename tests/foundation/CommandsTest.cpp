#include "foundation/Commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Logging.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

using quillon::testing::ExpectError;

struct Attr {
    std::string name;
    std::string value;
    char quote = 0;
    // Defaulted equality and quote 0 by default let a case give only name and value for an
    // unquoted attribute.
    bool operator==(const Attr&) const = default;
};

std::vector<Attr> AttrsOf(const TCommand& command) {
    std::vector<Attr> attrs;
    for (const TAttr& attr : command.Attrs())
        attrs.push_back({attr.name, attr.value.AsString(), attr.quote});
    return attrs;
}

TEST(AppCommandParse, NamesAndAttributes) {
    struct Case {
        std::string text;
        std::string name;
        std::vector<Attr> attrs;
    };
    const Case cases[] = {
        {"app://viewsite?siteid=3&tab=files", "viewsite", {{"siteid", "3"}, {"tab", "files"}}},
        {"app://ViewSite/?SiteID=3&Tab=Files", "viewsite", {{"siteid", "3"}, {"tab", "Files"}}},
        {"app://editpausedsites", "editpausedsites", {}},
        {"app://editpausedsites/", "editpausedsites", {}},
        {"showwelcomepage?page=feedlist", "showwelcomepage", {{"page", "feedlist"}}},
        // Only the exact lower-case scheme is dropped.
        {"APP://x", "app://x", {}},
        {"app://c?a=", "c", {{"a", ""}}},
        {"app://c?a=1&", "c", {{"a", "1"}}},
        // "url" keeps the rest of the text, "?", "=", "&" and quotes included.
        {"app://addsite?url=http://h/a?b=c&d='e", "addsite", {{"url", "http://h/a?b=c&d='e"}}},
        {"app://addsite?name=x&url=a&b=c", "addsite", {{"name", "x"}, {"url", "a&b=c"}}},
        // Spelled otherwise, it is an ordinary attribute.
        {"app://addsite?URL=a&b=c", "addsite", {{"url", "a"}, {"b", "c"}}},
        {"app://c?a=\"x&y=z\"&b='q'", "c", {{"a", "x&y=z", '"'}, {"b", "q", '\''}}},
        {"app://c?a=''", "c", {{"a", "", '\''}}},
        // A lone quote is not a quoted value.
        {"app://c?a='", "c", {{"a", "'"}}},
        // Decoded before parsing: an encoded "&" and "=" make further attributes.
        {"app://docommand?siteid=4&command=viewsite%26navtype%3Dsitehistory%26tab%3Dbrowser",
         "docommand",
         {{"siteid", "4"},
          {"command", "viewsite"},
          {"navtype", "sitehistory"},
          {"tab", "browser"}}},
        {"app://c?v=a+b%20c%zz", "c", {{"v", "a+b c "}}},
        {"app://cmd%253Fa=1", "cmd", {{"a", "1"}}},
        {"app://c%253Fa=1?b=2", "c%3fa=1", {{"b", "2"}}},
    };
    // Across the cases, the name and attribute names are lower-cased and values keep their case. A
    // trailing / after the name and a trailing & are ignored, and text without the scheme parses
    // the same way. + is not turned into a space. A quoted value loses its quotes but records the
    // quote character.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TCommand command = ParseAppCommand(c.text);
        EXPECT_EQ(command.Name(), c.name);
        EXPECT_EQ(AttrsOf(command), c.attrs);
    }
}

TEST(AppCommandParse, LastOfARepeatedAttributeWins) {
    const TCommand command = ParseAppCommand("app://c?id=1&ID=2");
    // id and ID both become id, and the later value, 2, wins.
    EXPECT_EQ(command.Value("id"), "2");
}

TEST(AppCommandParse, Errors) {
    const std::pair<std::string, std::string> cases[] = {
        {"app://c?a", "Attribute must have a value"},
        {"app://c?a=1&b", "Attribute must have a value"},
        {"app://c?a=\"xy", "Unterminated string"},
        {"app://c?a='x\"", "Unterminated string"},
        {"app://c?a=\"x\"y=1", "Attributes must be separated by & character"},
    };
    // Text without =, a quoted value with no closing quote of its kind, and text after a closing
    // quote without & each raise an Exception with the message shown.
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        ExpectError([&] { ParseAppCommand(text); }, message);
    }
}

// A dispatcher whose reports are collected, with handlers that record their
// calls.
class CommandDispatch : public ::testing::Test {
protected:
    CommandDispatch() {
        // Reports are collected here, so tests can compare them.
        manager.OnMessage = [this](const std::string& message) { messages.push_back(message); };
    }

    // A handler that records its name and takes the commands in `takes`.
    int Add(const std::string& name, std::vector<std::string> takes, const void* owner = nullptr,
            std::string key = {}) {
        // The handler logs its name on every call, whatever the command, and claims only the
        // commands named in takes, setting result to its own name; owner and key go to AddHandler
        // unchanged.
        return manager.AddHandler(
            [this, name, takes](TCommandManager&, TCommand& command, std::string& result,
                                bool& handled) {
                calls.push_back(name);
                for (const std::string& taken : takes) {
                    if (command.Name() != taken) continue;
                    result = name;
                    handled = true;
                }
            },
            owner, std::move(key));
    }

    int AddRaising(const std::string& name, const std::string& error) {
        // Logs its call and then throws, so tests can see what dispatch does after an error.
        return manager.AddHandler(
            [this, name, error](TCommandManager&, TCommand&, std::string&, bool&) {
                calls.push_back(name);
                throw Exception(error);
            },
            nullptr);
    }

    TCommandManager manager;
    std::vector<std::string> calls;
    std::vector<std::string> messages;
};

TEST_F(CommandDispatch, NewestHandlerFirstUntilOneTakesIt) {
    Add("first", {"a", "b"});
    Add("second", {"b"});
    Add("third", {});

    // Handlers are tried newest first, and dispatch stops at the first that sets handled: third
    // declines, second takes b, and first is never called. B is lower-cased before matching.
    EXPECT_EQ(manager.Execute("app://B"), "second");
    EXPECT_EQ(calls, (std::vector<std::string>{"third", "second"}));

    calls.clear();
    EXPECT_EQ(manager.Execute("app://a?x=1"), "first");
    EXPECT_EQ(calls, (std::vector<std::string>{"third", "second", "first"}));
    EXPECT_TRUE(messages.empty());
}

TEST_F(CommandDispatch, HandlerSeesTheParsedCommand) {
    std::string seen;
    manager.AddHandler(
        [&](TCommandManager&, TCommand& command, std::string& result, bool& handled) {
            seen = command.Name() + ":" + command.Value("siteid") + ":" + command.Value("tab");
            result = "T";
            handled = true;
        },
        nullptr);
    // SiteID is found as siteid, and Execute returns the result string the handler set.
    EXPECT_EQ(manager.Execute("app://viewsite?SiteID=12&tab=files"), "T");
    EXPECT_EQ(seen, "viewsite:12:files");
}

TEST_F(CommandDispatch, UnhandledCommandIsReported) {
    Add("only", {"a"});
    // Nothing takes the command, so Execute returns an empty string and reports the lower-cased
    // name.
    EXPECT_EQ(manager.Execute("app://Nothing?x=1"), "");
    EXPECT_EQ(messages, (std::vector<std::string>{"No handler found for command 'nothing'"}));
}

TEST_F(CommandDispatch, ErrorGoesOnToTheNextHandlerAndOnlyTheLastIsReported) {
    Add("taker", {"c"});
    AddRaising("older", "first failure");
    AddRaising("newer", "second failure");

    // newer throws, then older throws, then taker takes the command; the report holds only older's
    // error, the last one raised.
    EXPECT_EQ(manager.Execute("app://c"), "taker");
    EXPECT_EQ(calls, (std::vector<std::string>{"newer", "older", "taker"}));
    EXPECT_EQ(messages, (std::vector<std::string>{"Error handling command: c: first failure"}));

    messages.clear();
    EXPECT_EQ(manager.Execute("app://other"), "");
    // An error suppresses the "No handler found" report.
    EXPECT_EQ(messages, (std::vector<std::string>{"Error handling command: other: first failure"}));
}

TEST_F(CommandDispatch, ParseErrorsReachTheCaller) {
    Add("any", {"c"});
    // The parse error leaves Execute before any handler runs.
    ExpectError([&] { manager.Execute("app://c?broken"); }, "Attribute must have a value");
    EXPECT_TRUE(calls.empty());
}

TEST_F(CommandDispatch, ReportsGoToTheEventLogWhenNobodyShowsThem) {
    manager.OnMessage = nullptr;
    // With no OnMessage, the report goes to the event log instead.
    manager.Execute("app://unknowncommandforthelog");
    EXPECT_EQ(TLog::EventLog().LastMessage(),
              "No handler found for command 'unknowncommandforthelog'");
}

TEST_F(CommandDispatch, RepeatedRegistrationOfOneOwnerAndKeyAddsNothing) {
    const int owner = 0;
    const int id = Add("one", {"c"}, &owner, "main");
    // The same owner and key give back the first id and add nothing, so again is never called; a
    // new key, or no owner, adds a handler each time.
    EXPECT_EQ(Add("again", {"c"}, &owner, "main"), id);
    const int other = Add("other key", {}, &owner, "second");
    EXPECT_NE(other, id);
    const int unowned1 = Add("unowned", {});
    const int unowned2 = Add("unowned", {});
    EXPECT_NE(unowned1, unowned2);

    EXPECT_EQ(manager.Execute("app://c"), "one");
    EXPECT_EQ(calls, (std::vector<std::string>{"unowned", "unowned", "other key", "one"}));
}

TEST_F(CommandDispatch, RemovingKeepsTheOrderOfTheOthers) {
    Add("a", {});
    const int b = Add("b", {});
    Add("c", {});
    Add("d", {});
    // Removing an id twice, or an id never given out, changes nothing.
    manager.RemoveHandler(b);
    manager.RemoveHandler(b);
    manager.RemoveHandler(12345);

    manager.Execute("app://x");
    // Newest first, with b gone and the others still in order.
    EXPECT_EQ(calls, (std::vector<std::string>{"d", "c", "a"}));
}

TEST_F(CommandDispatch, HandlerRemovedDuringDispatchIsNotCalled) {
    const int older = Add("older", {"x"});
    manager.AddHandler(
        [&](TCommandManager& self, TCommand&, std::string&, bool&) {
            calls.push_back("remover");
            // older is removed during the dispatch and isn't called after remover; the handler
            // added meanwhile isn't called in this dispatch but is reached by the next Execute.
            self.RemoveHandler(older);
            Add("added meanwhile", {"x"});
        },
        nullptr);

    EXPECT_EQ(manager.Execute("app://x"), "");
    EXPECT_EQ(calls, (std::vector<std::string>{"remover"}));
    EXPECT_EQ(messages, (std::vector<std::string>{"No handler found for command 'x'"}));

    calls.clear();
    EXPECT_EQ(manager.Execute("app://x"), "added meanwhile");
}

TEST_F(CommandDispatch, ListCommandsReachesEveryHandler) {
    std::vector<std::string> groups;
    std::vector<std::string> helps;
    manager.OnDescribeGroup = [&](const std::string& description, const std::string& group) {
        groups.push_back(group + ": " + description);
    };
    manager.OnDescribeCommand = [&](const void*, const std::string& group, const std::string& help,
                                    const std::string& display) {
        helps.push_back(group + "/" + display + ": " + help);
    };
    const auto describer = [](std::string group) {
        return [group](TCommandManager& self, TCommand& command, std::string&, bool& handled) {
            // Each describer handles listcommands only; other commands pass it by.
            if (command.Name() != "listcommands") return;
            self.DescribeGroup("about " + group, group);
            self.DescribeCommand(nullptr, group, "help", "Cmd");
            handled = true;
        };
    };
    manager.AddHandler(describer("older"), nullptr);
    Add("silent", {});
    manager.AddHandler(describer("newer"), nullptr);

    // Each describer sets handled, yet every handler is called for listcommands, newest first, and
    // no report is made.
    manager.Execute("app://ListCommands");
    EXPECT_EQ(groups, (std::vector<std::string>{"newer: about newer", "older: about older"}));
    EXPECT_EQ(helps, (std::vector<std::string>{"newer/Cmd: help", "older/Cmd: help"}));
    EXPECT_EQ(calls, (std::vector<std::string>{"silent"}));
    EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace quillon
