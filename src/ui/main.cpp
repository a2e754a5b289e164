/*
 * Starts the program in a fixed order. It first sets up the application and a settings error
 * handler, then prepares the program data. Next it hands the arguments to an already running copy
 * and exits, or else takes the data folder lock. Only then does it build the controller and the
 * main window, ask the first-run connection question, and run the event loop. Each failure before
 * the window exists is reported through TMainWindowUi and returns 1. The window lives in an inner
 * scope, so it is destroyed before controller.Shutdown and before the settings error handler is
 * cleared.
 */
#include <QApplication>
#include <QIcon>
#include <QSystemTrayIcon>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "app/OneInstance.h"
#include "app/PowerOff.h"
#include "app/ProgramStart.h"
#include "app/SiteController.h"
#include "dialup/NetworkManagerService.h"
#include "foundation/Globals.h"
#include "foundation/Logging.h"
#include "ui/AppScheme.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowUi.h"
#include "ui/SplashScreen.h"
#include "ui/StatusWindow.h"
#include "ui/WelcomeDialog.h"

int main(int argc, char** argv) {
    using namespace quillon;
    RegisterAppScheme();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Marlowe Pro"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLON_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("marlowe"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/marlowe.svg")));

    TMainWindowUi ui;
    // The handler captures ui by reference and is cleared before returning, so it never outlives
    // ui.
    SetSettingsErrorHandler([&ui](const std::string& message) { ui.ShowError(message); });
    std::string problem = StartProgramData();
    if (!problem.empty()) {
        ui.ShowError(problem);
        return 1;
    }
    // A second start hands its arguments to the running program and ends.
    auto instance = std::make_unique<TOneInstance>();
    // argv[0] is skipped; only the user's arguments are handed over.
    if (instance->Start(TInstanceArguments(argv + 1, argv + argc)) ==
        TOneInstance::TStart::HandedOver)
        return 0;
    TDataFolderLock lock;
    if (problem = lock.Take(); !problem.empty()) {
        instance.reset();  // nothing may be handed to a program that is ending
        ui.ShowError(problem);
        return 1;
    }

    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::unique_ptr<QSplashScreen> splash = ShowSplash(arguments);
    // The dial-up service may be missing; its raw pointer is lent to the controller and the
    // welcome dialog, and the owner outlives both.
    const auto dialupService = TNetworkManagerService::OnSystemBus();
    TV2Status status(ProgramFolders().DataFolder);
    TSiteController controller(ui, &status, nullptr, dialupService.get());
    const TSitesLoadResult loaded = controller.Start();
    int code = 0;
    {
        TLogindPowerOff powerOff;
        TMainWindow window(controller, ui, status, powerOff,
                           QSystemTrayIcon::isSystemTrayAvailable());
        status.LoadLists();
        // A second start's arguments: handled, and the window shown in every case.
        window.ListenTo(*instance);
        window.HandleCommandLine(arguments);
        // splash is the timer's context object, so the close runs only while the splash widget
        // still exists, once the event loop has started.
        if (splash) QTimer::singleShot(kSplashMs, splash.get(), &QWidget::close);
        // Asked only when the controller created default settings. It runs modally over the window
        // before the main loop starts.
        if (loaded.CreatedDefaults) {
            TWelcome welcome(Settings(), dialupService.get(), &window);
            welcome.exec();
        }
        TLog::EventLog().Write("Starting");
        // A zero-delay timer, so SetRunning runs once, after QApplication::exec has begun handling
        // events.
        QTimer::singleShot(0, &window, [&window] { window.SetRunning(); });
        code = QApplication::exec();
    }
    controller.Shutdown();
    SetSettingsErrorHandler({});
    return code;
}
