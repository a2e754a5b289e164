/*
 * Exercises a template document that loads text into elements (text, tag and comment) and renders
 * them to a stream, carrying out processing-instruction tags for conditions, loops, query output,
 * variables and included files. Every query goes to the OnQuery handler. The fixture installs a
 * handler that answers from a scripted queue per command and records each command asked and each
 * document that asked. Values written as %name% in attribute values are replaced from the
 * document's variables, and the template directory marker is replaced in the text before it is
 * read. Template errors surface as EMetaException after whatever was already written.
 */
#include "html/MetaHTML.h"

#include <gtest/gtest.h>

#include "support/TestSupport.h"

#include <deque>
#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillon {
namespace {

using Answers = std::map<std::string, std::deque<std::string>>;

// A document whose query handler answers each query with the next answer
// listed for its "command" attribute, and "F" once they are used up (so that
// a faulty loop still ends). The command "Echo" answers its "value" attribute.
class MetaHTMLTest : public ::testing::Test {
protected:
    // The answer string starts empty on each call. The handler records every query in asked_ and
    // queriedDocuments_ so that tests can check which parts were carried out.
    MetaHTMLTest() {
        meta_.OnQuery = [this](TMetaHTML& document, TTag& tag, std::string& answer) {
            EXPECT_EQ(answer, "");
            queriedDocuments_.push_back(&document);
            const std::string command = tag.Value("command");
            asked_.push_back(command);
            // Looking up an unlisted command creates an empty queue, so such a command answers "F"
            // from the first query.
            std::deque<std::string>& queue = answers_[command];
            // "Echo" answers from the tag's value, which lets tests see attribute values after
            // variable replacement.
            if (command == "Echo") {
                answer = tag.Value("value");
            } else if (queue.empty()) {
                answer = "F";
            } else {
                answer = queue.front();
                queue.pop_front();
            }
        };
    }

    // Replaces the scripted answers, clears the query log, reloads the text and renders it into a
    // string, so no elements carry over from an earlier call.
    std::string Render(std::string_view text, Answers answers = {}) {
        answers_ = std::move(answers);
        asked_.clear();
        meta_.LoadFromString(text);
        std::ostringstream out;
        meta_.Render(out);
        return out.str();
    }

    // What a failing render left behind: the exception message and the partial output.
    struct Failure {
        std::string message;
        std::string output;  // what was written before the error
    };

    // The output is read after the exception, so it shows everything written before the error.
    // Unlike Render, the query log is not cleared.
    Failure RenderFailing(std::string_view text, Answers answers = {}) {
        answers_ = std::move(answers);
        meta_.LoadFromString(text);
        std::ostringstream out;
        try {
            meta_.Render(out);
        } catch (const EMetaException& error) {
            return {error.what(), out.str()};
        }
        ADD_FAILURE() << "rendered without an error: " << out.str();
        return {};
    }

    // The document under test. Its handler captures this fixture.
    TMetaHTML meta_;
    Answers answers_;
    std::vector<std::string> asked_;
    std::vector<TMetaHTML*> queriedDocuments_;
};

// One render case: the template, the answers per command, and the expected output.
struct RenderCase {
    std::string text;
    Answers answers;
    std::string expected;
};

// An answer counts as false only if it is exactly "F". An empty answer or "f" is true.
TEST_F(MetaHTMLTest, IfQueryRendersOnePart) {
    const std::string ifElse = "<?ifquery command=X>A<?else>B<?endif>";
    // With X true and Y false this renders "a", then "c" from Y's else part, then "d", and skips
    // "e", giving "acd.".
    const std::string nested =
        "<?ifquery command=X>a<?ifquery command=Y>b<?else>c<?endif>d<?else>e<?endif>.";
    const RenderCase cases[] = {
        {ifElse, {{"X", {"F"}}}, "B"},
        {ifElse, {{"X", {""}}}, "A"},
        {ifElse, {{"X", {"T"}}}, "A"},
        {ifElse, {{"X", {"f"}}}, "A"},  // only "F" is false
        {"<?ifquery command=X><?else>B<?endif>", {{"X", {"F"}}}, "B"},
        {"<?ifquery command=X><?else>B<?endif>", {{"X", {"T"}}}, ""},
        {"<?ifquery command=X>a<?endif>b", {{"X", {"F"}}}, "b"},
        {nested, {{"X", {"T"}}, {"Y", {"T"}}}, "abd."},
        {nested, {{"X", {"T"}}, {"Y", {"F"}}}, "acd."},
        {nested, {{"X", {"F"}}}, "e."},
        // Levels of every kind inside a skipped part are passed whole.
        {"<?ifquery command=X><?whilequery command=W>w<?endwhile><?ifvar name=v>"
         "<?else><?endif><?else>e<?endif>",
         {{"X", {"F"}}},
         "e"},
    };
    for (const RenderCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Render(c.text, c.answers), c.expected);
    }
}

