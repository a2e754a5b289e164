/*
 * A tab widget with nine fixed pages, each tagged with its kind, shows only the subset that fits
 * the current choice. That choice is the start or a generated welcome page, a tree node's sites
 * grid, a browse node's local file, a site's Files, What's new and Errors grids with an optional
 * embedded browser, or the active-download page. Opening a site hands FillGrids to the file list's
 * Load as its callback; FillGrids fills the grids and, for multi-page sites, navigates to a start
 * page. The switching_ flag marks tab changes made in code so PageChanging only records them.
 * RefreshActions recomputes the host's actions after each change. Stepping tries the current
 * site's start pages, then visible file-grid rows or the site navigator.
 */
#include "ui/PanelBack.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QPalette>
#include <QTabBar>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "engine/SiteLogs.h"
#include "foundation/Commands.h"
#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/Globals.h"
#include "sitemodel/FileLists.h"
#include "sitemodel/Site.h"
#include "sitemodel/SiteList.h"
#include "sitemodel/SiteTree.h"
#include "ui/Browser.h"
#include "ui/GridCells.h"
#include "ui/UltimateGrid.h"

namespace quillon {
namespace {

// Dynamic property on each page widget that holds its PanelPageKind. PageKind reads it back, so
// lookups by kind do not depend on tab order.
constexpr const char* kKindProperty = "panelPageKind";

// One grid column: caption, width at the small reference font (scaled by ScaledWidth), date format
// handed to the grid, and whether its cells are hot links.
struct TColumnSpec {
    const char* caption;
    int width;
    const char* dateFormat;
    bool hotLink;
};

// The array order fixes the column numbers used by ShowTreeNode and AlignGrid: 0 name, 1 address,
// 2 last update.
constexpr TColumnSpec kSiteColumns[] = {
    {"Name", 113, "", false}, {"Address", 309, "", false}, {"Last Update", 64, "ddddd", false}};
// Files and What's new share these columns. FillFileGrid fills them in this order, and AlignGrid
// widens 2, 3 and 4. Only Name is a hot link, answered through OnHotLink by OpenRow.
constexpr TColumnSpec kFileColumns[] = {{"Name", 81, "", true},
                                        {"Date", 69, "ddddd", false},
                                        {"Mime type", 64, "", false},
                                        {"Folder", 217, "", false},
                                        {"Remote file", 279, "", false}};
// FillGrids fills these in order: address, status, reason, socket error. AlignGrid widens 0 and 2.
constexpr TColumnSpec kErrorColumns[] = {{"Address", 81, "", false},
                                         {"Status", 64, "", false},
                                         {"Reason", 69, "", false},
                                         {"Socket error", 64, "", false}};

// The initial widths suit a small dialog font of about five pixels a
// character; wider fonts widen the columns alike.
int ScaledWidth(const QWidget& widget, int width) {
    // Example: a Name width of 113 at an average of 7 pixels becomes 113 × 1.4 + 0.5, truncated to
    // 158. Fonts narrower than 5 pixels never shrink a column.
    const double scale = std::max(1.0, widget.fontMetrics().averageCharWidth() / 5.0);
    return static_cast<int>(width * scale + 0.5);
}

// Shares the room the columns leave free in the grid's width out among the
// given columns.
void FillWidth(TUltimateGrid& grid, std::initializer_list<int> columns) {
    int used = 0;
    for (int i = 0; i < grid.Model().ColumnCount(); ++i) used += grid.columnWidth(i);
    const int room = grid.viewport()->width() - used;
    // Columns that already fill or overflow the viewport are left alone, so this never narrows a
    // column.
    if (room <= 0) return;
    // Integer division: 101 spare pixels over two columns adds 50 to each and leaves 1 unused. The
    // column list must not be empty, since its size is the divisor.
    const int share = room / static_cast<int>(columns.size());
    for (int column : columns) grid.setColumnWidth(column, grid.columnWidth(column) + share);
}

// N is deduced from the spec array, so the grid's column count always matches its spec.
template <std::size_t N>
TUltimateGrid* NewGrid(const TColumnSpec (&columns)[N], const char* section,
                       const char* background) {
    auto* grid = new TUltimateGrid;
    grid->SetColumnCount(static_cast<int>(N));
    for (std::size_t i = 0; i < N; ++i)
        grid->SetColumn(static_cast<int>(i), QString::fromUtf8(columns[i].caption),
                        ScaledWidth(*grid, columns[i].width), columns[i].dateFormat,
                        columns[i].hotLink);
    grid->SetINIFile(ProgramFolders().DataFolder + "Globals.dat");
    grid->SetINISection(section);
    const std::string picture = ProgramFolders().ProgramFolder + "Backgrounds/" + background;
    // The background picture is optional and set only when the file exists under Backgrounds.
    if (IsRegularFile(picture)) grid->SetBackground(QString::fromStdString(picture));
    return grid;
}

// Items are added in FileTypeFilterCaptions order, so an item index is read back directly as a
// FileTypeFilter in ApplyFilter and set from one in OpenSite.
QComboBox* NewFilterBox() {
    auto* box = new QComboBox;
    for (const std::string& caption : FileTypeFilterCaptions())
        box->addItem(QString::fromStdString(caption));
    return box;
}

QWidget* Holder(QWidget* first, QWidget* second = nullptr) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(first);
    // Stretch factor 1 gives the grid all extra height below the filter box.
    if (second != nullptr) layout->addWidget(second, 1);
    return page;
}

void FillFileGrid(TUltimateGrid& grid, const std::vector<TFileRow>& rows) {
    TGridModel& model = grid.Model();
    grid.BeginUpdate();
    model.SetRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        const TFileRow& file = rows[static_cast<std::size_t>(row)];
        model.SetCell(0, row, TextCell(file.Name));
        model.SetCell(1, row, DateTimeCell(file.Date));
        model.SetCell(2, row, TextCell(file.MimeType));
        model.SetCell(3, row, TextCell(file.Folder));
        model.SetCell(4, row, TextCell(file.RemoteFile));
        // The datum is the row's index in rows, set before any sort or filter. ApplyFilter and
        // OpenRow use it to reach the TFileRow from whatever row the grid shows.
        model.SetRowDatum(row, row);
    }
    grid.EndUpdate();
}

