/*
 * Tests SyslogJournal by running it in a forked child that has its own mount namespace with a
 * fresh tmpfs over /dev, so the test decides whether /dev/log is a listening socket, a bound but
 * closed one, or absent. The child writes the entries, drains any datagrams that arrived without
 * blocking, and passes each to the parent through a pipe followed by a NUL byte, while its stderr
 * goes through a second pipe. The parent reads both pipes to end of file, reaps the child and
 * splits the datagrams at the NULs. The tests then match the datagrams against syslog-format
 * regexes, or check that without a reader the child still exits cleanly and writes nothing to
 * stderr.
 */
#include "posix/syslog_journal.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace tarnwick {
namespace {

// Where the system log listens; a fresh /dev of our own lets a test take its place.
enum class LogSocket { Listening, Stale, Missing };

// Exit code by which the child reports that it could not get a private /dev; the parent turns it
// into nullopt, so no other exit path in the child may use this value.
constexpr int kNoNamespace = 77;

struct ChildResult {
    std::vector<std::string> datagrams;
    std::string standardError;
    int status = 0;
};

// Returns only at end of file, which comes once every write end of the pipe is closed; interrupted
// reads are retried, and any other read error ends the loop with the text read so far.
std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        text.append(buffer, std::size_t(n));
    }
    return text;
}

// Writes the entries through a real SyslogJournal in a child process that has a
// private, empty /dev; nullopt when this machine gives us no mount namespace.
std::optional<ChildResult> writeInPrivateDev(LogSocket socketState, const std::vector<JournalEntry>& entries) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0)
        return std::nullopt;
    pid_t child = fork();
    if (child == 0) {
        alarm(10); // a journal that blocks fails the test instead of hanging it
        dup2(err[1], STDERR_FILENO);
        close(out[0]);
        close(err[0]);
        // The recursive private remount keeps the tmpfs mount from reaching the host's /dev, and
        // the tmpfs hides the real /dev/log inside the namespace; if any step fails, the tests
        // skip.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", "/dev", "tmpfs", 0, "mode=0755") != 0)
            _exit(kNoNamespace);
        int server = -1;
        if (socketState != LogSocket::Missing) {
            server = socket(AF_UNIX, SOCK_DGRAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strcpy(address.sun_path, "/dev/log");
            if (bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                _exit(1);
            if (socketState == LogSocket::Stale)
                close(server); // the socket file stays, nobody reads it: a daemon that died
        }
        {
            SyslogJournal journal;
            for (const JournalEntry& entry : entries)
                journal.write(entry);
        }
        if (socketState == LogSocket::Listening) {
            char buffer[8192];
            // MSG_DONTWAIT makes the loop stop at the first empty receive instead of waiting for
            // more.
            for (ssize_t n; (n = recv(server, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;) {
                std::string datagram(buffer, std::size_t(n));
                // The NUL marks where one datagram ends, because the pipe itself keeps no record
                // boundaries.
                datagram.push_back('\0');
                if (write(out[1], datagram.data(), datagram.size()) < 0)
                    _exit(1);
            }
        }
        _exit(0);
    }
    // The parent must drop its own write ends, or readAll would never see end of file.
    close(out[1]);
    close(err[1]);
    ChildResult result;
    std::string datagrams = readAll(out[0]);
    result.standardError = readAll(err[0]);
    close(out[0]);
    close(err[0]);
    waitpid(child, &result.status, 0);
    if (WIFEXITED(result.status) && WEXITSTATUS(result.status) == kNoNamespace)
        return std::nullopt;
    // Splits at each NUL, so "a\0b\0" yields "a" and "b"; any text after the last NUL is dropped.
    for (std::size_t start = 0, end; (end = datagrams.find('\0', start)) != std::string::npos; start = end + 1)
        result.datagrams.push_back(datagrams.substr(start, end - start));
    return result;
}

// The entries cover a path value, a non-ASCII value and a value containing a space.
const std::vector<JournalEntry> kEntries = {
    {JournalPriority::Info, "export started", {{"dump", "/backup/Exp80_scott.dmp"}, {"pid", "4711"}}},
    {JournalPriority::Warning, "export refused", {{"message", "同じダンプファイル"}}},
    {JournalPriority::Error, "batch file failed", {{"program", "/opt/after backup.sh"}}},
};

TEST(SyslogJournal, SendsEachLineToTheSystemLogUnderItsName) {
    std::optional<ChildResult> result = writeInPrivateDev(LogSocket::Listening, kEntries);
    if (!result)
        GTEST_SKIP() << "no private mount namespace here to stand in for the system log";
    ASSERT_TRUE(WIFEXITED(result->status) && WEXITSTATUS(result->status) == 0) << result->status;
    // user facility (8) + info 6, warning 4, error 3; the pid is the writer's.
    const std::string kStamp = R"([A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} tarnwick\[[0-9]+\]: )";
    // The value with a space is expected in quotes, and its dot is escaped because the whole
    // string is a regex.
    const std::vector<std::string> expected = {
        "<14>" + kStamp + "export started: dump=/backup/Exp80_scott.dmp pid=4711",
        "<12>" + kStamp + "export refused: message=同じダンプファイル",
        "<11>" + kStamp + R"(batch file failed: program="/opt/after backup\.sh")",
    };
    ASSERT_EQ(result->datagrams.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(std::regex_match(result->datagrams[i], std::regex(expected[i]))) << result->datagrams[i];
    EXPECT_EQ(result->standardError, "");
}

TEST(SyslogJournal, WithoutALogDaemonNothingElseHappens) {
    // Both cases must end with exit status 0 and empty stderr.
    for (LogSocket state : {LogSocket::Missing, LogSocket::Stale}) {
        SCOPED_TRACE(state == LogSocket::Missing ? "no /dev/log" : "nobody reads /dev/log");
        std::optional<ChildResult> result = writeInPrivateDev(state, kEntries);
        if (!result)
            GTEST_SKIP() << "no private mount namespace here to stand in for the system log";
        EXPECT_TRUE(WIFEXITED(result->status) && WEXITSTATUS(result->status) == 0)
            << "status " << result->status << " (14 = stuck in the journal)";
        EXPECT_EQ(result->standardError, "");
    }
}

} // namespace
} // namespace tarnwick
