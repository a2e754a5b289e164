/*
 * Tests TParseHTML, a reader that reports HTML as a sequence of callback events, together with the
 * TTag and TAttr objects it hands out. A Recorder hooks every callback and writes each event as
 * one line: its name followed by its argument. This lets a test compare whole sequences. Read sets
 * up a fresh parser from Options, attaches a Recorder and reads a string; Errors keeps only the
 * error lines; Tags copies each tag at OnTagDone. The tests cover event order, error codes and
 * reading on after an error, attribute forms and writing a tag back, comments, SpecialTagChar,
 * script bodies, Stop, nested reads, line counting, file and stream input, and random bytes.
 */
#include "foundation/BkParseHTML.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"

namespace quillon {
namespace {

using Events = std::vector<std::string>;

// Writes an attribute back as a tag would show it: the name alone when hasValue is false, else
// name=value with the quote on both sides unless quote is 0. For name b, value y and quote ' this
// gives b='y'. The value is not escaped.
std::string AttrText(const TAttr& attr) {
    if (!attr.hasValue) return attr.name;
    const std::string quote = attr.quote ? std::string(1, attr.quote) : std::string();
    return attr.name + "=" + quote + attr.value.AsString() + quote;
}

// Records every event of a reader as one line of text.
class Recorder {
public:
    explicit Recorder(TParseHTML& parser) {
        // Each factory builds a handler for one callback signature, capturing this and the event
        // name, so the Recorder must stay alive at the same address while the parser reads.
        auto notify = [this](const char* name) {
            return [this, name](TParseHTML&) { events.emplace_back(name); };
        };
        auto text = [this](const char* name) {
            return [this, name](TParseHTML&, const std::string& t) {
                events.push_back(std::string(name) + " " + t);
            };
        };
        auto tag = [this](const char* name) {
            return [this, name](TParseHTML&, TTag& t) {
                events.push_back(std::string(name) + " " + t.AsText());
            };
        };
        auto string = [this](const char* name) {
            return [this, name](TParseHTML&, const std::string& t, char quote) {
                // The quote character follows the name and space directly, so a string opened with
                // a double quote records as StringDone "text.
                events.push_back(std::string(name) + " " + quote + t);
            };
        };
        parser.OnTagStart = notify("TagStart");
        parser.OnTag = notify("Tag");
        parser.OnTagRead = text("TagRead");
        parser.OnCloseTagRead = text("CloseTagRead");
        parser.OnAttr = notify("Attr");
        parser.OnParameter = text("Parameter");
        // The finished attribute is written with AttrText, so quoting and hasValue show in the
        // line.
        parser.OnAttrDone = [this](TParseHTML&, const TAttr& attr) {
            events.push_back("AttrDone " + AttrText(attr));
        };
        parser.OnTagDone = tag("TagDone");
        parser.OnTagEnd = tag("TagEnd");
        parser.OnText = notify("Text");
        parser.OnTextDone = text("TextDone");
        parser.OnCommentStart = notify("CommentStart");
        parser.OnComment = notify("Comment");
        parser.OnCommentDone = text("CommentDone");
        parser.OnCommentEnd = text("CommentEnd");
        parser.OnScriptStart = notify("ScriptStart");
        parser.OnScript = notify("Script");
        parser.OnScriptDone = notify("ScriptDone");
        parser.OnScriptEnd = notify("ScriptEnd");
        parser.OnScriptSectionDone = notify("ScriptSectionDone");
        parser.OnScriptStringStart = string("StringStart");
        parser.OnScriptString = string("String");
        parser.OnScriptStringDone = string("StringDone");
        parser.OnScriptStringEnd = string("StringEnd");
        parser.OnError = [this](TParseHTML&, int code, const std::string& message,
                                const std::string& t) {
            // An error line holds Error, the code, the message, a colon and the text the error
            // concerns.
            events.push_back("Error " + std::to_string(code) + " " + message + ": " + t);
        };
    }

    // Only the events whose line begins with prefix.
    Events Only(const std::string& prefix) const {
        Events result;
        for (const std::string& e : events) {
            // rfind from position 0 can match only at the start, so this is a prefix test.
            if (e.rfind(prefix, 0) == 0) result.push_back(e);
        }
        return result;
    }

