/*
 * Drives TLoginWizard against loopback HTTP servers and checks the panel it shows, the pages it
 * writes and the details it returns. Each login test gives a server routes for one case: HTTP
 * Basic authentication, a login form, a page with no form, a redirect or an unreachable port. It
 * then runs the event loop until the panel offers OK or Retry. Step() tells which kind of login
 * was found, and the tests check it against Details().LoginKind after OK(). The form-filling tests
 * use StartFormFilling with a TWAFormFiller and play the browser by calling FormSubmitting and
 * UserNavigation; OK then writes the submission into that action.
 */
#include "app/LoginWizard.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/HttpFile.h"
#include "engine/LoopbackServer.h"
#include "foundation/FileUtils.h"
#include "sitemodel/WebActions.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

using test::TRoute;

// Basic "user:secret".
constexpr char kGoodAuthorization[] = "Basic dXNlcjpzZWNyZXQ=";
// Posts u and p to the relative action "check", which the wizard's requests reach as /check on the
// same server.
constexpr char kLoginForm[] =
    "<html><body><form action=\"check\" method=\"post\">"
    "<input type=text name=u><input type=password name=p>"
    "<input type=submit name=go value=Login></form></body></html>";

// Answers "/check" with the members' page only for u=user and p=secret.
void CheckLogin(const httplib::Request& request, httplib::Response& response) {
    // Both parameters must match. Anything else, missing ones included, gets 403 with a page
    // lacking the success text.
    if (request.get_param_value("u") == "user" && request.get_param_value("p") == "secret") {
        response.set_content("<html><body>Members only</body></html>", "text/html");
        return;
    }
    response.status = 403;
    response.set_content("<html><body>Wrong</body></html>", "text/html");
}

// The members' page behind HTTP authentication.
void BasicRealm(const httplib::Request& request, httplib::Response& response) {
    // Any other Authorization header, or none, gets 401 with a Basic challenge; in the tests this
    // is what leads the wizard to HTTP authentication.
    if (request.get_header_value("Authorization") == kGoodAuthorization) {
        response.set_content("<html><body>Members only</body></html>", "text/html");
        return;
    }
    response.status = 401;
    response.set_header("WWW-Authenticate", "Basic realm=\"members\"");
    response.set_content("<html><body>Who are you?</body></html>", "text/html");
}

// One wizard and what it showed. Made after the test's servers, so that it
// closes its connections before they stop.
struct TWizardRun {
    // The callbacks record each panel message, each page shown and whether the wizard closed, so
    // tests can check what the user would have seen.
    explicit TWizardRun(const std::string& htmlFolder) : wizard(htmlFolder, TConnectionSettings{}) {
        wizard.OnPanelChanged = [this] { messages.push_back(wizard.Panel().Message); };
        wizard.OnShowPage = [this](const std::string& file, const std::string&) {
            shown.push_back(file);
        };
        wizard.OnClose = [this] { closed = true; };
    }

    // Runs until the panel offers a button (the wizard waits for the user).
    bool WaitForButtons() {
        // Stops once OK or Retry is enabled, the point where the wizard has finished a download
        // and waits.
        return test::RunLoopUntil([&] { return wizard.Panel().OK || wizard.Panel().Retry; });
    }
    bool WaitForMessage(std::string_view message) {
        // Used for form filling, where OK stays off until the form is submitted, so the button
        // wait would not end at the right moment.
        return test::RunLoopUntil([&] { return wizard.Panel().Message == message; });
    }

    TLoginWizard wizard;
    std::vector<std::string> messages, shown;
    bool closed = false;
};

class LoginWizardTest : public ::testing::Test {
protected:
    // Makes sure the application object exists before any wizard or event loop is used.
    LoginWizardTest() { test::EnsureApplication(); }

    std::unique_ptr<TWizardRun> Start() {
        return std::make_unique<TWizardRun>(folders.Path("data/html/"));
    }

    // The default password is the one the servers accept; passing another makes the first attempt
    // fail.
    static TAuthData Details(const std::string& address, const std::string& password = "secret") {
        TAuthData details;
        details.Address = address;
        details.UserName = "user";
        details.Password = password;
        return details;
    }

    // Gives each test its own folder for the wizard's html pages.
    testing::TempFolder folders;
};