// X answers "F", so Q and Y inside the skipped part are never asked and only X and C appear.
TEST_F(MetaHTMLTest, SkippedPartsAskNothing) {
    Render(
        "<?ifquery command=X><?insertquery command=Q><?ifquery command=Y>y<?endif><?else>"
        "<?command command=C><?endif>",
        {{"X", {"F"}}});
    EXPECT_EQ(asked_, (std::vector<std::string>{"X", "C"}));

    // With X true the else part is skipped, so Q is never asked.
    Render("<?ifquery command=X>a<?else><?insertquery command=Q><?endif>", {{"X", {"T"}}});
    EXPECT_EQ(asked_, std::vector<std::string>{"X"});
}

// W answers T, T and then F once its queue is used up, so the body runs twice and V supplies "1"
// and "2".
TEST_F(MetaHTMLTest, WhileQueryRepeatsUntilTheAnswerIsF) {
    const std::string nested =
        "<?whilequery command=Outer>(<?whilequery command=Inner>i<?endwhile>)<?endwhile>.";
    // In the nested case, Outer's three passes take Inner answers T,F, then T,T,F, then F,
    // printing "(i)", "(ii)" and "()". Outer then answers F.
    const RenderCase cases[] = {
        {"<?whilequery command=W>[<?insertquery command=V>]<?endwhile>",
         {{"W", {"T", "T"}}, {"V", {"1", "2"}}},
         "[1][2]"},
        {"a<?whilequery command=W>x<?endwhile>b", {}, "ab"},
        {nested,
         {{"Outer", {"T", "T", "T"}}, {"Inner", {"T", "F", "T", "T", "F", "F"}}},
         "(i)(ii)()."},
        {"<?whilequery command=W><?ifquery command=X>x<?else>y<?endif><?endwhile>",
         {{"W", {"T", "T"}}, {"X", {"T", "F"}}},
         "xy"},
    };
    for (const RenderCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Render(c.text, c.answers), c.expected);
    }
}

// The loop's query is asked before each pass, including the last one that ends it, so W is asked
// three times and C twice.
TEST_F(MetaHTMLTest, WhileQueryAsksAgainOnEveryPass) {
    Render("<?whilequery command=W><?command command=C><?endwhile>", {{"W", {"T", "T"}}});
    EXPECT_EQ(asked_, (std::vector<std::string>{"W", "C", "W", "C", "W"}));
}

// A handler that never answers "F" (a page whose "next" command is missing)
// still gets its page: each loop stops after kMaxLoopPasses passes, counted
// afresh every time the loop is entered, and the page goes on after it.
TEST_F(MetaHTMLTest, ALoopWhoseQueryNeverEndsStopsAtTheMaximum) {
    // Outer answers T twice and then F. Inner answers T on every query, so each entry into the
    // inner loop runs to the maximum.
    int outerPasses = 0;
    int innerPasses = 0;
    meta_.OnQuery = [&](TMetaHTML&, TTag& tag, std::string& answer) {
        const std::string command = tag.Value("command");
        if (command == "Outer") answer = ++outerPasses <= 2 ? "T" : "F";
        if (command == "Inner") answer = "T";
        if (command == "Count") ++innerPasses;
    };
    meta_.LoadFromString(
        "a<?whilequery command=Outer><?whilequery command=Inner>"
        "<?command command=Count><?endwhile>|<?endwhile>b");
    std::ostringstream out;
    meta_.Render(out);
    EXPECT_EQ(out.str(), "a||b");
    // The inner loop is entered twice and runs kMaxLoopPasses passes each time, because the count
    // starts over on each entry.
    EXPECT_EQ(innerPasses, 2 * kMaxLoopPasses);
}

