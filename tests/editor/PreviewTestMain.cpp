// The preview's tests run on the real engine, offscreen, set up as the editor sets it up.
#include <gtest/gtest.h>

#include <QApplication>

#include "editor/PreviewPane.h"

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    folio::PrepareWebEngine();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
