#include "generator/PageWriter.h"

#include <utility>

namespace folio {

PageWriter::PageWriter(std::size_t maxBytes) : maxBytes_(maxBytes), worker_([this] { Work(); }) {}

PageWriter::~PageWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

void PageWriter::Submit(std::unique_ptr<ChangedFileWriter> file, std::string bytes) {
    std::unique_lock<std::mutex> lock(mutex_);
    // A page larger than the limit still goes, alone.
    changed_.wait(lock,
                  [&] { return waitingBytes_ == 0 || waitingBytes_ + bytes.size() <= maxBytes_; });
    waitingBytes_ += bytes.size();
    jobs_.push_back({std::move(file), std::move(bytes)});
    lock.unlock();
    changed_.notify_all();
}

std::vector<PageWriter::Outcome> PageWriter::Collect(bool wait) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (wait) changed_.wait(lock, [&] { return jobs_.empty() && busy_ == 0; });
    return std::exchange(done_, {});
}

void PageWriter::Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
        if (jobs_.empty()) return;  // stopped, and nothing left
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        waitingBytes_ -= job.bytes.size();
        ++busy_;
        const bool drop = failed_;
        lock.unlock();
        changed_.notify_all();

        Outcome outcome;
        if (drop) {
            outcome.dropped = true;
            job.file.reset();  // an empty page made for it goes again
        } else {
            outcome.outcome = job.file->Finish(job.bytes, outcome.error);
        }
        job = {};

        lock.lock();
        if (outcome.outcome == WriteOutcome::Failed && !outcome.dropped) failed_ = true;
        done_.push_back(std::move(outcome));
        --busy_;
        changed_.notify_all();
    }
}

}  // namespace folio
