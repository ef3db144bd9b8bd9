/*
 * True when a window can be opened: always on Windows, elsewhere when any of three environment
 * variables is set and non-empty.
 */
#include "qt/Display.h"

#include <cstdlib>
#include <initializer_list>

namespace folio {

bool DisplayAvailable() {
#ifdef _WIN32
    return true;  // Windows always has its desktop
#else
    for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return true;
    }
    return false;
#endif
}

}  // namespace folio
