/*
 * Tests TSiteLogin, which decides whether a site needs a login and then fetches a login page,
 * fills its form or switches to HTTP authentication. LoginJob plays the download job's part with a
 * site, a real TDownloader pool, one client slot and a disk file list. It routes the slot's
 * requests, results and redirects to the login while the login is in lsFetchLoginPage or
 * lsPostLoginForm, and afterwards serves a queue of ordinary addresses. Tests call Start, which
 * runs Decide, then wait with RunUntil for a state with no outstanding transfer. They then check
 * the requests the loopback servers saw, queued URLs, log lines, cookies and temporary files.
 */
#include "engine/SiteLogin.h"

#include <gtest/gtest.h>

#include <QDir>
#include <algorithm>
#include <deque>
#include <filesystem>
#include <mutex>

#include "engine/Downloading.h"
#include "engine/LoopbackServer.h"
#include "sitemodel/FileLists.h"
#include "sitemodel/Site.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::LoopbackServer;
using test::RunLoopUntil;
using test::TRoute;

constexpr char kUser[] = "alice";
constexpr char kPassword[] = "s3cret&x";  // "&" shows the form encoding
// The body FormPage's fields give, in field order: user, pass, then the submit button's name and
// value; the "&" in kPassword is sent as %26.
constexpr char kEncodedLogin[] = "user=alice&pass=s3cret%26x&go=Go";

// A page holding one login form, with a text field, a password field and a named submit button,
// using the given action and method.
std::string FormPage(const std::string& action, const std::string& method) {
    return "<html><body><form action=\"" + action + "\" method=\"" + method +
           "\"><input type=text name=user><input type=password name=pass>"
           "<input type=submit name=go value=Go></form></body></html>";
}

// What the server saw of one request.
struct TSeenRequest {
    std::string Method, Path, Body, Cookie;
    std::string Password;  // the "pass" field, from the query or the form body
};

// Records requests that handlers hand to it; read on the test's thread.
class RequestLog {
public:
    // Called from the server's handler threads. get_param_value finds "pass" in the query of a GET
    // form or in the url-encoded body of a POST one.
    void Add(const httplib::Request& request) {
        std::lock_guard lock(mutex_);
        seen_.push_back({request.method, request.path, request.body,
                         request.get_header_value("Cookie"), request.get_param_value("pass")});
    }
    // Returns a copy taken under the lock.
    std::vector<TSeenRequest> Seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }

private:
    std::mutex mutex_;
    std::vector<TSeenRequest> seen_;
};

class ScriptedPrompt : public TLoginPrompt {
public:
    ScriptedPrompt(bool answer, std::string user, std::string password)
        : answer_(answer), user_(std::move(user)), password_(std::move(password)) {}
    // Records every call; when set to refuse, it returns false and leaves user and password
    // untouched.
    bool AskLogin(const std::string& siteName, std::string& user, std::string& password) override {
        Asked.push_back(siteName);
        if (!answer_) return false;
        user = user_;
        password = password_;
        return true;
    }
    std::vector<std::string> Asked;

private:
    bool answer_;
    std::string user_, password_;
};

struct TAddedURL {
    std::string Address, PostData, WebActionName;
    int Flags = -1, LinkKind = -1, Parent = -2;
    std::string LocalFolder;
};

// The login's job as far as the login sees it: a site, a real pool slot and a
// real file list. The slot hands out login transfers while the login wants
// them, then the addresses queued in Pending.
class LoginJob : public TLoginHost {
public:
    // slot_ is taken from pool_ in the initializer list, which works only because pool_ is
    // declared before slot_ and so is built first.
    explicit LoginJob(const fs::path& siteFolder)
        : slot_(pool_.NewClient()), files_("", siteFolder.string() + "/") {
        site_.SetFolder(siteFolder.string() + "/");
        site_.SetName("Test site");
        site_.SetUserName(kUser);
        site_.SetPassword(kPassword);
        site_.SetLogin(true);
    }
    // Removes every file the login registered through AddTempFile, so no temporary file outlives
    // the case.
    ~LoginJob() override {
        for (const std::string& file : TempFiles) fs::remove(file);
    }

