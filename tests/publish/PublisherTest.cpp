#include "publish/Publisher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "publish/FolderTarget.h"
#include "publish/Sha256.h"

namespace folio::publish {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// A target that stops answering after a number of changes, as a killed run or a lost
// connection leaves it; it counts what it was sent.
class StoppingTarget final : public PublishTarget {
  public:
    StoppingTarget(PublishTarget& inner, int changesLeft) : inner_(inner), left_(changesLeft) {}
    bool List(std::vector<RemoteFile>& f, std::string& e) override { return inner_.List(f, e); }
    std::optional<std::string> Read(const std::string& p, std::size_t l, std::string& e) override {
        return inner_.Read(p, l, e);
    }
    bool Put(const std::string& p, const fs::path& s, std::string& e) override {
        if (!Step(e)) return false;
        ++puts;
        return inner_.Put(p, s, e);
    }
    bool PutBytes(const std::string& p, std::string_view b, std::string& e) override {
        return Step(e) && inner_.PutBytes(p, b, e);
    }
    bool Rename(const std::string& a, const std::string& b, std::string& e) override {
        if (!Step(e) || !inner_.Rename(a, b, e)) return false;
        if (b != kManifestName) placed.push_back(b);
        return true;
    }
    bool Remove(const std::string& p, std::string& e) override {
        if (!Step(e) || !inner_.Remove(p, e)) return false;
        removed.push_back(p);
        return true;
    }
    std::optional<std::string> Digest(const std::string& p) override { return inner_.Digest(p); }

    int puts = 0;
    std::vector<std::string> placed;  // where renames put files, the manifest aside
    std::vector<std::string> removed;

  private:
    bool Step(std::string& e) {
        if (left_ >= 0 && left_-- == 0) stopped_ = true;
        if (stopped_) e = "connection lost";
        return !stopped_;
    }
    PublishTarget& inner_;
    int left_;
    bool stopped_ = false;
};

class PublisherTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("publisher-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                 "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "target");
    }
    void TearDown() override { fs::remove_all(root_); }

    // Writes the site's files into a staging folder and describes them.
    std::vector<LocalFile> Site(const std::map<std::string, std::string>& files) {
        fs::remove_all(root_ / "stage");
        std::vector<LocalFile> out;
        for (const auto& [path, bytes] : files) {
            WriteFile(root_ / "stage" / path, bytes);
            out.push_back({path, bytes.size(), Sha256Of(bytes), root_ / "stage" / path});
        }
        return out;
    }

    std::optional<Manifest> TargetManifest(PublishTarget& target) {
        std::string error;
        const std::optional<std::string> text =
            target.Read(kManifestName, kMaxManifestBytes, error);
        if (!text) return std::nullopt;
        std::optional<Manifest> m = ParseManifest(*text, error);
        EXPECT_TRUE(m) << error;
        return m;
    }

    // One publish as the command runs it.
    PublishResult Publish(PublishTarget& target, const std::vector<LocalFile>& site,
                          PlanOptions options = {}) {
        std::vector<RemoteFile> remote;
        std::string error;
        EXPECT_TRUE(target.List(remote, error)) << error;
        const std::optional<Manifest> previous = TargetManifest(target);
        const Plan plan = MakePlan(
            site, previous, remote, [&](const std::string& p) { return target.Digest(p); },
            options);
        EXPECT_EQ(plan.refusal, "");
        return RunPublish(target, plan, previous, nullptr);
    }

    // Every file the manifest lists is there with its size and digest.
    void ExpectManifestTrue(PublishTarget& target, const std::string& when) {
        const std::optional<Manifest> m = TargetManifest(target);
        if (!m) return;
        for (const ManifestFile& f : m->files) {
            const fs::path p = root_ / "target" / f.path;
            ASSERT_TRUE(fs::exists(p)) << when << ": " << f.path;
            EXPECT_EQ(Sha256Of(Read(p)), f.sha256) << when << ": " << f.path;
        }
    }

    fs::path root_;
};

TEST_F(PublisherTest, PublishesThenSendsOnlyWhatChangedAndDeletesOnlyItsOwn) {
    FolderTarget folder(root_ / "target", {root_ / "trash", ""});
    WriteFile(root_ / "target" / "CNAME", "example.org");
    std::string error;
    // The host's file is there: adopt, as a user would for a folder that holds one.
    PublishResult r =
        Publish(folder, Site({{"index.htm", "home"}, {"news/a.htm", "a"}}), {.adopt = true});
    EXPECT_EQ(r.sent, 2u);
    EXPECT_TRUE(r.failures.empty());
    EXPECT_EQ(Read(root_ / "target" / "news" / "a.htm"), "a");

    StoppingTarget counting(folder, -1);
    r = Publish(counting, Site({{"index.htm", "home"}, {"news/a.htm", "a"}}));
    EXPECT_EQ(counting.puts, 0) << "an unchanged site sends nothing";

    r = Publish(folder, Site({{"index.htm", "HOME"}}));
    EXPECT_EQ(r.sent, 1u);
    EXPECT_EQ(r.deleted, 1u);
    EXPECT_FALSE(fs::exists(root_ / "target" / "news" / "a.htm"));
    EXPECT_EQ(Read(root_ / "trash" / "files" / "a.htm"), "a") << "deleted into the trash";
    EXPECT_NE(Read(root_ / "trash" / "info" / "a.htm.trashinfo").find("Path=/"), std::string::npos);
    EXPECT_EQ(Read(root_ / "target" / "CNAME"), "example.org");
    ExpectManifestTrue(folder, "after");
    const std::optional<Manifest> m = TargetManifest(folder);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->files, (std::vector<ManifestFile>{{"index.htm", 4, Sha256Of("HOME")}}));
    EXPECT_TRUE(m->pending.empty());
}

