#pragma once

// The page control on the right of the main window: the start page, the sites
// of a category, a downloaded site in the browser, its files, new files and
// errors in grids, and the "Active" page of a site being downloaded. It
// answers the "viewsite" and "showwelcomepage" commands of the program's
// pages. Main thread only.

#include <QTabWidget>
#include <functional>
#include <memory>
#include <string>

#include "ui/GridModel.h"
#include "ui/PanelRules.h"
#include "ui/SiteNavigation.h"

class QAction;
class QComboBox;

namespace quillon {

class TBrowser;
class TDiskFileList;
class TSite;
class TSiteHistory;
class TSiteList;
class TTreeNode;
class TUltimateGrid;

// What the panel asks of its owner: the page generator and the main window.
struct TPanelHost {
    // The HTML of a generated page (the page name and its parameters).
    std::function<std::string(const std::string& page, const TPageParameters&)> GeneratePage;
    // The HTML of the start page.
    std::function<std::string()> PrepareStartPage;
    // The file:// address the generated pages are shown from.
    std::function<std::string()> PageBaseUrl;
    // A site was chosen through a command: the main window selects its nodes.
    std::function<void(TSite&)> SiteChosen;
    // The node the panel moved to with Next Site / Previous Site.
    std::function<void(TTreeNode&)> SelectNode;
    std::function<void()> AfterPageChange;
    std::function<TTreeNode*()> CurrentNode;
    // Whether a download works on the site now.
    std::function<bool(const TSite&)> IsSiteActive;
};

// Where the Sites grid of a category or group was left: the main window keeps
// it with the node and gives it back when the node is shown again. Rows are
// indexes in the sorted order.
struct TSitesGridPlace {
    int TopRow = 0;
    int SelectedRow = 0;  // the first row when there is no such row
    int SortCol = 0;      // by name
    TSortType SortType = stAscending;
};

// The main window's buttons the panel drives and enables.
struct TPanelActions {
    QAction* Back = nullptr;
    QAction* Forward = nullptr;
    QAction* Stop = nullptr;
    QAction* Refresh = nullptr;
    QAction* Home = nullptr;
    QAction* Print = nullptr;
    QAction* Next = nullptr;
    QAction* Previous = nullptr;
    QAction* NextSite = nullptr;
    QAction* PreviousSite = nullptr;
};

class TPanelBack : public QTabWidget {
    Q_OBJECT
public:
    // sites and history (may be nullptr) must outlive the panel. Registers
    // the panel's command handler; the destructor removes it.
    TPanelBack(TSiteList& sites, TSiteHistory* history, TPanelHost host, QWidget* parent = nullptr);
    ~TPanelBack() override;

    PanelPageKind PageKind(int index) const;
    PanelPageKind CurrentKind() const { return PageKind(currentIndex()); }
    QWidget* Page(PanelPageKind kind) const;
    bool IsPageVisible(PanelPageKind kind) const;

    TSite* CurrentSite() const { return currentSite_; }
    int Navigation() const { return navigation_; }
    TUltimateGrid& Grid(PanelPageKind kind) const;     // pkSites, pkFiles, pkWhatsNew, pkErrors
    QComboBox& FileTypeBox(PanelPageKind kind) const;  // pkFiles, pkWhatsNew
    // The main browser; nullptr until a page needed it.
    TBrowser* MainBrowser() const { return mainBrowser_.get(); }
    TBrowser& ActiveBrowser() const { return *activeBrowser_; }
    TBrowser* WelcomeBrowser() const { return welcomeBrowser_.get(); }

    // The actions are borrowed; they must outlive the panel.
    void SetActions(const TPanelActions& actions);
    // Enables the actions for the page shown.
    void RefreshActions();

