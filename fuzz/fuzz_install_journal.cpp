// Feeds arbitrary bytes to the journal's readers: the guard parser, ReadJournal and
// PendingIntents. A guard that is read writes back as the same text; every intent read is one
// setup writes, with its guard's kind and its line's shape, found whole in the input; every
// record skipped begins a line; a pending intent is one of those read, placed after a line of
// the log.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "record/InstallJournal.h"

namespace {

using folio::fuzz::Check;
using namespace folio::record;

// A log as setup writes one, for the intents to be placed in.
constexpr std::string_view kLog =
    "Demo\r\ndir C:\\Demo\r\nfile 0 0 C:\\Demo\\a.txt\r\ninc C:\\WINNT\\system32\\S.DLL\r\n";

void CheckPending(std::string_view log, const JournalContents& journal) {
    const std::size_t lines = static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n'));
    for (const PendingIntent& p : PendingIntents(log, journal)) {
        Check(p.afterLine >= 1 && static_cast<std::size_t>(p.afterLine) <= lines + 1,
              "pending intent placed outside the log");
        Check(std::any_of(journal.intents.begin(), journal.intents.end(),
                          [&](const JournalContents::Intent& i) { return i.line == p.line; }),
              "pending intent that was never read");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    if (const auto guard = JournalGuard::Parse(input)) {
        Check(guard->Text() == input, "guard does not write back as read");
    }

    const JournalContents journal = ReadJournal(input);
    for (const JournalContents::Intent& intent : journal.intents) {
        Check(IntentFitsGuard(intent.guard, intent.line), "intent of a shape setup never writes");
        Check(intent.line.find_first_of("\r\n") == std::string::npos, "line end inside a line");
        const std::string record = SealedRecord("I " + std::to_string(intent.logSize) + " " +
                                                intent.guard.Text() + " " + intent.line) +
                                   "\r\n";
        Check(input.find(record) != std::string_view::npos, "intent not found whole in the input");
    }
    for (const std::uint64_t offset : journal.malformed) {
        Check(offset < size && (offset == 0 || input[offset - 1] == '\n'),
              "skipped record does not begin a line");
    }
    CheckPending(kLog, journal);
    CheckPending(input, journal);
    return 0;
}