// A run stopped after any number of changes leaves a manifest that lists only files that are
// there; the next run sends only what is still missing or changed, and ends whole.
TEST_F(PublisherTest, AStoppedRunLeavesTheTargetConsistentAndTheRerunSendsNothingTwice) {
    std::map<std::string, std::string> first, second;
    for (int i = 0; i < 12; ++i) {
        first["p" + std::to_string(i) + ".htm"] = "old " + std::to_string(i);
        // Some change, some stay, some go, some come.
        if (i % 3 != 0)
            second["p" + std::to_string(i) + ".htm"] =
                i % 2 ? "new " + std::to_string(i) : "old " + std::to_string(i);
    }
    second["sub/q.htm"] = "q";
    for (int stopAt = 0; stopAt < 60; ++stopAt) {
        fs::remove_all(root_ / "target");
        fs::create_directories(root_ / "target");
        FolderTarget folder(root_ / "target", {});
        Publish(folder, Site(first));
        const std::vector<LocalFile> site = Site(second);
        StoppingTarget stopping(folder, stopAt);
        Publish(stopping, site);
        const std::string when = "stopped after " + std::to_string(stopAt) + " changes";
        ExpectManifestTrue(folder, when);

        // What the rerun sends: exactly the files not yet there with their bytes.
        int missing = 0;
        for (const LocalFile& f : site) {
            const fs::path p = root_ / "target" / f.path;
            if (!fs::exists(p) || Read(p) != Read(f.source)) ++missing;
        }
        StoppingTarget counting(folder, -1);
        const PublishResult rerun = Publish(counting, site);
        EXPECT_TRUE(rerun.failures.empty()) << when;
        EXPECT_EQ(counting.puts, missing) << when;
        ExpectManifestTrue(folder, when + ", rerun");
        std::vector<RemoteFile> left;
        std::string error;
        folder.List(left, error);
        EXPECT_EQ(left.size(), site.size() + 1) << when << ": only the site and its manifest";
    }
}

// What a dry run shows is what the run does: it sends the new and changed files, in that
// order, deletes the files marked delete and touches nothing else.
TEST_F(PublisherTest, ThePlanIsWhatTheRunDoes) {
    FolderTarget folder(root_ / "target", {root_ / "trash", ""});
    Publish(folder, Site({{"a.htm", "a"}, {"b.htm", "b"}, {"c.htm", "c"}}));
    WriteFile(root_ / "target" / "CNAME", "x");
    const std::vector<LocalFile> site = Site({{"a.htm", "A"}, {"c.htm", "c"}, {"d/e.htm", "e"}});
    std::vector<RemoteFile> remote;
    std::string error;
    ASSERT_TRUE(folder.List(remote, error));
    const std::optional<Manifest> previous = TargetManifest(folder);
    const Plan plan = MakePlan(site, previous, remote, {}, {});
    std::vector<std::string> sends, deletes;
    for (const PlanItem& item : plan.items) {
        if (item.step == Step::New || item.step == Step::Changed) sends.push_back(item.path);
        if (item.step == Step::Delete) deletes.push_back(item.path);
    }
    EXPECT_EQ(sends, (std::vector<std::string>{"d/e.htm", "a.htm"}));
    EXPECT_EQ(deletes, (std::vector<std::string>{"b.htm"}));
    StoppingTarget recording(folder, -1);
    const PublishResult r = RunPublish(recording, plan, previous, nullptr);
    EXPECT_TRUE(r.failures.empty());
    EXPECT_EQ(recording.placed, sends);
    EXPECT_EQ(recording.removed, deletes);
    EXPECT_EQ(Read(root_ / "target" / "CNAME"), "x");
}

// A visitor reading the pages while they are replaced gets the old page or the new one, whole.
TEST_F(PublisherTest, AReaderDuringAPublishNeverSeesAPartialFile) {
    FolderTarget folder(root_ / "target", {root_ / "trash", ""});
    std::map<std::string, std::string> site;
    for (int i = 0; i < 20; ++i) site["p" + std::to_string(i) + ".htm"] = std::string(200000, 'a');
    Publish(folder, Site(site));
    std::atomic<bool> done{false};
    std::atomic<int> partial{0}, reads{0};
    std::thread reader([&] {
        while (!done) {
            for (int i = 0; i < 20; ++i) {
                const std::string page =
                    Read(root_ / "target" / ("p" + std::to_string(i) + ".htm"));
                ++reads;
                if (page != std::string(200000, 'a') && page != std::string(300000, 'b')) ++partial;
            }
        }
    });
    for (auto& [path, bytes] : site) bytes = std::string(300000, 'b');
    const PublishResult r = Publish(folder, Site(site));
    done = true;
    reader.join();
    EXPECT_EQ(r.sent, 20u);
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(partial.load(), 0);
}

TEST_F(PublisherTest, ASymbolicLinkOnTheTargetIsNeverWrittenThrough) {
    fs::create_directories(root_ / "outside");
    fs::create_directory_symlink(root_ / "outside", root_ / "target" / "sub");
    FolderTarget folder(root_ / "target", {});
    std::string error;
    EXPECT_FALSE(folder.PutBytes("sub/x.htm", "x", error));
    EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
    EXPECT_FALSE(folder.PutBytes("../x.htm", "x", error));
    EXPECT_TRUE(fs::is_empty(root_ / "outside"));
}

}  // namespace
}  // namespace folio::publish
