// The item model over the site tree: the tree's changes reach a view as the
// model's signals (checked by Qt's model tester too), drops move nodes by the
// tree's rules, renames edit the tree and dropped addresses reach the owner.

#include "ui/SiteTreeModel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QMimeData>
#include <QSignalSpy>
#include <QUrl>
#include <string>
#include <vector>

#include "app/TreeRules.h"
#include "sitemodel/Site.h"
#include "sitemodel/SiteList.h"

namespace quillon {
namespace {

class SiteTreeModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        list_.CreateDefaultCategories();
        root_ = list_.SiteTree().First();
        business_ = &root_->Child(0);
        TSite& site = list_.NewSite();
        site.SetName("Acme");
        acme_ = &list_.SiteTree().InsertSite(business_, site);
        model_.ShowError = [this](const std::string& text) { errors_.push_back(text); };
        model_.Changed = [this] { ++changes_; };
    }

    TSiteList list_;
    TSiteTreeModel model_{list_, false};
    QAbstractItemModelTester tester_{&model_, QAbstractItemModelTester::FailureReportingMode::Warning};
    TTreeNode* root_ = nullptr;
    TTreeNode* business_ = nullptr;
    TTreeNode* acme_ = nullptr;
    std::vector<std::string> errors_;
    int changes_ = 0;
};

TEST_F(SiteTreeModelTest, TreeChangesReachTheView) {
    QSignalSpy inserted(&model_, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model_, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(&model_, &QAbstractItemModel::rowsMoved);
    QSignalSpy changed(&model_, &QAbstractItemModel::dataChanged);
    const QModelIndex rootIndex = model_.index(0, 0);
    EXPECT_EQ(model_.data(rootIndex).toString(), QStringLiteral("Sites"));
    EXPECT_EQ(model_.rowCount(rootIndex), 6);

    TTreeNode& news = list_.SiteTree().InsertCategory(root_, "News");
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted[0][0].value<QModelIndex>(), rootIndex);
    EXPECT_EQ(inserted[0][1].toInt(), news.Index());

    // A kept persistent index follows its node through a move.
    const QPersistentModelIndex acmeIndex = model_.IndexOf(acme_);
    ASSERT_TRUE(list_.MoveNode(list_.SiteTree(), news, *acme_));
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(model_.NodeOf(acmeIndex), acme_);
    EXPECT_EQ(acmeIndex.parent(), model_.IndexOf(&news));

    acme_->Site()->SetName("Acme Corp");
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(model_.data(acmeIndex).toString(), QStringLiteral("Acme Corp"));

    list_.SiteTree().Remove(news);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(model_.rowCount(rootIndex), 6);
}

TEST_F(SiteTreeModelTest, DropsFollowTheTreeRules) {
    TTreeNode& kids = root_->Child(4);
    ASSERT_EQ(kids.Name(), "Kids");
    TTreeNode& young = list_.SiteTree().InsertCategory(&kids, "Young");

    // Onto one of its own children: refused with the message, nothing moves.
    EXPECT_FALSE(model_.DropNode(kids, &young));
    EXPECT_EQ(errors_, (std::vector<std::string>{std::string(kChildOfItself)}));
    EXPECT_EQ(young.Parent(), &kids);

    // A drag over: only the allowed targets accept.
    std::unique_ptr<QMimeData> drag(model_.mimeData({model_.IndexOf(&kids)}));
    EXPECT_FALSE(model_.canDropMimeData(drag.get(), Qt::MoveAction, -1, 0, model_.IndexOf(&young)));
    EXPECT_TRUE(model_.canDropMimeData(drag.get(), Qt::MoveAction, -1, 0, model_.IndexOf(business_)));

    // A site dropped onto a site goes into that site's category.
    TTreeNode& software = root_->Child(5);
    TSite& tool = list_.NewSite();
    tool.SetName("Tool");
    TTreeNode& toolNode = list_.SiteTree().InsertSite(&software, tool);
    std::unique_ptr<QMimeData> siteDrag(model_.mimeData({model_.IndexOf(&toolNode)}));
    model_.dropMimeData(siteDrag.get(), Qt::MoveAction, -1, 0, model_.IndexOf(acme_));
    EXPECT_EQ(toolNode.Parent(), business_);
    EXPECT_EQ(changes_, 1);

    // The root can be dragged but goes nowhere inside itself.
    EXPECT_TRUE(model_.flags(model_.IndexOf(root_)) & Qt::ItemIsDragEnabled);
    EXPECT_FALSE(model_.DropNode(*root_, business_));
}

TEST_F(SiteTreeModelTest, RenamesInPlaceAndTakesDroppedAddresses) {
    EXPECT_TRUE(model_.flags(model_.IndexOf(business_)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model_.setData(model_.IndexOf(business_), QStringLiteral("Work")));
    EXPECT_EQ(business_->Name(), "Work");
    EXPECT_TRUE(model_.setData(model_.IndexOf(acme_), QStringLiteral("Acme Ltd")));
    EXPECT_EQ(acme_->Site()->Name(), "Acme Ltd");
    EXPECT_FALSE(model_.setData(model_.IndexOf(acme_), QStringLiteral("  ")));
    EXPECT_EQ(changes_, 2);

    TTreeNode* category = nullptr;
    std::string address;
    model_.AddressDropped = [&](TTreeNode* node, const std::string& text) {
        category = node;
        address = text;
    };
    QMimeData dropped;
    dropped.setUrls({QUrl(QStringLiteral("http://www.example.org/start"))});
    EXPECT_TRUE(model_.dropMimeData(&dropped, Qt::CopyAction, -1, 0, model_.IndexOf(business_)));
    EXPECT_EQ(category, business_);
    EXPECT_EQ(address, "www.example.org/start");
}

}  // namespace
}  // namespace quillon
