// The preview's engine is a module that the pane opens when it is first shown. This program
// links the editor without Qt WebEngine, as the editor's own program does: until the pane is
// shown none of the engine's libraries is loaded, and the engine opened after the application
// object exists serves the pane's page as an engine linked with the program does.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <fstream>
#include <string>

#include "QtTestSupport.h"
#include "editor/PreviewPane.h"
#include "site/Clock.h"
#include "site/SiteJson.h"

namespace folio {
namespace {

constexpr int kLoadWait = 30000;  // ms; the engine's first start is the slow one

bool EngineLoaded() {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.find("libQt6WebEngineCore") != std::string::npos) return true;
    }
    return false;
}

class NoDialogs final : public DocumentUI {
  public:
    bool RunDocumentProperties(CDocProperties&) override { return false; }
    bool RunObjectProperties(CDocInfo&, CDocProperties&) override { return false; }
};

TEST(PreviewModule, TheEngineIsOpenedWhenThePaneIsFirstShownAndServesThePage) {
    SystemClock clock;
    NoDialogs ui;
    test::RecordingSink sink;
    CFolio32Doc doc{clock, ui, sink};
    SiteContents site;
    std::string error;
    ASSERT_TRUE(LoadSiteJsonFile(FOLIO32_SHARE_DIR "/example/site.json", site, 0, error));
    doc.ReplaceSite(std::move(site.properties), std::move(site.tree), site.destDir, site.spare);
    for (SiteItem* item = doc.Tree().Root(); item; item = SiteTree::NextInPreorder(item)) {
        if (item->Label() == "news") doc.SelectItem(item);
    }
    PreviewPane::Hooks hooks;
    hooks.resources = [] { return std::filesystem::path(FOLIO32_SHARE_DIR); };
    PreviewPane pane(doc, hooks);
    pane.resize(640, 360);
    QTest::qWait(50);
    EXPECT_FALSE(EngineLoaded());
    EXPECT_EQ(pane.View(), nullptr);

    QSignalSpy shown(&pane, &PreviewPane::PageShown);
    pane.show();
    ASSERT_TRUE(shown.wait(kLoadWait));
    EXPECT_TRUE(EngineLoaded());
    EXPECT_NE(pane.View(), nullptr);
    EXPECT_EQ(pane.Shown().fileName, "news.htm");
    // The scheme, registered as the module opened, served the page.
    EXPECT_TRUE(pane.ServedPage().toStdString() == pane.Shown().html);
    for (int i = 0; i < pane.Notes()->count(); ++i) {
        EXPECT_FALSE(pane.Notes()->item(i)->text().startsWith("The preview cannot start"))
            << pane.Notes()->item(i)->text().toStdString();
    }
}

}  // namespace
}  // namespace folio
