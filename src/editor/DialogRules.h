// The decisions of the editor's dialogs that need no window: how a combo shows a stored text,
// what the tag field accepts, what the number fields accept and which radio buttons are on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "generator/PictureFiles.h"

namespace folio {

// The combo-string exchange: the index of the first entry that begins with `stored` without
// regard to case, or -1 when none does (the stored text then goes into the edit field). An
// empty stored text selects nothing.
int FindComboString(const std::vector<std::string>& entries, std::string_view stored);

// The live check of a tag field (the tag rule of site/PageAddress.h as a tag is typed): among
// its first 32 characters, letters A-Z and a-z, digits, "_" and "-" pass. At the first one that
// does not, the text is cut there (everything after it is gone too) and the result is the
// shortened text, which the dialog writes back with the exclamation beep. Nothing when the text
// passes.
std::optional<std::string> CheckTagText(std::string_view text);

// An integer as the dialogs' number fields read it: blanks around it, one sign, decimal digits,
// within the range of a 32-bit int. Nothing for anything else.
std::optional<std::int32_t> ParseDialogInteger(std::string_view text);

// The messages of the number fields and of the tag's length.
inline constexpr const char* kIntegerMessage = "Please enter an integer.";
inline constexpr const char* kExpireRangeMessage = "Please enter an integer between 0 and 30.";
inline constexpr const char* kTagLengthMessage = "Enter no more than 63 characters.";

// The object dialog's "Auto expire after" range.
inline constexpr std::int32_t kExpireDaysMin = 0;
inline constexpr std::int32_t kExpireDaysMax = 30;
inline bool ExpireDaysInRange(std::int32_t days) {
    return days >= kExpireDaysMin && days <= kExpireDaysMax;
}

// Bit `index` of a dialog's allowed mask enables its radio button `index` (0, 1 or 2).
inline bool RadioEnabled(int allowed, int index) { return ((allowed >> index) & 1) != 0; }

// The tags the "Insert Link" and "Insert Image" commands put into the body text. The address,
// the file name and the alternative text are attribute values: "&", "\"" and "<" in them are
// written as entities, so that a query string ("a.cgi?x=1&y=2") stays one valid attribute.
// The image tag is valid HTML 4.01: it always has an ALT, and no end tag; its size is written
// when it is known.
std::string LinkTag(std::string_view reference, std::string_view description);
std::string ImageTag(std::string_view fileName, std::string_view altText,
                     std::optional<PictureSize> size = std::nullopt);

// Combos list their entries sorted without regard to case; equal names keep their order.
void SortComboEntries(std::vector<std::string>& entries);

}  // namespace folio
