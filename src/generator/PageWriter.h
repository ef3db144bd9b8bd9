// Makes the page files of a generation run beside the expansion of the pages after them: a
// thread of its own makes pages as they are handed over, and the run lends a hand once it has
// expanded them all, so that the kernel's work of creating and writing (or comparing) the
// pages overlaps the expansion and runs on two CPUs where there are two.
//
// The files are left as a run that makes the pages one by one leaves them. What cannot be taken
// back, replacing a page that exists with other bytes, is done for a page only once every page
// before it is made; when a page fails, the pages after it are dropped, and one created anew in
// the meantime is removed again. Handing over costs no system call: the thread is woken only
// once a batch of pages waits (or when the run waits for the end), and the run is held back
// only while too many page bytes wait at a time.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/FileIo.h"

namespace folio {

class PageWriter {
  public:
    // One page: where it goes, what is known of its folder, its bytes (or, with a Prepare, what
    // they are made from).
    struct Page {
        std::filesystem::path path;
        ChangedFileWriter::Hints hints;
        std::string bytes;
    };
    // What became of one page, in the order handed over.
    struct Outcome {
        WriteOutcome outcome = WriteOutcome::Failed;
        bool opened = false;   // false: the file could not be made (the run's "open" error)
        bool dropped = false;  // left as it was: an earlier page failed
        std::string error;     // Failed: the file system's message
    };

    // What makes a page's bytes from what was handed over, on the thread that makes the page.
    using Prepare = std::string (*)(std::string_view);

    // At most `maxBytes` of page bytes wait at a time; the thread is woken for `batch` pages.
    explicit PageWriter(Prepare prepare = nullptr, std::size_t maxBytes = std::size_t{32} << 20,
                        std::size_t batch = 32);
    // Makes the pages handed over (their outcomes are lost), then ends the thread.
    ~PageWriter();
    PageWriter(const PageWriter&) = delete;
    PageWriter& operator=(const PageWriter&) = delete;

    void Submit(Page page);
    // A page has failed: the pages after it will be dropped. Cheap enough to ask for every page.
    bool Failed() const { return failed_.load(std::memory_order_acquire); }
    // Makes every page handed over (helping the thread) and waits for the end; true when one
    // failed.
    bool Drain();
    // Drain(), then the outcomes of the pages handed over since the last call, in order.
    std::vector<Outcome> Finish();

  private:
    struct Slot {
        Page page;
        Outcome outcome;
        bool finished = false;
    };
    bool ThreadHasWork() const;
    // Makes the next page not taken yet; false when there is none. Called with `lock` held.
    bool MakeNext(std::unique_lock<std::mutex>& lock);
    Outcome Make(Slot& slot, std::size_t index, std::unique_lock<std::mutex>& lock);
    void Work();

    const Prepare prepare_;
    const std::size_t maxBytes_;
    const std::size_t batch_;
    std::mutex mutex_;
    std::condition_variable work_;     // the thread waits here for pages
    std::condition_variable settled_;  // the run, and a page waiting for those before it
    std::deque<Slot> slots_;           // from the first page not returned by Finish
    std::size_t base_ = 0;             // the number of the first slot
    std::size_t next_ = 0;             // the first page not taken (a number, not a slot)
    std::size_t finished_ = 0;         // the pages before this number are all finished
    std::size_t firstFailed_ = SIZE_MAX;
    std::size_t waitingBytes_ = 0;  // of the pages not taken
    std::size_t waiters_ = 0;       // threads waiting on settled_
    bool threadIdle_ = false;
    bool flush_ = false;  // wake the thread for any page, not only for a batch
    bool stop_ = false;
    std::atomic<bool> failed_{false};
    std::thread thread_;
};

}  // namespace folio
