// Names of a crafted site that aim at files outside the resource folder: every kind of name in
// every hostile spelling is refused with a message that names its object, nothing outside the
// folder is read, and the run goes on as for a missing file. Copies keep their sources' limits.
#include "GenFixture.h"
#include "HostileNames.h"
#include "platform/Host.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace folio::test {
namespace {

namespace fs = std::filesystem;

class HostileNameTest : public GenFixture,
                        public ::testing::WithParamInterface<std::tuple<int, int>> {
  protected:
    HostileNameTest() : decoys(dir) {
        root = Add(nullptr, "Index", NODE_PAGE, "Home");
        news = Add(root, "News", NODE_PAGE, "News");
        root->Node()->m_Info.m_bNew = news->Node()->m_Info.m_bNew = 0;
        Template(".hdr.txt",
                 "[@TAG=!][@TITLE=!][@IMAGE=!][@LINE=!][@BGIMAGE=!][@BULLET=!][@BACKBUTTON=!]"
                 "[@NEWIMAGE=!]<BODY [BGIMAGE]>[TITLE][IMAGE][LINE][BULLET][BACKBUTTON][NEWIMAGE]");
        WriteResource("images/folio32.jpg", "JPEGDATA");
        WriteResource("images/bluerib.gif", GifHeader(1, 1));
        // Every resource folder is there, so that a name may climb out through any of them.
        for (const char* folder : kHostileFolders) fs::create_directories(dir / folder);
    }
    Decoys decoys;
    SiteItem* root;
    SiteItem* news;
};

TEST_P(HostileNameTest, IsRefusedAndNothingOutsideIsRead) {
    const HostileKind& kind = kHostileKinds[std::get<0>(GetParam())];
    const HostileName hostile = HostileNames(
        decoys, kind.decoy, kind.appended)[static_cast<std::size_t>(std::get<1>(GetParam()))];
    kind.give(*news->Node(), props, hostile.name);

    ASSERT_EQ(Gen().OnDogenerte(), GenerateResult::Done);
    EXPECT_FALSE(decoys.SeenBelow(outDir));
    EXPECT_FALSE(decoys.SeenIn(rec.log)) << rec.log;
    // Both pages are written, the page of the refused name as for a missing file.
    EXPECT_TRUE(fs::exists(outDir / "index.htm"));
    EXPECT_TRUE(fs::exists(outDir / "news.htm"));
    int refusals = 0;
    for (const Message& m : rec.messages) {
        EXPECT_FALSE(decoys.SeenIn(m.text)) << m.text;
        if (m.text.find(" is refused: it ") == std::string::npos) continue;
        ++refusals;
        EXPECT_EQ(m.caption, "CreateNode() ERROR");
        const std::string object = kind.firstOnHome ? "Index" : "Index/News";
        EXPECT_TRUE(m.text.starts_with(object + ": the " + kind.what + " ")) << m.text;
    }
    EXPECT_EQ(refusals, 1);
}

INSTANTIATE_TEST_SUITE_P(
    EveryKindEverySpelling, HostileNameTest,
    ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kHostileKinds))),
                       ::testing::Range(0, static_cast<int>(std::size(kHostileSpellings)))),
    [](const auto& p) {
        return std::string(kHostileKinds[std::get<0>(p.param)].label) +
               kHostileSpellings[std::get<1>(p.param)];
    });

// The picture an image map names comes from the map's own lines: a map inside the folder may
// aim outside it too.
TEST_F(HostileNameTest, PictureOfAnImageMapIsRefused) {
    for (const HostileName& hostile : HostileNames(decoys, "decoy.gif")) {
        std::string picture;
        AppendResourcePath(picture, "images", hostile.name);
        WriteResource("images/plan.map", "#$PATH:\n#$GIF:" + picture + "\nrect x.htm 0,0 1,1\n");
        news->Node()->m_Info.m_strIcon = "plan.map";
        rec.messages.clear();
        ASSERT_EQ(Gen().OnDogenerte(), GenerateResult::Done) << hostile.label;
        EXPECT_FALSE(decoys.SeenBelow(outDir)) << hostile.label;
        ASSERT_EQ(rec.messages.size(), 1u) << hostile.label;
        EXPECT_TRUE(rec.messages[0].text.starts_with("Index/News: the picture ")) << hostile.label;
    }
}

