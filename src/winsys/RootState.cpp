// The root's state file, winroot.json: its JSON form, loaded and saved under the root's lock.
#include "winsys/RootState.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/FileIo.h"
#include "winsys/HostFiles.h"

namespace fs = std::filesystem;

namespace folio::win {

using namespace emulated;

namespace {

// Each Windows-1252 string goes out as UTF-8 through Utf8, and the field names written here (icon
// for iconPath, for one) must match the ones FromJson reads. The attribute map becomes an object
// keyed by path, in the map's sorted order.
nlohmann::json ToJson(const RootState& s) {
    nlohmann::json j;
    j["kind"] = OsKindName(s.kind);
    j["user"] = Utf8(s.user);
    nlohmann::json attrs = nlohmann::json::object();
    for (const auto& [path, bits] : s.attributes) attrs[Utf8(path)] = bits;
    j["attributes"] = attrs;
    nlohmann::json inUse = nlohmann::json::array(), denied = nlohmann::json::array();
    for (const auto& p : s.faults.inUse) inUse.push_back(Utf8(p));
    for (const auto& p : s.faults.denied) denied.push_back(Utf8(p));
    j["faults"] = {{"inUse", inUse},
                   {"denied", denied},
                   {"diskFull", s.faults.diskFull},
                   {"progmanStopped", s.faults.progmanStopped}};
    nlohmann::json groups = nlohmann::json::array();
    for (const auto& g : s.progman.groups) {
        nlohmann::json items = nlohmann::json::array();
        for (const auto& it : g.items) {
            items.push_back({{"name", Utf8(it.name)},
                             {"command", Utf8(it.command)},
                             {"icon", Utf8(it.iconPath)},
                             {"iconIndex", it.iconIndex},
                             {"x", it.x},
                             {"y", it.y},
                             {"directory", Utf8(it.directory)}});
        }
        groups.push_back({{"name", Utf8(g.name)}, {"file", Utf8(g.file)}, {"items", items}});
    }
    j["progman"] = {{"current", Utf8(s.progman.current)},
                    {"replaceAt", s.progman.replaceAt},
                    {"groups", groups}};
    return j;
}

// Throws (nlohmann's exceptions or std::runtime_error) on a malformed document; the caller
// turns that into a message naming the file.
RootState FromJson(const nlohmann::json& j) {
    // Converts a JSON string back to Windows-1252, throwing when the value is not a string or
    // holds a character that code page lacks.
    auto text = [](const nlohmann::json& v) {
        std::string out;
        if (!FromUtf8(v.get<std::string>(), out)) {
            throw std::runtime_error("text not representable in Windows-1252");
        }
        return out;
    };
    RootState s;
    // Every field is read with at(), so a missing key throws instead of taking a default; a kind
    // that parses to OS_OTHER is refused.
    s.kind = ParseOsKind(j.at("kind").get<std::string>());
    if (s.kind == OS_OTHER) throw std::runtime_error("unknown kind");
    s.user = text(j.at("user"));
    for (const auto& [path, bits] : j.at("attributes").items()) {
        std::string p;
        if (!FromUtf8(path, p)) throw std::runtime_error("bad attribute path");
        s.attributes[p] = bits.get<Dword>();
    }
    const auto& f = j.at("faults");
    for (const auto& p : f.at("inUse")) s.faults.inUse.push_back(text(p));
    for (const auto& p : f.at("denied")) s.faults.denied.push_back(text(p));
    s.faults.diskFull = f.at("diskFull").get<bool>();
    s.faults.progmanStopped = f.at("progmanStopped").get<bool>();
    const auto& pm = j.at("progman");
    s.progman.current = text(pm.at("current"));
    s.progman.replaceAt = pm.at("replaceAt").get<int>();
    for (const auto& g : pm.at("groups")) {
        // Items are appended to the group before it is moved into the list, keeping file order.
        PmGroup group{text(g.at("name")), text(g.at("file")), {}};
        for (const auto& it : g.at("items")) {
            PmItem item;
            item.name = text(it.at("name"));
            item.command = text(it.at("command"));
            item.iconPath = text(it.at("icon"));
            item.iconIndex = it.at("iconIndex").get<int>();
            item.x = it.at("x").get<int>();
            item.y = it.at("y").get<int>();
            item.directory = text(it.at("directory"));
            group.items.push_back(std::move(item));
        }
        s.progman.groups.push_back(std::move(group));
    }
    return s;
}

}  // namespace

// A read failure is reported through Problem as ReadTextFile words it, while a parse or conversion
// error, any std::exception, is reported with the file name. `state` is assigned only after
// FromJson returns, so on failure it keeps its content.
Dword EmulatedWinSystem::LoadState(RootState& state) {
    const fs::path file = root_ / kStateFile;
    std::string text, error;
    if (!ReadTextFile(file, text, error)) {
        Problem(error);
        return ERROR_GEN_FAILURE;
    }
    try {
        // nlohmann::json::parse throws on malformed JSON, which the same catch turns into the
        // damaged message.
        state = FromJson(nlohmann::json::parse(text));
    } catch (const std::exception& e) {
        Problem(file.string() + ": damaged: " + e.what());
        return ERROR_GEN_FAILURE;
    }
    return ERROR_SUCCESS;
}

// Writes the JSON indented one space per level with a final newline; a failed write returns
// ERROR_WRITE_FAULT rather than the load side's ERROR_GEN_FAILURE.
Dword EmulatedWinSystem::SaveState(const RootState& state) {
    std::string error;
    if (!WriteTextFile(root_ / kStateFile, ToJson(state).dump(1) + "\n", error)) {
        Problem(error);
        return ERROR_WRITE_FAULT;
    }
    return ERROR_SUCCESS;
}

}  // namespace folio::win
