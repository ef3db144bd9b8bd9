// A local folder as a publishing target. Deleted files go to the desktop's trash (the
// freedesktop.org trash) where the folder's file system has one, so that a publish can never
// take a file beyond recall.
#pragma once

#include <filesystem>
#include <set>
#include <string>

#include "publish/PublishTarget.h"

namespace folio::publish {

struct TrashPlaces {
    // The user's own trash ($XDG_DATA_HOME/Trash), for files on its file system.
    std::filesystem::path home;
    // The name of the trash a file system keeps at its top for this user (".Trash-1000").
    std::string topName;
};

class FolderTarget final : public PublishTarget {
  public:
    FolderTarget(std::filesystem::path root, TrashPlaces trash);

    bool List(std::vector<RemoteFile>& files, std::string& error) override;
    std::optional<std::string> Read(const std::string& path, std::size_t limit,
                                    std::string& error) override;
    bool Put(const std::string& path, const std::filesystem::path& source,
             std::string& error) override;
    bool PutBytes(const std::string& path, std::string_view bytes, std::string& error) override;
    bool Rename(const std::string& from, const std::string& to, std::string& error) override;
    bool Remove(const std::string& path, std::string& error) override;
    std::optional<std::string> Digest(const std::string& path) override;

    // Where the last Remove() put the file: in a trash, or gone.
    const std::filesystem::path& LastTrashed() const { return lastTrashed_; }

  private:
    // The host path of `path`, when it is confined and no symbolic link on its way leads
    // elsewhere; with `makeFolders`, the folders on its way are made.
    std::optional<std::filesystem::path> Resolve(const std::string& path, bool makeFolders,
                                                 std::string& error) const;
    bool Trash(const std::filesystem::path& file, std::string& error);

    std::filesystem::path root_;
    TrashPlaces trash_;
    std::filesystem::path lastTrashed_;
    std::set<std::filesystem::path> unsynced_;  // folders renamed into since the last manifest
};

}  // namespace folio::publish
