// Whether a window can be shown: a window system is named, or Qt is told a platform.
#pragma once

namespace folio {

bool DisplayAvailable();

}  // namespace folio
