/*
 * Implements the publish target over SFTP through libcurl, which is loaded at run time the first
 * time a target is built. Each target keeps one Session with one easy handle that serves every
 * request. Session::Begin resets the handle and reapplies the credentials, the known-hosts file
 * and the host-key check before each request. Listings come from parsing long directory lines
 * folder by folder, reads and uploads stream through the callbacks here, and renames and deletions
 * are sent as SFTP quote commands on server paths. Every public call first checks Ready, which
 * reports why no handle exists.
 */
#include "publish/SftpTarget.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <sstream>
#include <type_traits>

#include "platform/Host.h"
#include "publish/Manifest.h"
#include "publish/Sha256.h"

namespace folio::publish {
namespace {

// The calls of libcurl a target makes; the library is opened with the first target, so that
// other commands never load it and the 30 libraries it needs.
struct Curl {
    decltype(&curl_global_init) global_init;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_reset) easy_reset;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_perform) easy_perform;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_easy_escape) easy_escape;
    decltype(&curl_free) free;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
};

constexpr const char* kCurlLibrary = "libcurl.so.4";

// Every symbol is looked up before any is used. `error` names only the first missing one, and
// curl_global_init is called only when all of them are found.
std::optional<Curl> OpenCurl(std::string& error) {
    void* library = os::OpenLibrary(kCurlLibrary, error);
    if (!library) return std::nullopt;
    Curl c{};
    bool found = true;
    auto find = [&](auto& call, const char* name) {
        call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(
            os::LibrarySymbol(library, name));
        if (!call && found) error = std::string(kCurlLibrary) + " has no " + name;
        found = found && call;
    };
    find(c.global_init, "curl_global_init");
    find(c.easy_init, "curl_easy_init");
    find(c.easy_reset, "curl_easy_reset");
    find(c.easy_setopt, "curl_easy_setopt");
    find(c.easy_perform, "curl_easy_perform");
    find(c.easy_cleanup, "curl_easy_cleanup");
    find(c.easy_strerror, "curl_easy_strerror");
    find(c.easy_escape, "curl_easy_escape");
    find(c.free, "curl_free");
    find(c.slist_append, "curl_slist_append");
    find(c.slist_free_all, "curl_slist_free_all");
    if (!found) return std::nullopt;
    c.global_init(CURL_GLOBAL_DEFAULT);
    return c;
}

// The library is opened once per process by the function-local static, whose initialisation C++
// guarantees to run once. Every later call returns the same result and copies out the same reason
// for a failure.
const std::optional<Curl>& TheCurl(std::string& error) {
    static std::string why;
    static const std::optional<Curl> curl = OpenCurl(why);
    error = why;
    return curl;
}

// base64 without padding, as OpenSSH shows fingerprints.
std::string Base64(const unsigned char* data, std::size_t size) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < size; i += 3) {
        const std::uint32_t n = (std::uint32_t{data[i]} << 16) |
                                (i + 1 < size ? std::uint32_t{data[i + 1]} << 8 : 0) |
                                (i + 2 < size ? data[i + 2] : 0);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        if (i + 1 < size) out += kAlphabet[(n >> 6) & 63];
        if (i + 2 < size) out += kAlphabet[n & 63];
    }
    return out;
}

// An empty key gives an empty fingerprint. Otherwise the digest's 64 hexadecimal digits are turned
// back into 32 bytes before Base64, to give the "SHA256:" form that OpenSSH shows.
std::string Fingerprint(const curl_khkey& key) {
    if (key.len == 0) return {};
    const std::string hex = Sha256Of(std::string_view(key.key, key.len));
    unsigned char digest[32];
    for (std::size_t i = 0; i < 32; ++i) {
        digest[i] = static_cast<unsigned char>(std::stoi(hex.substr(i * 2, 2), nullptr, 16));
    }
    return "SHA256:" + Base64(digest, sizeof digest);
}

