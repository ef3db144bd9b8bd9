// A crafted site of 100,000 nested pages in the editor's window: the readers take it, and so must
// every walk of the window over parents and children (expanding all with "*", showing a result
// of "Find in Site" at the bottom). A walk that recurses on the depth runs out of stack here.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <random>

#include "ExampleWindowTest.h"
#include "site/SiteFile.h"

namespace folio::test {
namespace {

namespace fs = std::filesystem;

constexpr int kDepth = 100'000;

class DeepSiteTest : public SiteWindowTest {
  protected:
    void SetUp() override {
        UseSettingsOfThisProcess(QStringLiteral("folio-deep-site-test"));
        dir = fs::temp_directory_path() / ("folio_deep_" + std::to_string(std::random_device()()));
        fs::create_directories(dir);
        SiteContents site;
        SiteItem* item = nullptr;
        for (int i = 0; i < kDepth; ++i) {
            auto node = NewRootNode(site.properties, 0);
            node->m_strName = i == 0 ? "Top" : i + 1 == kDepth ? "Bottom" : "Level";
            item = site.tree.Insert(item, InsertWhere::AtLast(), "p" + std::to_string(i),
                                    std::move(node));
        }
        std::string error;
        ASSERT_TRUE(SaveSiteFile(dir / "deep.fol", site.properties, site.tree, site.destDir,
                                 site.spare, error))
            << error;
        OpenWindow(dir / "deep.fol");
    }
    void TearDown() override {
        SiteWindowTest::TearDown();
        fs::remove_all(dir);
    }
    SiteTreeView& Tree() { return window->Tree(); }
    QModelIndex IndexOf(const SiteItem* item) {
        return static_cast<SiteTreeModel*>(Tree().model())->IndexOf(item);
    }
    // The object `level` levels below the top of the site (the top is level 1).
    SiteItem* AtLevel(int level) {
        SiteItem* item = window->Document().Tree().Root();
        for (int i = 1; i < level; ++i) item = item->FirstChild();
        return item;
    }
    // Whether the tree shows `item` in an open branch below its top.
    bool Shown(const SiteItem* item) {
        const SiteItem* top = Tree().Top();
        for (const SiteItem* up = item->Parent(); up != top; up = up->Parent()) {
            if (!up || !Tree().isExpanded(IndexOf(up))) return false;
        }
        return true;
    }
    // Runs a search for `pattern` in "Find in Site" and activates its one result.
    void ShowTheOneResult(const QString& pattern) {
        FindPane& find = window->Find();
        QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        find.PatternField()->setText(pattern);
        QTest::keyClick(find.PatternField(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !find.Searching(); }, 60000));
        ASSERT_EQ(find.Results()->model()->rowCount(), 1);
        QTreeView& results = *find.Results();
        results.setFocus(Qt::OtherFocusReason);
        results.setCurrentIndex(results.model()->index(0, 0));
        QTest::keyClick(&results, Qt::Key_Return);
        QApplication::processEvents();
    }

    fs::path dir;
};

// "*" opens every level the tree reaches and leaves the deeper ones closed.
TEST_F(DeepSiteTest, StarOnTheTreeOpensTheLevelsTheTreeReaches) {
    constexpr int kReach = SiteTreeView::kOpenLevels;
    Tree().setFocus(Qt::OtherFocusReason);
    QTest::keyClick(&Tree(), Qt::Key_Asterisk);
    QApplication::processEvents();
    EXPECT_EQ(Tree().Top(), nullptr);
    EXPECT_TRUE(Shown(AtLevel(kReach + 1)));
    EXPECT_TRUE(AtLevel(kReach)->Expanded());  // the site keeps what the tree opened
    EXPECT_FALSE(Tree().isExpanded(IndexOf(AtLevel(kReach + 1))));
    EXPECT_FALSE(AtLevel(kReach + 1)->Expanded());
    // The last level shown is the last row, and the rows paint down to it.
    const QModelIndex last = IndexOf(AtLevel(kReach + 1));
    EXPECT_FALSE(Tree().indexBelow(last).isValid());
    Tree().scrollTo(last);
    Tree().viewport()->repaint();
    const QRect row = Tree().visualRect(last);
    EXPECT_TRUE(row.bottom() >= 0 && row.top() < Tree().viewport()->height());
}

// The deepest object becomes the current row below a top a few levels above it; a shallow one
// brings back the whole site, and so does Left, a few levels at a time.
TEST_F(DeepSiteTest, TheDeepestResultOfFindInSiteIsShownInTheTree) {
    ShowTheOneResult(QStringLiteral("Bottom"));
    SiteItem* bottom = AtLevel(kDepth);
    EXPECT_EQ(window->Document().Tree().Selection(), bottom);
    EXPECT_EQ(Tree().currentIndex(), IndexOf(bottom));
    EXPECT_TRUE(Shown(bottom));
    EXPECT_EQ(Tree().Top(), AtLevel(kDepth - SiteTreeView::kLevelsAboveSelection));
    EXPECT_TRUE(Tree().viewport()->rect().intersects(Tree().visualRect(IndexOf(bottom))));

    // Left climbs the parents (closing each on the way, as it does) and past the first row to
    // the top, which then shows below a new top.
    const SiteItem* top = Tree().Top();
    Tree().setFocus(Qt::OtherFocusReason);
    for (int i = 0; i < 3 * SiteTreeView::kLevelsAboveSelection &&
                    window->Document().Tree().Selection() != top;
         ++i) {
        QTest::keyClick(&Tree(), Qt::Key_Left);
    }
    EXPECT_EQ(window->Document().Tree().Selection(), top);
    EXPECT_EQ(Tree().currentIndex(), IndexOf(top));
    const SiteItem* above = top;
    for (int i = 0; i < SiteTreeView::kLevelsAboveSelection; ++i) above = above->Parent();
    EXPECT_EQ(Tree().Top(), above);

    ShowTheOneResult(QStringLiteral("Top"));
    EXPECT_EQ(window->Document().Tree().Selection(), AtLevel(1));
    EXPECT_EQ(Tree().Top(), nullptr);
    EXPECT_EQ(Tree().currentIndex(), IndexOf(AtLevel(1)));
}

}  // namespace
}  // namespace folio::test