    Events events;
};

// The defaults give FreeTags on, scripts off and no special tag character, the setup most tests
// use.
struct Options {
    bool freeTags = true;
    bool enableScripts = false;
    char specialTagChar = 0;
};

Events Read(const std::string& text, Options options = {}) {
    // A fresh parser for every call, so options and handlers never carry over between cases.
    TParseHTML parser;
    parser.FreeTags = options.freeTags;
    parser.EnableScripts = options.enableScripts;
    parser.SpecialTagChar = options.specialTagChar;
    Recorder recorder(parser);
    parser.ReadString(text);
    return recorder.events;
}

Events Errors(const std::string& text, Options options = {}) {
    Events errors;
    for (const std::string& e : Read(text, options)) {
        if (e.rfind("Error", 0) == 0) errors.push_back(e);
    }
    return errors;
}

// The tags read from text, as their last OnTagDone saw them.
std::vector<TTag> Tags(const std::string& text) {
    std::vector<TTag> tags;
    TParseHTML parser;
    parser.OnTagDone = [&](TParseHTML&, TTag& tag) { tags.push_back(tag); };
    parser.ReadString(text);
    return tags;
}

TEST(BkParseHTML, ReportsEveryPartInOrder) {
    const Events expected = {
        "Text",
        "TextDone x ",
        "TagStart",
        "Tag",
        "TagRead A",
        "Attr",
        "Parameter href",
        "AttrDone href=\"u v\"",
        "Attr",
        "AttrDone checked",
        "TagDone <a href=\"u v\" checked>",
        "TagEnd <a href=\"u v\" checked>",
        "TextDone y",  // preceded by "Text", checked below
        "CommentStart",
        "Comment",
        "CommentDone  c <b> ",
        "CommentEnd  c <b> ",
        "TagStart",
        "Tag",
        "CloseTagRead a",
        "Text",
        "TextDone \n",
    };
    // TagRead gives the name as written, A, while TagDone and CloseTagRead give it lower-cased;
    // attribute names are lower-cased and values kept; the space before the > of </A > gives no
    // event.
    Events events = Read("x <A HREF=\"u v\" checked>y<!-- c <b> --></A >\n");
    // One extra line is present: the Text at index 12, before TextDone y. It is checked and
    // removed so the rest compares with expected.
    ASSERT_EQ(events.size(), expected.size() + 1);
    EXPECT_EQ(events[12], "Text");
    events.erase(events.begin() + 12);
    EXPECT_EQ(events, expected);
}

TEST(BkParseHTML, ErrorsAreReportedAndReadingGoesOn) {
    const Options scripts{true, true, 0};
    const Options noFreeTags{false, false, 0};
    const struct {
        std::string text;
        Options options;
        Events errors;
    } cases[] = {
        {"<a href=x></a>", {}, {}},
        {"<a href=x></b>", {}, {"Error 5 Closing found but tag isn't open: b"}},
        {"<a href=x></b>", noFreeTags, {}},
        {"<b><a></B></b>", {}, {"Error 5 Closing found but tag isn't open: b"}},
        {"<a><a></a></a></a>", {}, {"Error 5 Closing found but tag isn't open: a"}},
        {"<a b=\"c>",
         {},
         {"Error 7 Unterminated string in attribute string: c>", "Error 6 Unterminated tag: a"}},
        {"<a b='c\">d",
         {},
         {"Error 7 Unterminated string in attribute string: c\">d", "Error 6 Unterminated tag: a"}},
        {"x<!-- never closed -", {}, {"Error 2 Unterminated comment:  never closed -"}},
        {"<a x=1", {}, {"Error 6 Unterminated tag: a"}},
        {"<A", {}, {"Error 6 Unterminated tag: A"}},
        {"<a></a", {}, {"Error 6 Unterminated tag: a"}},
        {"<a></a b c>", {}, {"Error 1 Text after closing tag: b c"}},
        {"<script>a = 1;", scripts, {"Error 3 Unterminated script: a = 1;"}},
        {"<script>s = 'abc\nt = 1;</script>",
         scripts,
         {"Error 4 Unterminated string in a script: abc"}},
        {"<script>s = \"ab\\\"c",
         scripts,
         {"Error 4 Unterminated string in a script: ab\\\"c",
          "Error 3 Unterminated script: s = \"ab\\\"c"}},
    };
    // Several cases show how errors arise. With FreeTags off, an unmatched closing tag is not
    // reported. </B> closes the open b ignoring case, so the last </b> finds no b open. An
    // unterminated attribute string is reported with the rest of the text, then the tag as
    // unterminated. A script string ends at a line break with error 4, yet the script still closes
    // at </script>. A string running to the end gives error 4 and then error 3.
    for (const auto& c : cases) {
        EXPECT_EQ(Errors(c.text, c.options), c.errors) << c.text;
    }
    // The text after an error is still read.
    const Events afterError = Read("<a></b>tail");
    EXPECT_EQ(afterError.back(), "TextDone tail");
}

TEST(BkParseHTML, ErrorMessages) {
    const char* expected[] = {
        "Unknown HTML syntax error",
        "Text after closing tag",
        "Unterminated comment",
        "Unterminated script",
        "Unterminated string in a script",
        "Closing found but tag isn't open",
        "Unterminated tag",
        "Unterminated string in attribute string",
        "Unknown HTML syntax error",
    };
    // Codes 1 to 7 have their own messages; 0 and 8, outside that range, both give the generic
    // one.
    for (int code = 0; code <= 8; ++code) {
        EXPECT_EQ(TParseHTML::ErrorMessage(code), expected[code]) << code;
    }
}

TEST(BkParseHTML, AttributeForms) {
    const struct {
        std::string text;
        std::string tag;  // the tag written back
        std::vector<char> quotes;
    } cases[] = {
        {"<A HREF=\"X Y\" b='y' C=z d>", "<a href=\"X Y\" b='y' c=z d>", {'"', '\'', 0, 0}},
        {"<a  b = \"c d\"junk  e >", "<a b=\"c d\" e>", {'"', 0}},
        {"<a b= c=d>", "<a b=c=d>", {0}},
        {"<a b=>", "<a b=>", {0}},
        {"<a b='' c=\"\">", "<a b='' c=\"\">", {'\'', '"'}},
        {"<a \"Quoted Name\" X>", "<a \"Quoted Name\" x>", {0, 0}},
        {"<a \"Q\"Tail = 5>", "<a \"Q\"Tail =5>", {0}},
        {"<a \"open\nb>", "<a \"open\n b>", {0, 0}},
        {"<site na \" Folder=\r\n", "<site na \" Folder=\n>", {0, 0}},
        {"<<! a Match=E>", "<<! a match=E>", {0, 0}},
        {"< !-- Name=\"A\">", "<<!-- name=\"A\">", {'"'}},
        {"<<<a\tb\r\n=\n1>", "<a b=1>", {0}},
        {"<a =1>", "<a =1>", {0}},
        {"<a<b>", "<a <b>", {0}},
    };
    // Each case lists the tag as AsText writes it and the quote of each attribute, 0 for none. A
    // space after = is skipped, so b= c=d gives b the value c=d. Text straight after a closing
    // quote, such as junk, is dropped. Tabs and line breaks between parts count as spaces.
    for (const auto& c : cases) {
        const std::vector<TTag> tags = Tags(c.text);
        ASSERT_EQ(tags.size(), 1u) << c.text;
        EXPECT_EQ(tags[0].AsText(), c.tag) << c.text;
        std::vector<char> quotes;
        for (const TAttr& attr : tags[0].Attrs()) {
            quotes.push_back(attr.quote);
            // Each value carries its attribute's name as well.
            EXPECT_EQ(attr.value.Name(), attr.name);
        }
        EXPECT_EQ(quotes, c.quotes) << c.text;
        // What is written reads back as the same tag.
        const std::vector<TTag> again = Tags(c.tag);
        ASSERT_EQ(again.size(), 1u) << c.tag;
        EXPECT_EQ(again[0].AsText(), c.tag) << c.text;
    }
}

TEST(BkParseHTML, HasValueTellsANameAloneFromAnEmptyValue) {
    // a has no =, c an empty quoted value and b an = with nothing after; all three values are
    // empty, so hasValue alone tells a from the others.
    const std::vector<TTag> tags = Tags("<x a c='' b=>");
    ASSERT_EQ(tags.size(), 1u);
    const auto& attrs = tags[0].Attrs();
    ASSERT_EQ(attrs.size(), 3u);
    EXPECT_FALSE(attrs[0].hasValue);
    EXPECT_TRUE(attrs[1].hasValue);
    EXPECT_TRUE(attrs[2].hasValue);
    for (const TAttr& attr : attrs) EXPECT_EQ(attr.value.AsString(), "");
}

TEST(BkParseHTML, LookupIgnoresCaseAndTheLastAttributeWins) {
    TTag tag = Tags("<site Name=first URL=u name=second \"Q\"=1>")[0];
    // Lookup ignores case, and with name given twice the later value, second, wins.
    EXPECT_EQ(tag.Value("name"), "second");
    EXPECT_EQ(tag.Value("NAME"), "second");
    EXPECT_EQ(tag.Value("url"), "u");
    EXPECT_EQ(tag.Value("\"q\"=1"), "");
    // Find tells an attribute without a value from an absent one, which Value can't: both give ""
    // here.
    EXPECT_NE(tag.Find("\"q\"=1"), nullptr);
    EXPECT_EQ(tag.Value("missing", "fallback"), "fallback");
    EXPECT_EQ(tag.Find("missing"), nullptr);

    // Find returns a pointer into the tag, to the last attribute of that name, so changing it
    // shows in Value while Attrs()[0], the first name, keeps first.
    TAttr* attr = tag.Find("Name");
    ASSERT_NE(attr, nullptr);
    attr->value.SetAsString("changed");
    EXPECT_EQ(tag.Value("name"), "changed");
    EXPECT_EQ(tag.Attrs()[0].value.AsString(), "first");
}

TEST(BkParseHTML, AddLowerCasesNamesAndAsTextWritesTheTagBack) {
    TTag tag("entry");
    // Add lower-cases URL and Title but keeps the quoted name "Keep" as given. Quote 0 writes the
    // value bare, and a name-only attribute is written without =. Values are written unescaped: &
    // stays &, and a value holding one kind of quote is wrapped in the other.
    tag.Add("URL", "http://x/?a=1&b=2", '"', true);
    tag.Add("Title", "it's", '"', true);
    tag.Add("\"Keep\"", "", 0, false);
    tag.Add("n", "5", 0, true);
    tag.Add("q", "say \"hi\"", '\'', true);
    const std::string text = tag.AsText();
    EXPECT_EQ(text, "<entry url=\"http://x/?a=1&b=2\" title=\"it's\" \"Keep\" n=5 q='say \"hi\"'>");

    const std::vector<TTag> read = Tags(text);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].AsText(), text);
    ASSERT_EQ(read[0].Attrs().size(), tag.Attrs().size());
    // Reading back restores name, value, quote and hasValue for each attribute in order.
    for (std::size_t i = 0; i < tag.Attrs().size(); ++i) {
        const TAttr& a = tag.Attrs()[i];
        const TAttr& b = read[0].Attrs()[i];
        EXPECT_EQ(b.name, a.name);
        EXPECT_EQ(b.value.AsString(), a.value.AsString());
        EXPECT_EQ(b.quote, a.quote);
        EXPECT_EQ(b.hasValue, a.hasValue);
    }
}

