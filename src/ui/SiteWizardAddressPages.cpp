/*
 * Builds the wizard's Import, Address and List of URLs pages and handles their live edits. On the
 * Address page, the address, name and folder boxes are wired to names_, which may propose a name
 * from an address and a folder from a name. Typing by hand is reported to names_ through
 * textEdited. Every proposal handler returns early while loading_ is set. The folder and URL-file
 * buttons open Qt file dialogs. Generate opens a URL generator without blocking, and its lines
 * replace the URL list when it is accepted.
 */
#include "ui/SiteWizardForm.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <filesystem>

#include "app/SiteWizardNames.h"
#include "sitemodel/Site.h"
#include "ui/CategoryBox.h"
#include "ui/DialogControls.h"
#include "ui/SiteWizardControls.h"
#include "ui/URLGeneratorForm.h"

namespace quillon {

using namespace site_wizard;

QWidget* TSiteWizardForm::NewImportPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(NewHelpNote(
        {"Use this form to:", "Import a site from another offline browser.",
         "Import a Marlowe site if Open Site(s) fails.", "", "Do not use this form to:",
         "Import a site from Marlowe: Use the menu item ", "Utilities/Import Site(s) instead.", "",
         "Notes: ", "If you import a site from another offline browser you can only ",
         "update the site if the site was downloaded using the same ",
         "directory structure and filenames as used on the server.",
         "Every file in the folder you specify will be downloaded, even ",
         "those which are not linked from the site."}));
    layout->addStretch();
    return page;
}

QWidget* TSiteWizardForm::NewAddressPage() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    address_ = new QLineEdit;
    address_->setMinimumWidth(320);
    // The label is chosen once, when the page is built. Form-filling sites ask for the page that
    // holds the form; every other site type asks for the site's address.
    addressLabel_ =
        new QLabel(site_.SiteType() == stFormFilling
                       ? QStringLiteral("Address of page containing the form to fill in")
                       : QStringLiteral("&Address of the site:"));
    addressLabel_->setBuddy(address_);
    form->addRow(addressLabel_, address_);
    name_ = new QLineEdit;
    form->addRow(QStringLiteral("&Name of the site:"), name_);
    // The box lists the categories of context_.Sites and opens on the tree path held in
    // context_.Category.
    category_ = new TCategoryBox(context_.Sites);
    category_->Select(context_.Category);
    form->addRow(QStringLiteral("Category (in site tree)"), category_);
    folder_ = new QLineEdit;
    selectFolder_ = new QPushButton(QStringLiteral("Se&lect"));
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folder_, 1);
    folderRow->addWidget(selectFolder_);
    // In import mode the folder already holds a downloaded site, so the label asks for that. In
    // the other modes it is the folder to download into.
    folderLabel_ =
        new QLabel(mode_ == wmImport ? QStringLiteral("Folder containing downloaded site:")
                                     : QStringLiteral("&Folder to download the site into:"));
    folderLabel_->setBuddy(folder_);
    form->addRow(folderLabel_, folderRow);
    // An edited site keeps its folder. The box is greyed and read-only, and Select is hidden, so
    // neither typing nor the dialog can change it.
    if (mode_ == wmEdit) {
        folder_->setReadOnly(true);
        folder_->setEnabled(false);
        selectFolder_->hide();
    }
    // AddressChanged runs both on every text change and when editing finishes, so a typed or
    // loaded address gets a name proposal.
    connect(address_, &QLineEdit::textChanged, this, &TSiteWizardForm::AddressChanged);
    connect(address_, &QLineEdit::editingFinished, this, &TSiteWizardForm::AddressChanged);
    // textEdited fires only for user typing, not for setText. names_ therefore hears only of a
    // name or folder typed by hand, never of one the proposals wrote.
    connect(name_, &QLineEdit::textEdited, this, [this] { names_->NameTyped(); });
    connect(name_, &QLineEdit::textChanged, this, &TSiteWizardForm::NameChanged);
    connect(folder_, &QLineEdit::textEdited, this, [this] { names_->FolderTyped(); });
    connect(selectFolder_, &QPushButton::clicked, this, &TSiteWizardForm::SelectFolder);
    return page;
}

