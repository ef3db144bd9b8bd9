// The journal beside the uninstall log (.UnInst.jnl). The log records a change after it was made,
// in the lines and order the uninstaller has always read; a setup killed between a change and its
// log line would leave that change behind for good. So setup first writes down here what it is
// about to do (an intent, with what the uninstaller must check before it takes the change back),
// then does it, then writes the log line. An intent whose line never reached the log is still
// pending, and the uninstaller replays it at the place in the log where its line would have
// been. The uninstaller in turn records here which steps it finished, so that an uninstall that
// was stopped and is run again neither repeats nor misses one; a shared file's counter in
// particular is lowered once.
//
// The journal is text, one record per line, only ever appended to:
//   I <log size> <guard> <log line>   an intent, written when the log had <log size> bytes
//   X <record offset>                 the intent at that offset of the journal was given up
//   D <step>                          the uninstaller finished step <step> of its replay
//   L <step> <count>                  it is about to lower a counter that stands at <count>
// Each record ends with " ~" and the CRC-32 of what comes before, in eight lowercase
// hexadecimal digits, then CR LF: a record damaged in any one byte fails its check and is
// skipped. A last record without its line end was cut off by a kill before anything it
// announced began, and is ignored. An intent's guard kind goes with one kind of line
// only (`-` with "dir" and "key", "aside" with "aside", "count" with "inc", "copy" with "file",
// "make" with "file 0 0"); anything setup never writes is damage, skipped by the reader.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "record/LogFormat.h"
#include "winsys/WinSystem.h"

namespace folio::record {

// The journal that goes with a log: beside it, named as the log with ".jnl" for ".inf".
std::string JournalPathFor(std::string_view logPath);

// Where an existing copy waits while its replacement is copied in.
std::string AsideName(std::string_view path);

// The size and time of a file, as the copy of a file keeps them.
struct FileStamp {
    std::uint64_t size = 0;
    win::FileTime time = 0;
    bool operator==(const FileStamp&) const = default;
};

// What tells the uninstaller whether an intent was carried out, and so whether it may take it
// back without touching anything that is not the product's.
struct JournalGuard {
    enum class Kind {
        Always,  // a folder or key that did not exist: taking it back is safe either way
        Copy,    // a file copied from a source: done when the target has the source's stamp
        Make,    // a file made afresh (a shortcut): done when the target changed
        Count,   // a counter raised by one: done when it stands one above `count`
        Aside,   // an existing copy set aside ("aside <path>", never logged): put back when
                 // its path is empty, else dropped
    };
    enum class Before { Missing, Present, Unknown };

    Kind kind = Kind::Always;
    Before before = Before::Missing;  // Copy, Make: the target before the change
    FileStamp old;                    // Copy, Make: its stamp when Present
    std::optional<FileStamp> source;  // Copy: the source's stamp, when it could be read
    std::optional<win::Dword> count;  // Count: the value before; none when there was none

    std::string Text() const;
    static std::optional<JournalGuard> Parse(std::string_view text);
};

// Appends records to a journal inside the Windows system. Every record is one write, never
// through a symbolic link.
//
// Which records reach the disk before the change they announce: only "L". The registry is
// flushed by every change; a journal record is not, so after a power loss the journal may have
// lost its tail while the changes it announced survived. Every record but "L" is such that
// losing it can only leave something behind: a lost intent leaves its change unrecorded (the
// file or counter stays, as before the journal), a lost "X" leaves an intent whose change was
// never made or was already undone, which its guard tells; a lost "D" repeats a step that is
// harmless to repeat. A lost "L" whose lowering
// survived would lower the counter a second time, and so delete a shared file still in use:
// it is written through to the disk first.
class JournalWriter {
  public:
    JournalWriter(win::WinSystem& sys, std::string path) : sys_(sys), path_(std::move(path)) {}
    const std::string& Path() const { return path_; }

    // Starts afresh: removes a journal left by an earlier log.
    win::Dword Reset();
    // Records an intent; `mark` receives what Cancel takes.
    win::Dword Intend(std::uint64_t logSize, const JournalGuard& guard, std::string_view line,
                      std::uint64_t& mark);
    win::Dword Cancel(std::uint64_t mark);
    win::Dword Done(std::size_t step);
    win::Dword Lower(std::size_t step, win::Dword count);
    // Removes the journal.
    win::Dword Remove();

  private:
    win::Dword Append(const std::string& record, std::uint64_t* offset = nullptr,
                      bool durable = false);

    win::WinSystem& sys_;
    std::string path_;
    std::optional<std::uint64_t> size_;  // known after the first write
};

// A journal as read back.
struct JournalContents {
    struct Intent {
        std::uint64_t logSize = 0;
        JournalGuard guard;
        std::string line;
    };
    std::vector<Intent> intents;                // those not given up, in the order written
    std::set<std::size_t> done;                 // steps the uninstaller finished
    std::map<std::size_t, win::Dword> lowered;  // steps about to lower a counter: its value then
    std::vector<std::uint64_t> malformed;       // offsets of the records skipped as damaged
};

// A record as it is written, without its line end: `record` and its check.
std::string SealedRecord(std::string_view record);

// Whether `line` is what setup writes with an intent of `guard`'s kind.
bool IntentFitsGuard(const JournalGuard& guard, std::string_view line);
// Whether `path` is a full Windows path as setup writes one ("C:\dir\name"): no empty, "." or
// ".." component, no name ending in a dot or a space, no character Windows refuses in a name.
bool IsWindowsPath(std::string_view path);

// Reads a journal's bytes as they are on disk. Records it cannot read are skipped and listed.
JournalContents ReadJournal(std::string_view disk);

// An intent whose log line is not in the log after the place where the intent was written.
struct PendingIntent {
    int afterLine = 0;  // the number of the log line it follows (1: the product line)
    JournalGuard guard;
    std::string line;
};

// The intents of `journal` that `logDisk` (the log's bytes as they are on disk) does not
// record as done.
std::vector<PendingIntent> PendingIntents(std::string_view logDisk, const JournalContents& journal);

}  // namespace folio::record