QUrl FileUrl(const std::string& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path));
}

}  // namespace

TPanelBack::TPanelBack(TSiteList& sites, TSiteHistory* history, TPanelHost host, QWidget* parent)
    : QTabWidget(parent), sites_(sites), host_(std::move(host)), navigator_(history) {
    sitesGrid_ = NewGrid(kSiteColumns, "SitesGrid", "wood004.jpg");
    filesGrid_ = NewGrid(kFileColumns, "FilesGrid", "wood004.jpg");
    whatsNewGrid_ = NewGrid(kFileColumns, "WhatsNewGrid", "lblue006.jpg");
    errorsGrid_ = NewGrid(kErrorColumns, "ErrorsGrid", "lblue007.jpg");
    filesFilter_ = NewFilterBox();
    whatsNewFilter_ = NewFilterBox();
    // The resize filter lets AlignGrid share out width once each viewport has a real size.
    for (TUltimateGrid* grid : {sitesGrid_, filesGrid_, whatsNewGrid_, errorsGrid_})
        grid->viewport()->installEventFilter(this);

    // Pages are added once in this fixed order and never removed. ShowOnly only changes which tabs
    // are visible, starting with the welcome page alone.
    AddPage(pkWelcome, new QWidget, tr("Welcome"));
    AddPage(pkSites, sitesGrid_, tr("Sites"));
    AddPage(pkBrowser, new QWidget, tr("Browser"));
    AddPage(pkFiles, Holder(filesFilter_, filesGrid_), tr("Files"));
    AddPage(pkWhatsNew, Holder(whatsNewFilter_, whatsNewGrid_), tr("What's new"));
    AddPage(pkErrors, errorsGrid_, tr("Errors"));
    AddPage(pkInfo, new QWidget, tr("Info"));
    AddPage(pkLinks, new QWidget, tr("Links"));
    AddPage(pkActive, new QWidget, tr("Active"));
    // The active-download browser is made now. The main and welcome browsers are made on first
    // need by EnsureMainBrowser and EnsureWelcomeBrowser.
    activeBrowser_ = std::make_unique<TBrowser>(Page(pkActive));
    ShowOnly({pkWelcome});

    connect(filesFilter_, &QComboBox::currentIndexChanged, this, [this] { ApplyFilter(pkFiles); });
    connect(whatsNewFilter_, &QComboBox::currentIndexChanged, this,
            [this] { ApplyFilter(pkWhatsNew); });
    for (auto [grid, kind] :
         {std::pair{filesGrid_, pkFiles}, std::pair{whatsNewGrid_, pkWhatsNew}}) {
        connect(grid, &TUltimateGrid::OnHotLink, this,
                [this, kind](TUltimateGrid*, int, int datum) { OpenRow(kind, datum); });
        connect(grid, &QAbstractItemView::doubleClicked, this,
                [this, grid, kind](const QModelIndex& index) {
                    // index.row() is a display row. A negative model row from RowOfDisplayRow is
                    // ignored.
                    const int row = grid->Model().RowOfDisplayRow(index.row());
                    if (row >= 0) OpenRow(kind, grid->Model().RowDatum(row));
                });
    }
    connect(this, &QTabWidget::currentChanged, this, &TPanelBack::PageChanging);
    // Starting from the current tab lets the first PageChanging know which page was left.
    previousIndex_ = currentIndex();

    // The handler gets commands named "viewsite" and "showwelcomepage". It is removed in the
    // destructor, so it lives exactly as long as the panel.
    commandHandler_ =
        CommandManager().AddHandler([this](TCommandManager&, TCommand& command, std::string& result,
                                           bool& handled) { Handle(command, result, handled); },
                                    this, "panel");
}