// The first request is refused with 401, so the wizard tries the details' credentials and succeeds
// at step 1 with LoginKind 1. While it downloads, the panel shows the wait message without login
// boxes; after success it shows them with OK and Retry.
TEST_F(LoginWizardTest, UnauthorisedFirstPageLeadsToHttpAuthenticationAndKind1) {
    test::LoopbackServer server({TRoute("/", BasicRealm)});
    auto run = Start();
    TLoginWizard& wizard = run->wizard;
    wizard.StartTestLogin(Details(server.Url("/")));
    EXPECT_EQ(wizard.Panel().Message, kWaitMessage);
    EXPECT_FALSE(wizard.Panel().LoginControls);
    ASSERT_TRUE(run->WaitForButtons());

    EXPECT_EQ(wizard.Step(), 1);
    EXPECT_EQ(wizard.Panel().Message, kLoginSuccessMessage);
    EXPECT_TRUE(wizard.Panel().LoginControls);
    EXPECT_TRUE(wizard.Panel().OK);
    EXPECT_TRUE(wizard.Panel().Retry);
    // Exactly one page is shown, the out file, and both the in and out files hold the members'
    // page.
    ASSERT_EQ(run->shown.size(), 1u);
    EXPECT_EQ(run->shown[0], wizard.OutFile());
    EXPECT_NE(testing::FileText(wizard.OutFile()).find("Members only"), std::string::npos);
    EXPECT_NE(testing::FileText(wizard.InFile()).find("Members only"), std::string::npos);

    wizard.OK();
    EXPECT_TRUE(run->closed);
    EXPECT_TRUE(wizard.Details().Success);
    EXPECT_EQ(wizard.Details().LoginKind, 1);
}

// With the wrong password the panel offers only Retry and shows the error page, which names the
// address and status 401 but must not contain the password.
TEST_F(LoginWizardTest, WrongHttpPasswordIsRefusedAndRetryWithTheBoxesSucceeds) {
    test::LoopbackServer server({TRoute("/", BasicRealm)});
    auto run = Start();
    TLoginWizard& wizard = run->wizard;
    wizard.StartTestLogin(Details(server.Url("/"), "wrong"));
    ASSERT_TRUE(run->WaitForButtons());
    EXPECT_EQ(wizard.Panel().Message, kUnableToLoginMessage);
    EXPECT_FALSE(wizard.Panel().OK);
    EXPECT_TRUE(wizard.Panel().Retry);
    EXPECT_EQ(run->shown.back(), wizard.ErrorFile());
    const std::string error = testing::FileText(wizard.ErrorFile());
    EXPECT_NE(error.find("<h3>Unable to download file</h4><p>Filename=" + server.Url("/") +
                         "<br>Statuscode=401"),
              std::string::npos)
        << error;
    EXPECT_EQ(error.find("wrong"), std::string::npos);

    // SetCredentials takes the boxes' values, so Retry logs in and Details then hold the new
    // password.
    wizard.SetCredentials("user", "secret");
    wizard.Retry();
    ASSERT_TRUE(test::RunLoopUntil([&] { return wizard.Panel().OK; }));
    EXPECT_EQ(wizard.Panel().Message, kLoginSuccessMessage);
    wizard.OK();
    EXPECT_EQ(wizard.Details().LoginKind, 1);
    EXPECT_EQ(wizard.Details().Password, "secret");
}

// A page holding a password form gives step 2. The first try posts the wrong password and fails,
// and the retry with the boxes' credentials ends on kFormResultMessage.
TEST_F(LoginWizardTest, LoginFormIsFilledSubmittedAndConfirmedAsKind2) {
    test::LoopbackServer server({TRoute("/login.html", kLoginForm), TRoute("/check", CheckLogin)});
    auto run = Start();
    TLoginWizard& wizard = run->wizard;
    wizard.StartTestLogin(Details(server.Url("/login.html"), "wrong"));
    ASSERT_TRUE(run->WaitForButtons());
    EXPECT_EQ(wizard.Step(), 2);
    EXPECT_EQ(wizard.Panel().Message, kUnableToLoginMessage);
    EXPECT_EQ(run->shown.back(), wizard.ErrorFile());

    // Retry fills the same form again with the boxes' credentials.
    wizard.SetCredentials("user", "secret");
    wizard.Retry();
    ASSERT_TRUE(test::RunLoopUntil([&] { return wizard.Panel().OK; }));
    EXPECT_EQ(wizard.Step(), 2);
    EXPECT_EQ(wizard.Panel().Message, kFormResultMessage);
    EXPECT_NE(testing::FileText(wizard.OutFile()).find("Members only"), std::string::npos);
    // The login page is fetched once, and each attempt posts the form to /check again.
    EXPECT_EQ(server.Requested(), (std::vector<std::string>{"/login.html", "/check", "/check"}));

    wizard.OK();
    EXPECT_TRUE(wizard.Details().Success);
    EXPECT_EQ(wizard.Details().LoginKind, 2);
}