    TSite& LoginSite() override { return site_; }
    TDialProtection DialProtection() const override { return dpNone; }
    TDownloadClient& LoginSlot() override { return slot_; }
    bool IsAutomated() const override { return Automated; }
    void Log(std::string_view text) override { LogLines.emplace_back(text); }
    // Records the call and also adds the address to the real file list, returning its index there.
    int AddURL(const std::string& address, const std::string& postData,
               const std::string& webActionName, std::uint8_t flags, TLinkType linkKind, int parent,
               const std::string& localFolder) override {
        Added.push_back({address, postData, webActionName, flags, linkKind, parent, localFolder});
        return AddFile(files_, address, postData, flags, webActionName, parent, 0, 0, 0,
                       localFolder);
    }
    void ListChanged() override { ++ListChanges; }
    void AddTempFile(const std::string& file) override { TempFiles.push_back(file); }
    // Gives each transfer the site's cookies for its address and stores any Set-Cookie it gets
    // back into the same jar; this is how the login page's session cookie reaches the form post.
    void CookiesFor(TURLData& data) override {
        data.CookieHeader = site_.Cookies().CookieHeader(data.Address);
        data.CookieSink = [this](int, const std::string& cookie, const std::string& address) {
            site_.Cookies().StoreFromHeader(cookie, address);
        };
    }
    void SetNotStarted(int code, const std::string& text) override {
        EndCode = code;
        EndText = text;
    }

    // Decides on the login and, unless that ends the run, lets two
    // connections work on it.
    void Start(TLoginPrompt* prompt = nullptr) {
        Login = std::make_unique<TSiteLogin>(*this, prompt);
        Login->Decide();
        slot_.OnGetURL = [this](TDownloadClient&, TURLData& data) {
            // While the login is fetching its page or posting its form, the login picks the
            // transfer. After that, the slot takes Pending addresses in order, writing each to
            // after0, after1, ... in the site folder, numbered by the results so far.
            if (InLoginTransfer()) return Login->NextTransfer(data);
            if (Pending.empty()) return false;
            data.Address = Pending.front();
            Pending.pop_front();
            data.TargetFile = files_.Folder() + "after" + std::to_string(Results.size());
            return true;
        };
        // Results of the login's own transfers go to the login, and the state reached after each
        // one is kept for the tests; later results are only collected.
        slot_.OnFileDone = [this](TDownloadClient&, const TDownloadResult& result) {
            if (!InLoginTransfer()) {
                Results.push_back(result);
                return;
            }
            Login->Result(result);
            StatesAfterResults.push_back(Login->State);
        };
        // Only redirects seen while the login page is being fetched reach the login.
        slot_.OnLocationChange = [this](TDownloadClient&, int, const std::string& address) {
            if (Login->State == lsFetchLoginPage) Login->Redirected(address);
        };
        // Set last, once every handler is in place.
        pool_.SetThreadCount(2);
    }
    bool RunUntil(TLoginState state) {
        // The test goes on only when the state is reached and the login has no transfer under way.
        return RunLoopUntil([&] { return Login->State == state && !Login->Outstanding; });
    }
    bool InLoginTransfer() const {
        return Login->State == lsFetchLoginPage || Login->State == lsPostLoginForm;
    }
    bool Logged(std::string_view line) const {
        return std::find(LogLines.begin(), LogLines.end(), line) != LogLines.end();
    }
    bool PasswordLogged() const {
        // Looks for the password both as typed and in its form-encoded spelling.
        return std::any_of(LogLines.begin(), LogLines.end(), [](const std::string& line) {
            return line.find(kPassword) != std::string::npos ||
                   line.find("s3cret%26x") != std::string::npos;
        });
    }

