// The preview's tests run on the real engine, offscreen, set up as the editor sets it up.
#include <gtest/gtest.h>

#include <QApplication>

#include "editor/PreviewPane.h"

// Under the sanitizers: Chromium inside Qt WebEngine frees some objects with a sized delete of
// another size, and keeps some allocations (its own and fontconfig's for its fonts) to the
// end; none of it is this program's.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libQt6WebEngineCore\nleak:libQt6WebEngineWidgets\nleak:libfontconfig\n";
}

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    folio::PrepareWebEngine();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