TEST(BkParseHTML, CommentsAndPlainLessThanSigns) {
    const struct {
        std::string text;
        Events events;  // text, comment and tag events only
    } cases[] = {
        {"<! x -->", {"CommentDone  "}},  // the first four characters open it
        {"<!---->", {"CommentDone "}},
        {"<!-- a -- b --->z", {"CommentDone  a -- b -", "TextDone z"}},
        {"<!DOCTYPE html>", {"TagDone <!doctype html>"}},
        {"a < b>", {"TextDone a ", "TagDone <b>"}},
    };
    // Only text, comment and tag completions are kept. In the cases, the comment ending in --->
    // ends at the first -->, keeping the inner -- and one - in the comment; DOCTYPE reads as a
    // lower-cased tag; in a < b> the space after < is skipped and b is a tag.
    for (const auto& c : cases) {
        Events events;
        for (const std::string& e : Read(c.text)) {
            if (e.rfind("TextDone", 0) == 0 || e.rfind("CommentDone", 0) == 0 ||
                e.rfind("TagDone", 0) == 0) {
                events.push_back(e);
            }
        }
        EXPECT_EQ(events, c.events) << c.text;
    }
}

TEST(BkParseHTML, SpecialTagCharLimitsTagsToItsOwn) {
    // With FreeTags off and ? as the special character, only <? opens a tag, so <b> and <p> stay
    // text and the < before <? joins the text. Comments are still recognized and keep a <? inside
    // as text. A lone < at the end is text, with no error.
    const Options templates{false, false, '?'};
    const Events expected = {
        "TextDone a<b>c</b><",          "TagDone <?x y=1>", "TextDone <p>",
        "CommentDone  <?insertquery> ", "TextDone <",
    };
    Events events;
    for (const std::string& e : Read("a<b>c</b><<?X Y=1><p><!-- <?insertquery> --><", templates)) {
        if (e.rfind("TextDone", 0) == 0 || e.rfind("CommentDone", 0) == 0 ||
            e.rfind("TagDone", 0) == 0 || e.rfind("Error", 0) == 0) {
            events.push_back(e);
        }
    }
    EXPECT_EQ(events, expected);
}