TPanelBack::~TPanelBack() {
    CommandManager().RemoveHandler(commandHandler_);
}

void TPanelBack::AddPage(PanelPageKind kind, QWidget* page, const QString& caption) {
    page->setProperty(kKindProperty, static_cast<int>(kind));
    addTab(page, caption);
}

PanelPageKind TPanelBack::PageKind(int index) const {
    const QWidget* page = widget(index);
    // An index with no page, such as -1, gives pkOther.
    if (page == nullptr) return pkOther;
    return static_cast<PanelPageKind>(page->property(kKindProperty).toInt());
}

// Linear search by kind; returns nullptr when no page has that kind.
QWidget* TPanelBack::Page(PanelPageKind kind) const {
    for (int i = 0; i < count(); ++i)
        if (PageKind(i) == kind) return widget(i);
    return nullptr;
}

bool TPanelBack::IsPageVisible(PanelPageKind kind) const {
    return isTabVisible(indexOf(Page(kind)));
}

TUltimateGrid& TPanelBack::Grid(PanelPageKind kind) const {
    switch (kind) {
        case pkSites:
            return *sitesGrid_;
        case pkFiles:
            return *filesGrid_;
        case pkWhatsNew:
            return *whatsNewGrid_;
        case pkErrors:
            return *errorsGrid_;
        default:
            // Only the four grid pages have a grid; any other kind throws.
            throw Exception("No grid on this page");
    }
}

QComboBox& TPanelBack::FileTypeBox(PanelPageKind kind) const {
    // Every kind other than pkWhatsNew gets the Files box.
    return kind == pkWhatsNew ? *whatsNewFilter_ : *filesFilter_;
}

void TPanelBack::ShowOnly(std::initializer_list<PanelPageKind> kinds) {
    // Hiding the current tab can make the tab widget pick another tab and emit currentChanged. The
    // flag makes PageChanging treat that change as one made in code.
    switching_ = true;
    for (int i = 0; i < count(); ++i)
        setTabVisible(i, std::find(kinds.begin(), kinds.end(), PageKind(i)) != kinds.end());
    switching_ = false;
}

void TPanelBack::Activate(PanelPageKind kind) {
    switching_ = true;
    setCurrentWidget(Page(kind));
    // previousIndex_ is synced here, so the next user change is measured from this page.
    previousIndex_ = currentIndex();
    switching_ = false;
}

// The browser is created once, with callbacks that keep the actions current. The two settings are
// copied in on every call, so a changed option takes effect the next time any caller asks for the
// browser.
TBrowser& TPanelBack::EnsureMainBrowser() {
    if (!mainBrowser_) {
        mainBrowser_ = std::make_unique<TBrowser>(Page(pkBrowser));
        mainBrowser_->OnCommandStateChange = [this] { RefreshActions(); };
        // A link followed inside the browser is a page change of its own.
        mainBrowser_->OnNavigateComplete = [this](const std::string&) {
            RefreshActions();
            if (!Settings().NavigateBrowserOnly && host_.AfterPageChange) host_.AfterPageChange();
        };
    }
    mainBrowser_->UseEmbeddedBrowser = Settings().Usebrowser;
    mainBrowser_->HomeToRoot = Settings().HomeToRoot;
    return *mainBrowser_;
}

TBrowser& TPanelBack::EnsureWelcomeBrowser() {
    if (!welcomeBrowser_) welcomeBrowser_ = std::make_unique<TBrowser>(Page(pkWelcome));
    return *welcomeBrowser_;
}

// For any other command name, handled is left as it was.
void TPanelBack::Handle(TCommand& command, std::string& /*result*/, bool& handled) {
    if (command.Name() == "viewsite") {
        handled = true;
        ViewSite(command);
    } else if (command.Name() == "showwelcomepage") {
        handled = true;
        const TAttr* page = command.Find("page");
        if (page == nullptr)
            throw Exception("ShowWelcomePage command must specify a Page parameter.");
        TPageParameters parameters;
        // Every attribute, page included, is passed on as a page parameter.
        for (const TAttr& attr : command.Attrs())
            parameters.emplace_back(attr.name, attr.value.AsString());
        ShowWelcomePage(page->value.AsString(), parameters);
    }
}

