/*
 * Reports whether a graphical display seems reachable: true once any of three environment
 * variables is set and non-empty.
 */
#include "platform/qt/Display.h"

#include <cstdlib>
#include <initializer_list>

namespace folio {

bool DisplayAvailable() {
    for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return true;
    }
    return false;
}

}  // namespace folio
