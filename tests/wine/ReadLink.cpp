// read_link FILE: what a shell link holds, as the end-to-end test under Wine reads it back: its
// target, description and working folder, one "name: value" line each (UTF-8). Exit status 1
// when the file cannot be read or is no shell link.
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/CodePage.h"
#include "winsys/ShellLink.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: read_link FILE\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    folio::win::ShellLinkData link;
    std::string error;
    if (!in || !folio::win::ParseShellLink(bytes.str(), link, error)) {
        std::cerr << argv[1] << ": " << (in ? error : "cannot be read") << "\n";
        return 1;
    }
    std::cout << "target: " << folio::Cp1252ToUtf8(link.target) << "\n"
              << "description: " << folio::Cp1252ToUtf8(link.description) << "\n"
              << "working folder: " << folio::Cp1252ToUtf8(link.workingDir) << "\n";
    return 0;
}
