// Small program images for the tests of version information.
#pragma once

#include <cstdint>
#include <string>

namespace folio::win::test {

struct ImageShape {
    bool pe32Plus = false;
    bool resourceSection = true;  // false: no resource directory at all
    bool versionResource = true;  // false: the resources hold an icon only
    std::uint32_t fileVersionMS = 0x00010002;
    std::uint32_t fileVersionLS = 0x00030004;
};

// A minimal PE32 or PE32+ image: headers, one .rsrc section, an optional version resource.
std::string BuildImage(const ImageShape& shape);

}  // namespace folio::win::test
