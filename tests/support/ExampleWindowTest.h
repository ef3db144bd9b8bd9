// Tests of the editor's window on the shipped example site, or on a site a test makes: the
// window is open on it, shown and active, with the settings of a fresh user. (Header only: the
// tests that include it link the editor.)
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

// The editor's window open on a site file, shown and active.
class SiteWindowTest : public ::testing::Test {
  protected:
    void OpenWindow(const std::filesystem::path& site) {
        window = std::make_unique<MainWindow>(FOLIO32_SHARE_DIR);
        ASSERT_TRUE(window->OpenSite(site));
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

class ExampleWindowTest : public SiteWindowTest {
  protected:
    void SetUp() override {
        UseSettingsOfThisProcess(QStringLiteral("folio-window-test"));
        OpenWindow(std::filesystem::path(FOLIO32_SHARE_DIR) / "example" / "site.json");
    }
};

}  // namespace folio::test
