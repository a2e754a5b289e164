#include "ui/ClipboardAddressSource.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QString>
#include <memory>
#include <string>

#include "app/GrabberManager.h"
#include "foundation/Commands.h"

namespace quillon {
namespace {

class ClipboardAddressSourceTest : public ::testing::Test {
protected:
    ClipboardAddressSourceTest() : saved_(Clipboard().text()) {}
    ~ClipboardAddressSourceTest() override { Clipboard().setText(saved_); }

    static QClipboard& Clipboard() { return *QGuiApplication::clipboard(); }

    TCommandManager commands;
    TGrabberManager grabber{commands, [] { return std::make_unique<TClipboardAddressSource>(); }};

private:
    QString saved_;
};

TEST_F(ClipboardAddressSourceTest, GrabBrowserAnswersTheCopiedAddress) {
    Clipboard().setText(QStringLiteral("https://example.com/caf%C3%A9?q=1"));
    EXPECT_EQ(commands.Execute("app://grabbrowser"), "https://example.com/caf%C3%A9?q=1");
    EXPECT_EQ(commands.Execute("app://havebrowser"), "T");

    Clipboard().setText(QStringLiteral("  www.example.org/start.html\n"));
    EXPECT_EQ(commands.Execute("app://grabbrowser"), "http://www.example.org/start.html");
}

TEST_F(ClipboardAddressSourceTest, CopiedTextThatIsNoAddressGivesNone) {
    for (const QString& text : {QStringLiteral("javascript:alert(1)"),
                                QStringLiteral("Dear user,\nhttps://example.com/"), QString()}) {
        Clipboard().setText(QStringLiteral("https://example.com/before"));
        commands.Execute("app://grabbrowser");
        Clipboard().setText(text);
        EXPECT_EQ(commands.Execute("app://grabbrowser"), "") << text.toStdString();
        EXPECT_EQ(commands.Execute("app://havebrowser"), "F");
    }
}

}  // namespace
}  // namespace quillon
