// The main of the desktop library's tests: one QApplication for the whole
// run, on the offscreen platform unless the caller chose another (xvfb, a
// real display).

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QtGlobal>

#include "ui/AppScheme.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Chromium's sandbox refuses to start for root (containers, CI runners).
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    quillon::RegisterAppScheme();
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