// A feed list as the program's pages show it: the handler walks real data.
TEST_F(MetaHTMLTest, RendersNestedLoopsDrivenByTheQueryHandler) {
    // feed and item are cursors that the handler moves. NextFeed resets item to -1, so each feed's
    // items start again from the first.
    struct Feed {
        std::string title;
        std::vector<std::string> items;
    };
    const std::vector<Feed> feeds = {{"News", {"One", "Two & Three"}}, {"Quiet", {}}};
    int feed = -1;
    int item = -1;
    meta_.OnQuery = [&](TMetaHTML&, TTag& tag, std::string& answer) {
        const std::string command = tag.Value("command");
        if (command == "NextFeed") {
            item = -1;
            answer = ++feed < static_cast<int>(feeds.size()) ? "T" : "F";
        } else if (command == "FeedHaveItems") {
            // FeedHaveItems chooses between the ordered list and the "no items" text for the
            // current feed.
            answer = feeds[feed].items.empty() ? "F" : "T";
        } else if (command == "NextItem") {
            answer = ++item < static_cast<int>(feeds[feed].items.size()) ? "T" : "F";
        } else if (command == "FeedTitle") {
            answer = feeds[feed].title;
        } else if (command == "ItemTitle") {
            answer = feeds[feed].items[item];
        }
    };
    meta_.LoadFromString(
        "<ul>\n"
        "<?whilequery command=NextFeed><li><b><?insertquery command=FeedTitle></b>\n"
        "<?ifquery command=FeedHaveItems><ol>"
        "<?whilequery command=NextItem><li><?insertquery command=ItemTitle></li><?endwhile>"
        "</ol><?else><i>no items</i><?endif></li>\n"
        "<?endwhile></ul>\n");
    std::ostringstream out;
    meta_.Render(out);
    // Answers are written as given, so "Two & Three" keeps its bare "&".
    EXPECT_EQ(out.str(),
              "<ul>\n"
              "<li><b>News</b>\n"
              "<ol><li>One</li><li>Two & Three</li></ol></li>\n"
              "<li><b>Quiet</b>\n"
              "<i>no items</i></li>\n"
              "</ul>\n");
}

// Tags inside a comment are neither asked nor checked for balance, so an unmatched endwhile there
// raises no error.
TEST_F(MetaHTMLTest, CommentsAreNeitherWrittenNorCarriedOut) {
    EXPECT_EQ(Render("a<!-- <?insertquery command=FeedItemDate> -->b"), "ab");
    EXPECT_TRUE(asked_.empty());
    EXPECT_EQ(Render("<!-- <?ifquery command=X> -->x<!-- <?endwhile> -->"), "x");
    EXPECT_TRUE(asked_.empty());
}

TEST_F(MetaHTMLTest, AttributeValuesHaveTheirVariablesReplaced) {
    // Variable lookup ignores case, so "%ID%" and "%name%" find these values.
    meta_.Variable("id").SetAsInteger(7);
    meta_.Variable("Name").SetAsString("Ann");
    const std::pair<std::string, std::string> cases[] = {
        {"%id%", "7"},       {"100%%", "100%"},    {"a%ID%b%name%", "a7bAnn"},
        {"%id%%%", "7%"},    {"50%%%id%", "50%7"}, {"x%id", "x"},  // an unclosed "%" ends the value
        {"x%id%y%z", "x7y"}, {"plain", "plain"},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(Render("<?insertquery command=Echo value=\"" + value + "\">"), expected);
    }
}

TEST_F(MetaHTMLTest, VariablesAreReplacedAfreshOnEveryRender) {
    meta_.Variable("id").SetAsInteger(1);
    // The variable is replaced when rendering, not when loading. Setting "ID" updates the same
    // variable as "id", so the second render writes 2.
    EXPECT_EQ(Render("<?insertquery command=Echo value=%id%>"), "1");
    meta_.Variable("ID").SetAsInteger(2);
    std::ostringstream again;
    meta_.Render(again);
    EXPECT_EQ(again.str(), "2");
    // The stored tag keeps "%id%", so each render replaces from the current values.
    EXPECT_EQ(meta_.Element(0).Tag.Value("value"), "%id%");
}

TEST_F(MetaHTMLTest, OnQueryReceivesTheDocumentAndTheReplacedTag) {
    meta_.Variable("feed").SetAsString("3");
    std::string seen;
    // The handler receives the rendering document and a tag whose values are already replaced. The
    // tag name includes the leading "?".
    meta_.OnQuery = [&](TMetaHTML& document, TTag& tag, std::string&) {
        EXPECT_EQ(&document, &meta_);
        seen = tag.Name() + " " + tag.Value("command") + " " + tag.Value("feed");
    };
    EXPECT_EQ(Render("<?command command=Open feed=%feed%>"), "");
    EXPECT_EQ(seen, "?command Open 3");
}

