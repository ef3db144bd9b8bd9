// The rule for the names a site gives its templates and pictures.
#include <gtest/gtest.h>

#include "site/ResourceNames.h"

namespace folio {
namespace {

struct NameCase {
    std::string name;
    ResourceNameFault fault;
};

class ResourceNameRule : public ::testing::TestWithParam<NameCase> {};

TEST_P(ResourceNameRule, FindsTheFirstFault) {
    EXPECT_EQ(FindResourceNameFault(GetParam().name), GetParam().fault)
        << ShownResourceName(GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ResourceNameRule,
    ::testing::Values(
        // What sites name: folders, either separator, doubled ones, dots inside names, and the
        // addresses a template may give a picture.
        NameCase{"images\\logo.gif", ResourceNameFault::None},
        NameCase{"images/sub//x.gif", ResourceNameFault::None},
        NameCase{"templates\\My.Page.hdr.txt", ResourceNameFault::None},
        NameCase{"images\\.\\x.gif", ResourceNameFault::None},
        NameCase{"images\\..x.gif", ResourceNameFault::None},
        NameCase{"images\\a..b", ResourceNameFault::None},
        NameCase{"http://example.com/p/x.gif", ResourceNameFault::None},
        NameCase{"images\\caf\xE9.gif", ResourceNameFault::None},
        NameCase{"", ResourceNameFault::None},
        // Climbing out, as Windows also reads "..." and ".. " (it trims trailing dots and
        // spaces).
        NameCase{"..\\x.gif", ResourceNameFault::Parent},
        NameCase{"images\\..\\..\\etc\\passwd", ResourceNameFault::Parent},
        NameCase{"images/../x", ResourceNameFault::Parent},
        NameCase{"images\\..", ResourceNameFault::Parent},
        NameCase{"images\\...\\x", ResourceNameFault::Parent},
        NameCase{"images\\.. \\x", ResourceNameFault::Parent},
        // From the root or a drive, anywhere in the name.
        NameCase{"\\etc\\passwd", ResourceNameFault::Root},
        NameCase{"/etc/hostname", ResourceNameFault::Root},
        NameCase{"\\\\server\\share\\x.gif", ResourceNameFault::Root},
        NameCase{"C:\\x", ResourceNameFault::Drive}, NameCase{"c:x.gif", ResourceNameFault::Drive},
        NameCase{"images\\C:\\x", ResourceNameFault::Drive},
        // Characters no name holds; a NUL first, since it cuts the name where the host reads it.
        NameCase{std::string("..\\..\\etc\\passwd\0.map", 21), ResourceNameFault::Nul},
        NameCase{"images\\x\x01.gif", ResourceNameFault::Control},
        NameCase{"images\\x\x7F.gif", ResourceNameFault::Control},
        NameCase{"images\\x\n.gif", ResourceNameFault::Control}));

TEST(ResourceNameText, ShowsControlCharactersAndSaysWhy) {
    EXPECT_EQ(ShownResourceName(std::string("a\0b\x1F\x7F\xE9", 6)), "a\\x00b\\x1F\\x7F\xE9");
    EXPECT_EQ(RefusedResourceNameText("..\\x", ResourceNameFault::Parent),
              "..\\x is refused: it climbs out of its folder with \"..\"");
}

}  // namespace
}  // namespace folio
