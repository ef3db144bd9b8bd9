#include "generator/PageWriter.h"

#include <exception>
#include <system_error>
#include <utility>

namespace folio {

PageWriter::PageWriter(Prepare prepare, std::size_t maxBytes, std::size_t batch)
    : prepare_(prepare),
      maxBytes_(maxBytes),
      batch_(batch == 0 ? 1 : batch),
      thread_([this] { Work(); }) {}

PageWriter::~PageWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    work_.notify_one();
    thread_.join();
}

bool PageWriter::ThreadHasWork() const {
    const std::size_t untaken = base_ + slots_.size() - next_;
    return untaken != 0 && (flush_ || stop_ || untaken >= batch_ || waiters_ != 0);
}

void PageWriter::Submit(Page page) {
    std::unique_lock<std::mutex> lock(mutex_);
    // A page larger than the limit still goes, alone. While the run waits, the thread works
    // on whatever waits, batch or not.
    while (waitingBytes_ != 0 && waitingBytes_ + page.bytes.size() > maxBytes_) {
        ++waiters_;
        if (threadIdle_) work_.notify_one();
        settled_.wait(lock);
        --waiters_;
    }
    waitingBytes_ += page.bytes.size();
    slots_.push_back({std::move(page), {}, false});
    const bool wake = threadIdle_ && base_ + slots_.size() - next_ == batch_;
    lock.unlock();
    if (wake) work_.notify_one();
}

PageWriter::Outcome PageWriter::Make(Slot& slot, std::size_t index,
                                     std::unique_lock<std::mutex>& lock) {
    Outcome outcome;
    try {
        if (prepare_) slot.page.bytes = prepare_(slot.page.bytes);
        ChangedFileWriter file;
        outcome.opened = file.Open(slot.page.path, outcome.error, slot.page.hints);
        if (!outcome.opened) return outcome;
        if (file.IsNew()) {
            // Created here: removed again should a page before it fail.
            outcome.outcome = file.Finish(slot.page.bytes, outcome.error);
            return outcome;
        }
        if (CompareFileWith(slot.page.path, slot.page.bytes) == FileComparison::Same) {
            outcome.outcome = WriteOutcome::Unchanged;
            return outcome;
        }
        // Replacing a page cannot be taken back: only once every page before it is made.
        lock.lock();
        ++waiters_;
        settled_.wait(lock, [&] { return finished_ == index; });
        --waiters_;
        const bool drop = firstFailed_ < index;
        lock.unlock();
        if (drop) {
            outcome.dropped = true;
            return outcome;
        }
        outcome.outcome = file.Finish(slot.page.bytes, outcome.error);
    } catch (const std::exception& e) {
        // Paths and messages are made here: running out of memory fails the page.
        if (lock.owns_lock()) lock.unlock();
        outcome.outcome = WriteOutcome::Failed;
        outcome.error = slot.page.path.string() + ": " + e.what();
    }
    return outcome;
}

bool PageWriter::MakeNext(std::unique_lock<std::mutex>& lock) {
    if (next_ == base_ + slots_.size()) return false;
    const std::size_t index = next_++;
    Slot& slot = slots_[index - base_];  // a deque's elements stay where they are as it grows
    waitingBytes_ -= slot.page.bytes.size();
    const bool drop = firstFailed_ < index;
    if (waiters_ != 0) settled_.notify_all();  // room for the run's next page
    lock.unlock();

    Outcome outcome;
    if (drop) {
        outcome.dropped = true;
    } else {
        outcome = Make(slot, index, lock);
    }
    std::string().swap(slot.page.bytes);

    lock.lock();
    if (!outcome.dropped && outcome.outcome == WriteOutcome::Failed && index < firstFailed_) {
        firstFailed_ = index;
        failed_.store(true, std::memory_order_release);
    }
    slot.outcome = std::move(outcome);
    slot.finished = true;
    while (finished_ < base_ + slots_.size() && slots_[finished_ - base_].finished) ++finished_;
    if (waiters_ != 0) settled_.notify_all();
    return true;
}

void PageWriter::Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (!ThreadHasWork()) {
            if (stop_) return;
            threadIdle_ = true;
            work_.wait(lock, [&] { return stop_ || ThreadHasWork(); });
            threadIdle_ = false;
            continue;
        }
        MakeNext(lock);
    }
}

bool PageWriter::Drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    flush_ = true;
    if (threadIdle_) work_.notify_one();
    while (MakeNext(lock)) {
    }
    ++waiters_;
    settled_.wait(lock, [&] { return finished_ == base_ + slots_.size(); });
    --waiters_;
    flush_ = false;
    return firstFailed_ != SIZE_MAX;
}

std::vector<PageWriter::Outcome> PageWriter::Finish() {
    Drain();
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Outcome> outcomes;
    outcomes.reserve(slots_.size());
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        Outcome& outcome = slots_[i].outcome;
        if (base_ + i > firstFailed_ && !outcome.dropped) {
            // Made beside the page that failed, which a run stops at: a page created anew goes
            // again; one left unchanged was never touched.
            if (outcome.opened && outcome.outcome == WriteOutcome::Created) {
                std::error_code ignored;
                std::filesystem::remove(slots_[i].page.path, ignored);
            }
            outcome = {};
            outcome.dropped = true;
        }
        outcomes.push_back(std::move(outcome));
    }
    base_ += slots_.size();
    slots_.clear();
    return outcomes;
}

}  // namespace folio
