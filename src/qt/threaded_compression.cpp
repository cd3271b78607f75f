#include "qt/threaded_compression.h"

#include <QMetaObject>
#include <QObject>
#include <thread>

namespace tarnwick {

struct ThreadedCompressionRunner::Job {
    std::function<void(const CompressionResult&)> done;
    CompressionResult result; // written by the thread before it ends; read after join()
    std::jthread thread;
};

ThreadedCompressionRunner::ThreadedCompressionRunner(DumpCompressor& compressor)
    : compressor_(compressor), context_(std::make_unique<QObject>()) {}

ThreadedCompressionRunner::~ThreadedCompressionRunner() {
    stopAll();
}

void ThreadedCompressionRunner::run(const CompressionRequest& request,
                                    std::function<void(const CompressionResult&)> done) {
    auto job = std::make_shared<Job>();
    job->done = std::move(done);
    jobs_.push_back(job);
    QObject* context = context_.get();
    Job* raw = job.get();
    // The job outlives its thread: the list holds it until its end is reported.
    job->thread = std::jthread([this, context, raw, request, &compressor = compressor_](std::stop_token stop) {
        raw->result = compressor.compress(request, stop);
        QMetaObject::invokeMethod(
            context,
            [this, raw] {
                for (const std::shared_ptr<Job>& job : jobs_) {
                    if (job.get() == raw) {
                        report(job);
                        return;
                    }
                }
            },
            Qt::QueuedConnection);
    });
}

void ThreadedCompressionRunner::report(std::shared_ptr<Job> job) {
    // The thread has posted its end and is about to return, if it has not already.
    if (job->thread.joinable())
        job->thread.join();
    jobs_.remove(job);
    job->done(job->result);
}

void ThreadedCompressionRunner::stopAll() {
    for (const std::shared_ptr<Job>& job : jobs_)
        job->thread.request_stop();
    for (const std::shared_ptr<Job>& job : jobs_) {
        if (job->thread.joinable())
            job->thread.join();
    }
    // No thread is left to post an end: the ends already posted, which the event
    // loop would deliver too late, go with the old context, and each job is
    // reported here instead.
    context_ = std::make_unique<QObject>();
    while (!jobs_.empty())
        report(std::shared_ptr<Job>(jobs_.front()));
}

} // namespace tarnwick
