// Tests of the editor's window on the shipped example site: the window is open on it, shown
// and active, with the settings of a fresh user. (Header only: the tests that include it link
// the editor.)
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <filesystem>
#include <memory>

#include "QtTestSupport.h"
#include "editor/MainWindow.h"

namespace folio::test {

class ExampleWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        UseSettingsOfThisProcess(QStringLiteral("folio-window-test"));
        const std::filesystem::path share = FOLIO32_SHARE_DIR;
        window = std::make_unique<MainWindow>(share);
        ASSERT_TRUE(window->OpenSite(share / "example" / "site.json"));
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override {
        window->Document().SetModifiedFlag(false);
        window.reset();
    }

    std::unique_ptr<MainWindow> window;
};

}  // namespace folio::test