void TPanelBack::ViewSite(const TCommand& command) {
    const TViewSiteRequest request = ReadViewSite(command, sites_);
    // The host hears of the choice before the site opens. When OpenSite showed the active-download
    // page, the tab is left unchanged. A request for the Browser tab falls back to Files when the
    // main browser is not available.
    if (host_.SiteChosen) host_.SiteChosen(*request.Site);
    OpenSite(*request.Site, request.Navigation, request.Filter);
    if (CurrentKind() == pkActive) return;
    const bool browser = request.Tab == pkBrowser && EnsureMainBrowser().Available();
    Activate(request.Tab == pkBrowser && !browser ? pkFiles : request.Tab);
}

void TPanelBack::ShowWelcomePage(const std::string& page, const TPageParameters& parameters) {
    TBrowser& browser = EnsureWelcomeBrowser();
    // Missing GeneratePage or PageBaseUrl callbacks give an empty page or base URL. lastPage_ and
    // lastParameters_ let RefreshPage make the same page again.
    const std::string html = host_.GeneratePage ? host_.GeneratePage(page, parameters) : "";
    browser.ShowGeneratedPage(
        QString::fromStdString(html),
        QUrl(QString::fromStdString(host_.PageBaseUrl ? host_.PageBaseUrl() : "")));
    lastPage_ = page;
    lastParameters_ = parameters;
    ShowOnly({pkWelcome});
    Activate(pkWelcome);
    RefreshActions();
}

// Three cases. A site node opens its site. A browse node shows its local file, relative to the
// program folder, in the main browser. Anything else, null included, lists the node's site
// children in the sites grid.
void TPanelBack::ShowTreeNode(TTreeNode* node, NavigationType navigation,
                              const TSitesGridPlace& place) {
    if (node != nullptr && node->Kind() == nkSite && node->Site() != nullptr) {
        OpenSite(*node->Site(), navigation);
        return;
    }
    if (node != nullptr && node->Kind() == nkBrowseNode) {
        TBrowser& browser = EnsureMainBrowser();
        ShowOnly({pkBrowser});
        browser.Navigate(
            FileUrl(ProgramFolders().ProgramFolder + node->LocalFile()).toString().toStdString());
        // With lastGrid_ at -1 there is no file grid for row stepping from this page.
        lastGrid_ = -1;
        navigation_ = ntNone;
        if (browser.Available()) Activate(pkBrowser);
        RefreshActions();
        return;
    }
    ShowOnly({pkSites});
    // The grid is rebuilt only on the first listing or for a different node. listedAny_ lets a
    // null node count as already listed.
    if (!listedAny_ || node != listedNode_) {
        listedNode_ = node;
        listedAny_ = true;
        TGridModel& model = sitesGrid_->Model();
        sitesGrid_->BeginUpdate();
        model.SetRowCount(0);
        const int children = node != nullptr ? node->Count() : 0;
        for (int i = 0; i < children; ++i) {
            const TSite* site = node->Child(i).Site();
            // Children that are not sites are skipped, so a grid row number is not a child index.
            if (node->Child(i).Kind() != nkSite || site == nullptr) continue;
            const int row = model.RowCount();
            model.SetRowCount(row + 1);
            model.SetCell(0, row, TextCell(site->Name()));
            model.SetCell(1, row, TextCell(site->FirstStartAddress()));
            // A site never downloaded has no date to show.
            model.SetCell(2, row,
                          site->LastUpdate() == 0 ? TVariable() : DateTimeCell(site->LastUpdate()));
            // The datum is the site Id, which Step turns back into a site through SiteByNumber.
            model.SetRowDatum(row, site->Id);
        }
        sitesGrid_->EndUpdate();
        AlignGrids();
    }
    // The sort and selection are applied even when the rows were kept.
    RestoreSitesGrid(place);
    navigation_ = ntSitesGrid;
    if (host_.AfterPageChange) host_.AfterPageChange();
    Activate(pkSites);
    RefreshActions();
}

void TPanelBack::RestoreSitesGrid(const TSitesGridPlace& place) {
    TGridModel& model = sitesGrid_->Model();
    model.SetSort(place.SortCol, place.SortType);
    const bool exists = place.SelectedRow >= 0 && place.SelectedRow < model.RowCount();
    // A selected row outside the rows falls back to row 0; for example, row 7 of a 5-row grid
    // selects row 0. The top row is passed on as given.
    sitesGrid_->SetSelectedRow(exists ? place.SelectedRow : 0);
    sitesGrid_->SetTopRow(place.TopRow);
}

