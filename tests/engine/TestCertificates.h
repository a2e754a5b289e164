#pragma once

// Certificates for HTTPS tests, made at test time in a temporary folder.

#include <string>
#include <vector>

#include "engine/HelperProcess.h"
#include "support/TestSupport.h"

namespace quillon::test {

// A CA and a server certificate it signed for 127.0.0.1, plus a second CA
// that signed nothing the server shows, all made with the openssl tool.
class TCertificates {
public:
    explicit TCertificates(const quillon::testing::TempFolder& folder) : folder_(folder) {}

    // Empty when every step worked; otherwise what went wrong.
    std::string Make() {
        openssl_ = FindProgram("openssl");
        if (openssl_.empty())
            return "openssl is not installed: install the Debian package \"openssl\" "
                   "(scripts/install-deps.sh lists it)";
        folder_.Write("server.ext",
                      "subjectAltName=IP:127.0.0.1\n"
                      "basicConstraints=critical,CA:FALSE\n"
                      "keyUsage=critical,digitalSignature\n"
                      "extendedKeyUsage=serverAuth\n");
        // One step after the other: each needs the files of the one before.
        for (const std::string& step : {std::string("ca"), std::string("other-ca")})
            if (std::string problem = MakeCA(step); !problem.empty()) return problem;
        if (std::string problem = Run(
                {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                 "-keyout", Key(), "-out", folder_.Path("server.csr"), "-subj", "/CN=127.0.0.1"});
            !problem.empty())
            return problem;
        return Run({"x509", "-req", "-in", folder_.Path("server.csr"), "-CA", CA("ca"), "-CAkey",
                    folder_.Path("ca.key"), "-CAcreateserial", "-days", "2", "-extfile",
                    folder_.Path("server.ext"), "-out", Certificate()});
    }

    std::string CA(const std::string& name) const { return folder_.Path(name + ".pem"); }
    std::string Certificate() const { return folder_.Path("server.pem"); }
    std::string Key() const { return folder_.Path("server.key"); }

private:
    std::string MakeCA(const std::string& name) {
        return Run({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                    "-nodes", "-days", "2", "-keyout", folder_.Path(name + ".key"), "-out",
                    CA(name), "-subj", "/CN=Quillon test " + name, "-addext",
                    "basicConstraints=critical,CA:TRUE", "-addext",
                    "keyUsage=critical,keyCertSign,cRLSign"});
    }
    std::string Run(const std::vector<std::string>& arguments) {
        std::string output;
        if (RunProgram(openssl_, arguments, &output) == 0) return "";
        return "openssl " + arguments.front() + " failed: " + output;
    }

    const quillon::testing::TempFolder& folder_;
    std::string openssl_;
};

}  // namespace quillon::test
