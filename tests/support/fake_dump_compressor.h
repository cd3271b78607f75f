#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "interfaces/dump_compressor.h"

namespace tarnwick {

// Compresses nothing: records what it was asked and answers with `answer`. With
// `holdUntilStopped` it behaves like a long compression that only a stop request
// ends, as closing the window must. Callable from any thread.
class FakeDumpCompressor : public DumpCompressor {
public:
    CompressionResult compress(const CompressionRequest& request, std::stop_token stop) override {
        std::unique_lock lock(mutex_);
        requests_.push_back(request);
        changed_.notify_all();
        CompressionResult result = answer;
        if (holdUntilStopped) {
            changed_.wait(lock, stop, [] { return false; });
            result = {};
            result.stopped = true;
            result.failure = "stopped";
        }
        if (result.compressedFile.empty())
            result.compressedFile = CompressedFileName(request.dumpFile, request.format);
        return result;
    }

    bool removeLeftovers(const std::string& dumpFile, std::string& problem) override {
        std::lock_guard lock(mutex_);
        leftoverChecks_.push_back(dumpFile);
        problem = leftoverProblem;
        return problem.empty();
    }

    std::vector<CompressionRequest> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::vector<std::string> leftoverChecks() const {
        std::lock_guard lock(mutex_);
        return leftoverChecks_;
    }
    // Until `count` compressions have begun, on other threads.
    void waitUntilStarted(std::size_t count = 1) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this, count] { return requests_.size() >= count; });
    }

    CompressionResult answer{.compressed = true, .rawBytes = 1000, .compressedBytes = 100};
    bool holdUntilStopped = false;
    std::string leftoverProblem;

private:
    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    std::vector<CompressionRequest> requests_;
    std::vector<std::string> leftoverChecks_;
};

} // namespace tarnwick