// A page without a form needs no login, so it counts as step 1 with success.
TEST_F(LoginWizardTest, PageWithoutFormCountsAsLoggedIn) {
    test::LoopbackServer server({TRoute("/", "<html><body><a href=a.html>a</a></body></html>")});
    auto run = Start();
    TLoginWizard& wizard = run->wizard;
    wizard.StartTestLogin(Details(server.Url("/")));
    ASSERT_TRUE(run->WaitForButtons());
    EXPECT_EQ(wizard.Step(), 1);
    EXPECT_EQ(wizard.Panel().Message, kLoginSuccessMessage);
    EXPECT_TRUE(wizard.Panel().OK);
    // What the browser shows has its links made absolute.
    EXPECT_NE(testing::FileText(wizard.OutFile()).find(server.Url("/a.html")), std::string::npos);
    // No credentials were asked for, so none were sent.
    EXPECT_EQ(server.Requested(), std::vector<std::string>{"/"});
}

// A port that refuses connections gives step 0 and the download error message. Retry returns to
// the wait message at once, and Cancel closes the wizard without success.
TEST_F(LoginWizardTest, UnreachableServerOffersRetryAndCancelClosesWithoutSuccess) {
    const std::string address = "http://127.0.0.1:" + std::to_string(test::RefusingPort()) + "/";
    auto run = Start();
    TLoginWizard& wizard = run->wizard;
    wizard.StartTestLogin(Details(address));
    ASSERT_TRUE(run->WaitForButtons());
    EXPECT_EQ(wizard.Step(), 0);
    EXPECT_EQ(wizard.Panel().Message, kDownloadErrorMessage);
    EXPECT_FALSE(wizard.Panel().OK);
    EXPECT_TRUE(wizard.Panel().Retry);
    EXPECT_EQ(run->shown.back(), wizard.ErrorFile());

    wizard.Retry();
    EXPECT_EQ(wizard.Panel().Message, kWaitMessage);
    wizard.Cancel();
    EXPECT_TRUE(run->closed);
    EXPECT_FALSE(wizard.Details().Success);
    // A result arriving after the close changes nothing.
    const std::size_t panels = run->messages.size();
    // Runs the loop to its limit of 300 with a condition that never holds, giving the pending
    // retry time to finish.
    test::RunLoopUntil([] { return false; }, 300);
    EXPECT_EQ(run->messages.size(), panels);
}

// The form posts to a different server, so the wizard stays at step 2 without OK. Its message
// names that host but not the password, and nothing is sent there.
TEST_F(LoginWizardTest, LoginFormPostingToAnotherServerIsNotSubmitted) {
    std::vector<std::string> elsewhere;
    test::LoopbackServer other(
        {TRoute("/steal", [&](const httplib::Request& request, httplib::Response&) {
            elsewhere.push_back(request.body);
        })});
    const std::string form = "<form action=\"" + other.Url("/steal") +
                             "\" method=post><input type=text name=u>"
                             "<input type=password name=p><input type=submit></form>";
    test::LoopbackServer server({TRoute("/login.html", form)});
    auto run = Start();
    TLoginWizard& wizard = run->wizard;
    wizard.StartTestLogin(Details(server.Url("/login.html")));
    ASSERT_TRUE(run->WaitForButtons());
    EXPECT_EQ(wizard.Step(), 2);
    EXPECT_FALSE(wizard.Panel().OK);
    EXPECT_NE(wizard.Panel().Message.find("127.0.0.1"), std::string::npos);
    EXPECT_EQ(wizard.Panel().Message.find("secret"), std::string::npos);
    EXPECT_TRUE(other.Requested().empty());
}

// The first server redirects to a second one that always challenges. Neither request the second
// server receives carries an Authorization header, so the credentials stay with the first server.
TEST_F(LoginWizardTest, HttpCredentialsDoNotFollowARedirectToAnotherServer) {
    std::vector<std::string> authorizations;
    test::LoopbackServer other(
        {TRoute("/", [&](const httplib::Request& request, httplib::Response& response) {
            authorizations.push_back(request.get_header_value("Authorization"));
            response.status = 401;
            response.set_header("WWW-Authenticate", "Basic realm=\"x\"");
        })});
    test::LoopbackServer server(
        {TRoute("/", [&](const httplib::Request&, httplib::Response& response) {
            response.status = 302;
            response.set_header("Location", other.Url("/"));
        })});
    auto run = Start();
    TLoginWizard& wizard = run->wizard;
    wizard.StartTestLogin(Details(server.Url("/")));
    ASSERT_TRUE(run->WaitForButtons());
    EXPECT_EQ(wizard.Panel().Message, kUnableToLoginMessage);
    ASSERT_EQ(authorizations.size(), 2u);  // the first try and the one "with" credentials
    EXPECT_EQ(authorizations, (std::vector<std::string>{"", ""}));
}

// ---- Form filling ----