QWidget* TSiteWizardForm::NewListOfURLsPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    urlSource_ = new QButtonGroup(this);
    urlFile_ = new QLineEdit;
    auto* browse = new QPushButton(QStringLiteral("Browse"));
    connect(browse, &QPushButton::clicked, this, &TSiteWizardForm::BrowseURLFile);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(AddRadio(urlSource_, "Read URLs from a file", kFromFile));
    fileRow->addWidget(urlFile_, 1);
    fileRow->addWidget(browse);
    layout->addLayout(fileRow);
    layout->addWidget(AddRadio(urlSource_, "Specify a list of URLs", kFromList));
    urlList_ = new QPlainTextEdit;
    urlList_->setTabChangesFocus(true);
    urlList_->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(urlList_, 1);
    auto* generate = new QPushButton(QStringLiteral("Generate"));
    connect(generate, &QPushButton::clicked, this, &TSiteWizardForm::OpenURLGenerator);
    layout->addLayout(Row({generate}));
    // Switching between the file and the list re-runs ApplyEnabling, which enables only the
    // control of the checked source.
    connect(urlSource_, &QButtonGroup::idToggled, this, &TSiteWizardForm::ApplyEnabling);
    return page;
}

void TSiteWizardForm::AddressChanged() {
    // A change made while loading_ is set proposes nothing.
    if (loading_) return;
    // An empty optional means names_ offers no name. A proposal is written only when it differs
    // from the box, so an equal name is left untouched.
    if (std::optional<std::string> name = names_->NameForAddress(Text(address_->text())))
        if (Text(*name) != name_->text()) name_->setText(Text(*name));
}

void TSiteWizardForm::NameChanged() {
    if (loading_) return;
    // A proposed folder replaces the box. One address edit can therefore run address, then name,
    // then folder, since setting the name fires NameChanged.
    if (std::optional<std::string> folder = names_->FolderForName(Text(name_->text())))
        folder_->setText(Text(*folder));
}

void TSiteWizardForm::SelectFolder() {
    QString start = QDir::rootPath();
    // Import mode opens the dialog in context_.DefaultRoot when that is an existing folder. Every
    // other case opens at the file system root.
    if (mode_ == wmImport && std::filesystem::is_directory(context_.DefaultRoot))
        start = Text(context_.DefaultRoot);
    const QString chosen = QFileDialog::getExistingDirectory(this, folderLabel_->text(), start);
    // Cancelling the dialog returns an empty string and leaves the folder unchanged.
    if (chosen.isEmpty()) return;
    // names_ is told the folder was chosen by hand, as if typed, before the box is set. setText
    // itself fires no textEdited. The path is stored absolute with a trailing slash, so
    // /home/u/sites becomes /home/u/sites/.
    names_->FolderTyped();
    folder_->setText(QDir(chosen).absolutePath() + QLatin1Char('/'));
}

void TSiteWizardForm::BrowseURLFile() {
    QString start = urlFile_->text();
    // The dialog starts at the file already entered, else at the user's Documents folder.
    if (start.isEmpty())
        start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString chosen =
        QFileDialog::getOpenFileName(this, QStringLiteral("Read URLs from a file"), start,
                                     QStringLiteral("Text files (*.txt);;All files (*)"));
    if (!chosen.isEmpty()) urlFile_->setText(chosen);
}

void TSiteWizardForm::OpenURLGenerator() {
    // Generated URLs go into the list, so the list source is checked before the generator opens.
    CheckRadio(*urlSource_, kFromList);
    auto* generator = new TURLGeneratorForm(this);
    generator->setAttribute(Qt::WA_DeleteOnClose);
    connect(generator, &QDialog::accepted, this, [this, generator] {
        // The lines are joined with \n, and any \r\n left inside them is reduced to \n, so the
        // list box holds plain newline-separated URLs.
        urlList_->setPlainText(generator->Lines()
                                   .join(QLatin1Char('\n'))
                                   .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    });
    generator->open();
}

}  // namespace quillon