TEST_F(HostileNameTest, ARefusedNameIsReportedOnceARunAtItsFirstObject) {
    const std::string name = HostileNames(decoys, "decoy.gif")[0].name;
    news->Node()->m_Info.m_strIcon = name;
    Add(news, "More", NODE_PAGE, "More")->Node()->m_Info.m_strIcon = name;
    for (int run = 0; run < 2; ++run) {
        rec.messages.clear();
        ASSERT_EQ(Gen().OnDogenerte(), GenerateResult::Done);
        ASSERT_EQ(rec.messages.size(), 1u);
        EXPECT_EQ(rec.messages[0].text,
                  "Index/News: the picture images\\" + name +
                      " is refused: it climbs out of its folder with \"..\". Only files of the "
                      "resource folder are read.");
    }
    // The page refers to the picture and the copy step logs it, as for a missing file.
    EXPECT_NE(ReadOut("news.htm").find("<IMG SRC=\"decoy.gif\""), std::string::npos);
    EXPECT_NE(rec.log.find("Unable to open images\\" + name + " for read."), std::string::npos);
}

// A symbolic link in the resource folder leads nowhere outside it; inside, it is followed.
TEST_F(HostileNameTest, LinksOutOfTheFolderAreNotFollowed) {
    std::error_code ec;
    fs::create_directories(dir / "images");
    fs::create_symlink(decoys.Dir() / "decoy.gif", dir / "images" / "out.gif", ec);
    if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();
    fs::create_directory_symlink(decoys.Dir(), dir / "images" / "outside");
    fs::create_symlink(dir / "images" / "bluerib.gif", dir / "images" / "in.gif");
    const GenFiles files(dir);
    std::string text;
    for (const char* name : {"images\\out.gif", "images\\outside\\decoy.gif", "IMAGES\\OUT.GIF"}) {
        EXPECT_EQ(files.FindForRead(name), std::nullopt) << name;
        EXPECT_FALSE(files.ReadText(name, text)) << name;
        EXPECT_FALSE(files.ReadPrefix(name, 10, text)) << name;
    }
    EXPECT_TRUE(files.ReadPrefix("images\\in.gif", 10, text));
    EXPECT_EQ(text, GifHeader(1, 1));

    news->Node()->m_Info.m_strIcon = "out.gif";
    props.m_strLinkBullet = "outside\\decoy.gif";
    ASSERT_EQ(Gen().OnDogenerte(), GenerateResult::Done);
    EXPECT_FALSE(decoys.SeenBelow(outDir));
    EXPECT_NE(rec.log.find("Unable to open images\\out.gif for read."), std::string::npos);
}

TEST_F(HostileNameTest, EveryReadOfTheFilesRefusesTheName) {
    WriteResource("images/logo.gif", GifHeader(2, 2));
    const GenFiles files(dir);
    for (const std::string& prefix : {std::string("images\\"), std::string()}) {
        for (const HostileName& hostile : HostileNames(decoys, "decoy.gif")) {
            const std::string path = prefix + hostile.name;
            std::string text;
            EXPECT_EQ(files.FindForRead(path), std::nullopt) << hostile.label;
            EXPECT_FALSE(files.ReadText(path, text)) << hostile.label;
            EXPECT_FALSE(files.ReadPrefix(path, 10, text)) << hostile.label;
        }
    }
    // A name that stays inside still finds its file.
    EXPECT_TRUE(files.FindForRead("images/./logo.gif"));
}

#ifndef _WIN32
// A copy in the destination (or in the browser's cache) may be read by no one its source keeps
// out; it is never made narrower than a new file either.
TEST_F(HostileNameTest, CopiesGetNoPermissionTheirSourceLacks) {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    WriteResource("images/secret.gif", GifHeader(3, 3));
    WriteResource("images/open.gif", GifHeader(4, 4));
    fs::permissions(dir / "images" / "secret.gif", fs::perms(0640));
    fs::permissions(dir / "images" / "open.gif", fs::perms(0664));
    news->Node()->m_Info.m_strIcon = "secret.gif";
    root->Node()->m_Info.m_strIcon = "open.gif";
    // A copy left by an earlier run is made again as well.
    std::ofstream(outDir / "secret.gif") << "old";
    fs::permissions(outDir / "secret.gif", fs::perms(0666));
    ASSERT_EQ(Gen().OnDogenerte(), GenerateResult::Done);
    auto mode = [&](const char* name) {
        return static_cast<mode_t>(fs::status(outDir / name).permissions()) & 0777;
    };
    EXPECT_EQ(ReadOut("secret.gif"), GifHeader(3, 3));
    EXPECT_EQ(mode("secret.gif"), 0640 & ~mask);
    EXPECT_EQ(mode("open.gif"), 0664 & ~mask);
}
#endif

}  // namespace
}  // namespace folio::test