    // Shows the site's pages (or its "Active" page while it downloads). With
    // record the page shown is the browser when a page was opened, else
    // Files; backwards starts a list-of-addresses site at its last page.
    void OpenSite(TSite& site, NavigationType navigation, FileTypeFilter filter = ftAll,
                  bool record = true, bool backwards = false);
    // A category or group (or none): its sites in the Sites grid, sorted,
    // scrolled and selected as place says; a site: OpenSite; a link to a
    // local page: that page in the browser.
    void ShowTreeNode(TTreeNode* node, NavigationType navigation,
                      const TSitesGridPlace& place = {});
    void ShowStartPage();
    void ShowWelcomePage(const std::string& page, const TPageParameters& parameters);

    // Notifications from the main window.
    void ActiveSite(TSite& site);
    void SiteFinished(TSite& site, bool showIt);
    void ForgetSite(TSite& site);

    // Next Site / Previous Site: a further start page of a list-of-addresses
    // site, else the next site of the navigation type.
    bool HaveNextSite() const;
    bool HavePrevSite() const;
    void NextSite();
    void PreviousSite();
    // Next / Prev: the next row of the grid left last, its file in the browser.
    bool HaveNextRow() const;
    bool HavePrevRow() const;
    void NextRow();
    void PreviousRow();
    int CurrentStartPage() const { return currentStartPage_; }

signals:
    // The grids of the current site are filled from its file list.
    void SiteRowsShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Widens each grid's main column so that its columns fill the page.
    void AlignGrids();
    void AlignGrid(TUltimateGrid& grid);
    void Handle(class TCommand& command, std::string& result, bool& handled);
    void ViewSite(const class TCommand& command);
    void AddPage(PanelPageKind kind, QWidget* page, const QString& caption);
    void ShowOnly(std::initializer_list<PanelPageKind> kinds);
    void RestoreSitesGrid(const TSitesGridPlace& place);
    void Activate(PanelPageKind kind);
    TBrowser& EnsureMainBrowser();
    TBrowser& EnsureWelcomeBrowser();
    void ShowActivePage(TSite& site);
    void FillGrids();
    void ApplyFilter(PanelPageKind kind);
    void OpenRow(PanelPageKind kind, int rowDatum);
    void PageChanging(int index);
    TNavigationPlace Place() const;
    void Step(bool forward);
    void StepRow(bool forward);
    // The visible row after (before) the selected one of the grid left last; -1 when none.
    int NeighbourRow(bool forward) const;
    // The start page after (before) the one shown; -1 when none or not such a site.
    int NeighbourStartPage(bool forward) const;
    void OpenStartPage(int index);
    void OpenPage(const std::string& fileName);
    void RefreshPage();
    void GoHome();

    TSiteList& sites_;
    TPanelHost host_;
    TSiteNavigation navigator_;
    std::unique_ptr<TBrowser> mainBrowser_;
    std::unique_ptr<TBrowser> activeBrowser_;
    std::unique_ptr<TBrowser> welcomeBrowser_;
    TUltimateGrid* sitesGrid_ = nullptr;
    TUltimateGrid* filesGrid_ = nullptr;
    TUltimateGrid* whatsNewGrid_ = nullptr;
    TUltimateGrid* errorsGrid_ = nullptr;
    QComboBox* filesFilter_ = nullptr;
    QComboBox* whatsNewFilter_ = nullptr;
    std::unique_ptr<TDiskFileList> fileList_;
    TSiteRows rows_;
    const TTreeNode* listedNode_ = nullptr;  // whose sites the Sites grid lists
    bool listedAny_ = false;
    TSite* currentSite_ = nullptr;
    int navigation_ = ntNone;
    TPanelActions actions_;
    int currentStartPage_ = -1;
    bool loadBackwards_ = false;
    bool recording_ = false;
    int lastGrid_ = -1;
    int previousIndex_ = -1;
    bool switching_ = false;
    std::string lastPage_;
    TPageParameters lastParameters_;
    int commandHandler_ = 0;
};

}  // namespace quillon
