/*
 * Keeps one desktop instance per user over a local socket. Start first tries HandOverArguments,
 * and only when nothing listens does it take a lock file, try again and then Listen. Caller and
 * listener follow a fixed exchange: the listener sends kReady on connect, the caller writes the
 * Encode'd arguments, the listener Decodes them, answers kTaken, hangs up and passes them to
 * OnInstanceStarted. Both sides pin the QDataStream version so that the bytes agree.
 */
#include "app/OneInstance.h"

#include <QByteArray>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QString>

#include "foundation/Globals.h"

namespace quillon {
namespace {

const QString kSocketName = QStringLiteral("Brackwater Marlowe");

// The listener greets every caller, and acknowledges a complete hand-over.
constexpr char kReady = 'R';
constexpr char kTaken = 'A';

// A hand-over: a count, then each argument as a length and its bytes.
constexpr qint64 kLargestHandOver =
    sizeof(quint32) + qint64(kHandOverCount) * (sizeof(quint32) + qint64(kHandOverLength));

QByteArray Encode(const TInstanceArguments& arguments) {
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_6_4);
    // Extra arguments are dropped and long ones are cut, so the limits Decode enforces always hold
    // for this side; for example, 12 arguments send only the first 10.
    const size_t count = std::min(arguments.size(), kHandOverCount);
    stream << quint32(count);
    for (size_t i = 0; i < count; ++i) {
        const std::string& argument = arguments[i];
        stream << QByteArray(argument.data(),
                             qsizetype(std::min(argument.size(), kHandOverLength)));
    }
    return data;
}

enum class TDecoded { Incomplete, Complete, Invalid };

TDecoded Decode(QLocalSocket& socket, TInstanceArguments& arguments) {
    // A caller that has sent more than a full hand-over could hold is rejected at once, before
    // anything is read.
    if (socket.bytesAvailable() > kLargestHandOver) return TDecoded::Invalid;
    QDataStream stream(&socket);
    stream.setVersion(QDataStream::Qt_6_4);
    // The transaction rolls back a partial read, so on Incomplete the bytes stay buffered and the
    // next readyRead decodes from the start again.
    stream.startTransaction();
    quint32 count = 0;
    stream >> count;
    // The count is checked only when it was read completely; a short read leaves the status not Ok
    // and ends as Incomplete at the commit.
    if (stream.status() == QDataStream::Ok && count > kHandOverCount) return TDecoded::Invalid;
    TInstanceArguments read;
    for (quint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        QByteArray argument;
        stream >> argument;
        if (qsizetype(argument.size()) > qsizetype(kHandOverLength)) return TDecoded::Invalid;
        read.push_back(argument.toStdString());
    }
    if (!stream.commitTransaction()) return TDecoded::Incomplete;
    arguments = std::move(read);
    return TDecoded::Complete;
}

bool WaitForByte(QLocalSocket& socket, char expected, std::chrono::milliseconds wait) {
    // A byte that is already buffered is taken without waiting, since waitForReadyRead would wait
    // for further data instead.
    if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(wait.count()))) return false;
    char byte = 0;
    return socket.getChar(&byte) && byte == expected;
}

enum class TReach { Answered, NotRunning, NoAnswer };

TReach Reach(QLocalSocket& socket, const std::string& socketPath, std::chrono::milliseconds wait) {
    socket.connectToServer(QString::fromStdString(socketPath));
    // No socket file or a refused connection means no live listener; any other failure, such as a
    // time-out, means something holds the socket without answering.
    if (!socket.waitForConnected(int(wait.count()))) {
        const auto error = socket.error();
        return error == QLocalSocket::ServerNotFoundError ||
                       error == QLocalSocket::ConnectionRefusedError
                   ? TReach::NotRunning
                   : TReach::NoAnswer;
    }
    return WaitForByte(socket, kReady, wait) ? TReach::Answered : TReach::NoAnswer;
}

}  // namespace