// A path in an SFTP quote command, in double quotes.
std::string Quoted(const std::string& path) {
    std::string out = "\"";
    for (char c : path) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// `user` is a pair of the destination string and a byte limit. Returning 0 when the next chunk
// would exceed the limit makes libcurl end the transfer with an error, which bounds both listings
// and reads.
std::size_t ToString(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<std::pair<std::string*, std::size_t>*>(user);
    if (sink->first->size() + size * count > sink->second) return 0;
    sink->first->append(data, size * count);
    return size * count;
}

std::size_t FromFile(char* data, std::size_t size, std::size_t count, void* user) {
    return std::fread(data, size, count, static_cast<std::FILE*>(user));
}

// Hands out the bytes still left in the view and advances it. Returning 0 once the view is empty
// ends the upload.
std::size_t FromBytes(char* data, std::size_t size, std::size_t count, void* user) {
    auto* rest = static_cast<std::string_view*>(user);
    const std::size_t n = std::min(rest->size(), size * count);
    std::memcpy(data, rest->data(), n);
    rest->remove_prefix(n);
    return n;
}

// One line of a long listing: "-rw-r--r-- 1 user group 1234 Dec 13 22:36 name".
bool ParseListingLine(const std::string& line, char& type, std::uint64_t& size, std::string& name) {
    // Takes the first 8 whitespace-separated fields, skips the single separator after the time,
    // and keeps the rest of the line as the name, spaces included. In the example, fields[4] is
    // the size 1234 and the name is "name".
    std::istringstream in(line);
    std::string fields[8];
    for (std::string& f : fields) {
        if (!(in >> f)) return false;
    }
    in.get();
    std::getline(in, name);
    if (!name.empty() && name.back() == '\r') name.pop_back();
    // The first character of the permission field gives the type: '-' for a file, 'd' for a
    // folder, 'l' for a link.
    type = fields[0].empty() ? '?' : fields[0][0];
    try {
        size = std::stoull(fields[4]);
    } catch (const std::exception&) {
        return false;
    }
    return !name.empty();
}

}  // namespace

struct SftpTarget::Session {
    const Curl* curl = nullptr;
    CURL* easy = nullptr;
    std::string openError;
    SftpCredentials credentials;
    SftpTrust trust;
    std::string knownHosts, privateKey, publicKey;
    std::string hostKeyError;  // why the host key was refused

    // The fingerprint is computed before the match is checked, so it is ready for both messages. A
    // known key passes, and a changed key is always rejected. An unknown key passes only when it
    // equals the fingerprint the user accepted, and it is then added to the known-hosts file.
    static int CheckKey(CURL*, const curl_khkey*, const curl_khkey* found, curl_khmatch match,
                        void* user) {
        auto* s = static_cast<Session*>(user);
        const std::string print = Fingerprint(*found);
        if (match == CURLKHMATCH_OK) return CURLKHSTAT_FINE;
        if (match == CURLKHMATCH_MISMATCH) {
            // Perform returns this message in place of libcurl's generic error.
            s->hostKeyError = "THE SERVER'S HOST KEY HAS CHANGED (now " + print +
                              "). It may be an attack, or a reinstalled server; nothing was sent. "
                              "If the change is known, remove the old key from " +
                              s->knownHosts + " first.";
            return CURLKHSTAT_REJECT;
        }
        if (!s->trust.acceptFingerprint.empty() && s->trust.acceptFingerprint == print) {
            return CURLKHSTAT_FINE_ADD_TO_FILE;
        }
        s->hostKeyError = "the server's host key is unknown; its fingerprint is " + print +
                          ". Compare it with the server's own, then accept it with "
                          "--accept-host-key " +
                          print;
        return CURLKHSTAT_REJECT;
    }

