// The registry of the emulated system: registry.reg, read again only when another program saved
// it, and the calls on its keys and values through handles.

#include <algorithm>
#include <array>

#include "platform/FileIo.h"
#include "platform/Host.h"
#include "winsys/EmulatedInternal.h"
#include "winsys/Registry.h"

namespace fs = std::filesystem;

namespace folio::win {

using namespace emulated;

namespace {

constexpr const char* kRegistryFile = "registry.reg";

// Key and value names are kept on one line of the registry file: a control character (a line
// break above all) in a new name is refused rather than let it tear the file.
bool StorableName(std::string_view name) {
    // Every byte below 0x20 is refused, tab included. 0x7F and bytes above it pass.
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// Which file a path names now: a save replaces registry.reg by another file (a new inode, a
// new time), so a change by another program shows here.
std::array<std::uint64_t, 4> FileIdentity(const fs::path& path) { return os::StampOf(path); }

}  // namespace

// ------------------------------------------------------------------------------------------------
// The registry file

Dword EmulatedWinSystem::LoadRegistry(RegistryTree*& tree) {
    const fs::path file = root_ / kRegistryFile;
    // Taken before the read: should the file change in between, the next call reads it again.
    const std::array<std::uint64_t, 4> identity = FileIdentity(file);
    // The cached tree is reused only while the file's stamp matches the one read and is not the
    // value-initialised array. Otherwise the file is read again.
    if (registry_ && identity == registryFile_ && identity != std::array<std::uint64_t, 4>{}) {
        tree = registry_.get();
        return ERROR_SUCCESS;
    }
    // Dropped before reading, so a failed read or parse leaves no tree and the next call tries
    // again.
    registry_.reset();
    std::string text, error;
    if (!ReadTextFile(file, text, error)) {
        Problem(error);
        // A read failure gives ERROR_BADDB, and a parse failure gives ERROR_REGISTRY_CORRUPT.
        return ERROR_BADDB;
    }
    auto parsed = std::make_unique<RegistryTree>();
    if (!ParseRegistryText(text, *parsed, error)) {
        Problem(file.string() + ": " + error);
        return ERROR_REGISTRY_CORRUPT;
    }
    registry_ = std::move(parsed);
    registryFile_ = identity;
    tree = registry_.get();
    return ERROR_SUCCESS;
}

Dword EmulatedWinSystem::WriteRegistry(const RegistryTree& tree) {
    std::string error;
    // Writes the whole tree but leaves the cache and its stamp alone. SaveRegistry and Layout
    // handle those.
    if (!WriteTextFile(root_ / kRegistryFile, FormatRegistryText(tree), error)) {
        Problem(error);
        return ERROR_CANTWRITE;
    }
    return ERROR_SUCCESS;
}

Dword EmulatedWinSystem::SaveRegistry() {
    if (!registry_) return ERROR_BADDB;
    const Dword e = WriteRegistry(*registry_);
    if (e != ERROR_SUCCESS) {
        ForgetRegistry();  // the change never reached the file
        return e;
    }
    // The stamp is taken after this object's own write, so the next LoadRegistry reuses the tree
    // instead of rereading its own output.
    registryFile_ = FileIdentity(root_ / kRegistryFile);
    return ERROR_SUCCESS;
}

void EmulatedWinSystem::ForgetRegistry() { registry_.reset(); }

// ------------------------------------------------------------------------------------------------
// Keys and values

Dword EmulatedWinSystem::KeyPath(HKey key, HKey& root, std::vector<std::string>& path,
                                 Dword& access) const {
    // The predefined roots need no handle entry: they resolve to themselves with an empty path and
    // full access.
    if (key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE ||
        key == HKEY_USERS) {
        root = key;
        path.clear();
        access = KEY_ALL_ACCESS;
        return ERROR_SUCCESS;
    }
    const auto it = keys_.find(static_cast<std::uint32_t>(key));
    if (it == keys_.end()) return ERROR_INVALID_HANDLE;
    root = it->second.root;
    path = it->second.path;
    access = it->second.access;
    return ERROR_SUCCESS;
}

// Parent rights are checked only when a key must be made. Opening existing subkeys needs none, and
// the requested access is recorded as given. The handle keeps the path, not a node, so each later
// call looks it up again.
Dword EmulatedWinSystem::OpenKeyImpl(HKey parent, std::string_view path, Dword access, bool create,
                                     HKey& key) {
    HKey root;
    std::vector<std::string> base, parts;
    Dword parentAccess;
    if (const Dword e = KeyPath(parent, root, base, parentAccess)) return e;
    if (!SplitKeyPath(path, parts)) return ERROR_BAD_PATHNAME;
    LockGuard lock(*this);
    if (lock.error()) return lock.error();
    RegistryTree* tree = nullptr;
    if (const Dword e = LoadRegistry(tree)) return e;
    RegKeyNode* node = tree->Find(root, base);
    // The parent's key was deleted after its handle was opened.
    if (!node) return ERROR_KEY_DELETED;
    bool created = false;
    std::vector<std::string> full = base;
    for (const auto& p : parts) {
        RegKeyNode* next = node->FindSubkey(p);
        if (!next) {
            Dword refused = ERROR_SUCCESS;
            if (!create) {
                refused = ERROR_FILE_NOT_FOUND;
            } else if (!StorableName(p)) {
                refused = ERROR_INVALID_PARAMETER;
            } else if (!(parentAccess & KEY_CREATE_SUB_KEY)) {
                refused = ERROR_ACCESS_DENIED;
            }
            if (refused != ERROR_SUCCESS) {
                // Keys added so far live only in the cached tree. Forgetting it makes the next
                // load reread the file.
                if (created) ForgetRegistry();  // the keys made on the way were never saved
                return refused;
            }
            next = &node->AddSubkey(p);
            created = true;
        }
        node = next;
        // Records the name as stored in the tree rather than the requested text.
        full.push_back(node->name);
    }
    // Saves once for the whole path, however many keys were made.
    if (created) {
        if (const Dword e = SaveRegistry()) return e;
    }
    const std::uint32_t id = nextKey_;
    // Handle ids advance by 4 for each handle opened.
    nextKey_ += 4;
    keys_[id] = {root, std::move(full), access};
    key = HKey{id};
    return ERROR_SUCCESS;
}

Dword EmulatedWinSystem::RegOpenKey(HKey parent, std::string_view path, Dword access, HKey& key) {
    return OpenKeyImpl(parent, path, access, false, key);
}

Dword EmulatedWinSystem::RegCreateKey(HKey parent, std::string_view path, Dword access, HKey& key) {
    return OpenKeyImpl(parent, path, access, true, key);
}

Dword EmulatedWinSystem::RegCloseKey(HKey key) {
    HKey root;
    std::vector<std::string> path;
    Dword access;
    // Predefined roots pass this check and erase nothing, so closing one succeeds. An unknown
    // handle gives ERROR_INVALID_HANDLE.
    if (const Dword e = KeyPath(key, root, path, access)) return e;
    keys_.erase(static_cast<std::uint32_t>(key));
    return ERROR_SUCCESS;
}

Dword EmulatedWinSystem::RegQueryValue(HKey key, std::string_view name, RegValue& value,
                                       Dword bufferSize) {
    return ReadKey(key, KEY_QUERY_VALUE, [&](const RegKeyNode& node) {
        const RegValue* v = node.FindValue(name);
        if (!v) return ERROR_FILE_NOT_FOUND;
        // A size equal to bufferSize fits. On any error, value is left unchanged.
        if (v->ByteSize() > bufferSize) return ERROR_MORE_DATA;
        value = *v;
        return ERROR_SUCCESS;
    });
}

// Unlike ChangeKey, takes no lock and reads through the cache.
Dword EmulatedWinSystem::ReadKey(HKey key, Dword access,
                                 const std::function<Dword(const RegKeyNode&)>& read) {
    HKey root;
    std::vector<std::string> path;
    Dword granted;
    if (const Dword e = KeyPath(key, root, path, granted)) return e;
    // Every requested bit must be granted; a partial grant is refused.
    if ((granted & access) != access) return ERROR_ACCESS_DENIED;
    RegistryTree* tree = nullptr;
    if (const Dword e = LoadRegistry(tree)) return e;
    const RegKeyNode* node = tree->Find(root, path);
    if (!node) return ERROR_KEY_DELETED;
    return read(*node);
}

Dword EmulatedWinSystem::RegEnumKeys(HKey key, std::vector<std::string>& names) {
    names.clear();
    return ReadKey(key, KEY_ENUMERATE_SUB_KEYS, [&](const RegKeyNode& node) {
        for (const auto& sub : node.subkeys) names.push_back(sub->name);
        return ERROR_SUCCESS;
    });
}

Dword EmulatedWinSystem::RegEnumValues(HKey key, std::vector<std::string>& names) {
    names.clear();
    return ReadKey(key, KEY_QUERY_VALUE, [&](const RegKeyNode& node) {
        for (const auto& v : node.values) names.push_back(v.first);
        return ERROR_SUCCESS;
    });
}

// Locks, loads, applies the change, and saves. A failed change drops the cached tree so nothing
// half-done is kept.
Dword EmulatedWinSystem::ChangeKey(HKey key, Dword access,
                                   const std::function<Dword(RegKeyNode&)>& change) {
    HKey root;
    std::vector<std::string> path;
    Dword granted;
    if (const Dword e = KeyPath(key, root, path, granted)) return e;
    if ((granted & access) != access) return ERROR_ACCESS_DENIED;
    LockGuard lock(*this);
    if (lock.error()) return lock.error();
    RegistryTree* tree = nullptr;
    if (const Dword e = LoadRegistry(tree)) return e;
    RegKeyNode* node = tree->Find(root, path);
    if (!node) return ERROR_KEY_DELETED;
    if (const Dword e = change(*node)) {
        ForgetRegistry();  // whatever it did on the way is not saved
        return e;
    }
    return SaveRegistry();
}

Dword EmulatedWinSystem::RegSetValue(HKey key, std::string_view name, const RegValue& value) {
    // The name is checked before the lock is taken or the file read.
    if (!StorableName(name)) return ERROR_INVALID_PARAMETER;
    return ChangeKey(key, KEY_SET_VALUE, [&](RegKeyNode& node) {
        node.SetValue(name, value);
        return ERROR_SUCCESS;
    });
}

Dword EmulatedWinSystem::RegDeleteKey(HKey key, std::string_view name) {
    std::vector<std::string> parts;
    if (!SplitKeyPath(name, parts)) return ERROR_BAD_PATHNAME;
    // An empty name would delete the key itself, so it is refused.
    if (parts.empty()) return ERROR_ACCESS_DENIED;
    // An access mask of 0 always passes the check in ChangeKey, so any handle may delete.
    return ChangeKey(key, 0, [&](RegKeyNode& base) {
        RegKeyNode* node = &base;
        // Walks every part but the last from the handle's key. The last part is the key removed.
        for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
            node = node->FindSubkey(parts[i]);
            if (!node) return ERROR_FILE_NOT_FOUND;
        }
        const RegKeyNode* victim = node->FindSubkey(parts.back());
        if (!victim) return ERROR_FILE_NOT_FOUND;
        // The NT kinds refuse a key that still has subkeys. Windows 95 lets it go.
        if (kind_ != OS_WIN95 && !victim->subkeys.empty()) return ERROR_ACCESS_DENIED;
        node->RemoveSubkey(parts.back());
        return ERROR_SUCCESS;
    });
}

Dword EmulatedWinSystem::RegDeleteValue(HKey key, std::string_view name) {
    return ChangeKey(key, KEY_SET_VALUE, [&](RegKeyNode& node) {
        // A missing value returns an error, so ChangeKey drops the cache even though nothing
        // changed.
        return node.RemoveValue(name) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

}  // namespace folio::win
