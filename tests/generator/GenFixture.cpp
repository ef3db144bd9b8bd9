/*
 * Each generator test gets its own temporary folder holding templates and out subfolders, and the
 * settings' destination points at out. Resources are served through a GenFiles rooted at that
 * folder. Tests build a site tree with Add, write resource files with WriteResource, and render
 * one object with Render, which hands Template the text for the object's type and starts a fresh
 * run on a generator that Gen makes on first use. The folder is removed at destruction unless
 * FOLIO32_KEEP_TEST_FILES is set.
 */
#include "GenFixture.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace folio::test {

namespace fs = std::filesystem;

GenFixture::GenFixture() {
    std::random_device rd;
    // A parameterized test's name holds a "/", which would make a folder within a folder.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    // A random number and the test name keep the folders of repeated or parallel tests apart.
    dir = fs::temp_directory_path() / ("folio_gen_" + std::to_string(rd()) + "_" + name);
    outDir = dir / "out";
    fs::create_directories(dir / "templates");
    fs::create_directories(outDir);
    settings.m_strDestDir = outDir.string();
    // The GenFiles is made after the folders exist and is rooted at dir, so resource names resolve
    // against the test folder.
    files_ = std::make_unique<GenFiles>(dir);
}

GenFixture::~GenFixture() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    // FOLIO32_KEEP_TEST_FILES keeps the folder for a look at what a test generated.
    if (!std::getenv("FOLIO32_KEEP_TEST_FILES")) fs::remove_all(dir, ec);
}

void GenFixture::WriteResource(const std::string& relative, const std::string& bytes) {
    const fs::path path = dir / relative;
    fs::create_directories(path.parent_path());
    // Binary mode writes CR LF bytes as given, which the map and template tests rely on.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string GenFixture::ReadOut(const std::string& name) const {
    std::ifstream in(outDir / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

SiteItem* GenFixture::Add(SiteItem* parent, const std::string& tag, std::int32_t type,
                          const std::string& name, const std::string& text) {
    auto node = std::make_unique<CNode>(props, true);
    node->m_nType = type;
    node->m_strName = name;
    node->m_strText = text;
    return tree.Insert(parent, InsertWhere::AtLast(), tag, std::move(node));
}

PageGenerator& GenFixture::Gen() {
    // The generator is made lazily, so constructors and tests can finish shaping tree, props and
    // settings first. Later calls reuse the same generator.
    if (!gen_) {
        gen_ = std::make_unique<PageGenerator>(
            GenerateEnv{tree, props, settings, *files_, rec, rec, program});
        gen_->BeginRun();
    }
    return *gen_;
}

std::string GenFixture::Render(SiteItem* item, const std::string& templateText) {
    // The node's type indexes this table directly to choose the header, paragraph or link
    // template.
    static const char* kSuffix[] = {".hdr.txt", ".pgh.txt", ".lnk.txt"};
    Template(kSuffix[item->Node()->m_nType], templateText);
    Gen().BeginRun();
    return Gen().CreateNode(item)->m_strOutput;
}

// The result is the GIF89a signature followed by width, then height, each as a little-endian
// 16-bit value. For example, 100 gives the bytes 0x64, 0x00, and 65535 gives 0xFF, 0xFF. Bits
// above 16 are dropped.
std::string GifHeader(unsigned width, unsigned height) {
    std::string h = "GIF89a";
    h += static_cast<char>(width & 0xFF);
    h += static_cast<char>(width >> 8);
    h += static_cast<char>(height & 0xFF);
    h += static_cast<char>(height >> 8);
    return h;
}

}  // namespace folio::test
