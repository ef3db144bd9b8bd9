/*
 * Turns the FOLIO_CHECK_KINDS table into name and level lookups, and prints findings in order as
 * terminal text or as JSON. Paths and messages are held in Windows-1252 and are converted for each
 * output form.
 */
#include "check/CheckFindings.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/CodePage.h"

namespace folio {

const char* CheckKindName(CheckKind kind) {
    switch (kind) {
// Each row of the table becomes one case that returns its text.
#define FOLIO_CHECK_KIND_NAME(name, text, level) \
    case CheckKind::name:                        \
        return text;
        FOLIO_CHECK_KINDS(FOLIO_CHECK_KIND_NAME)
#undef FOLIO_CHECK_KIND_NAME
    }
    // Reached only for a value outside the enum.
    return "";
}

CheckLevel CheckKindLevel(CheckKind kind) {
    switch (kind) {
#define FOLIO_CHECK_KIND_LEVEL(name, text, level) \
    case CheckKind::name:                         \
        return CheckLevel::level;
        FOLIO_CHECK_KINDS(FOLIO_CHECK_KIND_LEVEL)
#undef FOLIO_CHECK_KIND_LEVEL
    }
    // A value outside the enum counts as an error.
    return CheckLevel::Error;
}

const char* CheckLevelName(CheckLevel level) {
    return level == CheckLevel::Error ? "error" : "warning";
}

bool HasErrors(const std::vector<CheckFinding>& findings) {
    // False for an empty list, or for warnings only.
    return std::any_of(findings.begin(), findings.end(),
                       [](const CheckFinding& f) { return f.Level() == CheckLevel::Error; });
}

std::string FindingsText(const std::vector<CheckFinding>& findings) {
    std::string out;
    for (const CheckFinding& f : findings) {
        // Kind and level names are ASCII; only the path and the message need converting.
        out += Cp1252ToTerminalText(f.path);
        out.append(": ").append(CheckLevelName(f.Level())).append(" ");
        out.append(CheckKindName(f.kind)).append(": ");
        out.append(Cp1252ToTerminalText(f.message)).append("\n");
    }
    return out;
}

std::string FindingsJson(const std::vector<CheckFinding>& findings) {
    nlohmann::json list = nlohmann::json::array();
    for (const CheckFinding& f : findings) {
        list.push_back({{"path", Cp1252ToUtf8(f.path)},
                        {"kind", CheckKindName(f.kind)},
                        {"level", CheckLevelName(f.Level())},
                        {"message", Cp1252ToUtf8(f.message)}});
    }
    // Indented by 2 spaces, with a final newline like the text form.
    return nlohmann::json{{"findings", std::move(list)}}.dump(2) + "\n";
}

}  // namespace folio
