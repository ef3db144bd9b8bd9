// Finishes the page files of a generation run on a thread of its own, so that the kernel's work
// of writing (or comparing) one page overlaps the expansion of the next. Pages are finished in
// the order they were handed over; after one fails, the rest are dropped unfinished (a page
// created empty for them is removed again, as an unfinished ChangedFileWriter does), so that
// the files are left as a run that stopped at the failed page would leave them.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileIo.h"

namespace folio {

class PageWriter {
  public:
    // What became of one page, in the order handed over.
    struct Outcome {
        WriteOutcome outcome = WriteOutcome::Failed;
        std::string error;     // Failed: the message of ChangedFileWriter::Finish
        bool dropped = false;  // not finished: an earlier page failed
    };

    // At most `maxBytes` of page bytes wait at a time; Submit blocks beyond that.
    explicit PageWriter(std::size_t maxBytes = std::size_t{32} << 20);
    // Waits for the pages handed over (their outcomes are lost).
    ~PageWriter();
    PageWriter(const PageWriter&) = delete;
    PageWriter& operator=(const PageWriter&) = delete;

    // Hands over a page: its opened file and its bytes.
    void Submit(std::unique_ptr<ChangedFileWriter> file, std::string bytes);
    // The outcomes of the pages finished since the last call, in order; with `wait`, of every
    // page handed over.
    std::vector<Outcome> Collect(bool wait);

  private:
    struct Job {
        std::unique_ptr<ChangedFileWriter> file;
        std::string bytes;
    };
    void Work();

    std::size_t maxBytes_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    std::size_t waitingBytes_ = 0;
    std::size_t busy_ = 0;  // jobs taken by the worker and not yet finished
    std::vector<Outcome> done_;
    bool failed_ = false;
    bool stop_ = false;
    std::thread worker_;
};

}  // namespace folio
