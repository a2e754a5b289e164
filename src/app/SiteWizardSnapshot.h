#pragma once

// What the site wizard can change in a site, taken when it opens and put
// back exactly when the user cancels an edit.

#include <string>
#include <vector>

#include "sitemodel/Site.h"

namespace quillon {

class TSiteWizardSnapshot {
public:
    explicit TSiteWizardSnapshot(const TSite& site);

    // Puts every field taken back into site (the start addresses and web
    // actions are emptied and rebuilt from their saved text).
    void Restore(TSite& site) const;

private:
    // Start addresses and web actions as a site entry holds them.
    std::string listsText_;
    std::vector<TFilterItem> rules_;
    bool advancedFiltering_;
    std::string advancedExpression_;

    std::string name_;
    std::string folder_;
    std::string multiPagesFile_;
    TSiteType siteType_;
    bool login_;
    bool authPrompt_;
    bool useLoginUrl_;
    std::string loginUrl_;
    std::string userName_;
    std::string password_;
    bool httpLogin_;
    TFileTypeSet fileTypes_;
    int maxFileSize_;
    int minFileSize_;
    bool primaryOnlySubs_;
    bool graphicServers_;
    int primaryDepth_;
    int serverDepth_;
    int otherDepth_;
    int schWhen_;
    int schDay_;
    int schTime_;
    int scheduleRefNo_;
    int updWhen_;
    TDaySet updDays_;
    int updDate_;
    int updTime_;
    int updEveryTime_;
    int updEveryStart_;
    int updEveryFinish_;
    bool quickUpdate_;
    bool changeExtensions_;
    bool deleteOnUpdate_;
    bool noReParse_;
    bool ignoreQuery_;
    bool storeCookies_;
    bool rewriteHttps_;
    // Set afresh when the lists are rebuilt from text, so kept here too.
    TSiteActions actions_;
    bool detectTraps_;
    bool sharedFolder_;
    bool obeyRobots_;
    bool insecure_;
    std::string userAgent_;
    std::string caCertificate_;
    TDateTime nextDownloadTime_;
};

}  // namespace quillon
