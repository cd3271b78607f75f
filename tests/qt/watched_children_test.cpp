// Real children, ending in an order the test chooses, watched on the event loop.
#include "qt/watched_children.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "posix/process_launcher.h"
#include "support/child_processes.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace tarnwick {
namespace {

const fs::path kFixtures = TARNWICK_FIXTURES;

TEST(QtChildWatcher, ReportsEachChildOnceInTheOrderTheyEndAndLeavesNoZombie) {
    TempDir temp;
    PosixLauncher launcher;
    QtChildWatcher watcher;
    struct Started {
        std::string name;
        std::string how;
        ProcessId pid = 0;
    };
    std::vector<Started> children = {{"c", "exit 0"}, {"a", "exit 1"}, {"d", "signal KILL"}, {"b", "exit 3"}};
    std::vector<std::pair<std::string, ChildEnd>> reported;
    for (Started& child : children) {
        LaunchRequest request;
        request.commandLine = (kFixtures / "end-when-told").string() + " " + (temp.path() / child.name).string() +
                              " " + child.how;
        request.staysOurChild = true;
        LaunchResult result = launcher.launch(request);
        ASSERT_TRUE(std::holds_alternative<Launched>(result));
        child.pid = std::get<Launched>(result).pid;
        watcher.watch(child.pid, [&reported, name = child.name](const ChildEnd& end) { reported.emplace_back(name, end); });
    }
    EXPECT_EQ(ChildrenOfUs().size(), 4u) << "they stay our children, to be watched";

    // The event loop keeps turning while they run: a timer of ours keeps firing.
    int ticks = 0;
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [&] { ++ticks; });
    clock.start(10);
    {
        // Counting ticks over a stretch of time would depend on the machine's load;
        // seeing a few while all four still run is what matters.
        QDeadlineTimer deadline(10000);
        while (ticks < 3 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_GE(ticks, 3) << "the event loop must keep turning while they run";
    EXPECT_EQ(ChildrenOfUs().size(), 4u);

    for (const char* name : {"a", "b", "c", "d"}) {
        std::ofstream(temp.path() / name).put('\n');
        QDeadlineTimer deadline(10000);
        std::size_t before = reported.size();
        while (reported.size() == before && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_EQ(reported.size(), before + 1) << name << " was never reported";
        EXPECT_EQ(reported.back().first, name);
    }

    std::map<std::string, std::pair<bool, int>> ends;
    for (const auto& [name, end] : reported) {
        EXPECT_TRUE(ends.emplace(name, std::make_pair(end.signalled, end.code)).second) << name << " twice";
        EXPECT_GE(end.seconds, 0.0);
    }
    EXPECT_EQ(ends["a"], std::make_pair(false, 1));
    EXPECT_EQ(ends["b"], std::make_pair(false, 3));
    EXPECT_EQ(ends["c"], std::make_pair(false, 0));
    EXPECT_EQ(ends["d"], std::make_pair(true, int(SIGKILL)));
    QCoreApplication::processEvents();
    EXPECT_TRUE(ChildrenOfUs().empty()) << "a child was left unreaped";
    EXPECT_EQ(watcher.watching(), 0u);
}

TEST(QtChildWatcher, AChildThatEndedBeforeItWasWatchedIsStillReported) {
    PosixLauncher launcher;
    QtChildWatcher watcher;
    LaunchRequest request;
    request.commandLine = "/bin/sh -c \"exit 7\"";
    request.staysOurChild = true;
    LaunchResult result = launcher.launch(request);
    ASSERT_TRUE(std::holds_alternative<Launched>(result));
    ProcessId pid = std::get<Launched>(result).pid;
    QDeadlineTimer zombie(10000);
    while (ChildrenOfUs()[pid] != 'Z' && !zombie.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    std::vector<ChildEnd> ends;
    watcher.watch(pid, [&](const ChildEnd& end) { ends.push_back(end); });
    QDeadlineTimer deadline(10000);
    while (ends.empty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].code, 7);
    EXPECT_TRUE(ChildrenOfUs().empty());
}

TEST(PosixLauncher, AProgramThatCannotStartLeavesNoChildBehind) {
    LaunchRequest request;
    request.commandLine = "/nonexistent/exp80 a";
    request.staysOurChild = true;
    LaunchResult result = PosixLauncher().launch(request);
    ASSERT_TRUE(std::holds_alternative<ErrorInfo>(result));
    EXPECT_EQ(std::get<ErrorInfo>(result).number, ENOENT);
    request.commandLine = "/";  // exec itself refuses a folder
    result = PosixLauncher().launch(request);
    ASSERT_TRUE(std::holds_alternative<ErrorInfo>(result));
    EXPECT_EQ(std::get<ErrorInfo>(result).number, EACCES);
    EXPECT_TRUE(ChildrenOfUs().empty());
}

} // namespace
} // namespace tarnwick
