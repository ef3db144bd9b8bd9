#include "check/SiteReferences.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "check/CheckHelpers.h"
#include "platform/CodePage.h"

namespace folio {

using check::EndsWithNoCase;

void AppendHrefValues(std::string_view html, std::vector<std::string_view>& out) {
    // An "=" is rarer than any letter of the name, so the text is searched for it.
    std::size_t eq = html.find('=');
    while (eq != std::string_view::npos) {
        std::size_t name = eq;
        while (name > 0 && (html[name - 1] == ' ' || html[name - 1] == '\t' ||
                            html[name - 1] == '\n' || html[name - 1] == '\r')) {
            --name;
        }
        const bool isHref =
            name >= 4 && CompareNoCase(html.substr(name - 4, 4), "href") == 0 &&
            (name == 4 || !std::isalnum(static_cast<unsigned char>(html[name - 5])));
        std::size_t next = eq + 1;
        if (isHref) {
            std::size_t v = html.find_first_not_of(" \t\r\n", eq + 1);
            if (v != std::string_view::npos) {
                std::size_t end;
                if (html[v] == '"' || html[v] == '\'') {
                    const char quote = html[v++];
                    end = html.find(quote, v);
                    if (end == std::string_view::npos) end = html.size();
                    next = end;
                } else {
                    end = html.find_first_of(" \t\r\n>", v);
                    if (end == std::string_view::npos) end = html.size();
                    next = end;
                }
                out.push_back(html.substr(v, end - v));
            }
        }
        eq = next < html.size() ? html.find('=', next) : std::string_view::npos;
    }
}

bool HoldsContentsMacro(std::string_view text) {
    // ConvertText drops every CR before it looks for macros.
    std::string withoutCr;
    if (text.find('\r') != std::string_view::npos) {
        withoutCr.reserve(text.size());
        for (const char c : text) {
            if (c != '\r') withoutCr += c;
        }
        text = withoutCr;
    }
    for (std::size_t at = text.find("[$"); at != std::string_view::npos;
         at = text.find("[$", at)) {
        const char c = at + 2 < text.size() ? text[at + 2] : '\0';
        if (c == 'i' || c == 'I') return true;
        at += c == '$' ? 3 : 2;  // "[$$" is a literal "[$"
    }
    return false;
}

bool ParseSiteReference(std::string_view value, SiteReference& out) {
    out = {};
    if (value.empty()) return false;
    const std::size_t hash = value.find('#');
    const std::string_view file = value.substr(0, std::min(hash, value.size()));
    // An address (a scheme before any path), a folder or a query is no page of this site.
    if (file.find_first_of(":/\\?") != std::string_view::npos) return false;
    if (!file.empty() && !EndsWithNoCase(file, ".htm") && !EndsWithNoCase(file, ".html") &&
        !EndsWithNoCase(file, "[$f]") && !EndsWithNoCase(file, "[$f")) {
        return false;
    }
    if (file.empty() && hash == std::string_view::npos) return false;
    out.file = file;
    if (hash != std::string_view::npos) {
        out.hasAnchor = true;
        out.anchor = value.substr(hash + 1);
    }
    return true;
}

}  // namespace folio