std::string OneInstanceSocketPath() {
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QString::fromStdString(ProgramFolders().DataFolder);
    return QDir(folder).filePath(kSocketName).toStdString();
}

THandOver HandOverArguments(const std::string& socketPath, const TInstanceArguments& arguments,
                            std::chrono::milliseconds wait) {
    QLocalSocket socket;
    switch (Reach(socket, socketPath, wait)) {
        case TReach::NotRunning:
            return THandOver::NotRunning;
        case TReach::NoAnswer:
            return THandOver::NoAnswer;
        case TReach::Answered:
            break;
    }
    socket.write(Encode(arguments));
    if (!socket.waitForBytesWritten(int(wait.count()))) return THandOver::NoAnswer;
    // Once the arguments are written the instance has them; the
    // acknowledgement only keeps this process from ending before it read them.
    WaitForByte(socket, kTaken, wait);
    return THandOver::Handed;
}

bool InstanceAnswers(const std::string& socketPath, std::chrono::milliseconds wait) {
    QLocalSocket socket;
    return Reach(socket, socketPath, wait) == TReach::Answered;
}

TOneInstance::TOneInstance(std::string socketPath, std::chrono::milliseconds wait)
    : socketPath_(std::move(socketPath)), wait_(wait) {}

TOneInstance::~TOneInstance() = default;

bool TOneInstance::Listening() const {
    return server_ != nullptr && server_->isListening();
}

TOneInstance::TStart TOneInstance::Start(const TInstanceArguments& arguments) {
    THandOver handOver = HandOverArguments(socketPath_, arguments, wait_);
    if (handOver == THandOver::Handed) return TStart::HandedOver;
    // Something holds the socket without answering, so this program runs as the first instance but
    // does not listen, because that socket cannot be replaced.
    if (handOver == THandOver::NoAnswer) return TStart::First;
    // Two programs starting together: only the one holding the lock looks at
    // the socket file, so a fresh listener's socket is never taken for a
    // stale one.
    QLockFile lock(QString::fromStdString(socketPath_ + ".lock"));
    lock.setStaleLockTime(0);
    // Another starting program holds the lock for longer than one wait, so this one continues
    // without listening.
    if (!lock.tryLock(int(wait_.count()))) return TStart::First;
    // The hand-over is tried again under the lock, because the other program may have started
    // listening in the meantime.
    handOver = HandOverArguments(socketPath_, arguments, wait_);
    if (handOver == THandOver::Handed) return TStart::HandedOver;
    if (handOver == THandOver::NotRunning) Listen();
    return TStart::First;
}

bool TOneInstance::Listen() {
    const QString path = QString::fromStdString(socketPath_);
    // Called only after a connection was refused or found no socket: a file
    // left there belongs to a process that has ended.
    QLocalServer::removeServer(path);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path)) {
        server_.reset();
        return false;
    }
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
        // Each pending caller is greeted with kReady, and deleteLater on disconnect frees it
        // whether it completed, was aborted or simply left.
        while (QLocalSocket* caller = server_->nextPendingConnection()) {
            QObject::connect(caller, &QLocalSocket::disconnected, caller, &QObject::deleteLater);
            QObject::connect(caller, &QLocalSocket::readyRead, caller, [this, caller] {
                TInstanceArguments arguments;
                switch (Decode(*caller, arguments)) {
                    case TDecoded::Incomplete:
                        return;
                    case TDecoded::Invalid:
                        caller->abort();
                        return;
                    case TDecoded::Complete:
                        break;
                }
                caller->putChar(kTaken);
                caller->flush();
                // The caller is acknowledged and released before OnInstanceStarted runs, so the
                // other process can end while this one handles the arguments.
                caller->disconnectFromServer();
                if (OnInstanceStarted) OnInstanceStarted(arguments);
            });
            caller->putChar(kReady);
            caller->flush();
        }
    });
    return true;
}

}  // namespace quillon
