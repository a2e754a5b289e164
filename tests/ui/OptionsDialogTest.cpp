/*
 * Tests the Qt options and welcome dialogs with GoogleTest. Each test builds a TSettings, opens a
 * TOptions or TWelcome over it, and drives controls found by button text, label caption or object
 * name. It then checks what the dialog shows, or what it wrote back into the settings. The
 * OptionsDialogTest fixture seeds the settings and offers StoreAndReload, which accepts the dialog
 * and sends the settings through a file in a temporary folder. OptionsDialupTest runs against a
 * fake NetworkManager on the session bus, while OptionsWithoutDialup covers three ways dial-up can
 * be missing. Tests that need the modal loop queue their clicks on a zero-delay timer before
 * calling exec.
 */
#include "ui/OptionsDialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "dialup/FakeNetwork.h"
#include "dialup/NetworkManagerService.h"
#include "foundation/Globals.h"
#include "foundation/SettingRanges.h"
#include "foundation/UserAgent.h"
#include "ui/OptionsRules.h"
#include "ui/WelcomeDialog.h"

namespace quillon {
namespace {

// The control a label names, found by the label's caption.
template <class Control>
Control* Labelled(QWidget& dialog, const QString& caption) {
    // Only the first label whose text matches exactly wins, including any '&' mnemonic marker. The
    // result is nullptr when no label matches, when it has no buddy, or when the buddy is a
    // different widget type.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        if (label->text() == caption) return qobject_cast<Control*>(label->buddy());
    return nullptr;
}

// The first button of type Button whose text equals the caption exactly, including any '&' marker,
// or nullptr when there is none.
template <class Button>
Button* Captioned(QWidget& dialog, const QString& caption) {
    for (Button* button : dialog.findChildren<Button*>())
        if (button->text() == caption) return button;
    return nullptr;
}

// A control the test needs; a missing one ends the run, as nothing after it
// could be checked.
template <class Control>
Control& Found(Control* control, const char* name) {
    // A null control would become a null reference in every caller. So the failure is recorded
    // with the control's name and the whole test process stops.
    if (control == nullptr) {
        ADD_FAILURE() << "no control " << name;
        std::abort();
    }
    return *control;
}

// Check and Radio match on the button's own text, and Edit matches on the caption of the label
// that names it.
QCheckBox& Check(QWidget& dialog, const char* caption) {
    return Found(Captioned<QCheckBox>(dialog, QString::fromUtf8(caption)), caption);
}
QRadioButton& Radio(QWidget& dialog, const char* caption) {
    return Found(Captioned<QRadioButton>(dialog, QString::fromUtf8(caption)), caption);
}
QLineEdit& Edit(QWidget& dialog, const char* caption) {
    return Found(Labelled<QLineEdit>(dialog, QString::fromUtf8(caption)), caption);
}
// Spin boxes have no caption lookup here: they are found by object name, which the tests set equal
// to the setting key, such as "Retries".
QSpinBox& Spin(QWidget& dialog, const char* key) {
    return Found(dialog.findChild<QSpinBox*>(QString::fromUtf8(key)), key);
}

// Every setting as key and text, to compare whole settings.
std::vector<std::pair<std::string, std::string>> Texts(const TSettings& settings) {
    std::vector<std::pair<std::string, std::string>> texts;
    for (const TSettingText& setting : SettingTexts(settings))
        texts.emplace_back(setting.Key, setting.Text);
    return texts;
}

class OptionsDialogTest : public ::testing::Test {
protected:
    // Each test starts from defaults rooted at one folder, plus the non-default values below.
    OptionsDialogTest() {
        settings.Defaults("/home/user/Quillon/");
        // Values the dialog cannot change while dial-up is unavailable: they
        // must come through untouched.
        settings.UseDialup = true;
        settings.Connection = "Office";
        settings.SilentConnect = true;
        settings.Disconnect = true;
        settings.SchDisconnect = false;
        settings.Notify = true;
        // Referer 0 selects a built-in agent while a custom text is still held. SettleUserAgent
        // runs here as it does on reload, so both sides of a comparison take the same form.
        SetCustomUserAgent(settings, "PoliteBot/1.0");
        settings.Referer = 0;
        SettleUserAgent(settings);
    }