TEST(BkParseHTML, ScriptBodyWithStringsAndComments) {
    const std::string text =
        "<SCRIPT type=x>s = \"a<\\\"b\"; <!-- 'no string' --> t = '</script>';\n"
        "</SCRIPT >after";
    // With scripts on, the body comes as script events; each quoted string gives StringStart to
    // StringEnd with its quote. The escaped quote stays inside the first string, and the quotes
    // inside <!-- --> start no string. The </script> inside a string doesn't end the body, which
    // closes with ScriptEnd, ScriptSectionDone and ScriptDone before the closing tag.
    const Events expected = {
        "TagStart",
        "Tag",
        "TagRead SCRIPT",
        "Attr",
        "Parameter type",
        "AttrDone type=x",
        "TagDone <script type=x>",
        "TagEnd <script type=x>",
        "ScriptStart",
        "Script",
        "StringStart \"",
        "String \"",
        "StringDone \"a<\\\"b",
        "StringEnd \"a<\\\"b",
        "StringStart '",
        "String '",
        "StringDone '</script>",
        "StringEnd '</script>",
        "ScriptEnd",
        "ScriptSectionDone",
        "ScriptDone",
        "TagStart",
        "Tag",
        "CloseTagRead script",
        "Text",
        "TextDone after",
    };
    EXPECT_EQ(Read(text, {true, true, 0}), expected);

    // Without EnableScripts the body is ordinary text and tags.
    const Events plain = Read(text);
    // Without EnableScripts no script event is made, and </SCRIPT > arrives as an ordinary closing
    // tag.
    EXPECT_TRUE(std::find(plain.begin(), plain.end(), "ScriptStart") == plain.end());
    EXPECT_TRUE(std::find(plain.begin(), plain.end(), "CloseTagRead script") != plain.end());
}

