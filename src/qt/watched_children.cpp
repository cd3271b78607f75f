#include "qt/watched_children.h"

#include "posix/child_reaping.h"

#include <sys/wait.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>

namespace tarnwick {

struct QtChildWatcher::Child {
    std::function<void(const ChildEnd&)> ended;
    std::chrono::steady_clock::time_point started;
    int pidfd = -1;
    std::unique_ptr<QSocketNotifier> notifier;

    ~Child() {
        notifier.reset();
        if (pidfd >= 0)
            ::close(pidfd);
    }
};

QtChildWatcher::QtChildWatcher() = default;
QtChildWatcher::~QtChildWatcher() = default;

void QtChildWatcher::watch(ProcessId pid, std::function<void(const ChildEnd&)> ended) {
    auto child = std::make_unique<Child>();
    child->ended = std::move(ended);
    child->started = std::chrono::steady_clock::now();
    // An ended child stays a zombie until we reap it, so a pidfd can still be
    // opened for one that ended before this call.
    child->pidfd = OpenPidfd(pid);
    if (child->pidfd >= 0) {
        child->notifier = std::make_unique<QSocketNotifier>(child->pidfd, QSocketNotifier::Read);
        QObject::connect(child->notifier.get(), &QSocketNotifier::activated, [this, pid] { reapIfEnded(pid); });
    } else if (!poller_) {
        auto* timer = new QTimer;
        timer->setInterval(500);
        QObject::connect(timer, &QTimer::timeout, [this] {
            std::vector<ProcessId> pids;
            for (const auto& entry : children_)
                pids.push_back(entry.first);
            for (ProcessId each : pids)
                reapIfEnded(each);
        });
        timer->start();
        poller_.reset(timer);
    }
    children_[pid] = std::move(child);
}

void QtChildWatcher::reapIfEnded(ProcessId pid) {
    auto found = children_.find(pid);
    if (found == children_.end())
        return;
    std::optional<ChildEnd> end = ReapIfEnded(pid, found->second->started);
    if (!end)
        return; // still running
    std::unique_ptr<Child> child = std::move(found->second);
    children_.erase(found);
    // The notifier is the sender of this very call: let it go after we return.
    if (child->notifier) {
        child->notifier->setEnabled(false);
        child->notifier.release()->deleteLater();
    }
    child->ended(*end);
}

} // namespace tarnwick
