#include "app/TimerComm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "foundation/Exceptions.h"
#include "foundation/SysUtil2.h"

namespace quillon {
namespace {

// The program path as one quoted argument of a desktop entry's Exec key:
// inside the quotes '"', '`', '$' and '\' take a backslash, the key's value
// then doubles every backslash, and '%' stands for itself as "%%". Control
// characters cannot be written; they make the result empty.
std::string ExecArgument(const std::string& path) {
    std::string quoted = "\"";
    for (const char c : path) {
        if (IsControlByte(c)) return {};
        if (c == '"' || c == '`' || c == '$') quoted += "\\\\";
        if (c == '\\') quoted += "\\\\\\";
        quoted += c == '%' ? std::string("%%") : std::string(1, c);
    }
    return quoted + "\"";
}

}  // namespace

bool RunAtStartupWanted(bool showInTray, bool schStartAutomatic, TDateTime nextDownload) {
    return showInTray || (schStartAutomatic && nextDownload != 0);
}

TTimerComm::TTimerComm(std::string programPath) : programPath_(std::move(programPath)) {}

std::string TTimerComm::EntryPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("autostart/marlowe.desktop"))
        .toStdString();
}

void TTimerComm::RegisterRunAtStartup() const {
    const std::string program = ExecArgument(programPath_);
    const QString path = QString::fromStdString(EntryPath());
    QSaveFile entry(path);
    if (program.empty() || !QDir().mkpath(QFileInfo(path).path()) ||
        !entry.open(QIODevice::WriteOnly))
        throw Exception(kRunAtStartupInstallError);
    const std::string text =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Marlowe Pro\n"
        "Comment=Runs scheduled website downloads in the background\n"
        "Icon=marlowe\n"
        "Terminal=false\n"
        "X-GNOME-Autostart-enabled=true\n"
        "Exec=" +
        program + " -hidden\n";
    entry.write(text.data(), qint64(text.size()));
    if (!entry.commit()) throw Exception(kRunAtStartupInstallError);
}

void TTimerComm::RemoveRunAtStartup() const {
    QFile entry(QString::fromStdString(EntryPath()));
    if (entry.exists() && !entry.remove()) throw Exception(kRunAtStartupRemoveError);
}

void TTimerComm::KeepRunAtStartup(bool wanted) const {
    if (wanted)
        RegisterRunAtStartup();
    else
        RemoveRunAtStartup();
}

}  // namespace quillon
