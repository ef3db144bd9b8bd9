// The resource folder of the windowed program (templates and pictures) and the file lists its
// dialogs offer.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "generator/PictureFiles.h"

namespace folio {

// Where the windowed program finds `templates`, `images`, `lineimages`, `background` and
// `bullets`, in this order: the folder given on the command line; the current directory when
// it holds `templates`; the folder of the open site document when it holds `templates`; the
// first of the shipped folders that exists (the build's `share`, then the installed one).
// Empty when none of them applies.
struct ResourceCandidates {
    std::optional<std::filesystem::path> commandLine;
    std::filesystem::path currentDir;
    std::optional<std::filesystem::path> siteDocument;  // the document file itself
    std::vector<std::filesystem::path> shipped;
};
std::filesystem::path FindResourceFolder(const ResourceCandidates& candidates);

// Whether a directory entry is one the lists leave out: a hidden name (beginning with ".") or a
// temporary file (one that a writer left: ending in ".tmp" or "~").
bool IsHiddenOrTemporaryName(std::string_view name);

// Whether a file name matches a pattern of the form "*" + suffix ("*.hdr.txt"), without regard
// to case, as the system the sites were made on compared names.
bool MatchesFilePattern(std::string_view name, std::string_view pattern);

// The names a combo lists for one pattern such as "images\*.gif", relative to `resources`: the
// regular files of that folder (found without regard to case) that match, without directories,
// hidden or temporary files; cut at the first dot when `cutExtension` is set ("Fancy.Blue.hdr.txt"
// lists as "Fancy"). Nor does it list what generation would not read: a name the resource name
// rule refuses (ResourceNames.h), a name holding a separator (a host name may hold a "\", which
// a lookup takes for a folder), or a symbolic link that leads out of the resource folder. In the
// order the folder gives; the combo sorts. Empty when the folder does not exist.
std::vector<std::string> ListResourceFiles(const std::filesystem::path& resources,
                                           std::string_view pattern, bool cutExtension);

// A picture file the user chose for a body text, and what bringing it into the resource
// pictures folder (`images`, found without regard to case) would do. The body text names it by
// its file name, so the name must be one that generation reads: the resource name rule's, in
// Windows-1252, neither hidden nor temporary.
struct PictureImport {
    std::string name;              // as the body text names it
    std::filesystem::path target;  // in the pictures folder; a file of that name in any case
    bool exists = false;           // the target exists
    bool same = false;             // ... and holds the chosen file's bytes (or is that file)
    std::string refusal;           // why the picture cannot come in; empty when it can
};
PictureImport PlanPictureImport(const std::filesystem::path& resources,
                                const std::filesystem::path& source);

// Copies the chosen picture to the plan's target (making the pictures folder when there is
// none) unless the target holds it already. Empty on success, else a message naming the file.
std::string ImportPicture(const PictureImport& plan, const std::filesystem::path& source);

// The size of the picture a body text names by its file name ("logo.gif"), read from the
// pictures folder as generation finds it there; nothing when the folder holds no such picture
// or its header gives no size.
std::optional<PictureSize> BodyPictureSize(const std::filesystem::path& resources,
                                           std::string_view name);

}  // namespace folio
