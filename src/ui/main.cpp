#include <QApplication>
#include <QUrl>
#include <memory>

#include "app/OneInstance.h"
#include "app/ProgramStart.h"
#include "app/SiteController.h"
#include "dialup/NetworkManagerService.h"
#include "foundation/Globals.h"
#include "ui/AppScheme.h"
#include "ui/BrowserWindow.h"
#include "ui/MessageBoxUi.h"
#include "ui/StartPage.h"

int main(int argc, char** argv) {
    using namespace quillon;
    RegisterAppScheme();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Marlowe Pro"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLON_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("marlowe"));

    TMessageBoxUi ui;
    SetSettingsErrorHandler([&ui](const std::string& message) { ui.ShowError(message); });
    std::string problem = StartProgramData();
    if (!problem.empty()) {
        ui.ShowError(problem);
        return 1;
    }
    // A second start hands its arguments to the running program and ends.
    auto instance = std::make_unique<TOneInstance>();
    if (instance->Start(TInstanceArguments(argv + 1, argv + argc)) ==
        TOneInstance::TStart::HandedOver)
        return 0;
    TDataFolderLock lock;
    if (problem = lock.Take(); !problem.empty()) {
        instance.reset();  // nothing may be handed to a program that is ending
        ui.ShowError(problem);
        return 1;
    }

    const auto dialupService = TNetworkManagerService::OnSystemBus();
    TSiteController controller(ui, nullptr, nullptr, dialupService.get());
    controller.Start();
    TBrowserWindow window(
        [&controller](bool dark) {
            return StartPageHtml(StartPageSites(controller.Sites()), dark);
        },
        QUrl::fromLocalFile(QString::fromStdString(ProgramFolders().DataFolder)));
    ui.SetParent(&window);
    window.resize(1280, 800);
    window.show();
    window.ShowStartPage();
    const int code = QApplication::exec();
    controller.Shutdown();
    SetSettingsErrorHandler({});
    return code;
}
