// The login and form-filling window against pages served on 127.0.0.1: the
// guide panel follows the steps, and a form the user submits in the browser
// is recorded with the fields the page sent.

#include "ui/BrowserWizardForm.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>
#include <string>
#include <vector>

#include "engine/HttpFile.h"
#include "engine/LoopbackServer.h"
#include "sitemodel/WebActions.h"
#include "support/TestSupport.h"
#include "ui/Browser.h"

namespace quillon {
namespace {

using test::RunLoopUntil;
using test::TRoute;

constexpr int kWaitMs = 20000;

// Closed after each answer, so that the server stops at once.
TRoute Html(const std::string& path, const std::string& html) {
    return TRoute(path, html,
                  {{"Content-Type", "text/html; charset=utf-8"}, {"Connection", "close"}});
}

class BrowserWizardFormTest : public ::testing::Test {
protected:
    std::unique_ptr<TBrowserWizardForm> Open(TLoginWizardMode mode) {
        auto form = std::make_unique<TBrowserWizardForm>(mode, folders.Path("html/"),
                                                         TConnectionSettings{});
        form->SetPrompt([this](QWidget*, const QString& message, TPromptKind) {
            prompts.push_back(message.toStdString());
            return true;
        });
        form->show();
        return form;
    }

    static QPushButton* Button(QWidget& form, const QString& caption) {
        for (QPushButton* button : form.findChildren<QPushButton*>())
            if (button->text() == caption) return button;
        return nullptr;
    }

    // Runs script in the page shown and waits for its result.
    static QVariant Run(TBrowserWizardForm& form, const QString& script) {
        QVariant result;
        bool done = false;
        form.Browser().View()->page()->runJavaScript(script, [&](const QVariant& value) {
            result = value;
            done = true;
        });
        RunLoopUntil([&] { return done; }, kWaitMs);
        return result;
    }

    // Waits until the page shown holds text.
    static bool PageShows(TBrowserWizardForm& form, const QString& text) {
        return RunLoopUntil(
            [&] {
                return Run(form, QStringLiteral("document.body ? document.body.innerText : ''"))
                    .toString()
                    .contains(text);
            },
            kWaitMs);
    }

    testing::TempFolder folders;
    std::vector<std::string> prompts;
};

TEST_F(BrowserWizardFormTest, LoginTestShowsTheAnswerAndOKReportsAFormLogin) {
    test::LoopbackServer server(
        {Html("/login.html",
              "<form action=check method=post><input type=text name=u>"
              "<input type=password name=p><input type=submit value=Login></form>"),
         TRoute("/check", [](const httplib::Request& request, httplib::Response& response) {
             const bool good = request.get_param_value("p") == "secret";
             response.status = good ? 200 : 403;
             response.set_header("Connection", "close");
             response.set_content(good ? "<p>Members only</p>" : "<p>Wrong</p>", "text/html");
         })});
    auto form = Open(TLoginWizardMode::TestLogin);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Test Login"));
    TAuthData details;
    details.Address = server.Url("/login.html");
    details.UserName = "user";
    details.Password = "wrong";
    form->StartTestLogin(details);
    QPushButton* ok = Button(*form, QStringLiteral("OK"));
    QPushButton* retry = Button(*form, QStringLiteral("Retry"));
    ASSERT_TRUE(RunLoopUntil([&] { return retry->isVisible(); }, kWaitMs));
    EXPECT_FALSE(ok->isVisible());
    EXPECT_TRUE(PageShows(*form, QStringLiteral("Unable to download file")));

    // The boxes' password goes with the retry.
    auto* password = form->findChildren<QLineEdit*>().at(1);
    ASSERT_TRUE(password->isVisible());
    password->setText(QStringLiteral("secret"));
    retry->click();
    ASSERT_TRUE(RunLoopUntil([&] { return ok->isVisible(); }, kWaitMs));
    EXPECT_TRUE(PageShows(*form, QStringLiteral("Members only")));
    ok->click();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_TRUE(form->Wizard().Details().Success);
    EXPECT_EQ(form->Wizard().Details().LoginKind, 2);
    EXPECT_EQ(form->Wizard().Details().Password, "secret");
}

TEST_F(BrowserWizardFormTest, FormSubmittedInTheBrowserIsRecordedAndLinksAreRefused) {
    std::vector<std::string> posted;
    test::LoopbackServer server(
        {Html("/form.html",
              "<a id=away href=other.html>elsewhere</a>"
              "<form action=search method=post><input type=hidden name=k value=1>"
              "<input type=text name=q><input type=submit name=go value=Find></form>"),
         Html("/other.html", "<p>other</p>"),
         TRoute("/search", [&](const httplib::Request& request, httplib::Response& response) {
             posted.push_back(request.body);
             response.set_header("Connection", "close");
             response.set_content("<p>Results for " + request.get_param_value("q") + "</p>",
                                  "text/html");
         })});
    auto form = Open(TLoginWizardMode::FormFilling);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Form Filling"));
    TWAFormFiller action;
    TAuthData details;
    details.Target = server.Url("/form.html");
    form->StartFormFilling(details, action);
    ASSERT_TRUE(PageShows(*form, QStringLiteral("elsewhere")));
    EXPECT_EQ(form->Wizard().Panel().Message, kFillFormMessage);

    // A link is refused with the message and the page stays.
    Run(*form, QStringLiteral("document.getElementById('away').click()"));
    ASSERT_TRUE(RunLoopUntil([&] { return !prompts.empty(); }, kWaitMs));
    EXPECT_EQ(prompts[0], kDoNotClickMessage);
    EXPECT_EQ(form->Wizard().FormFillingStep(), 0);

    Run(*form, QStringLiteral("document.querySelector('input[name=q]').value = 'blue cheese';"
                              "document.querySelector('input[type=submit]').click()"));
    ASSERT_TRUE(PageShows(*form, QStringLiteral("Results for blue cheese")));
    ASSERT_TRUE(RunLoopUntil([&] { return !form->Wizard().FormPostData().empty(); }, kWaitMs));
    EXPECT_EQ(form->Wizard().FormFillingStep(), 1);
    EXPECT_EQ(form->Wizard().Panel().Message, kFormSubmittedMessage);
    EXPECT_EQ(form->Wizard().FormPostData(), "k=1&q=blue+cheese&go=Find");
    EXPECT_EQ(posted, std::vector<std::string>{"k=1&q=blue+cheese&go=Find"});

    Button(*form, QStringLiteral("OK"))->click();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(action.Url, server.Url("/search"));
    EXPECT_TRUE(action.Post);
    EXPECT_EQ(action.Fields, (std::vector<std::string>{"k", "q", "go"}));
    EXPECT_EQ(action.Values, (std::vector<std::string>{"1", "blue+cheese", "Find"}));
}

}  // namespace
}  // namespace quillon