    // OK in the dialog, then the settings through "Globals.dat" and back.
    TSettings StoreAndReload(TOptions& dialog) {
        // Accepting makes the dialog write into the fixture's settings. Those settings, not the
        // dialog, are what get saved.
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        const std::string file = folder.filePath(QStringLiteral("Globals.dat")).toStdString();
        settings.Save(file);
        TSettings reloaded;
        // The reloaded copy starts from defaults under another root. Any setting that Save or Load
        // skips then differs from the expectation, instead of matching by coincidence.
        reloaded.Defaults("/elsewhere/");
        reloaded.Load(file);
        SettleUserAgent(reloaded);
        return reloaded;
    }

    // QTemporaryDir removes itself with the fixture, so each test's "Globals.dat" is private to
    // it.
    QTemporaryDir folder;
    TSettings settings;
    // Messages captured by the error shower lambdas, so validation failures can be checked without
    // any message box appearing.
    std::vector<QString> errors;
};

// One page's round trip: change drives that page's controls, and expect applies the same edits to
// a copy of the fixture settings.
struct PageCase {
    const char* page;
    std::function<void(TOptions&)> change;
    std::function<void(TSettings&)> expect;
};

TEST_F(OptionsDialogTest, EachPageRoundTripsItsSettingsThroughTheSettingsFile) {
    const PageCase cases[] = {
        {"Connection",
         [](TOptions& d) {
             Spin(d, "Retries").setValue(7);
             Spin(d, "TimeOut").setValue(60);
             Spin(d, "Paralel").setValue(12);
             Check(d, "&Use a proxy server").setChecked(true);
             Edit(d, "&Proxy:").setText("proxy.example");
             Edit(d, "Por&t:").setText("3128");
             Edit(d, "&Username:").setText("ann");
             Edit(d, "Pass&word:").setText("s3cret");
         },
         [](TSettings& s) {
             s.Retries = 7;
             s.TimeOut = 60;
             s.Paralel = 12;
             s.UseProxy = true;
             s.ProxyName = "proxy.example";
             s.ProxyPort = "3128";
             s.ProxyUsername = "ann";
             s.Key = "s3cret";
         }},
        {"Firewall",
         [](TOptions& d) {
             Check(d, "Firewall requires authentication").setChecked(true);
             Edit(d, "Server:").setText("socks.example");
             Labelled<QSpinBox>(d, "Port:")->setValue(1080);
             Labelled<QComboBox>(d, "Level:")->setCurrentText("4A");
             Edit(d, "Usercode:").setText("bob");
             Edit(d, "Password:").setText("hunter2");
         },
         [](TSettings& s) {
             s.SocksAuthenticate = true;
             s.SocksServer = "socks.example";
             s.SocksPort = "1080";
             s.SocksLevel = "4A";
             s.SocksUserCode = "bob";
             s.SocksPassword = "hunter2";
         }},
        {"New Site",
         [](TOptions& d) {
             Edit(d, "Default root &folder:").setText("/srv/sites/");
             Radio(d, "Single page").setChecked(true);
             Radio(d, "Text only").setChecked(true);
             Check(d, "Listen to the clipboard").setChecked(true);
         },
         [](TSettings& s) {
             s.DefaultRoot = "/srv/sites/";
             // The tests expect "Single page" to store range 1 and "Text only" to store speed 2.
             s.DefaultRange = 1;
             s.DefaultSpeed = 2;
             s.Clipboard = true;
         }},
        {"Browsing",
         [](TOptions& d) {
             Radio(d, "As above plus when following a link").setChecked(true);
             Check(d, "Use built in browser (recommended)").setChecked(false);
             Check(d, "Home button moves to root page of current site").setChecked(false);
             Check(d, "Back and Forward only affect browser").setChecked(true);
         },
         [](TSettings& s) {
             s.DialProtection = dpTotal;
             s.Usebrowser = false;
             s.HomeToRoot = false;
             s.NavigateBrowserOnly = true;
         }},
        {"Queued Sites",
         [](TOptions& d) {
             Check(d, "Run in background if tasks are due").setChecked(false);
             Check(d, "Maximum time online (minutes):").setChecked(false);
             Spin(d, "SchMaxTime").setValue(90);
             Check(d, "Max number of files (all sites):").setChecked(true);
             Spin(d, "SchMaxAllFiles").setValue(500);
             Check(d, "Close the program").setChecked(false);
             Check(d, "Shutdown the computer").setChecked(true);
         },
         [](TSettings& s) {
             s.SchStartAutomatic = false;
             // An unchecked limit is stored as its negated magnitude, so a box left at 90 with the
             // check off becomes -90.
             s.SchMaxTime = -90;
             s.SchMaxAllFiles = 500;
             s.SchClose = false;
             s.schShutDown = true;
         }},
        {"General",
         [](TOptions& d) {
             Check(d, "&Deleted items go to the recycle bin").setChecked(true);
             Check(d, "Show icon in system tray").setChecked(true);
             // The test uses click() rather than setChecked, so the button's click handler also
             // refills the agent text that is stored in CustomReferer.
             Radio(d, "Internet Explorer").click();
         },
         [](TSettings& s) {
             s.Recycle = true;
             s.ShowInTray = true;
             s.Referer = 1;
             s.CustomReferer = UserAgentText(1, "");
         }},
    };
    // Every page is run against the same starting settings, each under its own trace name.
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.page);
        TSettings expected = settings;
        c.expect(expected);
        // The dialog and StoreAndReload both write into settings. A copy is kept so the next case
        // starts from the fixture's values again.
        TSettings original = settings;
        {
            TOptions dialog(settings);
            c.change(dialog);
            const TSettings reloaded = StoreAndReload(dialog);
            // All settings are compared, not just the edited ones, so a page that disturbs another
            // key also fails.
            EXPECT_EQ(Texts(reloaded), Texts(expected));
        }
        // The inner block has already destroyed the dialog before settings are restored.
        settings = original;
    }
}

