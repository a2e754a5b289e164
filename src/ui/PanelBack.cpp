#include "ui/PanelBack.h"

#include <QComboBox>
#include <QFile>
#include <QTabBar>
#include <QUrl>
#include <QVBoxLayout>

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

constexpr const char* kKindProperty = "panelPageKind";

struct TColumnSpec {
    const char* caption;
    int width;
    const char* dateFormat;
    bool hotLink;
};

constexpr TColumnSpec kSiteColumns[] = {
    {"Name", 113, "", false}, {"Address", 309, "", false}, {"Last Update", 64, "ddddd", false}};
constexpr TColumnSpec kFileColumns[] = {{"Name", 81, "", true},
                                        {"Date", 69, "ddddd", false},
                                        {"Mime type", 64, "", false},
                                        {"Folder", 217, "", false},
                                        {"Remote file", 279, "", false}};
constexpr TColumnSpec kErrorColumns[] = {{"Address", 81, "", false},
                                         {"Status", 64, "", false},
                                         {"Reason", 69, "", false},
                                         {"Socket error", 64, "", false}};

template <std::size_t N>
TUltimateGrid* NewGrid(const TColumnSpec (&columns)[N], const char* section,
                       const char* background) {
    auto* grid = new TUltimateGrid;
    grid->SetColumnCount(static_cast<int>(N));
    for (std::size_t i = 0; i < N; ++i)
        grid->SetColumn(static_cast<int>(i), QString::fromUtf8(columns[i].caption),
                        columns[i].width, columns[i].dateFormat, columns[i].hotLink);
    grid->SetINIFile(ProgramFolders().DataFolder + "Globals.dat");
    grid->SetINISection(section);
    const std::string picture = ProgramFolders().ProgramFolder + "Backgrounds/" + background;
    if (IsRegularFile(picture)) grid->SetBackground(QString::fromStdString(picture));
    return grid;
}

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

    AddPage(pkWelcome, new QWidget, tr("Welcome"));
    AddPage(pkSites, sitesGrid_, tr("Sites"));
    AddPage(pkBrowser, new QWidget, tr("Browser"));
    AddPage(pkFiles, Holder(filesFilter_, filesGrid_), tr("Files"));
    AddPage(pkWhatsNew, Holder(whatsNewFilter_, whatsNewGrid_), tr("What's new"));
    AddPage(pkErrors, errorsGrid_, tr("Errors"));
    AddPage(pkInfo, new QWidget, tr("Info"));
    AddPage(pkLinks, new QWidget, tr("Links"));
    AddPage(pkActive, new QWidget, tr("Active"));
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
                    const int row = grid->Model().RowOfDisplayRow(index.row());
                    if (row >= 0) OpenRow(kind, grid->Model().RowDatum(row));
                });
    }
    connect(this, &QTabWidget::currentChanged, this, &TPanelBack::PageChanging);
    previousIndex_ = currentIndex();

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
    if (page == nullptr) return pkOther;
    return static_cast<PanelPageKind>(page->property(kKindProperty).toInt());
}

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
            throw Exception("No grid on this page");
    }
}

QComboBox& TPanelBack::FileTypeBox(PanelPageKind kind) const {
    return kind == pkWhatsNew ? *whatsNewFilter_ : *filesFilter_;
}

void TPanelBack::ShowOnly(std::initializer_list<PanelPageKind> kinds) {
    switching_ = true;
    for (int i = 0; i < count(); ++i)
        setTabVisible(i, std::find(kinds.begin(), kinds.end(), PageKind(i)) != kinds.end());
    switching_ = false;
}

void TPanelBack::Activate(PanelPageKind kind) {
    switching_ = true;
    setCurrentWidget(Page(kind));
    previousIndex_ = currentIndex();
    switching_ = false;
}

TBrowser& TPanelBack::EnsureMainBrowser() {
    if (!mainBrowser_) mainBrowser_ = std::make_unique<TBrowser>(Page(pkBrowser));
    mainBrowser_->UseEmbeddedBrowser = Settings().Usebrowser;
    mainBrowser_->HomeToRoot = Settings().HomeToRoot;
    return *mainBrowser_;
}

TBrowser& TPanelBack::EnsureWelcomeBrowser() {
    if (!welcomeBrowser_) welcomeBrowser_ = std::make_unique<TBrowser>(Page(pkWelcome));
    return *welcomeBrowser_;
}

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
        for (const TAttr& attr : command.Attrs())
            parameters.emplace_back(attr.name, attr.value.AsString());
        ShowWelcomePage(page->value.AsString(), parameters);
    }
}

