// The parse pass hands the pages whose link targets turned out otherwise to
// the page workers with the final answer for each link; each comes back
// rewritten and in place, or says why not.

#include "engine/PageRevisits.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "engine/WorkerPool.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

TEST(PageRevisits, RewritesEachPageFromItsAnswersOrSaysWhyNot) {
    testing::TempFolder temp;
    const std::string folder = temp.Path("site/");
    TParserSite site;
    site.SiteFolder = folder;
    site.RootAddress = "http://host/";
    const auto page = [&](const std::string& name, const std::string& body, TLinkAnswers answers) {
        auto revisit = std::make_shared<TPageRevisit>();
        revisit->Address = "http://host/" + name;
        revisit->Source = folder + name + ".temp";
        revisit->Name = folder + name;
        revisit->Site = site;
        revisit->Answers = std::move(answers);
        if (!body.empty()) temp.Write("site/" + name + ".temp", body);
        return revisit;
    };
    const TLinkAnswers answers = {{LinkAnswerKey("http://host/a.html", ""), folder + "a.html"},
                                  {LinkAnswerKey("http://host/gone.html", ""), ""}};

    TWorkerPool workers(2);
    TPageRevisits revisits(workers);
    revisits.Start(page("answered.html", "<a href=\"a.html\">a</a><a href=\"gone.html\">g</a>",
                        answers));
    revisits.Start(page("unanswered.html", "<a href=\"a.html\">a</a><a href=\"new.html\">n</a>",
                        answers));
    revisits.Start(page("missing.html", "", answers));
    std::map<std::string, std::shared_ptr<TPageRevisit>> done;
    for (auto& finished : revisits.TakeFinished(true))
        done[fs::path(finished->Name).filename().string()] = finished;
    ASSERT_EQ(done.size(), 3U);

    EXPECT_FALSE(done["answered.html"]->Unanswered);
    EXPECT_FALSE(done["answered.html"]->Error);
    const std::string answered = temp.Read("site/answered.html");
    EXPECT_NE(answered.find("href=\"a.html\""), std::string::npos) << answered;
    EXPECT_NE(answered.find("href=\"http://host/gone.html\""), std::string::npos) << answered;

    // A link the answers lack: nothing is written, the pass reads it afresh.
    EXPECT_TRUE(done["unanswered.html"]->Unanswered);
    EXPECT_FALSE(fs::exists(folder + "unanswered.html"));

    EXPECT_TRUE(done["missing.html"]->Error);
    EXPECT_FALSE(fs::exists(folder + "missing.html"));

    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_NE(entry.path().extension(), ".rewrite") << entry.path();
}

}  // namespace
}  // namespace quillon