TEST_F(MetaHTMLTest, InsertVarWritesTheVariable) {
    // A true boolean is written as "1", and variable names ignore case. An unknown name writes
    // nothing here, unlike an unknown %name% in a value, which is an error.
    meta_.Variable("flag").SetAsBoolean(true);
    meta_.Variable("title").SetAsString("Home");
    meta_.Variables().Add("empty", "", 0, false);
    EXPECT_EQ(Render("[<?insertvar name=flag>|<?insertvar name=TITLE>|<?insertvar name=nope>|"
                     "<?insertvar name=empty>]"),
              "[1|Home||]");
}

TEST_F(MetaHTMLTest, WithoutAHandlerIfIsTrueAndWhileIsFalse) {
    // With no handler, a while loop never runs, an if takes its first part, and insertquery writes
    // nothing.
    meta_.OnQuery = nullptr;
    EXPECT_EQ(Render("a<?whilequery command=W>x<?endwhile>b<?ifquery command=X>c<?else>d<?endif>"
                     "<?insertquery command=Q>"),
              "abc");
}

TEST_F(MetaHTMLTest, TemplateErrorsStopRenderingAfterWhatWasWritten) {
    // The second else in a row is an error. Output before it is "A" when X is true and "B" when X
    // is false.
    const std::string twoElses = "<?ifquery command=X>A<?else>B<?else>C<?endif>";
    struct Case {
        std::string text;
        Answers answers;
        std::string message;
        std::string output;
    };
    // Each case gives the message and the exact output written before rendering stopped.
    const Case cases[] = {
        {"a<?endif>b", {}, "EndIf without If or Else", "a"},
        {"a<?endwhile>", {}, "EndWhile without While", "a"},
        {"<?else>", {}, "Else without If", ""},
        {twoElses, {{"X", {"T"}}}, "Else without If", "A"},
        {twoElses, {{"X", {"F"}}}, "Else without If", "B"},
        {"<?whilequery command=W>w<?else><?endwhile>", {{"W", {"T"}}}, "Else without If", "w"},
        {"<?whilequery command=W><?ifquery command=X>x<?endwhile>",
         {{"W", {"T"}}, {"X", {"T"}}},
         "EndWhile without While",
         "x"},
        {"<?ifquery command=X>x<?endwhile>", {{"X", {"T"}}}, "EndWhile without While", "x"},
        // the reserved "ifvar" opens nothing when rendering
        {"<?ifvar name=a>x<?endif>", {}, "EndIf without If or Else", "x"},
        // errors found while skipping
        {"<?ifquery command=X><?whilequery command=W><?endif>",
         {{"X", {"F"}}},
         "EndIf without Else or If",
         ""},
        {"<?ifquery command=X><?ifquery command=Y><?endwhile><?endif>",
         {{"X", {"F"}}},
         "EndWhile without While",
         ""},
        {"<?whilequery command=W><?else><?endwhile>", {{"W", {"F"}}}, "Else without If", ""},
        {"<?ifquery command=X>a<?else>b<?ifquery command=Y>c<?else>d<?else>e<?endif><?endif>",
         {{"X", {"T"}}},
         "Else without If",
         "a"},
        // levels left open: the innermost one is reported
        {"a<?ifquery command=X>b", {{"X", {"T"}}}, "Unterminated If", "ab"},
        {"a<?ifquery command=X>b", {{"X", {"F"}}}, "Unterminated If", "a"},
        {"a<?ifquery command=X>b<?else>c", {{"X", {"T"}}}, "Unterminated If", "ab"},
        {"a<?ifquery command=X>b<?else>c", {{"X", {"F"}}}, "Unterminated If", "ac"},
        {"a<?whilequery command=W>b", {{"W", {"T"}}}, "Unterminated While", "ab"},
        {"a<?whilequery command=W>b", {{"W", {"F"}}}, "Unterminated While", "a"},
        {"<?whilequery command=W><?ifquery command=X>", {{"W", {"F"}}}, "Unterminated If", ""},
        {"<?ifquery command=X><?whilequery command=W>", {{"X", {"F"}}}, "Unterminated While", ""},
        {"<?whilequery command=W>w<?ifquery command=X>x<?endif>",
         {{"W", {"T"}}, {"X", {"T"}}},
         "Unterminated While",
         "wx"},
        // command errors
        {"a<?insertquery command=Echo value=%nope%>", {}, "Unknown variable: nope", "a"},
        {"a<?insertvar id=x>", {}, "insertvar command must have a \"name\" parameter.", "a"},
        {"a<?insertfile file=x>", {}, "InsertFile file name not found", "a"},
    };
    // RenderFailing records a test failure if no exception is thrown.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Failure failure = RenderFailing(c.text, c.answers);
        EXPECT_EQ(failure.message, c.message);
        EXPECT_EQ(failure.output, c.output);
    }
}

