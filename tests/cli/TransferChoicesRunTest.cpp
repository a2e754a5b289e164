// The user agent, certificate checks and proxy messages of downloads, as the
// built program gives them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/ProgramRun.h"
#include "engine/HelperProcess.h"
#include "engine/LoopbackServer.h"
#include "engine/TestCertificates.h"

namespace quillon {
namespace {

using test::TRun;

// The page's text: the User-Agent the server saw.
void AnswerWithAgent(const httplib::Request& request, httplib::Response& response) {
    // Writes the request's User-Agent between "agent=" and ";", so the saved page records which
    // agent was sent.
    response.set_content(
        "<html><body>agent=" + request.get_header_value("User-Agent") + ";</body></html>",
        "text/html");
}

class TransferChoicesRunTest : public test::ProgramRun {
protected:
    // The agent the server saw for the copy's page in folder.
    std::string AgentSeen(const std::string& folder) {
        // Reads the saved page and takes the text after "agent=" (six characters) up to the next
        // ';'. If that text is missing, it returns a marked string that puts the page into the
        // failing assertion.
        const std::string page = Saved(folder + "/agent.html");
        const std::size_t start = page.find("agent=");
        if (start == std::string::npos) return "(no agent in: " + page + ")";
        return page.substr(start + 6, page.find(';', start) - start - 6);
    }
    // Expects exit code 0 and, on failure, reports the command word and both outputs.
    void ExpectRuns(const std::vector<std::string>& arguments) {
        const TRun run = Run(arguments);
        EXPECT_EQ(run.ExitCode, 0) << arguments.front() << ": " << run.Out << run.Err;
    }
};

TEST_F(TransferChoicesRunTest, TheServerSeesTheRunsTheSitesOrTheProgramsAgent) {
    // This server answers only agent.html, through AnswerWithAgent.
    test::LoopbackServer server({test::TRoute("/agent.html", AnswerWithAgent)});
    const std::string page = server.Url("/agent.html");

    // The run's --user-agent comes before the site's agent, and it holds for that run only.
    ExpectRuns({"mirror", page, Copy("own"), "--name", "Own", "--user-agent", "Site agent/1.0"});
    EXPECT_EQ(AgentSeen("own"), "Site agent/1.0");
    ExpectRuns({"update", "Own", "--user-agent", "Run agent/2.0"});
    EXPECT_EQ(AgentSeen("own"), "Run agent/2.0");
    // The run's agent is not kept.
    ExpectRuns({"update", "Own"});
    EXPECT_EQ(AgentSeen("own"), "Site agent/1.0");

    ExpectRuns({"mirror", page, Copy("plain"), "--name", "Plain"});
    // A site without its own agent sends the program's built-in agent.
    EXPECT_EQ(AgentSeen("plain"), "Marlowe Pro/3.26");
    // The custom text given before the custom kind is chosen, each in a run
    // of its own.
    ExpectRuns({"set", "CustomReferer", "Custom agent/4"});
    // Setting only the custom text leaves the agent unchanged; choosing kind 3 afterwards makes
    // the next update send that text.
    ExpectRuns({"update", "Plain"});
    EXPECT_EQ(AgentSeen("plain"), "Marlowe Pro/3.26");
    ExpectRuns({"set", "Referer", "3"});
    ExpectRuns({"update", "Plain"});
    EXPECT_EQ(AgentSeen("plain"), "Custom agent/4");

    // The UserAgent setting is stored, as get shows, and is sent for sites that have no agent of
    // their own.
    ExpectRuns({"set", "UserAgent", "Program agent/5"});
    EXPECT_EQ(Run({"get", "UserAgent"}).Out, "Program agent/5\n");
    ExpectRuns({"download", "Plain"});
    EXPECT_EQ(AgentSeen("plain"), "Program agent/5");
    // A site's own agent still comes first.
    ExpectRuns({"update", "Own"});
    EXPECT_EQ(AgentSeen("own"), "Site agent/1.0");
}

TEST_F(TransferChoicesRunTest, APrivateCertificateAuthorityIsTrustedOnlyWhenNamedOrChecksAreOff) {
    test::TCertificates certificates(home_);
    // An empty string from Make means the certificates were made; the server then presents a
    // certificate signed by a private authority.
    ASSERT_EQ(certificates.Make(), "");
    httplib::SSLServer server(certificates.Certificate().c_str(), certificates.Key().c_str());
    ASSERT_TRUE(server.is_valid());
    server.Get("/secret.html", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<html><body>over tls</body></html>", "text/html");
    });
    // The server binds to a free loopback port, and ServerThread serves requests while it is in
    // scope.
    const int port = server.bind_to_any_port("127.0.0.1");
    test::ServerThread running(server);
    const std::string page = "https://127.0.0.1:" + std::to_string(port) + "/secret.html";