TEST(BkParseHTML, ScriptEndIsMatchedIgnoringCaseAndSpace) {
    const Options scripts{true, true, 0};
    const struct {
        std::string text;
        bool ends;  // the body ends before the closing tag
    } cases[] = {
        {"<script>x</script>", true},   {"<script>x</ScRiPt>", true},
        {"<script>x< /script>", true},  {"<script>x<\r\n\t/script\n>", true},
        {"<script>x</scripts>", false}, {"<script>x</ script>", false},
        {"<script>x</scrip>", false},
    };
    // The closing tag is found ignoring case and white space, line breaks included, between < and
    // / and before >. Space between / and the name is not allowed, and the name must be exactly
    // script.
    for (const auto& c : cases) {
        const Events events = Read(c.text, scripts);
        // An unended body raises error 3, so no error means the body ended; a body that ended is
        // followed last by the closing tag.
        const bool unterminated = !Errors(c.text, scripts).empty();
        EXPECT_EQ(!unterminated, c.ends) << c.text;
        if (c.ends) {
            EXPECT_EQ(events.back(), "CloseTagRead script") << c.text;
        }
    }
}

TEST(BkParseHTML, ReadScriptStringTakesTheWholeTextAsABody) {
    TParseHTML parser;
    Recorder recorder(parser);
    // The whole text is script body, so </script> outside a string doesn't end it.
    parser.ReadScriptString("a = 'x'; </script> b = 1");
    const Events expected = {
        "ScriptStart",  "Script",    "StringStart '",     "String '",   "StringDone 'x",
        "StringEnd 'x", "ScriptEnd", "ScriptSectionDone", "ScriptDone",
    };
    EXPECT_EQ(recorder.events, expected);

    recorder.events.clear();
    std::istringstream stream("\"open");
    parser.ReadScriptStream(stream);
    // The unended string gives error 4 alone, with the text after the quote and no error 3 for the
    // body.
    EXPECT_EQ(recorder.Only("Error"), Events{"Error 4 Unterminated string in a script: open"});
}

