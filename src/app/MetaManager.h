#pragma once

// The generator of the program's own pages (the start page and the news
// pages): a template built into the program is rendered with the page's
// parameters, its queries answered from the site history or by the app://
// command handlers, and the result written to "welcome.html" in the output
// folder, where the panel shows it.
//
// Everything a page shows that came from a site, a server or a feed is
// HTML-escaped on its way into the page: the history's answers here, the
// answers of the command handlers here too, except the news feed's, whose
// handler hands out page text already.

#include <string>
#include <utility>
#include <vector>

namespace quillon {

class TCommandManager;
class TSiteHistory;
class TTag;

using TPageParameters = std::vector<std::pair<std::string, std::string>>;

// The colours of the generated pages. System leaves them to the browser's
// preferred colour scheme; the others follow the program's palette where the
// browser does not report it.
enum class TPageColours { System, Light, Dark };

// Main thread only (the command handlers are). The history and the
// dispatcher must outlive the manager.
class TMetaManager {
public:
    // templateFolder: where fragments and pictures are read from (the installed
    // resources' html folder); outputFolder: the data folder's "html" subfolder.
    TMetaManager(TSiteHistory& history, TCommandManager& commands, std::string templateFolder,
                 std::string outputFolder);

    // Generates the page (empty name = the last one) with the parameters and
    // writes it to OutputFile(), replacing it; returns the generated HTML.
    // The page is the built-in template named by the page name in upper case.
    // The name used becomes the last page name, also when the page fails.
    // Raises Exception "Error processing file: <name> "<message>"." when the
    // template is unknown or wrong, and EOSError when the file cannot be
    // written.
    std::string GeneratePage(const std::string& pageName, const TPageParameters& parameters);
    // Copies STYLES and WELCOME to "styles.css" / "welcome.mhtml" in the output
    // folder and generates "welcome" without parameters; returns the HTML.
    std::string PrepareStartPage();

    const std::string& LastPageName() const { return lastPageName_; }
    const TPageParameters& LastParameters() const { return lastParameters_; }
    std::string OutputFile() const;  // "<outputFolder>/welcome.html"
    // Given to every page as the variable "colorscheme" ("", "light", "dark");
    // a parameter of that name does not replace it.
    TPageColours Colours = TPageColours::System;

    const std::string& TemplateFolder() const { return templateFolder_; }
    const std::string& OutputFolder() const { return outputFolder_; }

    // The answer to one query of a page (an "ifquery", "whilequery",
    // "insertquery" or "command" tag whose first attribute is "command"): the
    // history queries are answered here, every other command is dispatched
    // as an app:// command. Raises EMetaException for a tag without
    // "command" first and for an unknown history attribute.
    std::string AnswerQuery(const TTag& tag);

private:
    // The history queries; false when the command is not one of them.
    bool AnswerHistory(const std::string& command, const TTag& tag, std::string& answer);
    std::string CurrentHistory(const std::string& attribute) const;
    std::string Dispatch(const std::string& command, const TTag& tag);

    TSiteHistory& history_;
    TCommandManager& commands_;
    std::string templateFolder_;
    std::string outputFolder_;
    int historyIndex_ = 0;
    std::string lastPageName_;
    TPageParameters lastParameters_;
};

}  // namespace quillon
