// Win32WinSystem: a file's version resource.
#include "winsys/win32/Win32Internal.h"

namespace folio::win {

using namespace win32;

// Returns a Win32 error code and sets `size` only on success. A zero size with GetLastError also
// zero still counts as a failure, reported as ERROR_RESOURCE_TYPE_NOT_FOUND.
Dword Win32WinSystem::GetFileVersionInfoSize(std::string_view path, Dword& size) {
    DWORD ignored = 0;
    const DWORD n = ::GetFileVersionInfoSizeW(Wide(path).c_str(), &ignored);
    if (!n) {
        const DWORD e = ::GetLastError();
        return e ? e : ERROR_RESOURCE_TYPE_NOT_FOUND;
    }
    size = n;
    return ERROR_SUCCESS;
}

// Sizes the buffer through GetFileVersionInfoSize and passes on its error. `block` is replaced
// only when the read succeeds, so it keeps its old contents on any failure.
Dword Win32WinSystem::GetFileVersionInfo(std::string_view path, std::string& block) {
    Dword size = 0;
    if (const Dword e = GetFileVersionInfoSize(path, size)) return e;
    std::string data(size, '\0');
    if (!::GetFileVersionInfoW(Wide(path).c_str(), 0, size, data.data())) return ::GetLastError();
    block = std::move(data);
    return ERROR_SUCCESS;
}

}  // namespace folio::win
