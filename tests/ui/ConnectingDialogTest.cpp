#include "ui/ConnectingDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <string>

#include "app/ConnectingUi.h"
#include "dialup/Connecting.h"
#include "dialup/FakeNetwork.h"
#include "dialup/NetworkManagerService.h"
#include "ui/MessageBoxUi.h"

namespace quillon {
namespace {

// A dial through the desktop's user interface against the fake NetworkManager.
class ConnectingDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(network.Started());
        network.AddConnection("Mobile", "gsm");
        connecting.NoMessageBoxes = true;
    }

    // The connecting window, once a dial has made it.
    static TConnectingDialog* Window() {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = dynamic_cast<TConnectingDialog*>(widget)) return dialog;
        return nullptr;
    }

    // Calls watch every few milliseconds while the dial runs.
    void WatchWhileDialling(std::function<void(TConnectingDialog&)> watch) {
        watcher.setInterval(2);
        QObject::connect(&watcher, &QTimer::timeout, [watch] {
            if (TConnectingDialog* window = Window(); window && window->isVisible()) watch(*window);
        });
        watcher.start();
    }

    test::FakeNetwork network;
    TNetworkManagerService service{QDBusConnection::sessionBus()};
    TDialup dialup{service};
    TMessageBoxUi ui;
    TConnectingUi prompts{ui};
    TConnecting connecting{dialup, prompts};
    QTimer watcher;
};

TEST_F(ConnectingDialogTest, ShowsTheDialAsItGoesAndClosesWhenOnline) {
    network.FailNext("Mobile", 2, 10);
    bool shownWhileDialling = false;
    WatchWhileDialling([&](TConnectingDialog&) { shownWhileDialling = true; });
    ASSERT_EQ(connecting.Dial("Mobile", false), TConnectResult::Connected);
    EXPECT_TRUE(shownWhileDialling);
    TConnectingDialog* window = Window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Connecting");
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->Line(TConnectingLine::Caption), "Connecting to Mobile");
    EXPECT_EQ(window->Line(TConnectingLine::Status), "Connected");
    EXPECT_EQ(window->Line(TConnectingLine::Attempt), "Attempt 3 of 10");
}

TEST_F(ConnectingDialogTest, CancelStopsTheAttemptsAndHangsUp) {
    network.HoldActivating("Mobile");
    bool clicked = false;
    WatchWhileDialling([&](TConnectingDialog& window) {
        if (clicked || window.Line(TConnectingLine::Status) != "Dialing") return;
        clicked = true;
        auto* buttons = window.findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        buttons->button(QDialogButtonBox::Cancel)->click();
    });
    EXPECT_EQ(connecting.Dial("Mobile", false), TConnectResult::Cancelled);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(connecting.Attempt(), 2);  // no attempt after the first
    EXPECT_FALSE(Window()->isVisible());
    EXPECT_FALSE(dialup.HasConnection());
    EXPECT_TRUE(service.ActiveConnections().empty());
}

}  // namespace
}  // namespace quillon
