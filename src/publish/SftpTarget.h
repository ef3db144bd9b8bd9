// An SFTP server as a publishing target, through libcurl (and its libssh2), opened when the
// first target is made. The server's host key is checked against the user's known_hosts: an
// unknown key is refused unless its SHA-256 fingerprint was accepted (and is then remembered),
// a changed key always.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "publish/PublishTarget.h"

namespace folio::publish {

struct SftpAddress {
    std::string user;
    std::string host;
    int port = 22;
    std::string path;  // on the server, as the address gives it ("/srv/www", "/~/www")
};

// Reads `sftp://user@host[:port]/path`; none, with `error`, for anything else. No password in
// the address: it would show in the process list.
std::optional<SftpAddress> ParseSftpAddress(const std::string& address, std::string& error);

struct SftpCredentials {
    std::filesystem::path privateKey;  // empty: the SSH agent and the password only
    std::string password;              // empty: none
    bool agent = true;
};

struct SftpTrust {
    std::filesystem::path knownHosts;  // the user's known_hosts
    // "SHA256:..." as ssh-keygen -l shows it: the key the user accepted for an unknown host.
    std::string acceptFingerprint;
};

class SftpTarget final : public PublishTarget {
  public:
    // Opens libcurl; `error` says why when it cannot (then every call fails).
    SftpTarget(SftpAddress address, SftpCredentials credentials, SftpTrust trust);
    ~SftpTarget() override;

    bool List(std::vector<RemoteFile>& files, std::string& error) override;
    std::optional<std::string> Read(const std::string& path, std::size_t limit,
                                    std::string& error) override;
    bool Put(const std::string& path, const std::filesystem::path& source,
             std::string& error) override;
    bool PutBytes(const std::string& path, std::string_view bytes, std::string& error) override;
    bool Rename(const std::string& from, const std::string& to, std::string& error) override;
    bool Remove(const std::string& path, std::string& error) override;
    std::optional<std::string> Digest(const std::string&) override { return std::nullopt; }

    // Set once a rename could not replace a file and the file was removed first.
    bool RenameReplacesByRemoving() const { return removeBeforeRename_; }

  private:
    struct Session;
    bool Ready(std::string& error) const;
    std::string Url(const std::string& path) const;  // the folder's, for an empty path
    std::string ServerPath(const std::string& path) const;
    std::unique_ptr<Session> session_;
    SftpAddress address_;
    bool removeBeforeRename_ = false;
};

}  // namespace folio::publish
