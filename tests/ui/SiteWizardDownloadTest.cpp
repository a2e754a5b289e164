// A site made through every page of the site wizard, filed in the category
// chosen there, is downloaded by the controller.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <string>

#include "app/ControllerFixture.h"
#include "sitemodel/SiteList.h"
#include "sitemodel/SiteTree.h"
#include "ui/CategoryBox.h"
#include "ui/SiteWizardForm.h"

namespace quillon::test {
namespace {

// Puts a site through every page of the new-site wizard, files it in the category chosen on the
// address page, then has the controller download it from the fixture's local server. The fixture
// supplies the server, the folders under which copies land and the list of finished outcomes. The
// wizard's prompt hook fails the test on any message, so a page that refuses to be left or a
// question on OK shows up as a failure.
class SiteWizardDownload : public ControllerFixture {};

// Only a label whose text is exactly the caption counts, and only if its buddy is a line edit.
// When none is found the failure is recorded and the process aborts, so callers can always take
// the reference.
QLineEdit& BoxLabelled(QWidget& page, const QString& caption) {
    for (QLabel* label : page.findChildren<QLabel*>())
        if (label->text() == caption)
            if (auto* box = qobject_cast<QLineEdit*>(label->buddy())) return *box;
    ADD_FAILURE() << "no box " << caption.toStdString();
    std::abort();
}

TEST_F(SiteWizardDownload, SiteMadeOnEveryPageIsFiledAndDownloaded) {
    server.Put("/index.html", File("text/html", "<a href=\"birds.html\">birds</a>"));
    server.Put("/birds.html", File("text/html", "<p>owls and gulls</p>"));
    TSiteController& c = MakeController();
    // The category must exist before the wizard opens; otherwise the box's Select falls back to
    // the top category and the parent path check below would fail.
    c.Sites().FindOrCreateCategoryPath("\\Sites\\Nature\\", true);
    TSite& site = c.NewSite();

    TSiteWizardForm::TContext context;
    context.DefaultRoot = folders.Path("copies/");
    context.Sites = &c.Sites();
    TSiteWizardForm wizard(site, wmNew, nkCustom, context);
    wizard.SetPrompt([](QWidget*, const QString& message, TPromptKind) {
        ADD_FAILURE() << message.toStdString();
        return false;
    });
    QWidget& address = *wizard.Pages().widget(wizard.IndexOf(wpAddress));
    QTest::keyClicks(&BoxLabelled(address, QStringLiteral("&Address of the site:")),
                     QString::fromStdString(server.Url("/index.html")));
    QLineEdit& name = BoxLabelled(address, QStringLiteral("&Name of the site:"));
    name.clear();
    QTest::keyClicks(&name, QStringLiteral("Birds"));
    address.findChild<TCategoryBox*>()->Select("\\Sites\\Nature\\");
    // Every page the wizard shows, in order, each checked on leaving.
    for (int i = 0; i < wizard.Pages().count(); ++i)
        if (wizard.Pages().isTabVisible(i)) wizard.Pages().setCurrentIndex(i);
    // Leaving each page on the way runs its check; accept then stores the fields into site.
    wizard.accept();
    ASSERT_EQ(wizard.result(), QDialog::Accepted);

    // The wizard only reports the chosen path; placing the site in the tree is a separate call.
    c.PlaceNewSite(site, c.Sites().CategoryByPath(wizard.CategoryPath()));
    TTreeNode* node = c.Sites().SiteTree().NodeOfSite(site);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Parent()->Path(), "\\Sites\\Nature\\");

    ASSERT_TRUE(c.DoGo(&site, false));
    ASSERT_TRUE(WaitForOutcomes(1));
    EXPECT_FALSE(outcomes[0].Outcome.Errors);
    // The name typed above gives the folder Birds under the default root, and the linked page
    // proves the crawl followed the link.
    EXPECT_EQ(folders.Read("copies/Birds/birds.html"), "<p>owls and gulls</p>");
}

}  // namespace
}  // namespace quillon::test