    bool Automated = false;
    std::unique_ptr<TSiteLogin> Login;
    std::vector<std::string> LogLines;
    std::vector<TAddedURL> Added;
    std::vector<std::string> TempFiles;
    std::vector<TLoginState> StatesAfterResults;
    std::deque<std::string> Pending;
    std::vector<TDownloadResult> Results;
    int ListChanges = 0;
    int EndCode = 0;
    std::string EndText;

private:
    TSite site_;
    // Declaration order matters: pool_ must come before slot_, which refers into it.
    TDownloader pool_;
    TDownloadClient& slot_;
    TDiskFileList files_;
};

class SiteLoginTest : public ::testing::Test {
protected:
    void SetUp() override { test::EnsureApplication(); }

    // A login temporary file: in the system temporary folder, named "QLN...",
    // readable by its owner only.
    static void ExpectPrivateTempFile(const std::string& file) {
        const fs::path path(file);
        EXPECT_EQ(path.parent_path(), fs::path(QDir::tempPath().toStdString()));
        EXPECT_TRUE(path.filename().string().starts_with("QLN")) << file;
        // Masking with perms::all keeps only the permission bits, which must be exactly owner read
        // and write.
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
    }

    testing::TempFolder temp_;
    // Uses temp_, declared above and so already built.
    fs::path folder_ = temp_.Root();
};