void TPanelBack::ShowStartPage() {
    TBrowser& browser = EnsureWelcomeBrowser();
    const std::string html = host_.PrepareStartPage ? host_.PrepareStartPage() : "";
    browser.ShowGeneratedPage(
        QString::fromStdString(html),
        QUrl(QString::fromStdString(host_.PageBaseUrl ? host_.PageBaseUrl() : "")));
    // The name "welcome" with no parameters marks the start page for RefreshPage. Clearing
    // currentSite_ lets a later SiteFinished reopen a finished site.
    lastPage_ = "welcome";
    lastParameters_.clear();
    currentSite_ = nullptr;
    ShowOnly({pkWelcome});
    Activate(pkWelcome);
    RefreshActions();
}

void TPanelBack::ShowActivePage(TSite& site) {
    // The site counts as current even when the fallback to the welcome page is taken.
    currentSite_ = &site;
    if (!activeBrowser_->Available()) {
        ShowOnly({pkWelcome});
        Activate(pkWelcome);
        return;
    }
    ShowOnly({pkActive});
    Activate(pkActive);
    QFile file(QString::fromStdString(ProgramFolders().ResourceFolder + "html/active.html"));
    // When the resource file cannot be opened, a short built-in page is shown.
    QString html =
        file.open(QIODevice::ReadOnly)
            ? QString::fromUtf8(file.readAll())
            : QStringLiteral("<html><body><p>This site is being downloaded.</p></body></html>");
    // The page follows the desktop's light or dark colours.
    if (palette().color(QPalette::Window).lightness() < 128)
        html.replace(QStringLiteral("<html"), QStringLiteral("<html class=\"dark\""));
    // The html folder is the base URL, so relative references in the page resolve there.
    activeBrowser_->ShowGeneratedPage(html, FileUrl(ProgramFolders().ResourceFolder + "html/"));
}

void TPanelBack::OpenSite(TSite& site, NavigationType navigation, FileTypeFilter filter,
                          bool record, bool backwards) {
    navigation_ = navigation;
    // An active site goes to the active page only. No filters are set and no file list is loaded.
    if (host_.IsSiteActive && host_.IsSiteActive(site)) {
        ShowActivePage(site);
        RefreshActions();
        return;
    }
    currentSite_ = &site;
    // currentStartPage_ is reset here and stays -1, which disables start-page stepping, until
    // FillGrids or OpenStartPage picks a page.
    currentStartPage_ = -1;
    loadBackwards_ = backwards;
    recording_ = record;
    // Changing a box's index can run ApplyFilter on the previous rows first. FillGrids applies the
    // filter again to the new rows.
    filesFilter_->setCurrentIndex(filter);
    whatsNewFilter_->setCurrentIndex(filter);
    const bool browser = Settings().Usebrowser && EnsureMainBrowser().Available();
    if (browser)
        ShowOnly({pkBrowser, pkFiles, pkWhatsNew, pkErrors});
    else
        ShowOnly({pkFiles, pkWhatsNew, pkErrors});

    bool opened = false;
    // Sites that are not multi-page open their root file at once when it exists. Multi-page sites
    // wait for FillGrids to choose a start page.
    if (site.SiteType() != stMultiPages && browser && IsRegularFile(site.RootFile())) {
        TBrowser& main = EnsureMainBrowser();
        main.HomeAddress = FileUrl(site.RootFile()).toString().toStdString();
        main.Navigate(main.HomeAddress);
        opened = true;
    }
    // Without record the visible tabs change, but no tab is made current here.
    if (record) Activate(opened ? pkBrowser : pkFiles);

    // The new list replaces the old one. FillGrids reads fileList_ when Load calls back, so the
    // list must stay in place until then.
    fileList_ = std::make_unique<TDiskFileList>(site.OldFolder, site.Folder());
    fileList_->Load(SiteDataFile(site.Folder(), "FileList.cfg"), [this] { FillGrids(); });
    RefreshActions();
}

void TPanelBack::OpenStartPage(int index) {
    // A negative index, meaning no neighbour, or a missing file list does nothing. Otherwise the
    // index becomes current, so the next step starts from it.
    if (index < 0 || !fileList_) return;
    currentStartPage_ = index;
    OpenPage(fileList_->Get(index)->GetLocalName());
}

void TPanelBack::OpenPage(const std::string& fileName) {
    TBrowser& browser = EnsureMainBrowser();
    browser.Navigate(FileUrl(fileName).toString().toStdString());
    // The browser navigates even with the option off. Its tab is revealed and made current only
    // when the browser is usable and the option is on.
    if (browser.Available() && Settings().Usebrowser) {
        setTabVisible(indexOf(Page(pkBrowser)), true);
        Activate(pkBrowser);
    }
    RefreshActions();
}

