/*
 * Renders the program's own pages from built-in templates and answers the queries those templates
 * make while rendering. GeneratePage fills a TMetaHTML with the page parameters and the colour
 * scheme, routes every query tag to AnswerQuery and writes the result to welcome.html in the
 * output folder. History commands walk history_ through the shared cursor historyIndex_. Every
 * other command goes to the command dispatcher with the tag's attributes, and its answer is
 * escaped for the page.
 */
#include "app/MetaManager.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sstream>
#include <string_view>

#include "foundation/Commands.h"
#include "foundation/Escaping.h"
#include "foundation/FileUtils.h"
#include "foundation/HttpDate.h"
#include "foundation/SysUtil2.h"
#include "html/MetaHTML.h"
#include "sitemodel/Site.h"
#include "sitemodel/SiteHistory.h"

namespace quillon {
namespace {

constexpr std::string_view kOutputName = "welcome.html";

// Text for a page, in an element or in a double- or single-quoted attribute.
std::string PageText(std::string_view text) {
    return ReplaceString(XMLEncodeAttribute(text), "'", "&#39;");
}

// The news feed's handler escapes its own answers (they are page text).
bool AnswersPageText(std::string_view command) {
    // A prefix test: any command beginning with feed is passed through unescaped, so its answers
    // are not escaped twice.
    return StartsText("feed", command);
}

std::string WithoutSlash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::string ColourSchemeName(TPageColours colours) {
    switch (colours) {
        case TPageColours::Light:
            return "light";
        case TPageColours::Dark:
            return "dark";
        case TPageColours::System:
            break;
    }
    // System gives an empty scheme name.
    return {};
}

// A template built into the program (":/templates/<name>").
std::string ResourceText(const std::string& name) {
    QFile file(QStringLiteral(":/templates/") + QString::fromStdString(name));
    // A missing template is an error, not an empty page.
    if (!file.open(QIODevice::ReadOnly)) throw Exception("Resource not found: " + name);
    const QByteArray bytes = file.readAll();
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// What "currenthistory" tells about the site of the current history entry.
struct THistoryAttribute {
    std::string_view name;
    bool boolean;  // "F" when the entry's site is gone, else ""
    std::string (*answer)(const TSite& site);
};

bool WasResumed(const TSite& site) {
    return site.LastAction() == saContinueStrip || site.LastAction() == saContinueUpdate;
}

// Looked up by lower-cased name in CurrentHistory; each answer function gets the site of the entry
// at historyIndex_.
const THistoryAttribute kHistoryAttributes[] = {
    {"date", false, [](const TSite& site) { return PageText(ShortDateText(site.LastUpdate())); }},
    {"time", false, [](const TSite& site) { return PageText(ShortTimeText(site.LastUpdate())); }},
    {"name", false, [](const TSite& site) { return PageText(site.Name()); }},
    {"wasupdated", true,
     [](const TSite& site) { return BooleanResult(site.LastAction() == saUpdate); }},
    {"wasresumed", true, [](const TSite& site) { return BooleanResult(WasResumed(site)); }},
    {"wasstripped", true,
     [](const TSite& site) { return BooleanResult(site.LastAction() == saStrip); }},
    {"newpagecount", false,
     [](const TSite& site) { return std::to_string(site.NewPages() + site.ChangedPages()); }},
    {"siteid", false, [](const TSite& site) { return std::to_string(site.Id); }},
    {"haveicon", true,
     [](const TSite& site) {
         // An icon counts only when its path is set and FileSizeOf does not report a negative
         // size.
         return BooleanResult(!site.IconFile().empty() && FileSizeOf(site.IconFile()) >= 0);
     }},
    {"icon", false, [](const TSite& site) { return PageText(site.IconFile()); }},
};

}  // namespace

TMetaManager::TMetaManager(TSiteHistory& history, TCommandManager& commands,
                           std::string templateFolder, std::string outputFolder)
    : history_(history),
      commands_(commands),
      templateFolder_(WithoutSlash(std::move(templateFolder))),
      outputFolder_(WithoutSlash(std::move(outputFolder))) {}

std::string TMetaManager::OutputFile() const {
    return outputFolder_ + "/" + std::string(kOutputName);
}

std::string TMetaManager::GeneratePage(const std::string& pageName,
                                       const TPageParameters& parameters) {
    // An empty name re-renders the last page.
    const std::string name = pageName.empty() ? lastPageName_ : pageName;
    lastPageName_ = name;
    lastParameters_ = parameters;

    TMetaHTML page;
    page.TemplateDir = templateFolder_;
    for (const auto& [parameter, value] : parameters) page.Variable(parameter).SetAsString(value);
    // Set last: it lands in the page unescaped, so no parameter may replace it.
    page.Variable("colorscheme").SetAsString(ColourSchemeName(Colours));
    // Queries are answered during Render in template order, which lets the history cursor advance
    // from tag to tag.
    page.OnQuery = [this](TMetaHTML&, TTag& tag, std::string& answer) {
        answer = AnswerQuery(tag);
    };
    std::ostringstream html;
    try {
        // The upper-cased page name is the resource name, so "welcome" matches the WELCOME
        // template that PrepareStartPage uses.
        page.LoadFromResource(UpperCase(name));
        page.Render(html);
    } catch (const EMetaException& error) {
        // Only template errors are rewrapped with the page name; other exceptions pass through
        // unchanged.
        throw Exception("Error processing file: " + name + " \"" + error.what() + "\".");
    }
    ForceDirectories(outputFolder_);
    // Written only after a successful render, so a failing page leaves the previous file in place.
    ReplaceFileDurably(OutputFile(), html.str());
    return html.str();
}

std::string TMetaManager::PrepareStartPage() {
    ForceDirectories(outputFolder_);
    // The stylesheet and the welcome template are copied into the output folder before the welcome
    // page is rendered.
    ReplaceFileDurably(outputFolder_ + "/styles.css", ResourceText("STYLES"));
    ReplaceFileDurably(outputFolder_ + "/welcome.mhtml", ResourceText("WELCOME"));
    return GeneratePage("welcome", {});
}

std::string TMetaManager::AnswerQuery(const TTag& tag) {
    // The command must be the tag's first attribute; anything else is a template error.
    if (tag.Attrs().empty() || tag.Attrs().front().name != "command")
        throw EMetaException("The first parameter of " + tag.Name() + " must be \"command\"");
    const std::string command = LowerCase(tag.Attrs().front().value.AsString());
    std::string answer;
    // History commands are handled here first, and every other name goes to the dispatcher.
    if (!AnswerHistory(command, tag, answer)) answer = Dispatch(command, tag);
    return answer;
}

bool TMetaManager::AnswerHistory(const std::string& command, const TTag& tag, std::string& answer) {
    if (command == "firsthistory") {
        // firsthistory and nexthistory only move the cursor and answer empty. With two entries:
        // firsthistory, morehistory T, nexthistory, morehistory T, nexthistory, morehistory F.
        historyIndex_ = 0;
    } else if (command == "nexthistory") {
        ++historyIndex_;
    } else if (command == "morehistory") {
        answer = BooleanResult(historyIndex_ < history_.Count());
    } else if (command == "havehistory") {
        answer = BooleanResult(history_.Count() > 0);
    } else if (command == "currenthistory") {
        answer = CurrentHistory(LowerCase(tag.Value("attr")));
    } else {
        return false;
    }
    return true;
}

std::string TMetaManager::CurrentHistory(const std::string& attribute) const {
    for (const THistoryAttribute& known : kHistoryAttributes) {
        // Unknown names fall through to the throw after the loop.
        if (known.name != attribute) continue;
        const TSite* site = history_.Item(historyIndex_);
        // With no site at the cursor, boolean attributes answer F and the others give empty text.
        if (site == nullptr) return known.boolean ? BooleanResult(false) : std::string();
        return known.answer(*site);
    }
    throw EMetaException("Unknown history attribute: '" + attribute + "'");
}

std::string TMetaManager::Dispatch(const std::string& command, const TTag& tag) {
    TCommand request(command);
    // Every attribute is copied, the command attribute included, so handlers see the tag as
    // written.
    for (const TAttr& attr : tag.Attrs()) request.Attrs().push_back(attr);
    std::string result;
    commands_.Dispatch(request, result);
    return AnswersPageText(command) ? result : PageText(result);
}

}  // namespace quillon