// The template error can be caught as the program's Exception type.
TEST_F(MetaHTMLTest, ErrorsAreProgramExceptions) {
    meta_.LoadFromString("<?endif>");
    std::ostringstream out;
    EXPECT_THROW(meta_.Render(out), Exception);
}

// Makes a folder the current one for the scope.
class ScopedCurrentFolder {
public:
    // Saves the current folder and restores it when the scope ends. Copying is deleted, so the
    // restore happens only once.
    explicit ScopedCurrentFolder(const std::string& folder)
        : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~ScopedCurrentFolder() { std::filesystem::current_path(old_); }
    ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
    ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

private:
    std::filesystem::path old_;
};

// Adds a temporary folder for files that templates include.
class InsertFileTest : public MetaHTMLTest {
protected:
    testing::TempFolder folder_;
};

// part.mhtml is rendered with this document's TemplateDir and handler, so X writes root +
// "tpl/x.png" and Q writes "q". The recorded document differs from meta_, so the included file is
// rendered by a document of its own.
TEST_F(InsertFileTest, RendersTheFileWithTheSameTemplateDirAndHandler) {
    folder_.Write("part.mhtml",
                  "<?ifquery command=X>###TEMPLATEDIR###/x.png<?endif>"
                  "<?insertquery command=Q>");
    meta_.TemplateDir = folder_.Root() + "tpl";
    folder_.Write("tpl/inner.mhtml", "<?insertquery command=Q>");
    folder_.Write("tpl/outer.mhtml", "(<?insertfile filename=\"###TEMPLATEDIR###/inner.mhtml\">)");

    EXPECT_EQ(Render("[<?insertfile filename=\"" + folder_.Path("part.mhtml") + "\">]",
                     {{"X", {"T"}}, {"Q", {"q"}}}),
              "[" + folder_.Root() + "tpl/x.pngq]");
    EXPECT_EQ(asked_, (std::vector<std::string>{"X", "Q"}));
    ASSERT_EQ(queriedDocuments_.size(), 2u);
    EXPECT_NE(queriedDocuments_[0], &meta_);

    // The marker is also replaced in the included file's name, and in the file it includes in
    // turn.
    EXPECT_EQ(
        Render("[<?insertfile filename=\"###TEMPLATEDIR###/outer.mhtml\">]", {{"Q", {"deep"}}}),
        "[(deep)]");
}

TEST_F(InsertFileTest, RelativeNamesAreFoundInTheCurrentFolder) {
    folder_.Write("left.mhtml", "left");
    folder_.Write("sub/right.mhtml", "right");
    // Relative names are resolved against the current folder, so the folder is switched for the
    // scope.
    ScopedCurrentFolder current(folder_.Root());
    EXPECT_EQ(Render("<?insertfile filename=left.mhtml>|<?insertfile filename=sub/right.mhtml>"),
              "left|right");
}

// Each of these names gives the same error text in place of the file, and the rest of the page
// goes on. The cases are a missing file, a folder, a file with a template error, and a file whose
// %id% is not found even though id is set on the including document.
TEST_F(InsertFileTest, AFileThatCannotBeReadOrRenderedIsReplacedByAnErrorText) {
    folder_.Write("folder/x", "");
    folder_.Write("broken.mhtml", "partial<?endif>");
    folder_.Write("vars.mhtml", "<?insertquery command=Echo value=%id%>");
    meta_.Variable("id").SetAsInteger(1);
    for (const std::string name : {"missing.mhtml", "folder", "broken.mhtml", "vars.mhtml"}) {
        const std::string path = folder_.Path(name);
        SCOPED_TRACE(path);
        EXPECT_EQ(Render("a<?insertfile filename=\"" + path + "\">b"),
                  "aError opening file \"" + path + "\".b");
    }
}

// The top document and 16 nested includes each write "(", giving 17. The next include is replaced
// by the error text, and each level then writes its ")".
TEST_F(InsertFileTest, AFileThatIncludesItselfStopsSixteenLevelsDeep) {
    const std::string path = folder_.Write("self.mhtml", "(<?insertfile filename=self.mhtml>)");
    ScopedCurrentFolder current(folder_.Root());
    meta_.LoadFromFile(path);
    std::ostringstream out;
    meta_.Render(out);
    EXPECT_EQ(out.str(),
              std::string(17, '(') + "Error opening file \"self.mhtml\"." + std::string(17, ')'));
}

