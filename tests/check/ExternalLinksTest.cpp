// --external against a small HTTP server on 127.0.0.1 that answers 200, 404, a redirect, a
// refused HEAD, and nothing at all.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "TestSite.h"
#include "check/ExternalLinks.h"
#include "check/SiteCheck.h"

namespace folio {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// A socket listening on 127.0.0.1 at a port of the system's choice; its address in `addr`.
int ListenOnLoopback(int backlog, sockaddr_in& addr) {
    // The port field is left zero so bind takes a free port chosen by the system. getsockname then
    // overwrites `addr` with the bound address, the only place the chosen port can be read.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listener, backlog);
    socklen_t size = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &size);
    return listener;
}

// Answers by path: /ok 200, /gone 404, /moved 301 to /ok, /nohead 405 to HEAD and 200 to GET,
// /silent never. Counts the requests ("HEAD /ok").
class TestServer {
  public:
    // Listening starts before the thread, so a request made right after construction is queued by
    // the system even if Serve has not polled yet.
    TestServer() {
        sockaddr_in addr;
        listener_ = ListenOnLoopback(64, addr);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    // Setting stop_ makes Serve leave its loop within one 50 ms poll and close the connections it
    // holds. The listener is closed only after the join, so Serve never polls a closed descriptor.
    ~TestServer() {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Returns a copy under the mutex, because Answer updates the counts from the server thread.
    std::map<std::string, int> Requests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    // The largest number of connections open at one time. It is read without the mutex because it
    // is atomic.
    int MostAtOnce() const { return mostAtOnce_; }

  private:
    // One thread, one poll over the listener and the open connections. Closed connections are
    // taken before new ones, so that the count of open ones is what the client holds open.
    void Serve() {
        // Keyed by descriptor. An entry is created empty on accept and grows with each recv until
        // a blank line ends the request headers.
        std::map<int, std::string> open;  // connection -> request so far ("" once answered)
        std::vector<pollfd> fds;
        while (!stop_) {
            // The poll list is rebuilt on every pass because connections come and go. Index 0 is
            // always the listener; the rest are the open connections in descriptor order.
            fds.assign(1, pollfd{listener_, POLLIN, 0});
            for (const auto& [fd, text] : open) fds.push_back({fd, POLLIN, 0});
            ::poll(fds.data(), fds.size(), 50);
            // Starts at 1 to skip the listener, which is handled after this loop.
            for (std::size_t i = 1; i < fds.size(); ++i) {
                // Hang-up and error are taken too: recv then returns zero or less, and the
                // connection is dropped.
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                const int fd = fds[i].fd;
                char buffer[4096];
                const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
                // Zero means the client closed the connection and a negative value means an error.
                // Either way the descriptor is closed here and forgotten.
                if (got <= 0) {
                    open.erase(fd);
                    ::close(fd);
                    continue;
                }
                std::string& text = open[fd];
                text.append(buffer, static_cast<std::size_t>(got));
                // Only a complete header block is answered. A request split across several recv
                // calls waits here until its blank line arrives.
                const std::size_t end = text.find("\r\n\r\n");
                if (end == std::string::npos) continue;
                // Keeps the request line up to the protocol version: "HEAD /ok HTTP/1.1\r\n..."
                // becomes "HEAD /ok", the key Requests counts under.
                const std::string request = text.substr(0, text.find(" HTTP/"));
                text = "\r\n\r\n";  // answered (or kept silent): later bytes are not a request
                // A /silent connection stays open and in `open`. It holds a place at the client
                // until the client gives up and closes it.
                if (Answer(fd, request)) {
                    open.erase(fd);
                    ::close(fd);
                }
            }
            // An accepted connection gets an empty entry, so it is polled from the next pass on.
            if (fds[0].revents & POLLIN) {
                const int fd = ::accept(listener_, nullptr, nullptr);
                if (fd >= 0) open[fd];
            }
            // Measured after both the closes and the accepts of this pass. With twelve silent
            // requests, it shows how many the client kept open together.
            mostAtOnce_ = std::max(mostAtOnce_.load(), static_cast<int>(open.size()));
        }
        for (const auto& [fd, text] : open) ::close(fd);
    }

    // Sends the answer; false for a request left unanswered.
    bool Answer(int fd, const std::string& request) {
        {
            // The request is counted before the answer is chosen, so /silent requests are counted
            // though never answered.
            std::lock_guard<std::mutex> lock(mutex_);
            ++requests_[request];
        }
        // Only a leading "HEAD " marks a HEAD request; every other method is answered like GET.
        const bool head = request.starts_with("HEAD ");
        // The path is what follows the first space, with any query dropped. "/silent?3" is
        // therefore counted under its full text but answered as /silent.
        std::string path = request.substr(request.find(' ') + 1);
        path = path.substr(0, path.find('?'));
        std::string reply;
        // Returning false keeps the connection open with nothing sent.
        if (path == "/silent") {
            return false;
        } else if (path == "/ok" || (path == "/nohead" && !head)) {
            // Content-Length is 2 for HEAD as well, matching the body a GET gets. The body itself
            // is appended only for GET.
            reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n";
            if (!head) reply += "ok";
        } else if (path == "/moved") {
            // The Location is relative, so the client has to resolve it against the server's
            // address to reach /ok.
            reply = "HTTP/1.1 301 Moved\r\nLocation: /ok\r\nContent-Length: 0\r\n\r\n";
        } else if (path == "/nohead") {
            reply = "HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n";
        } else {
            reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
        }
        // Inserts the header after the status line, giving "HTTP/1.1 200 OK\r\nConnection:
        // close\r\n...". Each connection carries one answer and is closed by Serve right after.
        reply.insert(reply.find("\r\n") + 2, "Connection: close\r\n");
        ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
        return true;
    }

    int listener_ = -1;
    int port_ = 0;
    // Set by the test thread in the destructor and read by the server thread on each pass.
    std::atomic<bool> stop_{false};
    // Written only by the server thread and read by the test after the asking is done.
    std::atomic<int> mostAtOnce_{0};
    std::mutex mutex_;
    std::map<std::string, int> requests_;
    std::thread thread_;
};

// A listener on 127.0.0.1 whose queue of connections is full: the system drops the first packet
// of every further connection, so a connect to it never completes.
class FullListener {
  public:
    // A backlog of zero keeps the accept queue as small as the system allows. Since nothing ever
    // accepts, the queue fills after a few connections.
    FullListener() {
        sockaddr_in addr;
        listener_ = ListenOnLoopback(0, addr);
        port_ = ntohs(addr.sin_port);
        // Connections that are never accepted, until one of them is left hanging.
        for (int i = 0; i < 8 && !full_; ++i) {
            // Nonblocking, so connect returns at once and poll decides whether the handshake
            // completed.
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            clients_.push_back(fd);
            ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
            pollfd p{fd, POLLOUT, 0};
            // Waits up to 200 ms for the socket to become writable. A connection the system took
            // becomes writable; one left unfinished makes poll return 0, which sets full_ and ends
            // the loop. After eight tries without that, Full stays false.
            full_ = ::poll(&p, 1, 200) == 0;
        }
    }
    // Closes every client socket, including the hanging one, before the listener.
    ~FullListener() {
        for (const int fd : clients_) ::close(fd);
        ::close(listener_);
    }

    bool Full() const { return full_; }
    // The root path; no request is ever read on this port.
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

  private:
    int listener_ = -1;
    int port_ = 0;
    bool full_ = false;
    std::vector<int> clients_;
};

class ExternalLinksTest : public ::testing::Test {
  protected:
    // A random folder name keeps separate runs apart. The cache file lies in a subfolder that does
    // not exist yet, so the run that writes the cache has to create it.
    ExternalLinksTest() {
        std::random_device rd;
        dir = fs::temp_directory_path() / ("folio_external_" + std::to_string(rd()));
        fs::create_directories(dir);
        options.cacheFile = dir / "cache" / "addresses.txt";
        // A fixed clock, so cache ages count from a known time; tests move it forward by hand.
        options.now = 2'000'000'000;
        // A short timeout, so /silent fails quickly in every test that does not set its own.
        options.timeoutMs = 300;
    }
    ~ExternalLinksTest() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    fs::path dir;
    TestServer server;
    ExternalOptions options;
};

// Covers each of the five server answers. A redirect and a refused HEAD both end in 200, and
// silence ends in status 0 with a timeout error.
TEST_F(ExternalLinksTest, AnswersOfEachKindOfServer) {
    const std::vector<std::string> urls = {server.Url("/ok"), server.Url("/gone"),
                                           server.Url("/moved"), server.Url("/nohead"),
                                           server.Url("/silent")};
    const std::vector<AddressAnswer> answers = AskAddresses(urls, options);
    ASSERT_EQ(answers.size(), 5u);
    EXPECT_EQ(answers[0].status, 200);
    EXPECT_EQ(answers[1].status, 404);
    EXPECT_EQ(answers[2].status, 200);  // after the redirect
    EXPECT_EQ(answers[3].status, 200);  // GET after the refused HEAD
    EXPECT_EQ(answers[4].status, 0);
    // Matched without the first letter, so either "Timeout" or "timeout" passes.
    EXPECT_THAT(answers[4].error, HasSubstr("imeout"));
    const std::map<std::string, int> requests = server.Requests();
    EXPECT_EQ(requests.at("HEAD /ok"), 2);  // once, and once more after the redirect
    EXPECT_EQ(requests.at("HEAD /nohead"), 1);
    EXPECT_EQ(requests.at("GET /nohead"), 1);
    // HEAD is tried first; GET is sent only after a 405.
    EXPECT_EQ(requests.count("GET /ok"), 0u);
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The 200 ms connect timeout, not the 30 s request timeout, must end the attempt, well within 10
// s.
TEST_F(ExternalLinksTest, AHostThatNeverTakesTheConnectionIsGivenUpOnAtTheConnectTimeout) {
    FullListener full;
    // Without a full queue the connect would complete, and the test would measure something else.
    ASSERT_TRUE(full.Full());
    options.timeoutMs = 30000;
    options.connectTimeoutMs = 200;
    const auto start = std::chrono::steady_clock::now();
    const std::vector<AddressAnswer> answers = AskAddresses({full.Url()}, options);
    EXPECT_LT(SecondsSince(start), 10.0);
    EXPECT_EQ(answers[0].status, 0);
    // A connect that times out still counts as checked. notChecked is kept for addresses the
    // deadline cut off.
    EXPECT_FALSE(answers[0].notChecked);
    EXPECT_THAT(answers[0].error, HasSubstr("imeout"));
}

TEST_F(ExternalLinksTest, TheDeadlineEndsTheWholeAskingAndWhatIsLeftIsNotChecked) {
    FullListener full;
    options.timeoutMs = 30000;
    options.connectTimeoutMs = 30000;
    options.deadlineMs = 500;
    // With 30 s timeouts, only the 500 ms deadline can end the two hanging requests.
    options.parallel = 2;
    // /ok answers at once; the silent one and the full listener hold both places until the
    // deadline, so the last is never asked.
    const std::vector<std::string> urls = {server.Url("/ok"), server.Url("/silent"), full.Url(),
                                           server.Url("/gone")};
    const auto start = std::chrono::steady_clock::now();
    const std::vector<AddressAnswer> answers = AskAddresses(urls, options);
    EXPECT_LT(SecondsSince(start), 10.0);
    EXPECT_EQ(answers[0].status, 200);
    EXPECT_FALSE(answers[0].notChecked);
    for (std::size_t i = 1; i < urls.size(); ++i) {
        // The two requests in progress at the deadline are reported as not checked, the same as
        // /gone, which never started.
        EXPECT_TRUE(answers[i].notChecked) << urls[i];
        EXPECT_EQ(answers[i].status, 0) << urls[i];
    }
    // Shows that /gone was never sent.
    EXPECT_EQ(server.Requests().count("HEAD /gone"), 0u);
}

TEST_F(ExternalLinksTest, AtMostEightAtOnce) {
    std::vector<std::string> urls;
    // Each address gets its own query so all twelve are distinct. With a 250 ms timeout they all
    // end in status 0.
    for (int i = 0; i < 12; ++i) urls.push_back(server.Url("/silent?" + std::to_string(i)));
    options.timeoutMs = 250;
    const std::vector<AddressAnswer> answers = AskAddresses(urls, options);
    for (const AddressAnswer& a : answers) EXPECT_EQ(a.status, 0);
    // The server's peak of open connections bounds the client's parallelism from above. A peak of
    // at least two shows the client asked in parallel at all.
    EXPECT_LE(server.MostAtOnce(), 8);
    EXPECT_GE(server.MostAtOnce(), 2);
}

TEST_F(ExternalLinksTest, HttpAnswersAreCachedForADay) {
    const std::vector<std::string> urls = {server.Url("/ok"), server.Url("/gone"),
                                           server.Url("/silent")};
    AskAddresses(urls, options);
    // One second short of 86400 seconds after the first run, the stored answers still count as
    // fresh.
    options.now += 86400 - 1;
    const std::vector<AddressAnswer> again = AskAddresses(urls, options);
    EXPECT_TRUE(again[0].cached);
    EXPECT_EQ(again[1].status, 404);
    EXPECT_TRUE(again[1].cached);
    // A timeout is not cached, so /silent is asked again on each run.
    EXPECT_FALSE(again[2].cached);  // no answer is asked again
    std::map<std::string, int> requests = server.Requests();
    EXPECT_EQ(requests.at("HEAD /ok"), 1);
    EXPECT_EQ(requests.at("HEAD /gone"), 1);
    // Exactly 86400 seconds after the first run, the entry is stale and /ok is asked a second
    // time.
    options.now += 1;  // a day after the first
    EXPECT_FALSE(AskAddresses(urls, options)[0].cached);
    EXPECT_EQ(server.Requests().at("HEAD /ok"), 2);
}

// Reads the file as raw bytes; a file that cannot be opened gives an empty string.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The notes a run gives.
class Notes final : public MessageSink {
  public:
    // Records each note and answers Ok, so a run that shows a note never waits on a user.
    MsgAnswer Show(std::string_view text, std::string_view, MsgIcon, MsgButtons) override {
        texts.emplace_back(text);
        return MsgAnswer::Ok;
    }
    std::vector<std::string> texts;
};

// The cache path is first a symbolic link to a file of the test's. The run must replace the link
// with its own file and leave the target untouched. The new file must be readable and writable
// only by its owner, and must store the address without user and password.
TEST_F(ExternalLinksTest, TheCacheIsPrivateAndKeepsNoPassword) {
    // A link put where the cache goes must not carry the answers elsewhere.
    fs::create_directories(options.cacheFile.parent_path());
    const fs::path elsewhere = dir / "elsewhere.txt";
    std::ofstream(elsewhere) << "mine\n";
    fs::create_symlink(elsewhere, options.cacheFile);
    std::string url = server.Url("/ok");
    url.insert(url.find("//") + 2, "me:secret@");
    const std::vector<AddressAnswer> answers = AskAddresses({url}, options);
    EXPECT_EQ(answers[0].status, 200);
    EXPECT_EQ(ReadAll(elsewhere), "mine\n");
    ASSERT_FALSE(fs::is_symlink(options.cacheFile));
    EXPECT_EQ(fs::status(options.cacheFile).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    const std::string cached = ReadAll(options.cacheFile);
    // Cache lines are tab separated: the time, the status, then the address. The stored address is
    // the one without credentials.
    EXPECT_THAT(cached, HasSubstr("\t200\t" + server.Url("/ok") + "\n"));
    EXPECT_THAT(cached, Not(HasSubstr("secret")));
    options.now += 1;
    // The entry stored without credentials still serves the address that has them, so the lookup
    // strips them the same way.
    EXPECT_TRUE(AskAddresses({url}, options)[0].cached);
}

// Each case writes a whole cache that must be dropped with one note naming why. The address is
// then answered afresh, and the rewritten cache is used by the next run.
TEST_F(ExternalLinksTest, ADamagedOrHugeCacheIsDroppedWithANote) {
    // Ten seconds old, so a well-formed line would still be fresh; only its damage can make the
    // run set it aside.
    const std::string when = std::to_string(options.now - 10);
    const std::string ok = server.Url("/ok");
    std::string huge;
    // Lines are added until the text passes 4 << 20 bytes (4 MiB). Each line has a distinct query,
    // so the file is too large but not malformed.
    while (huge.size() <= (4u << 20))
        huge += when + "\t200\t" + ok + "?" + std::to_string(huge.size()) + "\n";
    struct Case {
        const char* name;
        std::string text;
        const char* note;
    } cases[] = {
        {"a status no server gives", when + "\t999\t" + ok + "\n", "damaged"},
        {"no status", when + "\t\t" + ok + "\n", "damaged"},
        {"a status with more after it", when + "\t200x\t" + ok + "\n", "damaged"},
        {"no web address", when + "\t200\tfile:///etc/passwd\n", "damaged"},
        {"a password", when + "\t200\thttp://me:pw@" + ok.substr(7) + "\n", "damaged"},
        {"larger than ever written", huge, "larger"},
    };
    for (const Case& c : cases) {
        fs::create_directories(options.cacheFile.parent_path());
        std::ofstream(options.cacheFile, std::ios::binary | std::ios::trunc) << c.text;
        Notes notes;
        options.notes = &notes;
        const std::vector<AddressAnswer> answers = AskAddresses({ok}, options);
        EXPECT_FALSE(answers[0].cached) << c.name;
        EXPECT_EQ(answers[0].status, 200) << c.name;
        ASSERT_EQ(notes.texts.size(), 1u) << c.name;
        EXPECT_THAT(notes.texts[0], HasSubstr(c.note)) << c.name;
        // Written again whole: the next run believes it.
        EXPECT_TRUE(AskAddresses({ok}, options)[0].cached) << c.name;
        // Removed so the next case starts with no cache.
        fs::remove(options.cacheFile);
    }
}

// External links are asked only when check.external is set. Each failing address is reported once,
// at the first object naming it, while answers that end in 200 give no finding.
TEST_F(ExternalLinksTest, CheckReportsEachFailingAddressOnceAndOnlyWhenAsked) {
    CDocProperties props;
    props.m_bNew = 0;
    SiteTree tree;
    auto add = [&](SiteItem* parent, const std::string& tag, std::int32_t type,
                   const std::string& name, const std::string& text) {
        return test::AddObject(tree, props, parent, tag, type, name, text);
    };
    SiteItem* root = add(nullptr, "Index", NODE_PAGE, "Home",
                         "<A HREF=\"" + server.Url("/gone") + "\">a</A> <A HREF=\"" +
                             server.Url("/ok") + "\">b</A>");
    add(root, "again", NODE_PARAGRAPH, "Again", "<a href=" + server.Url("/gone") + ">c</a>");
    // A link object's name holds the title and the address on separate lines.
    add(root, "web", NODE_LINK, "Web\r\n" + server.Url("/moved"), "");
    add(root, "quiet", NODE_LINK, "Quiet\r\n" + server.Url("/silent"), "");
    fs::create_directories(dir / "templates");
    CheckOptions check;
    check.externalOptions = options;

    auto external = [&] {
        std::vector<std::string> found;
        // Only ExternalLink findings are kept, so other findings of this bare site do not affect
        // the result.
        for (const CheckFinding& f : CheckSite(tree, props, GenFiles(dir), check)) {
            if (f.kind == CheckKind::ExternalLink) found.push_back(f.path + " " + f.message);
        }
        return found;
    };
    // With external off there is no finding and no request at all.
    EXPECT_THAT(external(), ElementsAre());
    EXPECT_TRUE(server.Requests().empty());  // nothing leaves the machine

    check.external = true;
    const std::vector<std::string> found = external();
    ASSERT_EQ(found.size(), 2u);
    // /gone is named by both Index and Index/again but gives one finding, at Index. /moved gives
    // none because its redirect ends in 200.
    EXPECT_THAT(found[0], HasSubstr("Index " + server.Url("/gone") + " answers with status 404"));
    EXPECT_THAT(found[1], HasSubstr("Index/quiet " + server.Url("/silent") + " does not answer"));
    // One HEAD for /gone although two objects name it: each address is asked once per run.
    EXPECT_EQ(server.Requests().at("HEAD /gone"), 1);
}

}  // namespace
}  // namespace folio