void TPanelBack::ViewSite(const TCommand& command) {
    const TViewSiteRequest request = ReadViewSite(command, sites_);
    if (host_.SiteChosen) host_.SiteChosen(*request.Site);
    OpenSite(*request.Site, request.Navigation, request.Filter);
    if (CurrentKind() == pkActive) return;
    const bool browser = request.Tab == pkBrowser && EnsureMainBrowser().Available();
    Activate(request.Tab == pkBrowser && !browser ? pkFiles : request.Tab);
}

void TPanelBack::ShowWelcomePage(const std::string& page, const TPageParameters& parameters) {
    TBrowser& browser = EnsureWelcomeBrowser();
    const std::string html = host_.GeneratePage ? host_.GeneratePage(page, parameters) : "";
    browser.ShowGeneratedPage(
        QString::fromStdString(html),
        QUrl(QString::fromStdString(host_.PageBaseUrl ? host_.PageBaseUrl() : "")));
    lastPage_ = page;
    lastParameters_ = parameters;
    ShowOnly({pkWelcome});
    Activate(pkWelcome);
}

void TPanelBack::ShowTreeNode(TTreeNode* node, NavigationType navigation) {
    if (node != nullptr && node->Kind() == nkSite && node->Site() != nullptr) {
        OpenSite(*node->Site(), navigation);
        return;
    }
    if (node != nullptr && node->Kind() == nkBrowseNode) {
        TBrowser& browser = EnsureMainBrowser();
        ShowOnly({pkBrowser});
        browser.Navigate(
            FileUrl(ProgramFolders().ProgramFolder + node->LocalFile()).toString().toStdString());
        lastGrid_ = -1;
        navigation_ = ntNone;
        if (browser.Available()) Activate(pkBrowser);
        return;
    }
    ShowOnly({pkSites});
    if (!listedAny_ || node != listedNode_) {
        listedNode_ = node;
        listedAny_ = true;
        TGridModel& model = sitesGrid_->Model();
        sitesGrid_->BeginUpdate();
        model.SetRowCount(0);
        const int children = node != nullptr ? node->Count() : 0;
        for (int i = 0; i < children; ++i) {
            const TSite* site = node->Child(i).Site();
            if (node->Child(i).Kind() != nkSite || site == nullptr) continue;
            const int row = model.RowCount();
            model.SetRowCount(row + 1);
            model.SetCell(0, row, TextCell(site->Name()));
            model.SetCell(1, row, TextCell(site->FirstStartAddress()));
            model.SetCell(2, row, DateTimeCell(site->LastUpdate()));
            model.SetRowDatum(row, site->Id);
        }
        sitesGrid_->EndUpdate();
        if (model.RowCount() > 0) sitesGrid_->SetSelectedRow(0);
    }
    navigation_ = ntSitesGrid;
    if (host_.AfterPageChange) host_.AfterPageChange();
    Activate(pkSites);
}

void TPanelBack::ShowStartPage() {
    TBrowser& browser = EnsureWelcomeBrowser();
    const std::string html = host_.PrepareStartPage ? host_.PrepareStartPage() : "";
    browser.ShowGeneratedPage(
        QString::fromStdString(html),
        QUrl(QString::fromStdString(host_.PageBaseUrl ? host_.PageBaseUrl() : "")));
    lastPage_ = "welcome";
    lastParameters_.clear();
    currentSite_ = nullptr;
    ShowOnly({pkWelcome});
    Activate(pkWelcome);
}

void TPanelBack::ShowActivePage(TSite& site) {
    currentSite_ = &site;
    ShowOnly({pkActive});
    Activate(pkActive);
    QFile file(QString::fromStdString(ProgramFolders().ResourceFolder + "html/active.html"));
    const QString html =
        file.open(QIODevice::ReadOnly)
            ? QString::fromUtf8(file.readAll())
            : QStringLiteral("<html><body><p>This site is being downloaded.</p></body></html>");
    activeBrowser_->ShowGeneratedPage(html, FileUrl(ProgramFolders().ResourceFolder + "html/"));
}