// The view is moved to page 3 first, so the test can see that Fill returns to the first tab and
// puts focus on Retries.
TEST_F(OptionsDialogTest, OpensOnConnectionWithTheFocusOnRetries) {
    settings.SocksLevel = "6";
    TOptions dialog(settings);
    dialog.Pages().setCurrentIndex(3);
    dialog.Fill();
    EXPECT_EQ(dialog.windowTitle(), "Options");
    EXPECT_EQ(dialog.Pages().tabText(dialog.Pages().currentIndex()), "Connection");
    EXPECT_EQ(dialog.focusWidget(), Labelled<QSpinBox>(dialog, "&Retries:"));
    // A stored SOCKS level of 6 is shown in the combo as 5.
    EXPECT_EQ(Labelled<QComboBox>(dialog, "Level:")->currentText(), "5");
    EXPECT_EQ(Edit(dialog, "Pass&word:").echoMode(), QLineEdit::Password);
    EXPECT_EQ(Edit(dialog, "Password:").echoMode(), QLineEdit::Password);
    QStringList pages;
    for (int i = 0; i < dialog.Pages().count(); ++i) pages << dialog.Pages().tabText(i);
    EXPECT_EQ(pages, QStringList({"Connection", "Firewall", "New Site", "Browsing", "Queued Sites",
                                  "General"}));
}

TEST_F(OptionsDialogTest, NumberBoxesAllowWhatTheSettingsAllow) {
    TOptions dialog(settings);
    // The range comes from the shared table, so the spin box limits and the setting limits cannot
    // drift apart. value() throws if a key has no range.
    for (const char* key : {"Retries", "TimeOut", "Paralel"}) {
        const TSettingRange range = SettingRangeOf(key).value();
        EXPECT_EQ(Spin(dialog, key).minimum(), range.Min) << key;
        EXPECT_EQ(Spin(dialog, key).maximum(), range.Max) << key;
    }
    // Only the maximum is checked for the schedule limits.
    for (const char* key : {"SchMaxTime", "SchMaxAllFiles", "SchMaxSiteFiles"})
        EXPECT_EQ(Spin(dialog, key).maximum(), SettingRangeOf(key).value().Max) << key;
}

