/*
 * Checks a generated page by writing it, transcoded to UTF-8, into a new scratch folder with a
 * catalog that points OpenSP at locally installed HTML 4.01 DTDs, then running onsgmls there
 * through the shell. Its stderr lines become "LINE:COLUMN: message" entries. A missing tool or
 * missing DTDs give a report with `ran` false and a `problem`, never an error entry. ErrorMessage
 * then drops the position so that kinds of errors can be compared.
 */
#include "HtmlValidator.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/CodePage.h"

namespace folio::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDtdDir = "/usr/share/xml/w3c-sgml-lib/schema/dtd/REC-html401-19991224";

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Wraps the text in single quotes for the shell; each quote inside closes, escapes and reopens, so
// "it's" becomes 'it'\''s'.
std::string Quote(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

// A catalog that maps the HTML 4.01 public identifiers to Debian's copies of the DTDs, and the
// SGML declaration of HTML 4 that ships beside this file.
void WriteCatalog(const fs::path& path) {
    const std::string dtd = kDtdDir;
    std::ofstream out(path);
    out << "OVERRIDE YES\n"
        << "SGMLDECL \"" << FOLIO32_TEST_SUPPORT_DIR << "/html4.decl\"\n"
        << "PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"" << dtd << "/loose.dtd\"\n"
        << "PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"" << dtd << "/strict.dtd\"\n"
        << "PUBLIC \"-//W3C//ENTITIES Latin1//EN//HTML\" \"" << dtd << "/HTMLlat1.ent\"\n"
        << "PUBLIC \"-//W3C//ENTITIES Special//EN//HTML\" \"" << dtd << "/HTMLspecial.ent\"\n"
        << "PUBLIC \"-//W3C//ENTITIES Symbols//EN//HTML\" \"" << dtd << "/HTMLsymbol.ent\"\n";
}

}  // namespace

ValidationReport ValidateHtml401(const fs::path& page) {
    ValidationReport report;
    // command -v exits non-zero when onsgmls is not on PATH; this is checked before anything is
    // created, so a missing tool leaves no scratch folder.
    if (std::system("command -v onsgmls >/dev/null 2>&1") != 0) {
        report.problem = "onsgmls is not installed (Debian package opensp)";
        return report;
    }
    if (!fs::exists(fs::path(kDtdDir) / "loose.dtd")) {
        report.problem = "the HTML 4.01 DTDs are not installed (Debian package w3c-sgml-lib)";
        return report;
    }
    // The process id plus a process-wide counter keep folders apart across parallel test processes
    // and repeated calls, e.g. folio32-validate-812-0 then folio32-validate-812-1.
    static std::atomic<int> counter{0};
    const fs::path work =
        fs::temp_directory_path() /
        ("folio32-validate-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::create_directories(work);
    WriteCatalog(work / "catalog");
    {
        // The inner block closes the file, flushing it, before onsgmls reads it.
        std::ofstream out(work / "page.html", std::ios::binary);
        out << Cp1252ToUtf8(Slurp(page));
    }
    // The cd lets the relative names catalog, page.html and errors.txt resolve inside the scratch
    // folder; -s silences normal output, so only errors reach errors.txt.
    const std::string command =
        "cd " + Quote(work.string()) +
        " && SP_CHARSET_FIXED=YES SP_ENCODING=utf-8 onsgmls -s -c catalog page.html "
        ">/dev/null 2>errors.txt";
    const int rc = std::system(command.c_str());
    std::istringstream lines(Slurp(work / "errors.txt"));
    // The folder is removed once the errors are read and before they are parsed, so parsing cannot
    // leave it behind.
    fs::remove_all(work);
    report.ran = true;
    // Each line reads "onsgmls:page.html:LINE:COLUMN:E: message".
    for (std::string line; std::getline(lines, line);) {
        const std::string prefix = "page.html:";
        const std::size_t at = line.find(prefix);
        std::string rest = at == std::string::npos ? line : line.substr(at + prefix.size());
        for (const char* kind : {":E: ", ":W: ", ":X: "}) {
            if (const std::size_t k = rest.find(kind); k != std::string::npos) {
                // "onsgmls:page.html:12:5:E: end tag omitted" becomes "12:5: end tag omitted"; k +
                // 4 skips the four-character marker, and only the first marker found is replaced.
                rest = rest.substr(0, k) + ": " + rest.substr(k + 4);
                break;
            }
        }
        report.errors.push_back(rest);
    }
    // A non-zero exit with empty stderr still counts as a failure.
    if (rc != 0 && report.errors.empty())
        report.errors.push_back("onsgmls failed without a message");
    return report;
}

std::string ErrorMessage(const std::string& line) {
    // Cuts at the first ": ", which follows the column because "12:5" has no space, so "12:5: x"
    // gives "x"; a line without it comes back whole.
    const std::size_t colon = line.find(": ");
    return colon == std::string::npos ? line : line.substr(colon + 2);
}

}  // namespace folio::test
