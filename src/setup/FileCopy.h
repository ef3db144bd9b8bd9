// The copy decision of one file, as the system's version installer makes it: the bits it
// answers with and their names in setup's failure message.
#pragma once

#include <string>

#include "winsys/WinSystem.h"

namespace folio::setup {

// Result bits of CopyVersionedFile, with the values of the system's VIF_ constants.
inline constexpr win::Dword VIF_TEMPFILE = 0x1;
inline constexpr win::Dword VIF_MISMATCH = 0x2;
inline constexpr win::Dword VIF_SRCOLD = 0x4;
inline constexpr win::Dword VIF_DIFFLANG = 0x8;
inline constexpr win::Dword VIF_DIFFCODEPG = 0x10;
inline constexpr win::Dword VIF_DIFFTYPE = 0x20;
inline constexpr win::Dword VIF_WRITEPROT = 0x40;
inline constexpr win::Dword VIF_FILEINUSE = 0x80;
inline constexpr win::Dword VIF_OUTOFSPACE = 0x100;
inline constexpr win::Dword VIF_ACCESSVIOLATION = 0x200;
inline constexpr win::Dword VIF_SHARINGVIOLATION = 0x400;
inline constexpr win::Dword VIF_CANNOTCREATE = 0x800;
inline constexpr win::Dword VIF_CANNOTDELETE = 0x1000;
inline constexpr win::Dword VIF_CANNOTRENAME = 0x2000;
inline constexpr win::Dword VIF_CANNOTDELETECUR = 0x4000;
inline constexpr win::Dword VIF_OUTOFMEMORY = 0x8000;
inline constexpr win::Dword VIF_CANNOTREADSRC = 0x10000;
inline constexpr win::Dword VIF_CANNOTREADDST = 0x20000;
inline constexpr win::Dword VIF_BUFFTOOSMALL = 0x40000;

inline constexpr win::Dword VIFF_FORCEINSTALL = 1;
inline constexpr win::Dword VIFF_DONTDELETEOLD = 2;

// The names of the bits set in `bits`, back to back, in the order the failure message lists
// them (VIF_CANNOTDELETE has no name there).
std::string VifBitNames(win::Dword bits);

}  // namespace folio::setup
