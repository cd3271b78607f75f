#pragma once

#include <list>
#include <memory>

#include "interfaces/compression_runner.h"
#include "interfaces/process_facts.h"

class QObject;

namespace tarnwick {

// Each compression on a thread of its own; its end is reported on the event loop
// the runner was made on. Compressions of different dumps run side by side (two
// of the same dump cannot: the second one meets the dump's lock).
class ThreadedCompressionRunner : public CompressionRunner {
public:
    explicit ThreadedCompressionRunner(DumpCompressor& compressor);
    // Stops whatever still runs, as stopAll() does.
    ~ThreadedCompressionRunner() override;

    void run(const CompressionRequest& request, std::function<void(const CompressionResult&)> done) override;

    // For the program's last moments, when the event loop will not turn again:
    // asks every running compression to stop, waits for each (a stop is seen
    // within one buffer's worth of work), and reports each end here and now.
    void stopAll();

    // Compressions whose end has not been reported yet.
    std::size_t unfinished() const { return jobs_.size(); }

private:
    struct Job;
    // By value: the list's own copy goes before the job is done with.
    void report(std::shared_ptr<Job> job);

    DumpCompressor& compressor_;
    std::list<std::shared_ptr<Job>> jobs_;
    // Ends are posted to it, so that none arrives after the runner is gone.
    std::unique_ptr<QObject> context_;
};

// The program's end, as the window's close sequence asks for it, with the
// compressions stopped first: the raw dumps stay, the temporaries go and each
// stop is reported (and journalled) before the process is gone. Everything else
// is the real process's.
class EndStoppingCompressions : public ProcessFacts {
public:
    EndStoppingCompressions(ProcessFacts& process, ThreadedCompressionRunner& runner)
        : process_(process), runner_(runner) {}

    std::string commandLine() override { return process_.commandLine(); }
    bool previousInstanceRunning() override { return process_.previousInstanceRunning(); }
    void endProcess(int status) override {
        runner_.stopAll();
        process_.endProcess(status);
    }

private:
    ProcessFacts& process_;
    ThreadedCompressionRunner& runner_;
};

} // namespace tarnwick
