/*
 * Builds the list of targets once and removes scratch folders and registry keys through the
 * WinSystem interface itself. Both removers work depth first, emptying a folder or key before
 * removing it, and ignore every error code.
 */
#include "Conformance.h"

namespace folio::win::conformance {

const std::vector<TargetFactory>& Targets() {
    // The lambda runs on the first call only; every later call returns the same vector that
    // INSTANTIATE_TEST_SUITE_P reads.
    static const std::vector<TargetFactory> targets = [] {
        std::vector<TargetFactory> all = EmulatedTargets();
#ifdef _WIN32
        all.push_back(Win32Target());
#endif
        return all;
    }();
    return targets;
}

void RemoveTree(WinSystem& sys, const std::string& folder) {
    std::vector<FindData> entries;
    if (sys.FindFiles(folder + "\\*", entries) == ERROR_SUCCESS) {
        for (const FindData& e : entries) {
            if (e.name == "." || e.name == "..") continue;
            const std::string path = folder + "\\" + e.name;
            // Clears the read-only and other marks first, because the interface refuses to delete
            // a read-only file.
            sys.SetFileAttributes(path, FILE_ATTRIBUTE_NORMAL);
            if (e.attributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(sys, path);
            } else {
                sys.DeleteFile(path);
            }
        }
    }
    sys.RemoveDirectory(folder);
}

void RemoveKeyTree(WinSystem& sys, HKey parent, const std::string& path,
                   const ListSubkeys& subkeys) {
    HKey key;
    if (sys.RegOpenKey(parent, path, KEY_ALL_ACCESS, key) != ERROR_SUCCESS) return;
    std::vector<std::string> names;
    if (subkeys(key, names) == ERROR_SUCCESS) {
        for (const std::string& name : names) RemoveKeyTree(sys, key, name, subkeys);
    }
    sys.RegCloseKey(key);
    // RegDeleteKey takes a parent key and the last name. For "A\\B", it opens "A" under parent and
    // deletes "B" there.
    const std::size_t cut = path.find_last_of('\\');
    if (cut == std::string::npos) {
        sys.RegDeleteKey(parent, path);
        return;
    }
    HKey above;
    if (sys.RegOpenKey(parent, path.substr(0, cut), KEY_ALL_ACCESS, above) != ERROR_SUCCESS) return;
    sys.RegDeleteKey(above, path.substr(cut + 1));
    sys.RegCloseKey(above);
}

}  // namespace folio::win::conformance