TEST_F(SiteLoginTest, DecidesFromTheSiteAndThePrompt) {
    enum TPromptKind { pkNone, pkAccepts, pkCancels };
    struct Case {
        const char* name;
        bool login;
        const char* user;
        bool authPrompt, automated;
        TPromptKind prompt;
        TLoginState state;
        bool notStarted;
    };
    // The login flag or a user name alone is enough to start fetching the login page. The prompt
    // is used only when AuthPrompt is set, the run is not automated and a prompt exists. An
    // automated run or a missing prompt gives lsCannotPrompt and a cancelled prompt gives
    // lsPromptFailed; both end the run with kCannotPromptCode.
    const Case cases[] = {
        {"no login data", false, "", false, false, pkAccepts, lsNoLogin, false},
        {"a user name alone", false, "u", false, false, pkNone, lsFetchLoginPage, false},
        {"the login flag alone", true, "", false, false, pkNone, lsFetchLoginPage, false},
        {"prompt answered", true, "", true, false, pkAccepts, lsFetchLoginPage, false},
        {"prompt cancelled", true, "", true, false, pkCancels, lsPromptFailed, true},
        {"automated run", true, "u", true, true, pkAccepts, lsCannotPrompt, true},
        {"no dialog available", true, "u", true, false, pkNone, lsCannotPrompt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoginJob job(folder_);
        job.LoginSite().SetLogin(c.login);
        job.LoginSite().SetUserName(c.user);
        // Clears the constructor's kPassword, so only c.user and c.login count as login data.
        job.LoginSite().SetPassword("");
        job.LoginSite().SetAuthPrompt(c.authPrompt);
        job.Automated = c.automated;
        // Built for every case, even when pkNone passes nullptr, so Asked can be checked to stay
        // empty.
        ScriptedPrompt prompt(c.prompt == pkAccepts, "bob", "pw2");
        TSiteLogin login(job, c.prompt == pkNone ? nullptr : &prompt);
        login.Decide();

        EXPECT_EQ(login.State, c.state);
        EXPECT_EQ(job.EndCode, c.notStarted ? kCannotPromptCode : 0);
        EXPECT_EQ(job.EndText, c.notStarted ? "Unable to prompt for username and password "
                                              "during automated downloads."
                                            : "");
        // The dialog is shown only when a user is there to answer it.
        const bool asks = c.authPrompt && !c.automated && c.prompt != pkNone;
        EXPECT_EQ(prompt.Asked,
                  asks ? std::vector<std::string>{"Test site"} : std::vector<std::string>{});
        EXPECT_EQ(login.PromptUser, c.prompt == pkAccepts && asks ? "bob" : "");
        // A login that ended the run hands out no transfer.
        if (c.notStarted) {
            TURLData data;
            EXPECT_FALSE(login.NextTransfer(data));
        }
    }
}

TEST_F(SiteLoginTest, FormOnTheFirstStartAddressIsQueued) {
    struct Case {
        const char* name;
        std::string page;  // what /start/index.html answers
        TLoginState state;
        const char* address;   // path of the queued form target, with its query
        const char* postData;  // of the queued form
        TRequestMethod formMethod;
    };
    // A relative action resolves against the page, so check.php on /start/index.html becomes
    // /start/check.php. A GET form carries the fields in the query and has no post data. A page
    // whose form lacks a password field gives lsNoLogin and queues nothing.
    const Case cases[] = {
        {"post form", FormPage("check.php", "post"), lsFormQueued, "/start/check.php",
         kEncodedLogin, TRequestMethod::Post},
        {"get form", FormPage("/check.php", "get"), lsFormQueued,
         "/check.php?user=alice&pass=s3cret%26x&go=Go", "", TRequestMethod::Get},
        {"no login form", "<html><form action=x><input type=text name=q></form></html>", lsNoLogin,
         nullptr, nullptr, TRequestMethod::Post},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server(
            {TRoute("/start/index.html", c.page, {{"Set-Cookie", "session=abc; path=/"}})});
        LoginJob job(folder_);
        job.LoginSite().SetFirstStartAddress(server.Url("/start/index.html"));
        job.LoginSite().SetRemoteRoot(server.Url("/start/"));
        job.Start();
        // Decide has already chosen to fetch the page before any transfer runs.
        ASSERT_EQ(job.Login->State, lsFetchLoginPage);
        ASSERT_TRUE(job.RunUntil(c.state));

        // Only the page is fetched: the form is queued for the download, not sent by the login.
        EXPECT_EQ(server.Requested(), std::vector<std::string>{"/start/index.html"});
        EXPECT_TRUE(job.Logged("Login fetch: " + server.Url("/start/index.html")));
        EXPECT_TRUE(job.Logged("Login: Getting form"));
        ExpectPrivateTempFile(job.Login->TempFile);
        EXPECT_EQ(testing::FileText(job.Login->TempFile), c.page);
        EXPECT_NE(std::find(job.TempFiles.begin(), job.TempFiles.end(), job.Login->TempFile),
                  job.TempFiles.end());
        EXPECT_EQ(job.LoginSite().Cookies().CookieHeader(server.Url("/")), "session=abc");
        EXPECT_FALSE(job.LoginSite().HttpLogin());
        EXPECT_FALSE(job.PasswordLogged());
        if (c.address == nullptr) {
            EXPECT_TRUE(job.Added.empty());
            continue;
        }
        EXPECT_EQ(job.Login->FormMethod, c.formMethod);
        ASSERT_EQ(job.Added.size(), 1u);
        const TAddedURL& added = job.Added[0];
        EXPECT_EQ(added.Address, server.Url(c.address));
        EXPECT_EQ(added.PostData, c.postData);
        EXPECT_EQ(added.WebActionName, "");
        EXPECT_EQ(added.Flags, 0);
        EXPECT_EQ(added.LinkKind, 0);
        EXPECT_EQ(added.Parent, 0);
        if (c.formMethod == TRequestMethod::Post) {
            // A POST target's local folder is the site folder plus the target's path.
            EXPECT_EQ(added.LocalFolder, folder_.string() + "/check.php");
        }
    }
}

TEST_F(SiteLoginTest, DedicatedLoginPageIsSubmittedAndItsAnswerKeptInATempFileOnly) {
    for (const std::string method : {"post", "get"}) {
        SCOPED_TRACE(method);
        const bool post = method == "post";
        RequestLog seen;
        const std::string answer = "<html>Welcome alice</html>";
        // The login page lies outside the site's root folder: its relative form
        // target is resolved against the page itself.
        LoopbackServer server(
            {TRoute("/account/login.html",
                    [&](const httplib::Request& request, httplib::Response& response) {
                        seen.Add(request);
                        response.set_header("Set-Cookie", "session=abc; path=/");
                        response.set_content(FormPage("check.php", method), "text/html");
                    }),
             TRoute("/account/check.php",
                    [&](const httplib::Request& request, httplib::Response& response) {
                        seen.Add(request);
                        response.set_header("Set-Cookie", "auth=ok; path=/");
                        response.set_content(answer, "text/html");
                    })});
        LoginJob job(folder_);
        TSite& site = job.LoginSite();
        site.SetFirstStartAddress(server.Url("/start/index.html"));
        site.SetRemoteRoot(server.Url("/start/"));
        site.SetUseLoginUrl(true);
        site.SetLoginUrl(server.Url("/account/login.html"));
        job.Start();
        ASSERT_TRUE(job.RunUntil(lsNoLogin));

        // After the page's result the login posts the form; after the form's answer it is done.
        EXPECT_EQ(job.StatesAfterResults, (std::vector<TLoginState>{lsPostLoginForm, lsNoLogin}));
        const std::vector<TSeenRequest> requests = seen.Seen();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[1].Method, post ? "POST" : "GET");
        EXPECT_EQ(requests[1].Path, "/account/check.php");
        EXPECT_EQ(requests[1].Body, post ? kEncodedLogin : "");
        EXPECT_EQ(requests[1].Password, kPassword);
        EXPECT_EQ(requests[1].Cookie, "session=abc");  // the login page's cookie goes along
        // Logged without the query that carries a GET form's password.
        EXPECT_TRUE(job.Logged("Login: Filling form: " + server.Url("/account/check.php")));
        EXPECT_FALSE(job.PasswordLogged());
        // One list change and no queued address: a dedicated login page's form is submitted by the
        // login itself, not queued.
        EXPECT_EQ(job.ListChanges, 1);
        EXPECT_TRUE(job.Added.empty());
        // Both cookies are kept: the one from the login page and the one from the form's answer.
        EXPECT_EQ(site.Cookies().CookieHeader(server.Url("/")), "auth=ok; session=abc");

        ExpectPrivateTempFile(job.Login->TempFile);
        EXPECT_EQ(testing::FileText(job.Login->TempFile), answer);
        // The site folder stays empty: the answer lives only in the temporary file checked above.
        EXPECT_TRUE(fs::is_empty(folder_));
    }
}

