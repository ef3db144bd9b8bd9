// The page writer: pages made beside the run, left as a run that made them one by one leaves
// them, also when a page fails while later pages are being made.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "GenFixture.h"
#include "generator/PageWriter.h"

namespace folio::test {
namespace {

namespace fs = std::filesystem;

class PageWriterTest : public GenFixture {
  protected:
    PageWriterTest() { fs::create_directories(outDir); }

    void Put(const std::string& name, const std::string& bytes) {
        std::ofstream(outDir / name, std::ios::binary) << bytes;
    }
    PageWriter::Page PageFor(const std::string& name, std::string bytes) {
        PageWriter::Page page;
        page.path = outDir / name;
        page.hints.exists = fs::exists(page.path);
        page.bytes = std::move(bytes);
        return page;
    }
};

TEST_F(PageWriterTest, EveryOutcomeInTheOrderHandedOver) {
    Put("same.htm", "same");
    Put("other.htm", "old");
    for (std::size_t batch : {1u, 2u, 32u}) {
        SCOPED_TRACE(batch);
        PageWriter writer(nullptr, std::size_t{32} << 20, batch);
        writer.Submit(PageFor("new" + std::to_string(batch) + ".htm", "fresh"));
        writer.Submit(PageFor("same.htm", "same"));
        writer.Submit(PageFor("other.htm", "new bytes " + std::to_string(batch)));
        const std::vector<PageWriter::Outcome> got = writer.Finish();
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(got[0].outcome, WriteOutcome::Created);
        EXPECT_EQ(got[1].outcome, WriteOutcome::Unchanged);
        EXPECT_EQ(got[2].outcome, WriteOutcome::Replaced);
        for (const auto& o : got) EXPECT_TRUE(o.opened && !o.dropped);
        EXPECT_EQ(ReadOut("new" + std::to_string(batch) + ".htm"), "fresh");
        EXPECT_EQ(ReadOut("other.htm"), "new bytes " + std::to_string(batch));
        EXPECT_FALSE(writer.Failed());
        EXPECT_TRUE(writer.Finish().empty());  // each outcome once
    }
}

// Many pages, more bytes than may wait at a time: every page arrives, whole and in order.
TEST_F(PageWriterTest, MorePagesThanMayWaitAtATime) {
    auto bytes = [](std::size_t i) {
        return std::string(1000 + i, static_cast<char>('a' + i % 26));
    };
    PageWriter writer(nullptr, /*maxBytes=*/4096, /*batch=*/4);
    for (std::size_t i = 0; i < 300; ++i) {
        writer.Submit(PageFor("p" + std::to_string(i) + ".htm", bytes(i)));
    }
    const auto got = writer.Finish();
    ASSERT_EQ(got.size(), 300u);
    for (std::size_t i = 0; i < 300; ++i) {
        EXPECT_EQ(got[i].outcome, WriteOutcome::Created) << i;
        EXPECT_EQ(ReadOut("p" + std::to_string(i) + ".htm"), bytes(i));
    }
}

// A page that fails stops the run there, whatever was made beside it: pages after it that were
// created anew go again, and one that exists keeps its bytes.
TEST_F(PageWriterTest, PagesAfterAFailedOneAreLeftAsTheyWere) {
    for (std::size_t batch : {1u, 3u, 64u}) {
        SCOPED_TRACE(batch);
        fs::remove_all(outDir);
        fs::create_directories(outDir / "bad.htm" / "inside");  // a folder where a page goes
        Put("kept.htm", "old");
        Put("same.htm", "same");
        PageWriter writer(nullptr, std::size_t{32} << 20, batch);
        writer.Submit(PageFor("first.htm", "1"));
        writer.Submit(PageFor("bad.htm", "2"));
        for (int i = 0; i < 50; ++i) writer.Submit(PageFor("n" + std::to_string(i) + ".htm", "3"));
        writer.Submit(PageFor("kept.htm", "new"));
        writer.Submit(PageFor("same.htm", "same"));
        const auto got = writer.Finish();
        ASSERT_EQ(got.size(), 54u);
        EXPECT_EQ(got[0].outcome, WriteOutcome::Created);
        EXPECT_FALSE(got[1].dropped);
        EXPECT_EQ(got[1].outcome, WriteOutcome::Failed);
        EXPECT_FALSE(got[1].error.empty());
        for (std::size_t i = 2; i < got.size(); ++i) EXPECT_TRUE(got[i].dropped) << i;
        EXPECT_TRUE(writer.Failed());
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(outDir)) {
            left.push_back(entry.path().filename().string());
        }
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"bad.htm", "first.htm", "kept.htm", "same.htm"}));
        EXPECT_EQ(ReadOut("kept.htm"), "old");
    }
}

// The bytes are made from what was handed over on the writer's side, and compared as made.
TEST_F(PageWriterTest, BytesMadeByThePrepareStep) {
    Put("same.htm", "a\r\nb");
    PageWriter writer(&HtmlPageBytes);
    writer.Submit(PageFor("same.htm", "a\nb"));
    writer.Submit(PageFor("new.htm", "x\ny"));
    const auto got = writer.Finish();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].outcome, WriteOutcome::Unchanged);
    EXPECT_EQ(got[1].outcome, WriteOutcome::Created);
    EXPECT_EQ(ReadOut("new.htm"), "x\r\ny");
}

TEST_F(PageWriterTest, AFileThatCannotBeMadeIsNotOpened) {
    PageWriter writer;
    PageWriter::Page page;
    page.path = outDir / "no such folder" / "page.htm";
    page.bytes = "x";
    writer.Submit(std::move(page));
    writer.Submit(PageFor("after.htm", "y"));
    EXPECT_TRUE(writer.Drain());
    const auto got = writer.Finish();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_FALSE(got[0].opened);
    EXPECT_FALSE(got[0].dropped);
    EXPECT_TRUE(got[1].dropped);
    EXPECT_FALSE(fs::exists(outDir / "after.htm"));
}

}  // namespace
}  // namespace folio::test
