// The generator composes its paths the Windows way ("templates\Default.hdr.txt",
// "images\bluerib.gif", "C:\homepage\index.htm"). GenFiles is the one place that maps them to
// host paths:
// - "\" and "/" both separate components; empty components ("a\\b") count as one separator;
// - a path that is read (a template, a picture, an image map) is a name a site chose, looked up
//   inside the resource folder only: a name the resource name rule refuses (ResourceNames.h: no
//   "..", no root, no drive, no NUL or control character) is never looked up, and a name whose
//   file lies outside the folder once symbolic links are followed is not found;
// - a path that is written (the destination) resolves against the current directory; one that
//   begins with a separator is absolute on this host, and one that begins with a drive letter
//   ("C:...") is a path of that drive on Windows and names nothing on a host without drives;
// - a file that is missing under its exact name is looked up component by component without
//   regard to case, as the file system the sites were made on did.
//
// The two reads are made by virtual functions, so that a caller can serve templates, image maps
// and pictures from elsewhere (from memory, in the fuzz targets) while the generator stays as it
// is; the rule stands before them all the same.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace folio {

class GenFiles {
  public:
    // An empty resource folder means the current directory.
    explicit GenFiles(std::filesystem::path resourceDir = {});
    virtual ~GenFiles() = default;
    GenFiles(const GenFiles&) = default;
    GenFiles& operator=(const GenFiles&) = default;

    const std::filesystem::path& ResourceDir() const { return resourceDir_; }

    // Whether `path` begins with a drive letter and a colon.
    static bool HasDriveLetter(std::string_view path);

    // The host file inside the resource folder that a resource name names, or nothing when
    // there is none (also when only a case variant of a directory exists but not of the file),
    // when the name is refused, or when the file lies outside the folder.
    std::optional<std::filesystem::path> FindForRead(std::string_view path) const;
    // The host folder that an existing destination path names, looked up as MapForWrite looks
    // up a page's folder; nothing when there is none.
    std::optional<std::filesystem::path> FindDestination(std::string_view path) const;
    // The host path under which a file is to be created: the directory part is looked up like a
    // read (it must exist), the last component is taken as it stands. Nothing when the path
    // cannot be mapped or its directory does not exist.
    std::optional<std::filesystem::path> MapForWrite(std::string_view path) const;

    // Creates the destination folder `dest` (relative to the current directory) with its
    // parents, as a user of this platform expects; a path with a drive letter names nothing on
    // a host without drives and is left alone. False with `ec` set when it cannot be made.
    static bool CreateDestination(std::string_view dest, std::error_code& ec);

    // Reads a text file (CR LF becomes LF) of the resource folder. False for a refused name.
    bool ReadText(std::string_view path, std::string& out) const;
    // Reads at most `count` bytes from the start of a file of the resource folder. False for a
    // refused name, or when the file cannot be opened.
    bool ReadPrefix(std::string_view path, std::size_t count, std::string& out) const;

  protected:
    // The two reads of a name that the rule let pass: the file found by FindForRead.
    virtual bool LoadText(std::string_view path, std::string& out) const;
    virtual bool LoadPrefix(std::string_view path, std::size_t count, std::string& out) const;

  private:
    std::optional<std::filesystem::path> Resolve(std::string_view path, bool relativeToResources,
                                                 bool lastMustExist) const;

    std::filesystem::path resourceDir_;
};

// Whether a folder holds `templates` (in any case): what makes it a resource folder.
bool HoldsTemplates(const std::filesystem::path& folder);

// The resource folder of a run that was given none: the site file's own folder when it holds
// `templates` (a site kept beside its own templates), else the current directory when it holds
// them (a user working in a folder of templates), else the first of the shipped folders that
// holds them. Nothing when none does: a run then reads no template.
std::optional<std::filesystem::path> DefaultResourceFolder(
    const std::filesystem::path& siteFile, const std::filesystem::path& currentDir,
    std::span<const std::filesystem::path> shipped);

}  // namespace folio