    // A fresh request on the kept connection.
    void Begin(const std::string& url) {
        curl->easy_reset(easy);
        curl->easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl->easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl->easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 30L);
        // Public-key authentication is always offered. A password is offered only when one was
        // given, and the agent only when asked for.
        long auth = CURLSSH_AUTH_PUBLICKEY;
        if (!credentials.password.empty()) auth |= CURLSSH_AUTH_PASSWORD;
        if (credentials.agent) auth |= CURLSSH_AUTH_AGENT;
        curl->easy_setopt(easy, CURLOPT_SSH_AUTH_TYPES, auth);
        if (!privateKey.empty()) {
            curl->easy_setopt(easy, CURLOPT_SSH_PRIVATE_KEYFILE, privateKey.c_str());
            curl->easy_setopt(easy, CURLOPT_SSH_PUBLIC_KEYFILE, publicKey.c_str());
        }
        if (!credentials.password.empty()) {
            curl->easy_setopt(easy, CURLOPT_PASSWORD, credentials.password.c_str());
        }
        curl->easy_setopt(easy, CURLOPT_SSH_KNOWNHOSTS, knownHosts.c_str());
        curl->easy_setopt(easy, CURLOPT_SSH_KEYFUNCTION, &Session::CheckKey);
        curl->easy_setopt(easy, CURLOPT_SSH_KEYDATA, this);
    }

    bool Perform(std::string& error, CURLcode* code = nullptr) {
        hostKeyError.clear();
        const CURLcode c = curl->easy_perform(easy);
        if (code) *code = c;
        if (c == CURLE_OK) return true;
        error = !hostKeyError.empty() ? hostKeyError : curl->easy_strerror(c);
        return false;
    }

    // With NOBODY set, the request only runs the quote commands and transfers nothing. The command
    // list lives until Perform returns and is freed after it.
    bool Quote(const std::string& url, const std::vector<std::string>& commands, std::string& error,
               CURLcode* code = nullptr) {
        Begin(url);
        curl_slist* list = nullptr;
        for (const std::string& c : commands) list = curl->slist_append(list, c.c_str());
        curl->easy_setopt(easy, CURLOPT_QUOTE, list);
        curl->easy_setopt(easy, CURLOPT_NOBODY, 1L);
        const bool ok = Perform(error, code);
        curl->slist_free_all(list);
        return ok;
    }
};

std::optional<SftpAddress> ParseSftpAddress(const std::string& address, std::string& error) {
    constexpr std::string_view kScheme = "sftp://";
    if (address.rfind(kScheme, 0) != 0) {
        error = "not an sftp:// address";
        return std::nullopt;
    }
    const std::string rest = address.substr(kScheme.size());
    const std::size_t slash = rest.find('/');
    const std::string authority = rest.substr(0, slash);
    SftpAddress out;
    out.path = slash == std::string::npos ? "/" : rest.substr(slash);
    while (out.path.size() > 1 && out.path.back() == '/') out.path.pop_back();
    // The last '@' separates the user, and a ':' in the user part means a password was embedded,
    // which is refused.
    const std::size_t at = authority.rfind('@');
    const std::string userPart = at == std::string::npos ? "" : authority.substr(0, at);
    if (userPart.find(':') != std::string::npos) {
        error =
            "the address holds a password; give it through FOLIO32_PASSWORD or "
            "--password-file, never on the command line";
        return std::nullopt;
    }
    out.user = userPart;
    std::string hostPort = at == std::string::npos ? authority : authority.substr(at + 1);
    if (const std::size_t colon = hostPort.rfind(':');
        colon != std::string::npos && hostPort.find(']') == std::string::npos) {
        try {
            out.port = std::stoi(hostPort.substr(colon + 1));
        } catch (const std::exception&) {
            out.port = -1;
        }
        hostPort.resize(colon);
    }
    out.host = hostPort;
    if (out.host.empty() || out.port <= 0 || out.port > 65535 || out.user.empty()) {
        error = "sftp://user@host[:port]/path expected";
        return std::nullopt;
    }
    // The whole address is checked, including parts already split off.
    for (unsigned char c : address) {
        if (c < 0x20 || c == 0x7F) {
            error = "the address holds a control character";
            return std::nullopt;
        }
    }
    return out;
}

// Credentials are kept even when libcurl is missing, so that Ready can report openError. The
// public key file is passed only when "<private key>.pub" exists beside the private key.
SftpTarget::SftpTarget(SftpAddress address, SftpCredentials credentials, SftpTrust trust)
    : session_(std::make_unique<Session>()), address_(std::move(address)) {
    Session& s = *session_;
    const std::optional<Curl>& curl = TheCurl(s.openError);
    s.credentials = std::move(credentials);
    s.trust = std::move(trust);
    s.knownHosts = s.trust.knownHosts.string();
    s.privateKey = s.credentials.privateKey.string();
    if (!s.privateKey.empty()) {
        std::error_code ec;
        const std::string pub = s.privateKey + ".pub";
        s.publicKey = std::filesystem::exists(pub, ec) ? pub : "";
    }
    if (!curl) return;
    s.curl = &*curl;
    s.easy = s.curl->easy_init();
    if (!s.easy) s.openError = "libcurl could not start";
}