void TPanelBack::FillGrids() {
    // rows_ is kept so ApplyFilter and OpenRow can reach each row through its datum.
    rows_ = SiteRows(*fileList_);
    FillFileGrid(*filesGrid_, rows_.Files);
    FillFileGrid(*whatsNewGrid_, rows_.WhatsNew);
    TGridModel& errors = errorsGrid_->Model();
    errorsGrid_->BeginUpdate();
    errors.SetRowCount(static_cast<int>(rows_.Errors.size()));
    for (int row = 0; row < static_cast<int>(rows_.Errors.size()); ++row) {
        const TErrorRow& error = rows_.Errors[static_cast<std::size_t>(row)];
        errors.SetCell(0, row, TextCell(error.Address));
        errors.SetCell(1, row, IntegerCell(error.Status));
        errors.SetCell(2, row, TextCell(error.Reason));
        errors.SetCell(3, row, IntegerCell(error.SocketError));
        errors.SetRowDatum(row, row);
    }
    errorsGrid_->EndUpdate();
    ApplyFilter(pkFiles);
    ApplyFilter(pkWhatsNew);
    for (TUltimateGrid* grid : {filesGrid_, whatsNewGrid_})
        if (grid->Model().RowCount() > 0) grid->SetSelectedRow(0);
    if (currentSite_ != nullptr && currentSite_->SiteType() == stMultiPages) {
        // A site reached by stepping back searches with PreviousStartPage, otherwise with
        // NextStartPage; both searches start from -1.
        const int first =
            loadBackwards_ ? PreviousStartPage(*fileList_, -1) : NextStartPage(*fileList_, -1);
        if (first >= 0 && Settings().Usebrowser) {
            currentStartPage_ = first;
            EnsureMainBrowser().Navigate(
                FileUrl(fileList_->Get(first)->GetLocalName()).toString().toStdString());
            // Only a recorded opening moves to the Browser tab.
            if (recording_) Activate(pkBrowser);
        }
    }
    AlignGrids();
    RefreshActions();
    emit SiteRowsShown();
}

void TPanelBack::AlignGrids() {
    for (TUltimateGrid* grid : {sitesGrid_, filesGrid_, whatsNewGrid_, errorsGrid_})
        AlignGrid(*grid);
}

void TPanelBack::AlignGrid(TUltimateGrid& grid) {
    // The columns that take the room: Address; Address and Reason; Folder
    // and Remote file.
    if (&grid == sitesGrid_)
        FillWidth(grid, {1});
    else if (&grid == errorsGrid_)
        FillWidth(grid, {0, 2});
    else {
        // The longer types ("application/javascript") stay whole.
        const int typeWidth =
            grid.fontMetrics().horizontalAdvance(QStringLiteral("application/javascript")) +
            2 * grid.fontMetrics().averageCharWidth();
        // The Mime type column only ever grows. It is widened before FillWidth, so the spare room
        // is counted after it.
        if (grid.columnWidth(2) < typeWidth) grid.setColumnWidth(2, typeWidth);
        FillWidth(grid, {3, 4});
    }
}

bool TPanelBack::eventFilter(QObject* watched, QEvent* event) {
    // A grid gets its size when its page is first laid out.
    if (event->type() == QEvent::Resize)
        for (TUltimateGrid* grid : {sitesGrid_, filesGrid_, whatsNewGrid_, errorsGrid_})
            if (watched == grid->viewport()) AlignGrid(*grid);
    // The event is always passed on, so the grids still handle their own resizes.
    return QTabWidget::eventFilter(watched, event);
}

void TPanelBack::ApplyFilter(PanelPageKind kind) {
    TUltimateGrid& grid = Grid(kind);
    const std::vector<TFileRow>& rows = kind == pkFiles ? rows_.Files : rows_.WhatsNew;
    const auto filter = static_cast<FileTypeFilter>(FileTypeBox(kind).currentIndex());
    TGridModel& model = grid.Model();
    grid.BeginUpdate();
    for (int row = 0; row < model.RowCount(); ++row) {
        const int datum = model.RowDatum(row);
        // Rows are hidden rather than removed, so rows and datums stay valid. A datum outside rows
        // is left as it is.
        if (datum < 0 || datum >= static_cast<int>(rows.size())) continue;
        const TFileRow& file = rows[static_cast<std::size_t>(datum)];
        model.SetRowVisible(row, PassesFileTypeFilter(file.MimeType, file.StartPage, filter));
    }
    grid.EndUpdate();
}

void TPanelBack::OpenRow(PanelPageKind kind, int rowDatum) {
    const std::vector<TFileRow>& rows = kind == pkFiles ? rows_.Files : rows_.WhatsNew;
    if (rowDatum < 0 || rowDatum >= static_cast<int>(rows.size())) return;
    const TFileRow& file = rows[static_cast<std::size_t>(rowDatum)];
    // Remembering the grid keeps Next and Previous row stepping in it. The path is Folder followed
    // directly by Name.
    lastGrid_ = kind;
    OpenPage(file.Folder + file.Name);
}