TEST(BkParseHTML, StopFromAHandlerEndsReadingAfterThatEvent) {
    const std::string text = "<a>one<b x=1 y=2>two<c>";
    // Counting: <a> gives TagStart, Tag, TagRead, TagDone and TagEnd, and one adds Text and
    // TextDone, 7 in all. <b x=1 adds TagStart, Tag, TagRead, Attr, Parameter and AttrDone,
    // reaching 13. y adds three more and TagDone one, reaching 17.
    const struct {
        std::string stopAt;  // the event whose handler calls Stop(), the last one recorded
        std::size_t count;   // how many events were recorded
    } cases[] = {
        {"TextDone one", 7},
        {"AttrDone x=1", 13},
        {"TagDone <b x=1 y=2>", 17},
    };
    for (const auto& c : cases) {
        TParseHTML parser;
        Recorder recorder(parser);
        auto stopWhen = [&](TParseHTML& p) {
            if (recorder.events.back() == c.stopAt) p.Stop();
        };
        // Each wrapper keeps the Recorder's handler by value in inner and runs it first, so the
        // event is recorded before stopWhen looks at the last line.
        parser.OnTextDone = [&, inner = parser.OnTextDone](TParseHTML& p, const std::string& t) {
            inner(p, t);
            stopWhen(p);
        };
        parser.OnAttrDone = [&, inner = parser.OnAttrDone](TParseHTML& p, const TAttr& a) {
            inner(p, a);
            stopWhen(p);
        };
        parser.OnTagDone = [&, inner = parser.OnTagDone](TParseHTML& p, TTag& t) {
            inner(p, t);
            stopWhen(p);
        };
        parser.ReadString(text);
        EXPECT_EQ(recorder.events.size(), c.count) << c.stopAt;
        EXPECT_EQ(recorder.events.back(), c.stopAt);
    }
}

TEST(BkParseHTML, StopInOnErrorAndANewReadAfterAStop) {
    TParseHTML parser;
    Recorder recorder(parser);
    // Replaces the Recorder's error handler, so error lines here carry only the code.
    parser.OnError = [&](TParseHTML& p, int code, const std::string&, const std::string&) {
        recorder.events.push_back("Error " + std::to_string(code));
        p.Stop();
    };
    parser.ReadString("</x><a>");
    // Stop in OnError ends the read at once: </x> gives error 5 and <a> is never read.
    EXPECT_EQ(recorder.events, (Events{"TagStart", "Tag", "Error 5"}));

    recorder.events.clear();
    // The stop doesn't carry over; the next read goes to the end.
    parser.ReadString("<a>");
    EXPECT_EQ(recorder.events.back(), "TagEnd <a>");

    parser.Stop();  // outside a read: no effect on the next one
    recorder.events.clear();
    parser.ReadString("<a>");
    EXPECT_EQ(recorder.events.back(), "TagEnd <a>");
}

TEST(BkParseHTML, AHandlerMayReadWithTheSameReader) {
    TParseHTML parser;
    Events names;
    parser.OnTagDone = [&](TParseHTML& p, TTag& tag) {
        names.push_back(tag.Name());
        if (tag.Name() == "include") {
            // A nested read on the same parser: <stop> stops only this inner read, so <never>
            // isn't read, and the outer read then goes on to <b>.
            p.ReadString("<inner/><stop><never>");
            // CurrentLine is 3 again after the nested read, the line of <include> in the outer
            // text.
            names.push_back(tag.Name() + " " + std::to_string(p.CurrentLine()));
        }
        if (tag.Name() == "stop") p.Stop();
    };
    parser.ReadString("<a>\n\n<include>\n<b>");
    EXPECT_EQ(names, (Events{"a", "include", "inner/", "stop", "include 3", "b"}));
    EXPECT_EQ(parser.CurrentLine(), 4);
}