SftpTarget::~SftpTarget() {
    if (session_->easy) session_->curl->easy_cleanup(session_->easy);
}

namespace {

// Escapes each part between slashes on its own and keeps the slashes, so "a b/c" becomes
// "a%20b/c".
std::string EscapedPath(const Curl& curl, const std::string& path) {
    std::string out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, end - start);
        char* escaped = curl.easy_escape(nullptr, part.c_str(), static_cast<int>(part.size()));
        out += escaped ? escaped : "";
        curl.free(escaped);
        if (end == path.size()) return out;
        out += '/';
        start = end + 1;
    }
}

}  // namespace

// The handle is missing when libcurl could not be loaded or curl_easy_init failed, and openError
// says which.
bool SftpTarget::Ready(std::string& error) const {
    if (!session_->easy) error = session_->openError;
    return session_->easy != nullptr;
}

// The result is the folder's URL with the escaped relative path after it. An empty path gives the
// folder itself, ending in '/', which asks libcurl for a listing.
std::string SftpTarget::Url(const std::string& path) const {
    const Curl& curl = *session_->curl;
    return "sftp://" + EscapedPath(curl, address_.user) + "@" + address_.host + ":" +
           std::to_string(address_.port) + EscapedPath(curl, address_.path) + "/" +
           (path.empty() ? "" : EscapedPath(curl, path));
}

// Quote commands take plain server paths, not URLs. For example "/~/www" with "a/b.html" becomes
// "~/www/a/b.html".
std::string SftpTarget::ServerPath(const std::string& path) const {
    // "/~/www" in an address is the user's home; a quoted command names it "~/www".
    const std::string folder =
        address_.path.rfind("/~/", 0) == 0 ? address_.path.substr(1) : address_.path;
    return folder + "/" + path;
}

bool SftpTarget::List(std::vector<RemoteFile>& files, std::string& error) {
    // `{}` here converts to false.
    if (!Ready(error)) return {};
    Session& s = *session_;
    const std::string base = Url("");
    // Folders still to list, relative to the target's.
    std::vector<std::string> folders = {""};
    while (!folders.empty()) {
        const std::string folder = std::move(folders.back());
        folders.pop_back();
        std::string listing;
        // One folder's listing is capped at 256 MiB, and anything larger fails the List.
        std::pair<std::string*, std::size_t> sink{&listing, std::size_t{256} << 20};
        s.Begin(folder.empty() ? base : base + EscapedPath(*s.curl, folder) + "/");
        s.curl->easy_setopt(s.easy, CURLOPT_WRITEFUNCTION, &ToString);
        s.curl->easy_setopt(s.easy, CURLOPT_WRITEDATA, &sink);
        if (!s.Perform(error)) {
            error = "cannot list " + (folder.empty() ? address_.path : folder) + ": " + error;
            return false;
        }
        std::istringstream lines(listing);
        for (std::string line; std::getline(lines, line);) {
            char type = '?';
            std::uint64_t size = 0;
            std::string name;
            if (!ParseListingLine(line, type, size, name) || name == "." || name == "..") continue;
            // A link's listing shows "name -> destination", and only the name is kept.
            if (type == 'l') name = name.substr(0, name.find(" -> "));
            const std::string path = folder.empty() ? name : folder + "/" + name;
            // A name no confined path can be (a slash, a control character) is left alone.
            if (!IsConfinedPath(path)) continue;
            if (type == 'd') {
                folders.push_back(path);
            } else {
                // Only regular files keep their size. Links and other kinds get the largest value,
                // which no generated file's size matches, so their bytes are never taken as the
                // same.
                files.push_back({path, type == '-' ? size : ~std::uint64_t{0}});
            }
        }
    }
    return true;
}