TEST_F(SiteLoginTest, HttpAuthenticationGoesToTheSlot) {
    // /private/ wants Basic authentication; /open/ shows a login form to anyone.
    const auto protectedPage = [](const httplib::Request& request, httplib::Response& response) {
        // Accepts exactly two Authorization values and answers anything else with 401 and a Basic
        // challenge.
        if (request.get_header_value("Authorization") == "Basic Ym9iOnB3Mg==" ||
            request.get_header_value("Authorization") == "Basic YWxpY2U6czNjcmV0Jng=") {
            response.set_content("inside", "text/plain");
            return;
        }
        response.status = 401;
        response.set_header("WWW-Authenticate", "Basic realm=\"site\"");
    };
    LoopbackServer server(
        {TRoute("/private/", protectedPage), TRoute("/open/", FormPage("check.php", "post"))});
    struct Case {
        const char* name;
        const char* start;
        bool authPrompt, httpLogin;
        const char* user;
        const char* password;
    };
    // A 401 without AuthPrompt uses the site's user and password, and with AuthPrompt the
    // prompt's. A site set to HTTP login uses it even on /open/, whose form is then never fetched
    // as a login form.
    const Case cases[] = {
        {"401 with the site's credentials", "/private/", false, false, kUser, kPassword},
        {"401 with the prompted credentials", "/private/", true, false, "bob", "pw2"},
        {"site set to HTTP login", "/open/", false, true, kUser, kPassword},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoginJob job(folder_);
        job.LoginSite().SetFirstStartAddress(server.Url(c.start));
        job.LoginSite().SetAuthPrompt(c.authPrompt);
        job.LoginSite().SetHttpLogin(c.httpLogin);
        // Queued so the download after the login shows that the slot's credentials get through.
        job.Pending.push_back(server.Url("/private/"));
        ScriptedPrompt prompt(true, "bob", "pw2");
        job.Start(&prompt);
        ASSERT_TRUE(job.RunUntil(lsNoLogin));

        // In every case the site ends switched to HTTP login, with the credentials placed on the
        // slot.
        EXPECT_TRUE(job.LoginSite().HttpLogin());
        EXPECT_EQ(job.LoginSlot().UserName, c.user);
        EXPECT_EQ(job.LoginSlot().Password, c.password);
        EXPECT_TRUE(job.Logged("Login: Using HTTP Login protocol"));
        EXPECT_FALSE(job.Logged("Login: Getting form"));
        EXPECT_TRUE(job.Added.empty());
        // The download after the login gets in.
        ASSERT_TRUE(RunLoopUntil([&] { return job.Results.size() == 1; }));
        EXPECT_EQ(job.Results[0].Status, FileStatus::Success);
        EXPECT_EQ(job.Results[0].StatusCode, 200);
    }
}

