#pragma once

// The template engine behind the program's own pages. A template is ordinary
// HTML with commands written as tags opened by "<?", such as
// "<?ifquery command=FeedHaveItems>" ... "<?else>" ... "<?endif>",
// "<?whilequery command=FeedHaveItem>" ... "<?endwhile>",
// "<?insertquery command=FeedItemTitle>", "<?insertvar name=id>" and
// "<?insertfile filename=leftcol.mhtml>". The owner answers the queries.

#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/BkParseHTML.h"
#include "foundation/Exceptions.h"

namespace quillon {

// A "?whilequery" loop ends after this many passes even when its query never
// answers "F", so a handler that forgets to move on cannot hang the page: the
// page is rendered with the passes made so far and goes on after the loop.
// The program's longest lists (feed items, history, paused sites) stay far
// below it.
inline constexpr int kMaxLoopPasses = 10000;

// Raised by loading and rendering a template; the message is the user-facing text.
class EMetaException : public Exception {
public:
    using Exception::Exception;
};

enum TElementKind : std::uint8_t {
    ekTag = 0,         // Tag holds the tag, its name beginning with "?" for a command
    ekClosingTag = 1,  // Text holds the lower-case name
    ekText = 2,        // Text holds the text
    ekComment = 3,     // Text holds the text between "<!--" and "-->"
};

struct THTMLElement {
    TElementKind Kind = ekText;
    TTag Tag;
    std::string Text;
};

// A template read into a list of elements. Only tags opened by "<?" are read
// as tags; every other tag is text. Every "###TEMPLATEDIR###" of the source
// (ignoring case) is replaced by TemplateDir before reading. A load replaces
// the elements; a failed load keeps the previous ones.
class THTMLDocument {
public:
    std::string TemplateDir;

    // Errors: "File not found: <name>" when the file cannot be opened.
    void LoadFromFile(const std::string& fileName);
    // The built-in template ":/templates/<name>" of the Qt resource system.
    // Errors: "Resource not found: <name>".
    void LoadFromResource(const std::string& name);
    // The whole stream from its start (from the current position when it
    // cannot seek).
    void LoadFromStream(std::istream& stream);
    void LoadFromString(std::string_view text);

    const std::vector<THTMLElement>& Elements() const { return elements_; }
    int Count() const { return static_cast<int>(elements_.size()); }
    // 0-based; std::out_of_range outside the list.
    const THTMLElement& Element(int index) const { return elements_.at(index); }

private:
    std::vector<THTMLElement> elements_;
};

// A template document that can be rendered with its commands carried out.
class TMetaHTML : public THTMLDocument {
public:
    // Asked by "command", "insertquery", "ifquery" and "whilequery" with the
    // command's tag (its variables already replaced); answer starts empty. The
    // answer "F" is false for "ifquery" and "whilequery"; without a handler
    // "ifquery" is true and "whilequery" false. The handler must not load
    // another template into the document being rendered.
    using TQueryEvent = std::function<void(TMetaHTML& document, TTag& tag, std::string& answer)>;
    TQueryEvent OnQuery;

    // The variable store: each attribute is a variable, its name lower-case.
    TTag& Variables() { return variables_; }
    const TTag& Variables() const { return variables_; }
    // The variable of that name, ignoring case; nullptr when there is none.
    const TVariable* FindVariable(std::string_view name) const;
    // The variable of that name, ignoring case; added empty when there is none.
    // The reference is valid until the next variable is added.
    TVariable& Variable(std::string_view name);

    // Writes the document with its commands carried out. Every "%name%" in an
    // attribute value becomes the variable's text, "%%" becomes "%" and an
    // unclosed "%" ends the value. "insertfile" renders the named file (opened
    // as given, so relative to the current folder) with the same TemplateDir
    // and OnQuery but no variables, and writes "Error opening file "<name>"."
    // in place of a file that cannot be read or rendered, or that is nested
    // more than 16 files deep. Errors of the template itself raise
    // EMetaException after what was rendered before them has been written.
    void Render(std::ostream& stream);

private:
    TTag variables_;
};

}  // namespace quillon
