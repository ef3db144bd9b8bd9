// The rule for the names a site gives its templates, pictures and image maps. A site file may
// come from anyone, and each such name is a path its author chose: it is looked up inside the
// resource folder only, so a name that could lead anywhere else is refused before any lookup.
// The generator, the check, the preview and the editor's pickers all ask this one rule.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace folio {

// Why a name is refused, with the words a message gives for it (after "it ").
#define FOLIO_RESOURCE_NAME_FAULTS(X)                                    \
    X(None, "is fine")                                                   \
    X(Nul, "holds a NUL character, which would cut the name short")      \
    X(Control, "holds a control character")                              \
    X(Root, "begins with a separator, so it names a path from the root") \
    X(Drive, "names a drive")                                            \
    X(Parent, "climbs out of its folder with \"..\"")

enum class ResourceNameFault : std::uint8_t {
#define FOLIO_RESOURCE_NAME_FAULT_ENUM(name, text) name,
    FOLIO_RESOURCE_NAME_FAULTS(FOLIO_RESOURCE_NAME_FAULT_ENUM)
#undef FOLIO_RESOURCE_NAME_FAULT_ENUM
};

// The first fault of a resource name as the generator composes it ("images\logo.gif",
// "templates\Default.hdr.txt"), "\" and "/" both separating components: a NUL or another
// control character anywhere, a separator first, a component that begins with a drive letter
// ("C:"), or a component of dots and spaces with two dots or more ("..", and the "..." or ".. "
// that Windows trims to ".."). None for any other name, the empty one included.
ResourceNameFault FindResourceNameFault(std::string_view name);

// "climbs out of its folder with \"..\"", for the message that follows the name.
const char* ResourceNameFaultText(ResourceNameFault fault);

// The name as a message shows it: each control character (a NUL among them) as \xNN.
std::string ShownResourceName(std::string_view name);

// "images\..\secret is refused: it climbs out of its folder with \"..\"" - what every refusal
// says, whatever it goes on with.
std::string RefusedResourceNameText(std::string_view name, ResourceNameFault fault);

}  // namespace folio