TEST_F(SiteLoginTest, RedirectedLoginPageIsFetchedAtItsNewAddress) {
    LoopbackServer server({TRoute("/start/", "", {{"Location", "/moved/login.html"}}, 302),
                           TRoute("/moved/login.html", FormPage("check.php", "post"))});
    LoginJob job(folder_);
    job.LoginSite().SetFirstStartAddress(server.Url("/start/"));
    job.LoginSite().SetRemoteRoot(server.Url("/"));
    job.Start();
    ASSERT_TRUE(job.RunUntil(lsFormQueued));

    EXPECT_EQ(server.Requested(), (std::vector<std::string>{"/start/", "/moved/login.html"}));
    // The redirect's result leaves the state at lsFetchLoginPage; the moved page's result then
    // queues its form.
    EXPECT_EQ(job.StatesAfterResults, (std::vector<TLoginState>{lsFetchLoginPage, lsFormQueued}));
    EXPECT_TRUE(job.Logged("Login location change"));
    EXPECT_TRUE(job.Logged("Login fetch: " + server.Url("/moved/login.html")));
    // The redirect target is used up once it has been fetched.
    EXPECT_TRUE(job.Login->Redirect.empty());
    ASSERT_EQ(job.Added.size(), 1u);
    // check.php resolves against the moved page, not against the start address.
    EXPECT_EQ(job.Added[0].Address, server.Url("/moved/check.php"));
    EXPECT_EQ(job.Added[0].LocalFolder, folder_.string() + "/moved/check.php");
}

TEST_F(SiteLoginTest, EndlessRedirectsEndTheLogin) {
    LoopbackServer server({TRoute("/loop", "", {{"Location", "/loop"}}, 302)});
    LoginJob job(folder_);
    job.LoginSite().SetFirstStartAddress(server.Url("/loop"));
    job.Start();
    ASSERT_TRUE(job.RunUntil(lsNoLogin));

    // The first request plus kMaxLoginRedirects redirected ones: a limit of N gives N + 1 requests
    // to /loop before the login gives up with nothing queued.
    EXPECT_EQ(server.Requested().size(), static_cast<std::size_t>(kMaxLoginRedirects + 1));
    EXPECT_TRUE(job.Added.empty());
}

}  // namespace
}  // namespace quillon