// Worked case: -180 shows as an unchecked box holding 180. Checking the box then stores +180.
TEST_F(OptionsDialogTest, AnUncheckedLimitShowsItsMagnitudeAndCheckingItTurnsItOn) {
    settings.SchMaxTime = -180;
    TOptions dialog(settings);
    QCheckBox& on = Check(dialog, "Maximum time online (minutes):");
    EXPECT_FALSE(on.isChecked());
    EXPECT_EQ(Spin(dialog, "SchMaxTime").value(), 180);
    on.setChecked(true);
    EXPECT_EQ(StoreAndReload(dialog).SchMaxTime, 180);
}

// dpLow has no radio button of its own. With none of the three checked, Store must leave the value
// at dpLow rather than pick a button's value.
TEST_F(OptionsDialogTest, ADialProtectionWithoutAButtonIsKept) {
    settings.DialProtection = dpLow;
    TOptions dialog(settings);
    for (const char* caption : {"None", "When page loads", "As above plus when following a link"})
        EXPECT_FALSE(Radio(dialog, caption).isChecked()) << caption;
    EXPECT_EQ(StoreAndReload(dialog).DialProtection, dpLow);
}

TEST_F(OptionsDialogTest, LettersInTheProxyPortKeepTheDialogOpenWithTheValues) {
    const auto before = Texts(settings);
    TOptions dialog(settings);
    dialog.SetErrorShower([this](QWidget*, const QString& message) { errors.push_back(message); });
    QDialogButtonBox* buttons = dialog.findChild<QDialogButtonBox*>();
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);

    bool stayedOpen = false;
    // The lambda runs once exec has started its event loop. Its by-reference captures stay valid
    // because exec blocks until the dialog closes.
    QTimer::singleShot(0, &dialog, [&] {
        Spin(dialog, "Retries").setValue(42);
        Edit(dialog, "Por&t:").setText("eighty");
        // The test leaves the dialog on the last page before OK. A failed port check is expected
        // to switch back to page 0, where the port field lives.
        dialog.Pages().setCurrentIndex(5);
        QTest::mouseClick(ok, Qt::LeftButton);
        stayedOpen = dialog.isVisible() && Spin(dialog, "Retries").value() == 42 &&
                     Edit(dialog, "Por&t:").text() == "eighty" &&
                     dialog.Pages().currentIndex() == 0;
        // Nothing is stored before OK succeeds.
        EXPECT_EQ(Texts(settings), before);
        // After the fix, the second OK passes validation and accepts, which ends exec with
        // Accepted.
        Edit(dialog, "Por&t:").setText("8080");
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(stayedOpen);
    // Exactly one message is expected, which shows that only the first OK failed.
    EXPECT_EQ(errors, std::vector<QString>{"Proxy port doesn't contain a valid number"});
    EXPECT_EQ(settings.Retries, 42);
    EXPECT_EQ(settings.ProxyPort, "8080");
}

TEST_F(OptionsDialogTest, CancelStoresNothing) {
    const auto before = Texts(settings);
    TOptions dialog(settings);
    QTimer::singleShot(0, &dialog, [&] {
        Spin(dialog, "Retries").setValue(42);
        Check(dialog, "Listen to the clipboard").setChecked(true);
        Radio(dialog, "Custom Text").click();
        // Cancel ends exec with Rejected. None of the edits above may reach the settings.
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(Texts(settings), before);
}

TEST_F(OptionsDialogTest, FirefoxThenCustomTextKeepsTheFirefoxAgentToEdit) {
    TOptions dialog(settings);
    QLineEdit* agent = dialog.findChild<QLineEdit*>("CustomReferer");
    // With Referer 0 the field shows that agent's text and stays read-only.
    EXPECT_EQ(agent->text(), "Marlowe Pro/3.26");
    EXPECT_FALSE(agent->isEnabled());
    Radio(dialog, "Firefox").click();
    EXPECT_EQ(agent->text().toStdString(), UserAgentText(2, ""));
    // Switching to custom text enables the field, but keeps the previous agent's text as the
    // starting point for editing.
    Radio(dialog, "Custom Text").click();
    EXPECT_TRUE(agent->isEnabled());
    EXPECT_EQ(agent->text().toStdString(), UserAgentText(2, ""));
    const TSettings reloaded = StoreAndReload(dialog);
    EXPECT_EQ(reloaded.Referer, 3);
    EXPECT_EQ(reloaded.CustomReferer, UserAgentText(2, ""));
}

TEST_F(OptionsDialogTest, AnEmptyCustomAgentIsRefused) {
    TOptions dialog(settings);
    dialog.SetErrorShower([this](QWidget*, const QString& message) { errors.push_back(message); });
    Radio(dialog, "Custom Text").click();
    dialog.findChild<QLineEdit*>("CustomReferer")->clear();
    // Store is called directly and reports failure with a bool, without closing the dialog.
    // Referer keeps its stored value.
    EXPECT_FALSE(dialog.Store());
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(settings.Referer, 0);
}

TEST_F(OptionsDialogTest, ControlsFollowTheirSwitchesAndDialupShowsWhyItIsOff) {
    // This fixture passes no dial-up service, so every dial-up control must be disabled and carry
    // a tooltip.
    TOptions dialog(settings);
    QLineEdit& proxy = Edit(dialog, "&Proxy:");
    EXPECT_FALSE(proxy.isEnabled());
    Check(dialog, "&Use a proxy server").setChecked(true);
    EXPECT_TRUE(proxy.isEnabled());

    QCheckBox& home = Check(dialog, "Home button moves to root page of current site");
    EXPECT_TRUE(home.isEnabled());
    // The home-to-root option depends on the built-in browser, so it is disabled with it.
    Check(dialog, "Use built in browser (recommended)").setChecked(false);
    EXPECT_FALSE(home.isEnabled());

    for (const char* caption :
         {"Use a dial up internet connection", "Silent Connection (ie no confirmation)",
          "&Disconnect when done", "Hang up", "Send windows file notify messages"}) {
        QCheckBox& box = Check(dialog, caption);
        EXPECT_FALSE(box.isEnabled()) << caption;
        EXPECT_FALSE(box.toolTip().isEmpty()) << caption;
    }
    EXPECT_FALSE(Labelled<QComboBox>(dialog, "Default connection:")->isEnabled());
    EXPECT_FALSE(Radio(dialog, "Prompt before connecting").isEnabled());
}

// Reuses the options fixture's settings and error list for the welcome dialog.
class WelcomeDialogTest : public OptionsDialogTest {};

TEST_F(WelcomeDialogTest, ReflectsTheSettingsAndStoresTheChoice) {
    settings.UseDialup = false;
    settings.DialProtection = dpTotal;
    settings.ProxyName = "old.example";
    // TWelcome writes into settings on accept, without going through a file.
    TWelcome dialog(settings);
    EXPECT_EQ(dialog.windowTitle(), "Welcome to Marlowe");
    // UseDialup false is shown as the broadband choice.
    EXPECT_TRUE(Radio(dialog, "I use broadband, or another permanent connection").isChecked());
    QLineEdit& name = Edit(dialog, "Proxy:");
    EXPECT_EQ(name.text(), "old.example");
    EXPECT_FALSE(name.isEnabled());
    Check(dialog, "Connect through a proxy server").setChecked(true);
    EXPECT_TRUE(name.isEnabled());
    name.setText("proxy.example");
    Edit(dialog, "Port:").setText("3128");
    Edit(dialog, "Password:").setText("s3cret");
    EXPECT_EQ(Edit(dialog, "Password:").echoMode(), QLineEdit::Password);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(settings.UseProxy);
    EXPECT_EQ(settings.ProxyName, "proxy.example");
    EXPECT_EQ(settings.ProxyPort, "3128");
    EXPECT_EQ(settings.Key, "s3cret");
    // Accepting the broadband choice stores dpNone, even though the settings started at dpTotal.
    EXPECT_EQ(settings.DialProtection, dpNone);
}

TEST_F(WelcomeDialogTest, CancelAndABadPortStoreNothing) {
    const auto before = Texts(settings);
    {
        TWelcome dialog(settings);
        dialog.SetErrorShower([this](QWidget*, const QString& m) { errors.push_back(m); });
        Check(dialog, "Connect through a proxy server").setChecked(true);
        Edit(dialog, "Port:").setText("x");
        // A bad port makes accept refuse to finish, so reject is what closes the dialog. The proxy
        // box being checked must not leak into settings either.
        dialog.accept();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        dialog.reject();
    }
    EXPECT_EQ(errors, std::vector<QString>{"Proxy port doesn't contain a valid number"});
    EXPECT_EQ(Texts(settings), before);
}

// The dial-up controls over the fake NetworkManager on the test's bus.
class OptionsDialupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without the fake service every later check would be meaningless, so the test stops here.
        // The connections are added before any dialog is built, so the list can show them.
        ASSERT_TRUE(network.Started());
        network.AddConnection("Mobile", "gsm");
        network.AddConnection("Office VPN", "vpn");
        settings.Defaults("/home/user/Quillon/");
    }
    static QComboBox& Connections(QWidget& dialog) {
        return Found(Labelled<QComboBox>(dialog, QStringLiteral("Default connection:")),
                     "Default connection:");
    }
    static std::vector<QString> Items(const QComboBox& box) {
        std::vector<QString> items;
        for (int i = 0; i < box.count(); ++i) items.push_back(box.itemText(i));
        return items;
    }

    test::FakeNetwork network;
    // The service uses the session bus, where the fake is registered. It is declared after
    // network, so the fake is constructed first.
    TNetworkManagerService service{QDBusConnection::sessionBus()};
    TSettings settings;
};

TEST_F(OptionsDialupTest, ListsTheConnectionsAndStoresTheChoice) {
    settings.UseDialup = false;
    settings.Connection = "Office VPN";
    TOptions dialog(settings, &service);
    QComboBox& connections = Connections(dialog);
    EXPECT_EQ(Items(connections), (std::vector<QString>{"Mobile", "Office VPN"}));
    EXPECT_EQ(connections.currentText(), "Office VPN");
    QCheckBox& useDialup = Check(dialog, "Use a dial up internet connection");
    EXPECT_TRUE(useDialup.isEnabled());
    // While dial-up is off, the list is disabled but still preselects the stored connection. "Hang
    // up" stays enabled whenever the service is available.
    EXPECT_FALSE(connections.isEnabled());
    EXPECT_TRUE(Check(dialog, "Hang up").isEnabled());

    useDialup.setChecked(true);
    EXPECT_TRUE(connections.isEnabled());
    EXPECT_TRUE(Check(dialog, "Silent Connection (ie no confirmation)").isEnabled());
    // Index 0 is "Mobile", the first connection added in SetUp.
    connections.setCurrentIndex(0);
    Check(dialog, "Silent Connection (ie no confirmation)").setChecked(true);
    Check(dialog, "&Disconnect when done").setChecked(true);
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(settings.UseDialup);
    EXPECT_EQ(settings.Connection, "Mobile");
    EXPECT_TRUE(settings.SilentConnect);
    EXPECT_TRUE(settings.Disconnect);
}

TEST_F(OptionsDialupTest, AConnectionThatIsGoneGivesWayToTheFirst) {
    settings.UseDialup = true;
    // A stored name the service no longer lists falls back to the first listed connection, and
    // accept stores that fallback.
    settings.Connection = "Old modem";
    TOptions dialog(settings, &service);
    EXPECT_EQ(Connections(dialog).currentText(), "Mobile");
    dialog.accept();
    EXPECT_EQ(settings.Connection, "Mobile");
}

TEST_F(OptionsDialupTest, TheWelcomeDialogOffersDialup) {
    settings.UseDialup = false;
    TWelcome dialog(settings, &service);
    QRadioButton& dialup = Radio(dialog, "I use a dial up internet connection");
    ASSERT_TRUE(dialup.isEnabled());
    // With a working service, no label may claim that dial-up is unavailable.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        EXPECT_FALSE(label->text().contains(QStringLiteral("not available")))
            << label->text().toStdString();
    dialup.setChecked(true);
    dialog.accept();
    EXPECT_TRUE(settings.UseDialup);
}

// Without NetworkManager the dial-up controls are disabled, say why, and
// keep what the settings hold.
struct TNoDialupCase {
    const char* Name;
    bool WithService;
    const char* Address;  // the bus; empty: the test's own, without NetworkManager
    // Text that both the tooltip and a visible label must contain. The tooltip must start with it.
    const char* Reason;
};

class OptionsWithoutDialup : public ::testing::TestWithParam<TNoDialupCase> {};

TEST_P(OptionsWithoutDialup, TheControlsAreDisabledWithTheReason) {
    const TNoDialupCase& c = GetParam();
    // An empty address picks the session bus, which carries no NetworkManager here because this
    // suite starts no fake. A non-empty address is opened as a named private connection.
    const QDBusConnection bus =
        *c.Address == 0 ? QDBusConnection::sessionBus()
                        : QDBusConnection::connectToBus(QString::fromUtf8(c.Address),
                                                        QStringLiteral("options-no-bus"));
    TNetworkManagerService service(bus);
    TSettings settings;
    settings.Defaults("/home/user/Quillon/");
    settings.UseDialup = true;
    settings.Connection = "Home ISP";
    settings.SchDisconnect = true;
    // The no-service case passes nullptr, so the dialog has no service to ask.
    TOptions dialog(settings, c.WithService ? &service : nullptr);

    QCheckBox& useDialup = Check(dialog, "Use a dial up internet connection");
    EXPECT_FALSE(useDialup.isEnabled());
    EXPECT_TRUE(useDialup.toolTip().startsWith(QString::fromUtf8(c.Reason)))
        << useDialup.toolTip().toStdString();
    QComboBox& connections =
        Found(Labelled<QComboBox>(dialog, QStringLiteral("Default connection:")), "list");
    EXPECT_FALSE(connections.isEnabled());
    // The stored connection is still shown, even though no service lists it.
    EXPECT_EQ(connections.currentText(), "Home ISP");
    EXPECT_FALSE(Check(dialog, "Hang up").isEnabled());
    bool noted = false;
    // Any one visible label with the reason is enough. Hidden labels do not count.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        noted =
            noted || (!label->isHidden() && label->text().contains(QString::fromUtf8(c.Reason)));
    EXPECT_TRUE(noted);

    // Accepting must keep every dial-up value the dialog could not change.
    dialog.accept();
    EXPECT_TRUE(settings.UseDialup);
    EXPECT_EQ(settings.Connection, "Home ISP");
    EXPECT_TRUE(settings.SchDisconnect);

    // The first run's question follows the same service.
    TWelcome welcome(settings, c.WithService ? &service : nullptr);
    QRadioButton& dialup = Radio(welcome, "I use a dial up internet connection");
    EXPECT_FALSE(dialup.isEnabled());
    EXPECT_TRUE(dialup.toolTip().startsWith(QString::fromUtf8(c.Reason)));
    welcome.accept();
    EXPECT_TRUE(settings.UseDialup);
}

// The three cases are: no service object, a bus address that cannot be reached, and a reachable
// bus with no NetworkManager. Each case's Name becomes the test name suffix, so it must be a valid
// identifier.
INSTANTIATE_TEST_SUITE_P(
    Reasons, OptionsWithoutDialup,
    ::testing::Values(TNoDialupCase{"NoService", false, "", "No dial-up service"},
                      TNoDialupCase{"NoBus", true, "unix:path=/nonexistent/quillon-bus",
                                    "No system message bus"},
                      TNoDialupCase{"NoNetworkManager", true, "", "NetworkManager is not running"}),
    [](const ::testing::TestParamInfo<TNoDialupCase>& info) { return info.param.Name; });

}  // namespace
}  // namespace quillon