// The marker is matched without regard to case, in page text and in attribute values alike. The
// Echo output therefore follows the replaced lowercase marker directly.
TEST_F(MetaHTMLTest, TemplateDirReplacesEveryMarkerBeforeReading) {
    meta_.TemplateDir = "/usr/share/quillon";
    EXPECT_EQ(Render("<img src=\"###TEMPLATEDIR###/a.png\"> ###templatedir###"
                     "<?insertquery command=Echo value=###TEMPLATEDIR###/b.css>"),
              "<img src=\"/usr/share/quillon/a.png\"> /usr/share/quillon/usr/share/quillon/b.css");
    // the replacement is read as template text
    meta_.TemplateDir = "<?insertquery command=Echo value=cmd>";
    EXPECT_EQ(Render("###TEMPLATEDIR###!"), "cmd!");
}

TEST_F(MetaHTMLTest, LoadingBuildsTheElementList) {
    // The text, the tag and the comment each become one element. Tag values are stored without
    // their quotes, and the comment without its delimiters.
    meta_.LoadFromString("a<?insertquery command=X value='v'><!--c-->");
    ASSERT_EQ(meta_.Count(), 3);
    EXPECT_EQ(meta_.Element(0).Kind, ekText);
    EXPECT_EQ(meta_.Element(0).Text, "a");
    EXPECT_EQ(meta_.Element(1).Kind, ekTag);
    EXPECT_EQ(meta_.Element(1).Tag.Name(), "?insertquery");
    EXPECT_EQ(meta_.Element(1).Tag.Value("value"), "v");
    EXPECT_EQ(meta_.Element(2).Kind, ekComment);
    EXPECT_EQ(meta_.Element(2).Text, "c");
    EXPECT_THROW(meta_.Element(3), std::out_of_range);
    EXPECT_THROW(meta_.Element(-1), std::out_of_range);

    // Loading again replaces the earlier elements.
    meta_.LoadFromString("b");
    ASSERT_EQ(meta_.Count(), 1);
    EXPECT_EQ(meta_.Element(0).Text, "b");
}

TEST_F(MetaHTMLTest, LoadsFromFilesAndStreams) {
    testing::TempFolder folder;
    meta_.TemplateDir = "/t";
    meta_.LoadFromFile(folder.Write("a.mhtml", "file ###TEMPLATEDIR###"));
    std::ostringstream fromFile;
    meta_.Render(fromFile);
    EXPECT_EQ(fromFile.str(), "file /t");

    std::istringstream stream("stream ###TEMPLATEDIR###");
    // Skipping three characters has no effect, because loading reads the stream from its start.
    stream.ignore(3);  // a stream is read from its start
    meta_.LoadFromStream(stream);
    std::ostringstream fromStream;
    meta_.Render(fromStream);
    EXPECT_EQ(fromStream.str(), "stream /t");

    const std::string missing = folder.Path("missing.mhtml");
    try {
        meta_.LoadFromFile(missing);
        ADD_FAILURE() << "loaded a missing file";
    } catch (const EMetaException& error) {
        EXPECT_EQ(std::string(error.what()), "File not found: " + missing);
    }
    // The failed load leaves the single text element from the stream in place.
    EXPECT_EQ(meta_.Count(), 1);  // a failed load keeps the elements
}

TEST_F(MetaHTMLTest, LoadsBuiltInTemplatesByName) {
    meta_.TemplateDir = "/res";
    meta_.LoadFromResource("greeting.mhtml");
    std::ostringstream named;
    // answers_ is set directly because Render is not used here, and the resource's HaveName and
    // Name queries take these answers.
    answers_ = {{"HaveName", {"T"}}, {"Name", {"Ann"}}};
    meta_.Render(named);
    EXPECT_EQ(named.str(),
              "<link rel=\"stylesheet\" href=\"/res/styles.css\">\n"
              "<p>Hello, Ann!</p>\n");

    try {
        meta_.LoadFromResource("nope.mhtml");
        ADD_FAILURE() << "loaded a missing resource";
    } catch (const EMetaException& error) {
        EXPECT_EQ(std::string(error.what()), "Resource not found: nope.mhtml");
    }
}

}  // namespace
}  // namespace quillon
