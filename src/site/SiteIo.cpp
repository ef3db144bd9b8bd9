#include "site/SiteIo.h"

#include "platform/CodePage.h"
#include "site/PageAddress.h"
#include "site/SiteRecords.h"

namespace folio {

std::optional<SiteFormat> SiteFormatOf(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    LowerAscii(ext);
    if (ext == ".json") return SiteFormat::Json;
    if (ext == ".fol") return SiteFormat::Fol;
    return std::nullopt;
}

std::string UnknownFormatMessage(const std::string& name) {
    return name + ": unknown format; the file name must end in .fol or .json";
}

bool LoadSite(const std::filesystem::path& path, SiteFormat format, SiteContents& site,
              std::int32_t now, std::string& error, FileVersion* version) {
    const os::FileStamp before = version ? os::StampOf(path) : os::FileStamp{};
    const bool ok = format == SiteFormat::Fol ? LoadSiteFile(path, site, now, error)
                                              : LoadSiteJsonFile(path, site, now, error);
    if (!ok || !version) return ok;
    if (!ReadFileVersion(path, *version, error)) return false;
    // Changed while it was read: what was read may be neither state, so no state matches.
    if (version->stamp != before) version->stamp = {};
    return true;
}

namespace {

// Where a string of the site is kept, for a message: "Index/news: info.template".
struct Place {
    const SiteItem* item = nullptr;  // null: `record` names the place
    const char* record = nullptr;
    const char* prefix = "";
    const char* field = "";

    std::string Text() const {
        // A tag can be as long as any text: a message shows the start of the path.
        constexpr std::size_t kShown = 200;
        std::string object = item ? TagPath(item) : record;
        if (object.size() > kShown) object = object.substr(0, kShown) + "...";
        return object + ": " + prefix + field;
    }
};

// Calls `visit(place, text)` for every string that the writers save.
template <class Visit>
void ForEachString(const CDocProperties& properties, const SiteTree& tree, std::string_view destDir,
                   std::string_view spare, Visit visit) {
    const auto strings = [&visit](const auto& fields, const auto& record, Place place) {
        for (const auto& f : fields) {
            if (f.kind != FieldKind::String) continue;
            place.field = f.name;
            visit(place, std::string_view(record.*f.str));
        }
    };
    strings(kPropertyFields, properties, {nullptr, "document defaults"});
    for (const SiteItem* item = tree.Root(); item; item = SiteTree::NextInPreorder(item)) {
        visit(Place{item, nullptr, "", kTagMember}, std::string_view(item->Label()));
        strings(kNodeFields, *item->Node(), {item});
        strings(kInfoFields, item->Node()->m_Info, {item, nullptr, "info."});
    }
    const auto values = GenerateValues(destDir, spare);
    for (std::size_t i = 0; i < values.size(); ++i) {
        visit(Place{nullptr, "generate settings", "", kGenerateFields[i].name}, values[i]);
    }
}

// More than the JSON text of the site can be, for the cost of a walk over its strings rather
// than a writing: a byte of text takes at most 6 (\u00XX) and every other line at most kLine
// (indentation stops at 16 levels, the longest name, the longest number).
std::uint64_t JsonTextBound(const CDocProperties& properties, const SiteTree& tree,
                            std::string_view destDir, std::string_view spare) {
    constexpr std::uint64_t kLine = 128;
    constexpr std::uint64_t kItemLines = kNodeFields.size() + kInfoFields.size() + 8;
    std::uint64_t bound = (kPropertyFields.size() + properties.m_crCustom.size() + 16) * kLine;
    bound += tree.Count() * kItemLines * kLine;
    ForEachString(properties, tree, destDir, spare,
                  [&bound](const Place&, std::string_view s) { bound += 6 * s.size() + 2; });
    return bound;
}

}  // namespace

std::optional<std::string> WhyFormatCannotHold(SiteFormat format, const CDocProperties& properties,
                                               const SiteTree& tree, std::string_view destDir,
                                               std::string_view spare, const FormatLimits& limits) {
    // The writers would announce a root that is not there.
    if (!tree.Root()) return "the site has no items; a site needs at least its root page";
    std::optional<std::string> why;
    if (format == SiteFormat::Fol) {
        ForEachString(properties, tree, destDir, spare,
                      [&](const Place& place, std::string_view s) {
                          if (!why && s.size() > limits.folString) {
                              why = place.Text() + ": " + std::to_string(s.size()) +
                                    " bytes, more than the " + std::to_string(limits.folString) +
                                    " a string of a .fol site can hold";
                          }
                      });
        return why;
    }
    // Only a site that may come near the limit is counted exactly, by writing it to nowhere.
    if (JsonTextBound(properties, tree, destDir, spare) <= limits.jsonText) return why;
    std::uint64_t size = 0;
    WriteSiteJson([&size](std::string_view block) { size += block.size(); }, properties, tree,
                  destDir, spare);
    if (size <= limits.jsonText) return why;
    // No one field is to blame; the longest is the one to look at first.
    std::optional<Place> longest;
    std::size_t longestSize = 0;
    ForEachString(properties, tree, destDir, spare, [&](const Place& place, std::string_view s) {
        if (!longest || s.size() > longestSize) {
            longest = place;
            longestSize = s.size();
        }
    });
    return longest->Text() + ": " + std::to_string(longestSize) +
           " bytes, the longest field of a JSON text of " + std::to_string(size) +
           " bytes, more than the " + std::to_string(limits.jsonText) + " a .json site can hold";
}

SaveOutcome SaveSite(const std::filesystem::path& path, SiteFormat format,
                     const CDocProperties& properties, const SiteTree& tree,
                     std::string_view destDir, std::string_view spare, const SaveChecks& checks,
                     std::string& error, FileVersion* written) {
    if (const std::optional<std::string> why =
            WhyFormatCannotHold(format, properties, tree, destDir, spare, checks.limits)) {
        error = path.string() + ": " + *why;
        return SaveOutcome::Failed;
    }
    AtomicFile file;
    if (!file.Open(path, error)) return SaveOutcome::Failed;
    if (checks.expected || written) file.TrackVersion(checks.expected);
    const auto sink = [&file](std::string_view block) { file.Write(block); };
    if (format == SiteFormat::Fol) {
        ArchiveWriter ar(sink);
        WriteSite(ar, properties, tree, destDir, spare);
    } else {
        WriteSiteJson(sink, properties, tree, destDir, spare);
    }
    AtomicFile::CommitReport report;
    if (!file.Commit(error, &report)) {
        return report.targetChanged ? SaveOutcome::FileChanged : SaveOutcome::Failed;
    }
    if (written) *written = report.written;
    return SaveOutcome::Saved;
}

SaveOutcome SaveSite(const std::filesystem::path& path, SiteFormat format, const SiteContents& site,
                     const SaveChecks& checks, std::string& error, FileVersion* written) {
    return SaveSite(path, format, site.properties, site.tree, site.destDir, site.spare, checks,
                    error, written);
}

}  // namespace folio