void TPanelBack::PageChanging(int index) {
    // Changes made in code, and every change while NavigateBrowserOnly is set, only record the
    // index.
    if (switching_ || Settings().NavigateBrowserOnly) {
        previousIndex_ = index;
        RefreshActions();
        return;
    }
    const PanelPageKind left = PageKind(previousIndex_);
    // A user leaving Files or What's new makes that grid the one for row stepping.
    if (left == pkFiles || left == pkWhatsNew) lastGrid_ = left;
    // Leaving the active page hides it and forgets the site. switching_ is set so hiding it is not
    // handled as another user change.
    if (left == pkActive) {
        currentSite_ = nullptr;
        switching_ = true;
        setTabVisible(previousIndex_, false);
        switching_ = false;
    }
    previousIndex_ = index;
    RefreshActions();
    if (host_.AfterPageChange) host_.AfterPageChange();
}

void TPanelBack::ActiveSite(TSite& site) {
    // Switches to the active page only while a site page is current and shows this same site.
    if (IsSitePage(CurrentKind()) && currentSite_ == &site) ShowActivePage(site);
}

void TPanelBack::SiteFinished(TSite& site, bool showIt) {
    // Returns while a site is current and the active page is not shown. Otherwise it forgets the
    // current site and, if showIt, reopens this site with the navigation last used.
    if (currentSite_ != nullptr && CurrentKind() != pkActive) return;
    currentSite_ = nullptr;
    if (showIt) OpenSite(site, static_cast<NavigationType>(navigation_));
}

void TPanelBack::ForgetSite(TSite& site) {
    // The start page replaces a site page only when it shows the site being forgotten.
    if (currentSite_ == &site && IsSitePage(CurrentKind())) ShowStartPage();
}

// A snapshot of the current site, tree node and sites-grid selection, for the navigator's
// decisions.
TNavigationPlace TPanelBack::Place() const {
    TNavigationPlace place;
    place.Site = currentSite_;
    place.Node = host_.CurrentNode ? host_.CurrentNode() : nullptr;
    place.GridRow = sitesGrid_->SelectedRow();
    place.GridRowCount = sitesGrid_->Model().RowCount();
    return place;
}

bool TPanelBack::HaveNextSite() const {
    // Start pages of the current multi-page site come before stepping to another site.
    return NeighbourStartPage(true) >= 0 || navigator_.HaveNextSite(navigation_, Place());
}

bool TPanelBack::HavePrevSite() const {
    return NeighbourStartPage(false) >= 0 || navigator_.HavePrevSite(navigation_, Place());
}

int TPanelBack::NeighbourStartPage(bool forward) const {
    // Returns -1 unless a multi-page site has a loaded file list and a current start page.
    // Backwards from start page 0 gives -1 without a search.
    if (currentSite_ == nullptr || currentSite_->SiteType() != stMultiPages || !fileList_ ||
        currentStartPage_ < 0)
        return -1;
    return forward
               ? NextStartPage(*fileList_, currentStartPage_)
               : (currentStartPage_ > 0 ? PreviousStartPage(*fileList_, currentStartPage_) : -1);
}

int TPanelBack::NeighbourRow(bool forward) const {
    if (lastGrid_ != pkFiles && lastGrid_ != pkWhatsNew) return -1;
    const TUltimateGrid& grid = Grid(static_cast<PanelPageKind>(lastGrid_));
    const TGridModel& model = grid.Model();
    const int step = forward ? 1 : -1;
    // Walks from the selected row in the step direction and skips rows hidden by the filter. With
    // row 2 selected and rows 3 and 4 hidden, forward gives 5, and past the end it gives -1.
    for (int row = grid.SelectedRow() + step; row >= 0 && row < model.RowCount(); row += step)
        if (model.RowVisible(row)) return row;
    return -1;
}

bool TPanelBack::HaveNextRow() const {
    return NeighbourStartPage(true) >= 0 || NeighbourRow(true) >= 0;
}

bool TPanelBack::HavePrevRow() const {
    return NeighbourStartPage(false) >= 0 || NeighbourRow(false) >= 0;
}

void TPanelBack::NextRow() {
    StepRow(true);
}

void TPanelBack::PreviousRow() {
    StepRow(false);
}

void TPanelBack::StepRow(bool forward) {
    const int row = NeighbourRow(forward);
    // With no visible row left, stepping moves on to the neighbouring start page, if any.
    if (row < 0) {
        OpenStartPage(NeighbourStartPage(forward));
        return;
    }
    const auto kind = static_cast<PanelPageKind>(lastGrid_);
    TUltimateGrid& grid = Grid(kind);
    grid.SetSelectedRow(row);
    OpenRow(kind, grid.Model().RowDatum(row));
}

