#include "publish/PublishPlan.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "publish/Sha256.h"

namespace folio::publish {
namespace {

// A site's files and a target's, by path and contents.
using Files = std::map<std::string, std::string>;

struct Fixture {
    std::vector<LocalFile> local;
    std::vector<RemoteFile> remote;
    Files remoteBytes;

    Fixture(const Files& site, const Files& target) {
        for (const auto& [path, bytes] : site)
            local.push_back({path, bytes.size(), Sha256Of(bytes), {}});
        for (const auto& [path, bytes] : target) remote.push_back({path, bytes.size()});
        remoteBytes = target;
    }
    Plan Make(const std::optional<Manifest>& previous, PlanOptions options = {}) const {
        return MakePlan(
            local, previous, remote,
            [this](const std::string& path) -> std::optional<std::string> {
                const auto it = remoteBytes.find(path);
                if (it == remoteBytes.end()) return std::nullopt;
                return Sha256Of(it->second);
            },
            options);
    }
};

ManifestFile Entry(const std::string& path, const std::string& bytes) {
    return {path, bytes.size(), Sha256Of(bytes)};
}

std::string Steps(const Plan& plan) {
    std::string out;
    for (const PlanItem& item : plan.items) {
        out +=
            std::string(StepName(item.step)) + " " + item.path + (item.conflict ? "!" : "") + "; ";
    }
    return out;
}

TEST(PublishPlan, EachFileGetsItsStep) {
    struct Case {
        const char* what;
        Files site, target;
        std::optional<Manifest> previous;
        PlanOptions options;
        std::string steps;
    };
    const Manifest ours{
        {Entry("index.htm", "home"), Entry("old.htm", "gone"), Entry("logo.gif", "GIF1")}, {}};
    const Case cases[] = {
        {"first publish into an empty folder",
         {{"index.htm", "home"}},
         {},
         std::nullopt,
         {},
         "new index.htm; "},
        {"nothing changed: nothing is sent",
         {{"index.htm", "home"}, {"old.htm", "gone"}, {"logo.gif", "GIF1"}},
         {{"index.htm", "home"}, {"old.htm", "gone"}, {"logo.gif", "GIF1"}},
         ours,
         {},
         "unchanged index.htm; unchanged logo.gif; unchanged old.htm; "},
        {"a picture replaced by another of the same size is sent",
         {{"index.htm", "home"}, {"old.htm", "gone"}, {"logo.gif", "GIF2"}},
         {{"index.htm", "home"}, {"old.htm", "gone"}, {"logo.gif", "GIF1"}},
         ours,
         {},
         "changed logo.gif; unchanged index.htm; unchanged old.htm; "},
        {"only what the manifest lists is deleted; the host's files stay",
         {{"index.htm", "home"}, {"logo.gif", "GIF1"}},
         {{"index.htm", "home"},
          {"old.htm", "gone"},
          {"logo.gif", "GIF1"},
          {"CNAME", "x.org"},
          {".htaccess", "Deny"},
          {"mine/upload.pdf", "pdf"}},
         ours,
         {},
         "unchanged index.htm; unchanged logo.gif; delete old.htm; keep .htaccess; keep CNAME; "
         "keep mine/upload.pdf; "},
        {"a file of ours deleted on the target by hand is sent again",
         {{"index.htm", "home"}, {"old.htm", "gone"}, {"logo.gif", "GIF1"}},
         {{"index.htm", "home"}, {"old.htm", "gone"}},
         ours,
         {},
         "new logo.gif; unchanged index.htm; unchanged old.htm; "},
        {"a file of ours changed in size on the target is sent again",
         {{"index.htm", "home"}, {"old.htm", "gone"}, {"logo.gif", "GIF1"}},
         {{"index.htm", "home, edited"}, {"old.htm", "gone"}, {"logo.gif", "GIF1"}},
         ours,
         {},
         "changed index.htm; unchanged logo.gif; unchanged old.htm; "},
        {"a same-size edit on the target is found only with --verify",
         {{"index.htm", "home"}, {"old.htm", "gone"}, {"logo.gif", "GIF1"}},
         {{"index.htm", "HOME"}, {"old.htm", "gone"}, {"logo.gif", "GIF1"}},
         ours,
         {.verify = true},
         "changed index.htm; unchanged logo.gif; unchanged old.htm; "},
        {"a file not ours where a page goes is left alone, and the run is not whole",
         {{"index.htm", "home"}, {"about.htm", "about"}},
         {{"index.htm", "home"}, {"about.htm", "hand made"}},
         Manifest{{Entry("index.htm", "home")}, {}},
         {},
         "unchanged index.htm; keep about.htm!; "},
        {"--adopt takes over identical files only",
         {{"index.htm", "home"}, {"about.htm", "about"}, {"new.htm", "n"}},
         {{"index.htm", "home"}, {"about.htm", "hand made"}, {"CNAME", "x"}},
         std::nullopt,
         {.adopt = true},
         "new new.htm; unchanged index.htm; keep CNAME; keep about.htm!; "},
        {"parts and deletions an interrupted run left are ours",
         {{"index.htm", "home"}},
         {{"index.htm", "home"}, {".folio32-part-0123-index.htm", "ho"}, {"gone.htm", "g"}},
         Manifest{{Entry("index.htm", "home")},
                  {{".folio32-part-0123-index.htm", ""}, {"gone.htm", ""}}},
         {},
         "unchanged index.htm; delete .folio32-part-0123-index.htm; delete gone.htm; "},
        {"a file an interrupted run put in place is not sent again",
         {{"index.htm", "home2"}, {"new.htm", "n"}},
         {{"index.htm", "home2"}, {"new.htm", "n"}},
         Manifest{{Entry("index.htm", "home1")},
                  {{"index.htm", Sha256Of("home2")}, {"new.htm", Sha256Of("n")}}},
         {},
         "unchanged index.htm; unchanged new.htm; "},
        {"a pending replacement that did not land is sent",
         {{"index.htm", "home2"}},
         {{"index.htm", "home1"}},
         Manifest{{Entry("index.htm", "home1")}, {{"index.htm", Sha256Of("home2")}}},
         {},
         "changed index.htm; "},
    };
    for (const Case& c : cases) {
        const Fixture f(c.site, c.target);
        const Plan plan = f.Make(c.previous, c.options);
        EXPECT_EQ(plan.refusal, "") << c.what;
        EXPECT_EQ(Steps(plan), c.steps) << c.what;
    }
}

TEST(PublishPlan, AFirstPublishIntoAFolderThatHoldsFilesIsRefusedAndNamesThem) {
    const Fixture f({{"index.htm", "home"}}, {{"CNAME", "x.org"}, {"photos/me.jpg", "jpg"}});
    const Plan plan = f.Make(std::nullopt);
    EXPECT_TRUE(plan.items.empty());
    EXPECT_NE(plan.refusal.find("2 files and no manifest"), std::string::npos) << plan.refusal;
    EXPECT_NE(plan.refusal.find("CNAME, photos/me.jpg"), std::string::npos) << plan.refusal;
    EXPECT_NE(plan.refusal.find("--adopt"), std::string::npos);
}

}  // namespace
}  // namespace folio::publish