constexpr char kSearchForm[] =
    "<html><body><a href=\"other.html\">elsewhere</a>"
    "<form action=\"results\" method=\"get\"><input type=text name=q>"
    "<input type=submit name=go value=Search></form></body></html>";

// The target needs Basic authentication, so the form page is only reached with the details'
// credentials. Clicking a link is refused with kDoNotClickMessage and keeps step 0. Once
// FormSubmitting reports the GET address, navigating there is accepted, moves to step 1 and
// enables OK. OK splits the submitted address into the action's URL without query, a GET method,
// and the field names and values in order.
TEST_F(LoginWizardTest, FormFillingRecordsTheSubmissionIntoTheWebAction) {
    std::vector<std::string> authorizations;
    test::LoopbackServer server(
        {TRoute("/search.html", [&](const httplib::Request& request, httplib::Response& response) {
            authorizations.push_back(request.get_header_value("Authorization"));
            if (request.get_header_value("Authorization") != kGoodAuthorization) {
                response.status = 401;
                response.set_header("WWW-Authenticate", "Basic realm=\"x\"");
                return;
            }
            response.set_content(kSearchForm, "text/html");
        })});
    auto run = Start();
    TLoginWizard& wizard = run->wizard;
    TWAFormFiller action;
    TAuthData details = Details("");
    details.Target = server.Url("/search.html");
    wizard.StartFormFilling(details, action);
    ASSERT_TRUE(run->WaitForMessage(kFillFormMessage));
    // The credentials went with the first download.
    EXPECT_EQ(authorizations.back(), kGoodAuthorization);
    EXPECT_FALSE(wizard.Panel().OK);

    std::string refusal;
    EXPECT_FALSE(wizard.UserNavigation(server.Url("/other.html"), refusal));
    EXPECT_EQ(refusal, kDoNotClickMessage);
    EXPECT_EQ(wizard.FormFillingStep(), 0);

    const std::string submitted = server.Url("/results?q=cheese&go=Search");
    wizard.FormSubmitting(submitted, "");
    EXPECT_TRUE(wizard.UserNavigation(submitted, refusal));
    EXPECT_EQ(wizard.FormFillingStep(), 1);
    EXPECT_EQ(wizard.Panel().Message, kFormSubmittedMessage);
    EXPECT_TRUE(wizard.Panel().OK);
    EXPECT_TRUE(wizard.Panel().Retry);

    wizard.OK();
    EXPECT_TRUE(run->closed);
    EXPECT_TRUE(wizard.Details().Success);
    EXPECT_EQ(action.Url, server.Url("/results"));
    EXPECT_FALSE(action.Post);
    EXPECT_EQ(action.Fields, (std::vector<std::string>{"q", "go"}));
    EXPECT_EQ(action.Values, (std::vector<std::string>{"cheese", "Search"}));
}

// For a POST, the fields come from the data the page reports in FormSubmitting, matched by
// address. A report for another address is ignored, and one arriving after the navigation still
// counts. Retry returns to step 0, and the next report's u, p and go become the action's fields.
TEST_F(LoginWizardTest, PostedFormTakesTheFieldsThePageReported) {
    test::LoopbackServer server({TRoute("/form.html", kLoginForm)});
    auto run = Start();
    TLoginWizard& wizard = run->wizard;
    TWAFormFiller action;
    TAuthData details;
    details.Target = server.Url("/form.html");
    wizard.StartFormFilling(details, action);
    ASSERT_TRUE(run->WaitForMessage(kFillFormMessage));
    std::string refusal;
    // A report for another address is not taken for this form's.
    wizard.FormSubmitting(server.Url("/elsewhere"), "u=x");
    EXPECT_TRUE(wizard.UserNavigation(server.Url("/check"), refusal));
    EXPECT_EQ(wizard.FormPostData(), "");
    // The page's report may also come just after the navigation.
    wizard.FormSubmitting(server.Url("/check"), "u=late");
    EXPECT_EQ(wizard.FormPostData(), "u=late");

    wizard.Retry();
    ASSERT_TRUE(run->WaitForMessage(kFillFormMessage));
    EXPECT_EQ(wizard.FormFillingStep(), 0);
    wizard.FormSubmitting(server.Url("/check"), "u=a&p=b&go=Login");
    EXPECT_TRUE(wizard.UserNavigation(server.Url("/check"), refusal));
    wizard.OK();
    EXPECT_TRUE(action.Post);
    EXPECT_EQ(action.Values, (std::vector<std::string>{"a", "b", "Login"}));
    EXPECT_EQ(action.Url, server.Url("/check"));
    EXPECT_EQ(action.Fields, (std::vector<std::string>{"u", "p", "go"}));
}

}  // namespace
}  // namespace quillon
