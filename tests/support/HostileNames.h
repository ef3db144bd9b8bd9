// Names a crafted site gives its templates and pictures to reach files outside the resource
// folder, and the decoy files they aim at. The decoys lie beside the resource folder and hold a
// marker made for the run: wherever it shows up, a file outside the folder was read.
#pragma once

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "site/DocProperties.h"
#include "site/Node.h"

namespace folio::test {

class Decoys {
  public:
    // Makes the folder of decoys beside the resource folder `resources` (named after it, so as
    // unique as it is) with decoy.gif (a GIF header with a size no picture here has, then a
    // "rect" line, so that it shows when read as a picture, read as an image map or copied),
    // decoy.map and the decoy templates decoy.hdr.txt, .pgh.txt and .lnk.txt.
    explicit Decoys(const std::filesystem::path& resources)
        : dir_(resources.parent_path() / (resources.filename().string() + "-decoys")) {
        std::filesystem::create_directories(dir_);
        std::random_device rd;
        marker_ = "DECOY" + std::to_string(rd()) + std::to_string(rd());
        const std::string rect = "\nrect " + marker_ + ".htm 0,0 1,1\n";
        Write("decoy.gif", std::string("GIF89a\x92\x10\x93\x10", 10) + rect);
        Write("decoy.map", "#$PATH:\n#$GIF:" + marker_ + ".gif" + rect);
        for (const char* suffix : {".hdr.txt", ".pgh.txt", ".lnk.txt"}) {
            Write(std::string("decoy") + suffix, marker_ + "[@TAG=!][TAG]\n");
        }
    }
    ~Decoys() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    Decoys(const Decoys&) = delete;
    Decoys& operator=(const Decoys&) = delete;

    const std::filesystem::path& Dir() const { return dir_; }
    const std::string& Marker() const { return marker_; }

    // Whether `text` shows anything of a decoy: its marker, or the size of decoy.gif.
    bool SeenIn(std::string_view text) const {
        return text.find(marker_) != std::string_view::npos ||
               text.find("width=4242") != std::string_view::npos;
    }
    // The same for every file below `folder`, by its bytes and its name.
    bool SeenBelow(const std::filesystem::path& folder) const {
        std::error_code ec;
        for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end;
             it.increment(ec)) {
            if (SeenIn(it->path().filename().string())) return true;
            if (!it->is_regular_file(ec)) continue;
            std::ifstream in(it->path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
            if (SeenIn(bytes)) return true;
        }
        return false;
    }

  private:
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }

    const std::filesystem::path dir_;
    std::string marker_;
};

struct HostileName {
    const char* label;
    std::string name;
};

// The spellings HostileNames gives, in its order.
inline constexpr std::array<const char*, 7> kHostileSpellings = {
    "Climb", "ClimbWithSlashes", "FromTheRoot", "FromTheRootWithSlashes", "NulCutsTheEnd",
    "Drive", "Control"};

// The spellings of a name that reach the decoy `file` ("decoy.gif"; "decoy" for a template,
// whose suffix `appended` the generator adds) from a folder one level below the resource folder
// (images\, templates\): climbing out with "\" or "/", from the root with either separator,
// with a NUL that cuts off what follows (the generator's suffix, or a ".map" that makes a
// picture an image map), by a drive (which names nothing on a host without drives), and with a
// control character (which names nothing at all).
inline std::vector<HostileName> HostileNames(const Decoys& decoys, const std::string& file,
                                             std::string_view appended = {}) {
    const std::string climb = "..\\..\\" + decoys.Dir().filename().string() + "\\" + file;
    std::string root = std::filesystem::absolute(decoys.Dir() / file).string();
    std::string backslashed = root;
    for (char& c : backslashed) {
        if (c == '/') c = '\\';
    }
    if (backslashed.front() != '\\') backslashed.insert(0, 1, '\\');  // a drive's path
    std::vector<HostileName> out;
    auto add = [&](std::string name) {
        out.push_back({kHostileSpellings.at(out.size()), std::move(name)});
    };
    add(climb);
    add("../../" + decoys.Dir().filename().string() + "/" + file);
    add(backslashed);
    add(root);
    add(climb + std::string(appended) + std::string("\0.map", 5));
    add("C:\\" + file);
    add(climb + "\x01");
    if (out.size() != kHostileSpellings.size()) throw std::logic_error("a spelling has no name");
    return out;
}

// One kind of name a site gives a template or a picture: the decoy it aims at, what generation
// appends to it, what a message calls it, and how the site gives it to a page.
struct HostileKind {
    const char* label;
    const char* decoy;
    const char* appended;
    const char* what;  // "picture" or "template"
    // A picture of the document that pages show unless told otherwise: the home page shows it
    // first. (A banner shows only on the page whose flag is set.)
    bool firstOnHome;
    std::function<void(CNode& page, CDocProperties& doc, const std::string& name)> give;
};

inline const HostileKind kHostileKinds[] = {
    {"Icon", "decoy.gif", "", "picture", false,
     [](CNode& n, CDocProperties&, const std::string& name) { n.m_Info.m_strIcon = name; }},
    {"ImageMap", "decoy.map", "", "picture", false,
     [](CNode& n, CDocProperties&, const std::string& name) { n.m_Info.m_strIcon = name; }},
    {"LineImage", "decoy.gif", "", "picture", false,
     [](CNode& n, CDocProperties&, const std::string& name) { n.m_Info.m_strLineImage = name; }},
    {"Background", "decoy.gif", "", "picture", false,
     [](CNode& n, CDocProperties&, const std::string& name) { n.m_Info.m_strBgBitmap = name; }},
    {"Template", "decoy", ".hdr.txt", "template", false,
     [](CNode& n, CDocProperties&, const std::string& name) { n.m_Info.m_strTemplate = name; }},
    {"Bullet", "decoy.gif", "", "picture", true,
     [](CNode&, CDocProperties& d, const std::string& name) { d.m_strLinkBullet = name; }},
    {"Button", "decoy.gif", "", "picture", true,
     [](CNode&, CDocProperties& d, const std::string& name) { d.m_strBackButton = name; }},
    {"Banner", "decoy.gif", "", "picture", false,
     [](CNode& n, CDocProperties& d, const std::string& name) {
         d.m_strNewImage = name;
         n.m_Info.m_bNew = 1;
     }},
};

// The folders of a resource folder: a test makes them all, so that a name may climb out through
// any of them (a lookup goes through existing folders only).
inline constexpr const char* kHostileFolders[] = {"images", "lineimages", "background", "bullets",
                                                  "templates"};

}  // namespace folio::test