TEST(BkParseHTML, CurrentLineDuringAndAfterReading) {
    TParseHTML parser;
    std::vector<int> lines;
    parser.OnTagDone = [&](TParseHTML& p, TTag&) { lines.push_back(p.CurrentLine()); };
    parser.ReadString("<a>\r\n<b\r\nx=1>\r\n\r\n<c>\r\n");
    EXPECT_EQ(lines, (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(parser.CurrentLine(), 6);
    EXPECT_EQ(TParseHTML().CurrentLine(), 1);
}

TEST(BkParseHTML, FileStreamAndStringGiveTheSameEvents) {
    const std::string text =
        "<site name=\"Home\" url='http://x/' depth=3 active>\r\n"
        "  <filter text=\"*.zip\"></filter>\r\n"
        "</site>\r\n<!-- end -->";
    const std::string name = TemporaryFileName("bkparse");
    // Written in binary so the CR LF pairs reach the file unchanged.
    std::ofstream(name, std::ios::binary) << text;

    TParseHTML parser;
    Recorder recorder(parser);
    parser.ReadFile(name);
    const Events fromFile = recorder.events;
    DeleteFileIfExists(name);

    recorder.events.clear();
    std::istringstream stream(text);
    stream.ignore(10);  // read from the start whatever the position
    parser.ReadStream(stream);
    const Events fromStream = recorder.events;

    // The file, the stream and a fresh Read of the string must give identical event lists.
    EXPECT_EQ(fromFile, Read(text));
    EXPECT_EQ(fromStream, Read(text));
    EXPECT_TRUE(recorder.Only("Error").empty());
    // Only the opening tags site and filter give TagDone; the closing ones don't.
    EXPECT_EQ(recorder.Only("TagDone").size(), 2u);

    try {
        // The file was deleted above, so ReadFile raises an Exception naming it.
        parser.ReadFile(name);
        ADD_FAILURE() << "no error for a missing file";
    } catch (const Exception& e) {
        EXPECT_EQ(e.what(), "File not found: " + name);
    }
}

// The line CurrentLine gives at the end of text.
int LastLine(const std::string& text) {
    // When the text has any CR, only CRs count as line breaks, else LFs; a\r\nb\r\n has two CRs,
    // so the last line is 3.
    const auto crs = std::count(text.begin(), text.end(), '\r');
    const auto lfs = std::count(text.begin(), text.end(), '\n');
    return static_cast<int>((crs > 0 ? crs : lfs) + 1);
}

TEST(BkParseHTML, RandomBytesAreReadToTheEnd) {
    // Mostly the characters the reader reacts to, so that every path is taken.
    static const char kAlphabet[] = "<<>>/!-- \"\"''==?\\\r\nabSCRIPTscript\t\0\xff";
    // Built with a length because kAlphabet holds a NUL inside; sizeof minus 1 drops only the
    // terminator, keeping that NUL and 0xff as input.
    const std::string alphabet(kAlphabet, sizeof kAlphabet - 1);
    // A fixed seed repeats the same texts on every run.
    std::mt19937 random(20240611);
    const Options optionSets[] = {{true, true, 0}, {false, false, '?'}, {true, false, 0}};
    for (int round = 0; round < 3000; ++round) {
        // Lengths run from 0 to 119, the empty text included.
        std::string text(random() % 120, ' ');
        for (char& c : text) c = alphabet[random() % alphabet.size()];
        for (const Options& options : optionSets) {
            TParseHTML parser;
            parser.FreeTags = options.freeTags;
            parser.EnableScripts = options.enableScripts;
            parser.SpecialTagChar = options.specialTagChar;
            Recorder recorder(parser);
            parser.ReadString(text);
            // ASSERT stops at the first failing text and prints it; getting here at all means
            // ReadString returned for that text.
            ASSERT_EQ(parser.CurrentLine(), LastLine(text)) << text;
        }
    }
}

}  // namespace
}  // namespace quillon
