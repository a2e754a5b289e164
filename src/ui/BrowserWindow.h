#pragma once

// The program's window until the main window arrives: the embedded browser
// with its location box, tool bar and status bar, opened on the start page.

#include <QMainWindow>
#include <QUrl>
#include <functional>
#include <string>

namespace quillon {

class TBrowser;
class TReturnComboBox;

class TBrowserWindow : public QMainWindow {
public:
    // startPage makes the start page's HTML (dark: the window's palette is
    // dark); it is asked again each time the start page is shown. Its
    // relative addresses are read against startPageBase (a local folder, so
    // that it may link to the copies on this computer).
    using TStartPageSource = std::function<std::string(bool dark)>;

    TBrowserWindow(TStartPageSource startPage, QUrl startPageBase, QWidget* parent = nullptr);

    TBrowser& Browser() { return *browser_; }
    TReturnComboBox& LocationBox() { return *locationBox_; }

    // Navigates with the current "Usebrowser" and "HomeToRoot" settings.
    void Navigate(const std::string& address);
    void ShowStartPage();

private:
    void ApplySettings();

    TStartPageSource startPage_;
    QUrl startPageBase_;
    TBrowser* browser_ = nullptr;
    TReturnComboBox* locationBox_ = nullptr;
};

}  // namespace quillon
