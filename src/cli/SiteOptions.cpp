/*
 * Copies the command-line options onto a TSite record. Each optional setting is written only when
 * it was given, so everything else keeps its new-site value. Address rules and an optional
 * advanced expression are added next, then the login settings. A rejected rule value or expression
 * becomes an ECommandLineError quoting the text, and the site stays partly set.
 */
#include "cli/SiteOptions.h"

#include <cstdlib>

#include "sitemodel/EvalFilters.h"
#include "sitemodel/Site.h"

namespace quillon {
namespace {

// The value is checked before anything is appended, so a rejected value adds no rule. The rule
// that is added matches the value anywhere in the entire path.
void AddAddressRule(TSite& site, TFilterKind kind, const std::string& text) {
    try {
        CheckFilterValue(text);
    } catch (const Exception& e) {
        throw ECommandLineError("filter \"" + text + "\": " + e.what());
    }
    TFilterItem item;
    item.Kind = kind;
    item.Field = fldEntirePath;
    item.Match = fmContains;
    item.Value = text;
    site.Filters().Items().push_back(item);
}

void ApplyFilters(TSite& site, const TSiteOptions& options) {
    for (const std::string& text : options.Includes) AddAddressRule(site, fkInclude, text);
    for (const std::string& text : options.Excludes) AddAddressRule(site, fkExclude, text);
    if (options.Filter) {
        site.SetAdvancedFiltering(true);
        site.SetAdvancedExpression(*options.Filter);
    }
    try {
        // ItemsComplete runs only once every rule and the expression are in place. Without
        // --filter, its error quotes an empty expression.
        site.Filters().ItemsComplete();
    } catch (const EExpressionError& e) {
        throw ECommandLineError("filter expression \"" + options.Filter.value_or("") +
                                "\": " + e.what());
    }
}

void ApplyLogin(TSite& site, const TSiteOptions& options, const std::string& password) {
    // With none of the three login options given, the site's login settings stay untouched.
    if (!options.User && !options.LoginUrl && !options.HttpLogin) return;
    site.SetLogin(true);
    if (options.User) {
        site.SetUserName(*options.User);
        site.SetPassword(password);
    } else {
        // With no user name, the site is set to prompt for one instead of taking password.
        site.SetAuthPrompt(true);
    }
    if (options.LoginUrl) {
        site.SetUseLoginUrl(true);
        site.SetLoginUrl(*options.LoginUrl);
    }
    // HttpLogin is copied even when false, so a login through only --user or --login-url sets it
    // off.
    site.SetHttpLogin(options.HttpLogin);
}

}  // namespace

void ApplySiteOptions(TSite& site, const TSiteOptions& options, const std::string& password) {
    if (options.PrimaryDepth) site.SetPrimaryDepth(*options.PrimaryDepth);
    if (options.OtherDepth) site.SetOtherDepth(*options.OtherDepth);
    if (options.ServerDepth) site.SetServerDepth(*options.ServerDepth);
    if (options.PrimaryOnlySubs) site.SetPrimaryOnlySubs(*options.PrimaryOnlySubs);
    if (options.GraphicServers) site.SetGraphicServers(*options.GraphicServers);
    if (options.FileTypes) site.SetFileTypes(*options.FileTypes);
    if (options.MaxSizeKB) site.SetMaxFileSize(*options.MaxSizeKB);
    if (options.MinSizeKB) site.SetMinFileSize(*options.MinSizeKB);
    if (options.MaxParseSizeKB) {
        // Off keeps the magnitude, as the site's other limits do.
        const int size = *options.MaxParseSizeKB;
        // With a stored 500, a given 0 stores -500 and a given 300 stores 300; a stored -500 stays
        // -500 when 0 is given.
        site.SetMaxParseSize(size > 0 ? size : -std::abs(site.MaxParseSize()));
    }
    // These flags only turn a setting one way; without the flag the new-site value stays.
    if (options.IgnoreQuery) site.SetIgnoreQuery(true);
    if (options.NoCookies) site.SetStoreCookies(false);
    if (options.NoTrapDetection) site.SetDetectTraps(false);
    if (options.IntoExisting) site.SetSharedFolder(true);
    if (options.NoRobots) site.SetObeyRobots(false);
    if (options.UserAgent) site.SetUserAgent(*options.UserAgent);
    if (options.CACertificate) site.SetCACertificate(*options.CACertificate);
    if (options.Insecure) site.SetInsecure(true);
    ApplyFilters(site, options);
    ApplyLogin(site, options, password);
}

}  // namespace quillon