void TPanelBack::OpenSite(TSite& site, NavigationType navigation, FileTypeFilter filter) {
    navigation_ = navigation;
    if (host_.IsSiteActive && host_.IsSiteActive(site)) {
        ShowActivePage(site);
        return;
    }
    currentSite_ = &site;
    filesFilter_->setCurrentIndex(filter);
    whatsNewFilter_->setCurrentIndex(filter);
    const bool browser = Settings().Usebrowser && EnsureMainBrowser().Available();
    if (browser)
        ShowOnly({pkBrowser, pkFiles, pkWhatsNew, pkErrors});
    else
        ShowOnly({pkFiles, pkWhatsNew, pkErrors});
    Activate(browser ? pkBrowser : pkFiles);

    fileList_ = std::make_unique<TDiskFileList>(site.OldFolder, site.Folder());
    fileList_->Load(SiteDataFile(site.Folder(), "FileList.cfg"), [this] { FillGrids(); });
    const std::string root = site.RootFile().empty() ? std::string() : site.RootFile();
    if (browser && !root.empty() && IsRegularFile(root)) {
        TBrowser& main = EnsureMainBrowser();
        main.HomeAddress = FileUrl(root).toString().toStdString();
        main.Navigate(main.HomeAddress);
    }
}

void TPanelBack::FillGrids() {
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
    emit SiteRowsShown();
}

void TPanelBack::ApplyFilter(PanelPageKind kind) {
    TUltimateGrid& grid = Grid(kind);
    const std::vector<TFileRow>& rows = kind == pkFiles ? rows_.Files : rows_.WhatsNew;
    const auto filter = static_cast<FileTypeFilter>(FileTypeBox(kind).currentIndex());
    TGridModel& model = grid.Model();
    grid.BeginUpdate();
    for (int row = 0; row < model.RowCount(); ++row) {
        const int datum = model.RowDatum(row);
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
    TBrowser& browser = EnsureMainBrowser();
    browser.Navigate(FileUrl(file.Folder + file.Name).toString().toStdString());
    lastGrid_ = kind;
    if (browser.Available() && Settings().Usebrowser) {
        setTabVisible(indexOf(Page(pkBrowser)), true);
        Activate(pkBrowser);
    }
}

void TPanelBack::PageChanging(int index) {
    if (switching_ || Settings().NavigateBrowserOnly) {
        previousIndex_ = index;
        return;
    }
    const PanelPageKind left = PageKind(previousIndex_);
    if (left == pkFiles || left == pkWhatsNew) lastGrid_ = left;
    if (left == pkActive) {
        currentSite_ = nullptr;
        switching_ = true;
        setTabVisible(previousIndex_, false);
        switching_ = false;
    }
    previousIndex_ = index;
    if (host_.AfterPageChange) host_.AfterPageChange();
}

void TPanelBack::ActiveSite(TSite& site) {
    if (IsSitePage(CurrentKind()) && currentSite_ == &site) ShowActivePage(site);
}

void TPanelBack::SiteFinished(TSite& site, bool showIt) {
    if (currentSite_ != nullptr && CurrentKind() != pkActive) return;
    currentSite_ = nullptr;
    if (showIt) OpenSite(site, static_cast<NavigationType>(navigation_));
}

void TPanelBack::ForgetSite(TSite& site) {
    if (currentSite_ == &site && IsSitePage(CurrentKind())) ShowStartPage();
}

TNavigationPlace TPanelBack::Place() const {
    TNavigationPlace place;
    place.Site = currentSite_;
    place.Node = host_.CurrentNode ? host_.CurrentNode() : nullptr;
    place.GridRow = sitesGrid_->SelectedRow();
    place.GridRowCount = sitesGrid_->Model().RowCount();
    return place;
}

bool TPanelBack::HaveNextSite() const {
    return navigator_.HaveNextSite(navigation_, Place());
}

bool TPanelBack::HavePrevSite() const {
    return navigator_.HavePrevSite(navigation_, Place());
}

void TPanelBack::NextSite() {
    Step(true);
}

void TPanelBack::PreviousSite() {
    Step(false);
}

void TPanelBack::Step(bool forward) {
    const int navigation = navigation_;
    const TNavigationStep step = navigator_.Step(navigation, Place(), forward);
    TSite* site = step.Site;
    if (step.GridRow >= 0) {
        sitesGrid_->SetSelectedRow(step.GridRow);
        site = sites_.SiteByNumber(sitesGrid_->Model().RowDatum(step.GridRow));
    }
    if (site == nullptr) return;
    if (step.Node != nullptr && host_.SelectNode) host_.SelectNode(*step.Node);
    OpenSite(*site, static_cast<NavigationType>(navigation));
}

}  // namespace quillon