void TPanelBack::SetActions(const TPanelActions& actions) {
    actions_ = actions;
    // A nullptr slot means the action has no panel handler and is wired only to the browser below.
    const std::pair<QAction*, void (TPanelBack::*)()> wiring[] = {
        {actions.Back, nullptr},
        {actions.Forward, nullptr},
        {actions.Stop, nullptr},
        {actions.Print, nullptr},
        {actions.Refresh, &TPanelBack::RefreshPage},
        {actions.Home, &TPanelBack::GoHome},
        {actions.Next, &TPanelBack::NextRow},
        {actions.Previous, &TPanelBack::PreviousRow},
        {actions.NextSite, &TPanelBack::NextSite},
        {actions.PreviousSite, &TPanelBack::PreviousSite}};
    for (const auto& [action, slot] : wiring)
        if (action != nullptr && slot != nullptr) connect(action, &QAction::triggered, this, slot);
    const std::pair<QAction*, void (TBrowser::*)()> browserWiring[] = {
        {actions.Back, &TBrowser::Back},
        {actions.Forward, &TBrowser::Forward},
        {actions.Stop, &TBrowser::Stop},
        {actions.Print, &TBrowser::Print}};
    // Each call goes through a member pointer and runs only while the main browser exists and the
    // Browser page is current. call is copied into the lambda because a structured binding cannot
    // be captured before C++20.
    for (const auto& [action, call] : browserWiring)
        if (action != nullptr)
            connect(action, &QAction::triggered, this, [this, call = call] {
                if (mainBrowser_ && CurrentKind() == pkBrowser) ((*mainBrowser_).*call)();
            });
    RefreshActions();
}

void TPanelBack::RefreshActions() {
    const PanelPageKind kind = CurrentKind();
    // The browser actions need the current page's browser to exist and work. Refresh and Home also
    // work on the welcome page, and the stepping actions follow the Have checks.
    const bool onBrowser = kind == pkBrowser && mainBrowser_ && mainBrowser_->Available();
    const bool onWelcome = kind == pkWelcome && welcomeBrowser_ && welcomeBrowser_->Available();
    auto enable = [](QAction* action, bool on) {
        if (action != nullptr) action->setEnabled(on);
    };
    enable(actions_.Back, onBrowser && mainBrowser_->CanGoBack());
    enable(actions_.Forward, onBrowser && mainBrowser_->CanGoForward());
    enable(actions_.Stop, onBrowser);
    enable(actions_.Print, onBrowser);
    enable(actions_.Refresh, onBrowser || onWelcome);
    enable(actions_.Home, onBrowser || onWelcome);
    enable(actions_.Next, HaveNextRow());
    enable(actions_.Previous, HavePrevRow());
    enable(actions_.NextSite, HaveNextSite());
    enable(actions_.PreviousSite, HavePrevSite());
}

void TPanelBack::RefreshPage() {
    if (CurrentKind() == pkBrowser && mainBrowser_) {
        mainBrowser_->Refresh();
    } else if (CurrentKind() == pkWelcome) {
        // The start page is remade by ShowStartPage, and any other welcome page from its kept name
        // and parameters.
        if (lastPage_ == "welcome" && lastParameters_.empty())
            ShowStartPage();
        else
            ShowWelcomePage(lastPage_, lastParameters_);
    }
}

void TPanelBack::GoHome() {
    if (CurrentKind() == pkBrowser && mainBrowser_)
        mainBrowser_->Home();
    else if (CurrentKind() == pkWelcome)
        ShowStartPage();
}

void TPanelBack::NextSite() {
    Step(true);
}

void TPanelBack::PreviousSite() {
    Step(false);
}

void TPanelBack::Step(bool forward) {
    // A neighbouring start page wins. Otherwise the navigator chooses a site directly or a
    // sites-grid row. That row is selected, and its datum, the site Id, gives the site.
    const int startPage = NeighbourStartPage(forward);
    if (startPage >= 0) {
        OpenStartPage(startPage);
        return;
    }
    const int navigation = navigation_;
    const TNavigationStep step = navigator_.Step(navigation, Place(), forward);
    TSite* site = step.Site;
    if (step.GridRow >= 0) {
        sitesGrid_->SetSelectedRow(step.GridRow);
        site = sites_.SiteByNumber(sitesGrid_->Model().RowDatum(step.GridRow));
    }
    if (site == nullptr) return;
    // The host selects the navigator's tree node before the site opens.
    if (step.Node != nullptr && host_.SelectNode) host_.SelectNode(*step.Node);
    // The site opens recorded with every file type. Stepping back sets loadBackwards_, so
    // FillGrids searches with PreviousStartPage.
    OpenSite(*site, static_cast<NavigationType>(navigation), ftAll, true, !forward);
}

}  // namespace quillon
