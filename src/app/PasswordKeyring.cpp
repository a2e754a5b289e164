/*
 * Stores site passwords in the desktop keyring through QtKeychain, with one blocking call per
 * operation. Every public call first checks Available, whose first call reads a probe key. Run
 * starts the job and waits in a local event loop, and any failure or time-out clears available_,
 * so later calls return at once without asking the keyring again.
 */
#include "app/PasswordKeyring.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QTimer>

#include "foundation/Logging.h"

namespace quillon {
namespace {

const QString kService = QStringLiteral("Quillon");
// A key no site uses: asking for it shows whether a keyring answers.
const QString kProbeKey = QStringLiteral("(keyring check)");

}  // namespace

TPasswordKeyring::TPasswordKeyring(std::chrono::milliseconds timeOut) : timeOut_(timeOut) {}

bool TPasswordKeyring::Available() {
    if (!asked_) {
        // A probe that finds no entry still counts as an answer: Run returns NotFound and leaves
        // available_ set.
        auto* probe = new QKeychain::ReadPasswordJob(kService);
        probe->setKey(kProbeKey);
        Run(probe);
        asked_ = true;
    }
    return available_;
}

std::optional<std::string> TPasswordKeyring::Read(const std::string& key) {
    if (!Available()) return std::nullopt;
    auto* job = new QKeychain::ReadPasswordJob(kService);
    job->setKey(QString::fromStdString(key));
    std::string password;
    if (Run(job, &password) != TAnswer::Done) return std::nullopt;
    return password;
}

bool TPasswordKeyring::Write(const std::string& key, const std::string& password) {
    if (!Available()) return false;
    auto* job = new QKeychain::WritePasswordJob(kService);
    job->setKey(QString::fromStdString(key));
    job->setBinaryData(QByteArray::fromStdString(password));
    return Run(job) == TAnswer::Done;
}

bool TPasswordKeyring::Remove(const std::string& key) {
    if (!Available()) return false;
    auto* job = new QKeychain::DeletePasswordJob(kService);
    job->setKey(QString::fromStdString(key));
    // NotFound counts as success, because nothing is stored under the key either way.
    return Run(job) != TAnswer::Failed;
}

TPasswordKeyring::TAnswer TPasswordKeyring::Run(QKeychain::Job* job, std::string* password) {
    // The job deletes itself once it has finished, also when that is after
    // the time-out, when nobody listens any more.
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    QKeychain::Error error = QKeychain::OtherError;
    std::string reason;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* done) {
        finished = true;
        error = done->error();
        reason = done->errorString().toStdString();
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done); read && password)
            *password = read->binaryData().toStdString();
        loop.quit();
    });
    // The timer is tied to the loop, so once the loop is destroyed it no longer fires.
    QTimer::singleShot(timeOut_, &loop, &QEventLoop::quit);
    job->start();
    // The job may already have finished inside start(); without this check the loop would then
    // wait out the whole time-out.
    if (!finished) loop.exec();
    if (finished && error == QKeychain::NoError) return TAnswer::Done;
    if (finished && error == QKeychain::EntryNotFound) return TAnswer::NotFound;
    // available_ starts true, so only the first failure is logged; after it, every public call
    // stops at Available and never reaches Run.
    if (available_)
        TLog::EventLog().Write("No keyring for site passwords: " +
                               (finished ? reason : std::string("no answer in time")));
    available_ = false;
    return TAnswer::Failed;
}

}  // namespace quillon