std::optional<std::string> SftpTarget::Read(const std::string& path, std::size_t limit,
                                            std::string& error) {
    if (!Ready(error)) return {};
    Session& s = *session_;
    std::string bytes;
    std::pair<std::string*, std::size_t> sink{&bytes, limit};
    s.Begin(Url(path));
    s.curl->easy_setopt(s.easy, CURLOPT_WRITEFUNCTION, &ToString);
    s.curl->easy_setopt(s.easy, CURLOPT_WRITEDATA, &sink);
    CURLcode code = CURLE_OK;
    if (!s.Perform(error, &code)) {
        // A file that does not exist returns none with an empty error, as the interface asks. A
        // file larger than `limit` fails through ToString's write error.
        if (code == CURLE_REMOTE_FILE_NOT_FOUND) {
            error.clear();
        } else {
            error = "cannot read " + path + ": " + error;
        }
        return std::nullopt;
    }
    return bytes;
}

bool SftpTarget::Put(const std::string& path, const std::filesystem::path& source,
                     std::string& error) {
    if (!Ready(error)) return {};
    Session& s = *session_;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(os::OpenStream(source, "rb"),
                                                         &std::fclose);
    if (!file) {
        error = "cannot read " + os::TextOfName(source) + ": " + std::strerror(errno);
        return false;
    }
    s.Begin(Url(path));
    s.curl->easy_setopt(s.easy, CURLOPT_UPLOAD, 1L);
    s.curl->easy_setopt(s.easy, CURLOPT_READFUNCTION, &FromFile);
    s.curl->easy_setopt(s.easy, CURLOPT_READDATA, file.get());
    // Makes the missing folders on the way to the path, as Put promises.
    s.curl->easy_setopt(s.easy, CURLOPT_FTP_CREATE_MISSING_DIRS, long{CURLFTP_CREATE_DIR});
    if (!s.Perform(error)) {
        error = "cannot send " + path + ": " + error;
        return false;
    }
    return true;
}

bool SftpTarget::PutBytes(const std::string& path, std::string_view bytes, std::string& error) {
    if (!Ready(error)) return {};
    Session& s = *session_;
    std::string_view rest = bytes;
    s.Begin(Url(path));
    s.curl->easy_setopt(s.easy, CURLOPT_UPLOAD, 1L);
    s.curl->easy_setopt(s.easy, CURLOPT_READFUNCTION, &FromBytes);
    s.curl->easy_setopt(s.easy, CURLOPT_READDATA, &rest);
    // The size is declared in advance because the upload comes from memory rather than a file.
    s.curl->easy_setopt(s.easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(bytes.size()));
    s.curl->easy_setopt(s.easy, CURLOPT_FTP_CREATE_MISSING_DIRS, long{CURLFTP_CREATE_DIR});
    if (!s.Perform(error)) {
        error = "cannot send " + path + ": " + error;
        return false;
    }
    return true;
}

bool SftpTarget::Rename(const std::string& from, const std::string& to, std::string& error) {
    if (!Ready(error)) return {};
    Session& s = *session_;
    const std::string url = Url("");
    const std::string a = Quoted(ServerPath(from));
    const std::string b = Quoted(ServerPath(to));
    CURLcode code = CURLE_OK;
    // A plain rename is tried first. Only a failed quote command switches this target to
    // remove-then-rename for every later call, and any other failure is returned as it is.
    if (!removeBeforeRename_ && s.Quote(url, {"rename " + a + " " + b}, error, &code)) return true;
    if (!removeBeforeRename_ && code != CURLE_QUOTE_ERROR) {
        error = "cannot rename " + from + " to " + to + ": " + error;
        return false;
    }
    // SFTP's rename does not replace a file on most servers: the old one goes first, and a
    // visitor may miss it for a moment, never get half of it.
    removeBeforeRename_ = true;
    // The leading '*' tells libcurl to ignore a failure of that command, so a missing old file
    // does not stop the rename.
    if (!s.Quote(url, {"*rm " + b, "rename " + a + " " + b}, error)) {
        error = "cannot rename " + from + " to " + to + ": " + error;
        return false;
    }
    return true;
}

bool SftpTarget::Remove(const std::string& path, std::string& error) {
    if (!Ready(error)) return {};
    Session& s = *session_;
    const std::string url = Url("");
    if (!s.Quote(url, {"rm " + Quoted(ServerPath(path))}, error)) {
        error = "cannot delete " + path + ": " + error;
        return false;
    }
    return true;
}

}  // namespace folio::publish