    // Without a trusted authority the transfer fails with code 1, and curl's certificate message
    // is passed on.
    TRun run = Run({"mirror", page, Copy("refused"), "--name", "Refused"});
    EXPECT_EQ(run.ExitCode, 1) << run.Out << run.Err;
    // curl's words for the certificate's problem.
    EXPECT_NE(run.Err.find("SSL certificate problem: "), std::string::npos) << run.Err;

    // Naming the signing authority with --ca-certificate lets the mirror succeed, and the choice
    // is stored with the site.
    ExpectRuns({"mirror", page, Copy("trusted"), "--name", "Trusted", "--ca-certificate",
                certificates.CA("ca")});
    EXPECT_EQ(Saved("trusted/secret.html").find("over tls") != std::string::npos, true);
    // For one run, over the site's own choice.
    run = Run({"update", "Trusted", "--ca-certificate", certificates.CA("other-ca")});
    EXPECT_EQ(run.ExitCode, 1) << run.Out << run.Err;
    EXPECT_NE(run.Err.find("SSL certificate problem: "), std::string::npos) << run.Err;
    ExpectRuns({"download", "Refused", "--ca-certificate", certificates.CA("ca")});

    // --insecure downloads without checks and notes this in the copy's Strip.log.
    ExpectRuns({"mirror", page, Copy("unchecked"), "--name", "Unchecked", "--insecure"});
    EXPECT_NE(Saved("unchecked/secret.html").find("over tls"), std::string::npos);
    EXPECT_NE(Saved("unchecked/Quillon/Strip.log").find("Certificate checks are off for this site"),
              std::string::npos);
    const TRun list = Run({"list"});
    // In list, only the line of Unchecked ends with "certificate checks off".
    for (const std::string name : {"Refused", "Trusted", "Unchecked"}) {
        const std::size_t row = list.Out.find(name + "\t");
        ASSERT_NE(row, std::string::npos) << list.Out;
        const std::string line = list.Out.substr(row, list.Out.find('\n', row) - row);
        EXPECT_EQ(line.ends_with("\tcertificate checks off"), name == "Unchecked") << line;
    }

    // A certificate file that does not exist is refused as an option error with code 2.
    run = Run({"mirror", page, Copy("missing"), "--ca-certificate", home_.Path("none.pem")});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_TRUE(run.Err.starts_with("quillon: option --ca-certificate: \"" +
                                    home_.Path("none.pem") + "\" does not exist\n"))
        << run.Err;
}

TEST_F(TransferChoicesRunTest, AProxyThatCannotBeReachedIsNamed) {
    // Nothing listens on a free port, so the proxy cannot be reached.
    const std::string port = std::to_string(test::FreeLoopbackPort());
    ExpectRuns({"set", "UseProxy", "1"});
    ExpectRuns({"set", "ProxyName", "127.0.0.1"});
    ExpectRuns({"set", "ProxyPort", port});
    const TRun run = Run({"mirror", site_.Url("/index.html"), Copy()});
    EXPECT_EQ(run.ExitCode, 1) << run.Out << run.Err;
    EXPECT_NE(run.Err.find("proxy 127.0.0.1:" + port + " cannot be reached: "), std::string::npos)
        << run.Err;
    // Nothing reached the site itself, so the download does not go around the proxy.
    EXPECT_TRUE(site_.Requested().empty());
}

}  // namespace
}  // namespace quillon
