// Publishing over SFTP to a real OpenSSH server started on 127.0.0.1 for each test, with a host
// key and a user key made for it.
#include "publish/SftpTarget.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "publish/Publisher.h"
#include "publish/Sha256.h"

namespace folio::publish {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSshd = "/usr/sbin/sshd";

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteText(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// A port nobody listens on now.
int FreePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(s);
    return ntohs(a.sin_port);
}

bool Accepts(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

std::string Fingerprint(const fs::path& publicKey) {
    const std::string out = "/tmp/fp-" + std::to_string(::getpid());
    std::system(("ssh-keygen -lf '" + publicKey.string() + "' > " + out).c_str());
    std::istringstream line(ReadText(out));
    fs::remove(out);
    std::string bits, print;
    line >> bits >> print;
    return print;
}

class SftpTargetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(kSshd)) GTEST_SKIP() << kSshd << " is not installed (make deps-test)";
        dir_ = fs::temp_directory_path() /
               ("sftp-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "www");
        fs::create_directories(dir_ / "home");
        const std::string d = dir_.string();
        ASSERT_EQ(std::system(("ssh-keygen -q -t ed25519 -N '' -f " + d +
                               "/hostkey && ssh-keygen -q "
                               "-t ed25519 -N '' -f " +
                               d + "/userkey && cp " + d + "/userkey.pub " + d + "/authorized_keys")
                                  .c_str()),
                  0);
        if (::geteuid() == 0) fs::create_directories("/run/sshd");
        for (int attempt = 0; attempt < 5 && port_ == 0; ++attempt) {
            const int port = FreePort();
            WriteText(dir_ / "sshd_config",
                      "Port " + std::to_string(port) + "\nListenAddress 127.0.0.1\nHostKey " + d +
                          "/hostkey\nPidFile " + d + "/sshd.pid\nAuthorizedKeysFile " + d +
                          "/authorized_keys\nStrictModes no\nPasswordAuthentication no\n"
                          "PermitRootLogin yes\nUsePAM no\nSubsystem sftp internal-sftp\nLogLevel "
                          "ERROR\n");
            if (std::system((std::string(kSshd) + " -f " + d + "/sshd_config -E " + d + "/sshd.log")
                                .c_str()) != 0)
                continue;
            for (int i = 0; i < 100 && !Accepts(port); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (Accepts(port)) port_ = port;
        }
        ASSERT_NE(port_, 0) << ReadText(dir_ / "sshd.log");
        user_ = ::getpwuid(::geteuid())->pw_name;
    }
    void TearDown() override {
        std::error_code ec;
        if (fs::exists(dir_ / "sshd.pid", ec)) {
            const pid_t pid = std::stoi(ReadText(dir_ / "sshd.pid"));
            ::kill(pid, SIGTERM);
            // It removes its pid file as it goes: wait, then clear the folder.
            for (int i = 0; i < 200 && ::kill(pid, 0) == 0; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        fs::remove_all(dir_, ec);
    }

    SftpTarget Target(const std::string& accept = {}) {
        SftpAddress address{user_, "127.0.0.1", port_, (dir_ / "www").string()};
        return SftpTarget(address, {dir_ / "userkey", "", false},
                          {dir_ / "home" / "known_hosts", accept});
    }
    std::string HostPrint() const { return Fingerprint(dir_ / "hostkey.pub"); }

    fs::path dir_;
    int port_ = 0;
    std::string user_;
};

TEST_F(SftpTargetTest, AnUnknownHostIsRefusedUntilItsFingerprintIsAccepted) {
    std::vector<RemoteFile> files;
    std::string error;
    SftpTarget unknown = Target();
    EXPECT_FALSE(unknown.List(files, error));
    EXPECT_NE(error.find("host key is unknown; its fingerprint is " + HostPrint()),
              std::string::npos)
        << error;
    SftpTarget wrong = Target("SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
    EXPECT_FALSE(wrong.List(files, error));

    SftpTarget accepted = Target(HostPrint());
    EXPECT_TRUE(accepted.List(files, error)) << error;
    // Remembered: no acceptance needed again.
    SftpTarget known = Target();
    EXPECT_TRUE(known.List(files, error)) << error;
}

TEST_F(SftpTargetTest, AChangedHostKeyIsRefusedLoudly) {
    ASSERT_EQ(
        std::system(("ssh-keygen -q -t ed25519 -N '' -f " + dir_.string() + "/other").c_str()), 0);
    std::istringstream pub(ReadText(dir_ / "other.pub"));
    std::string type, key;
    pub >> type >> key;
    WriteText(dir_ / "home" / "known_hosts", "[127.0.0.1]:" + std::to_string(port_) + " " + type +
                                                 " " + key + "\n127.0.0.1 " + type + " " + key +
                                                 "\n");
    std::vector<RemoteFile> files;
    std::string error;
    SftpTarget target = Target(HostPrint());
    EXPECT_FALSE(target.List(files, error));
    EXPECT_NE(error.find("HOST KEY HAS CHANGED"), std::string::npos) << error;
}

TEST_F(SftpTargetTest, PublishesReplacesAndDeletesOnlyItsOwnFiles) {
    SftpTarget target = Target(HostPrint());
    WriteText(dir_ / "www" / "CNAME", "example.org");
    WriteText(dir_ / "stage" / "index.htm", "home");
    WriteText(dir_ / "stage" / "news" / "a.htm", "a");
    std::vector<LocalFile> site = {
        {"index.htm", 4, Sha256Of("home"), dir_ / "stage" / "index.htm"},
        {"news/a.htm", 1, Sha256Of("a"), dir_ / "stage" / "news" / "a.htm"}};
    const auto publish = [&](const std::vector<LocalFile>& files) {
        std::vector<RemoteFile> remote;
        std::string error;
        EXPECT_TRUE(target.List(remote, error)) << error;
        std::optional<Manifest> previous;
        if (std::optional<std::string> text =
                target.Read(kManifestName, kMaxManifestBytes, error)) {
            previous = ParseManifest(*text, error);
        }
        EXPECT_EQ(error, "");
        const Plan plan = MakePlan(files, previous, remote, {}, {.adopt = true});
        return RunPublish(target, plan, previous, nullptr);
    };
    PublishResult r = publish(site);
    EXPECT_EQ(r.sent, 2u);
    EXPECT_TRUE(r.failures.empty()) << r.failures[0].reason;
    EXPECT_EQ(ReadText(dir_ / "www" / "news" / "a.htm"), "a");

    // Same size, other bytes: sent, renamed over the old file.
    WriteText(dir_ / "stage" / "index.htm", "HOME");
    site = {{"index.htm", 4, Sha256Of("HOME"), dir_ / "stage" / "index.htm"}};
    r = publish(site);
    EXPECT_EQ(r.sent, 1u);
    EXPECT_EQ(r.deleted, 1u);
    EXPECT_TRUE(r.failures.empty()) << r.failures[0].reason;
    EXPECT_EQ(ReadText(dir_ / "www" / "index.htm"), "HOME");
    EXPECT_FALSE(fs::exists(dir_ / "www" / "news" / "a.htm"));
    EXPECT_EQ(ReadText(dir_ / "www" / "CNAME"), "example.org");
    for (const auto& e : fs::recursive_directory_iterator(dir_ / "www")) {
        EXPECT_EQ(e.path().filename().string().rfind(kPartPrefix, 0), std::string::npos)
            << e.path();
    }

    r = publish(site);
    EXPECT_EQ(r.sent, 0u) << "an unchanged site sends nothing";
}

TEST(SftpAddress, ReadsOnlyWhatItCanUseSafely) {
    std::string error;
    const std::optional<SftpAddress> a =
        ParseSftpAddress("sftp://me@example.org:2222/srv/www/", error);
    ASSERT_TRUE(a) << error;
    EXPECT_EQ(a->user, "me");
    EXPECT_EQ(a->host, "example.org");
    EXPECT_EQ(a->port, 2222);
    EXPECT_EQ(a->path, "/srv/www");
    for (const char* bad : {"sftp://me:secret@example.org/www", "sftp://example.org/www",
                            "ftp://me@example.org/www", "sftp://me@example.org:0/x",
                            "sftp://me@example.org:http/x", "sftp://me@exa\nmple.org/x"}) {
        EXPECT_FALSE(ParseSftpAddress(bad, error)) << bad;
    }
    EXPECT_FALSE(ParseSftpAddress("sftp://me:secret@example.org/www", error));
    EXPECT_NE(error.find("password"), std::string::npos);
}

}  // namespace
}  // namespace folio::publish
