// Where a site is published: a local folder, an SFTP or an FTP(S) server, behind one interface.
// Paths are relative to the target's folder, '/' between folders, and always confined
// (IsConfinedPath): a target never reaches outside its folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "publish/PublishPlan.h"

namespace folio::publish {

class PublishTarget {
  public:
    virtual ~PublishTarget() = default;
    // Every file below the target's folder (not the folders), with its size.
    virtual bool List(std::vector<RemoteFile>& files, std::string& error) = 0;
    // A small file's bytes: none with an empty `error` when there is no such file.
    virtual std::optional<std::string> Read(const std::string& path, std::size_t limit,
                                            std::string& error) = 0;
    // Writes a file, making the folders on its way.
    virtual bool Put(const std::string& path, const std::filesystem::path& source,
                     std::string& error) = 0;
    virtual bool PutBytes(const std::string& path, std::string_view bytes, std::string& error) = 0;
    // Renames a file over another, in one step where the target allows.
    virtual bool Rename(const std::string& from, const std::string& to, std::string& error) = 0;
    virtual bool Remove(const std::string& path, std::string& error) = 0;
    // The digest of a file when the target can read it back cheaply; none otherwise.
    virtual std::optional<std::string> Digest(const std::string& path) = 0;
};

}  // namespace folio::publish
