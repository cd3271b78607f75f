// "tarnwick --wait /A" as cron and systemd run it: stand-in exports and batch
// files that end in every way, the exit status, standard error and the lines the
// system log receives. The log is a socket of the test's own, put in the place
// of /dev/log in a private mount namespace.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDate>
#include <QDir>
#include <QLocale>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

namespace {

// Runs the rest of its arguments with a private /dev whose "log" is the socket
// named by $2: the devices a program needs are the real ones, bound in.
const char* const kPrivateDev = R"(set -e
d="$1"; sock="$2"; shift 2
mount -t tmpfs -o mode=0755 tmpfs "$d"
for n in null zero full random urandom tty; do : > "$d/$n"; mount --bind "/dev/$n" "$d/$n"; done
ln -s /proc/self/fd "$d/fd"
: > "$d/log"; mount --bind "$sock" "$d/log"
mount --rbind "$d" /dev
exec "$@")";

struct RunResult {
    int status = -1;
    QString errors;
    QStringList journal; // the lines without their syslog prefix
};

class WaitedRun : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        for (const char* folder : {"config/Tarnwick", "bin", "backup", "work", "dev"})
            QDir(temp.path()).mkpath(folder);
        // "unshare" must be able to make a private mount namespace; where it cannot, the whole
        // test is skipped before the socket is made, so TearDown can find journalSocket still at
        // -1.
        if (QProcess::execute("unshare", {"--mount", "--propagation", "private", "true"}) != 0)
            GTEST_SKIP() << "no private mount namespace here to stand in for the system log";
        // A datagram socket, as a system log's /dev/log is; close-on-exec keeps this descriptor
        // out of the program, which reaches the socket only by the path bound over /dev/log.
        journalSocket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        QByteArray socketPath = QFile::encodeName(path("journal.sock"));
        // Strictly less than the field, so the zeroed address keeps at least one NUL after the
        // copied path.
        ASSERT_LT(std::size_t(socketPath.size()), sizeof address.sun_path);
        std::memcpy(address.sun_path, socketPath.constData(), std::size_t(socketPath.size()));
        ASSERT_EQ(::bind(journalSocket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << errno;
        // Big enough that no line of a run is dropped.
        int size = 1 << 20;
        ::setsockopt(journalSocket, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
    // SetUp may skip or fail before the socket is made; -1 marks that there is nothing to close.
    void TearDown() override {
        if (journalSocket >= 0)
            ::close(journalSocket);
    }

    QString path(const QString& relative) const { return temp.path() + "/" + relative; }
    // The plain dump name: in the backup folder that FilePath names, with no weekday stamp and no
    // compression suffix.
    QString dump() const { return path("backup") + "/Exp80_scott.dmp"; }

    // A stand-in that notes its pid, writes its dump (FILE=…), writes `verdict`
    // as the last line of the export's log (LOG=…) when one is given, then does
    // `ending`.
    void standIn(const QString& name, const QString& verdict, const QString& ending) {
        QFile script(path("bin/" + name));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The pid goes to a .tmp file and is renamed into place, so pidOf, which waits only for
        // the name to exist, never reads a half-written number.
        QString text = "#!/bin/sh\necho $$ > \"$RECORD_DIR/" + name + ".pid.tmp\"\nmv \"$RECORD_DIR/" + name +
                       ".pid.tmp\" \"$RECORD_DIR/" + name + ".pid\"\n"
                       "for a in \"$@\"; do case \"$a\" in LOG=*) log=\"${a#LOG=}\" ;; FILE=*) dump=\"${a#FILE=}\" ;; esac; done\n"
                       // A dump that begins as Oracle's do.
                       "[ -z \"$dump\" ] || printf '\\003\\000\\001EXPORT:V08.00.05\\nDSCOTT\\n' > \"$dump\"\n";
        // With no verdict no log is written at all, which is how the cases without a verdict
        // arise; the verdict sits in single quotes so its spaces and dots reach printf as one
        // argument.
        if (!verdict.isEmpty())
            text += "printf 'About to export specified users ...\\n%s\\n' '" + verdict + "' > \"$log\"\n";
        text += ending + "\n";
        script.write(text.toUtf8());
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }
    // Ends only when a signal ends it (or after half a minute, so that a failed
    // test leaves nothing behind).
    static QString hang() { return "n=0; while [ $n -lt 300 ]; do sleep 0.1; n=$((n+1)); done"; }

    // Writes the [Startup] group the program reads under XDG_CONFIG_HOME; `more` is appended after
    // the fixed keys, so a case can add keys such as BatFilePath, Compression or AfterBackup, or
    // repeat one as NothingStartedIsAFailure does with OracleVer.
    void writeSettings(const QByteArray& more = {}) {
        QFile file(path("config/Tarnwick/Tarnwick.conf"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[Startup]\nConnect0=scott\nConnect1=tiger\nDatabaseName=orcl\nFilePath=" +
                   path("backup").toUtf8() + "\nOracleVer=02. ORACLE8 for Windows\n" + more);
    }

    // Runs build/tarnwick as cron would; `whileRunning` gets its pid. `extra`:
    // NAME=value to set, NAME alone to unset.
    // `wrapper`: a program that starts it, such as nohup.
    RunResult run(const QStringList& arguments, const QStringList& extra = {},
            const std::function<void(qint64)>& whileRunning = {}, const QStringList& wrapper = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With every sign of a desktop session taken away, the run sees what cron or systemd would
        // give it.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE",
                                 "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"})
            env.remove(name);
        env.insert("XDG_CONFIG_HOME", path("config"));
        env.insert("PATH", path("bin") + ":/usr/bin:/bin");
        env.insert("RECORD_DIR", temp.path());
        // As the recipes set it; a name alone in `extra` takes it away.
        env.insert("NLS_LANG", "JAPANESE_JAPAN.AL32UTF8");
        // Only the first '=' splits: "DBUS_SESSION_BUS_ADDRESS=unix:path=/x" sets that name to
        // "unix:path=/x", "NLS_LANG" alone removes the variable and "NLS_LANG=" sets it empty.
        for (const QString& assignment : extra) {
            if (assignment.contains('='))
                env.insert(assignment.section('=', 0, 0), assignment.section('=', 1));
            else
                env.remove(assignment);
        }
        QProcess program;
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(path("work"));
        // unshare runs sh -c kPrivateDev with "sh" as $0, the dev folder as $1 and the socket as
        // $2; the script shifts those two away and execs the rest, the optional wrapper followed
        // by the binary and its arguments.
        program.start("unshare", QStringList{"--mount", "--propagation", "private", "sh", "-c", kPrivateDev, "sh",
                                             path("dev"), path("journal.sock")} +
                                     wrapper + QStringList{QStringLiteral(TARNWICK_BINARY)} + arguments);
        // EXPECT rather than ASSERT throughout: gtest's ASSERT macros return from the function
        // without a value, which a function returning RunResult cannot do.
        EXPECT_TRUE(program.waitForStarted());
        if (whileRunning)
            whileRunning(program.processId());
        RunResult result;
        EXPECT_TRUE(program.waitForFinished(30000)) << "the program must end by itself";
        result.errors = QString::fromUtf8(program.readAllStandardError());
        // A run ended by a signal fails here on its own, apart from whatever exit code it leaves.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << result.errors.toStdString();
        result.status = program.exitCode();
        char buffer[8192];
        // Removes the "<priority>… tarnwick[pid]: " head of each datagram, so "<14>… tarnwick[42]:
        // export ended: trigger=…" becomes "export ended: trigger=…" and tests match on the
        // message alone.
        static const QRegularExpression prefix(R"(^<\d+>.*? tarnwick\[\d+\]: )");
        // The program has ended, so every line it sent is already queued; MSG_DONTWAIT makes recv
        // return -1 once the queue is empty instead of blocking, which ends the loop. Each
        // datagram becomes one journal line.
        for (ssize_t n; (n = ::recv(journalSocket, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
            result.journal << QString::fromUtf8(buffer, n).remove(prefix);
        return result;
    }

    // The pid a stand-in noted, once it has.
    qint64 pidOf(const QString& name) {
        QFile file(path(name + ".pid"));
        for (int i = 0; i < 200 && !file.exists(); ++i)
            QThread::msleep(50);
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        // The file holds the shell's $$ and a newline; trimmed drops the newline before the number
        // is parsed.
        return file.readAll().trimmed().toLongLong();
    }

    static QStringList linesWith(const QStringList& journal, const QString& start) {
        // The start is escaped, so text with regex characters such as "[" or "." matches
        // literally, and anchored with ^, so only lines that begin with it count.
        return journal.filter(QRegularExpression("^" + QRegularExpression::escape(start)));
    }

    // Removed with its contents when the fixture is destroyed; every path() lies inside it.
    QTemporaryDir temp;
    // -1 until SetUp opens the socket.
    int journalSocket = -1;
};

const QString kClean = "Export terminated successfully without warnings.";
const QString kWarnings = "Export terminated successfully with warnings.";
const QString kUnsuccessfulLog = "EXP-00000: Export terminated unsuccessfully";
// The verdict is quoted in standard error exactly as the export's log has it.
const QString kUnsuccessful = kUnsuccessfulLog; // the verdict as it is quoted

// Each case is one whole run: the export's verdict and ending, an optional batch file, and the
// exit status, standard error and journal lines the run must give.
TEST_F(WaitedRun, TheExitStatusAndStandardErrorAreTheBackupsOutcome) {
    struct Case {
        const char* name;
        QString verdict, exportEnding;
        // Also decides whether BatFilePath is written to the settings.
        QString batchEnding; // empty: no batch file
        int status;
        QString errors;      // %D: the dump, %B: the batch file
        // Matched after a space, e.g. " status=0" or " signal=9"; only the first case also checks
        // the quoted verdict.
        QString exportEnded; // what the journal's "export ended" line says of it
        // Environment changes passed to run(); %S becomes the silent bus socket's path.
        QStringList extra = {};
    };
    const Case cases[] = {
        {"a clean export", kClean, "exit 0", "", 0, "", "status=0 verdict=\"" + kClean + "\""},
        {"a clean export and batch file", kClean, "exit 0", "exit 0", 0, "", "status=0"},
        {"warnings are a success", kWarnings, "exit 0", "exit 0", 0,
         "tarnwick: export %D ended with warnings: exit status 0; " + kWarnings + "\n", "status=0"},
        {"an unsuccessful export", kUnsuccessfulLog, "exit 1", "exit 0", 1,
         "tarnwick: export %D failed: exit status 1; " + kUnsuccessful + "\n", "status=1"},
        // A session bus that takes the connection and never answers gets the
        // failure's notification, and must not keep the run from ending.
        {"a failure with a silent session bus", kUnsuccessfulLog, "exit 1", "", 1,
         "tarnwick: export %D failed: exit status 1; " + kUnsuccessful + "\n", "status=1",
         {"DBUS_SESSION_BUS_ADDRESS=unix:path=%S"}},
        {"a status without a verdict", "", "exit 3", "", 1,
         "tarnwick: export %D failed: exit status 3; no verdict in its log\n", "status=3 verdict=\"\""},
        {"an export killed", "", "kill -KILL $$", "", 1,
         "tarnwick: export %D failed: killed by SIGKILL (9); no verdict in its log\n", "signal=9"},
        {"a batch file that fails", kClean, "exit 0", "exit 4", 1,
         "tarnwick: batch file %B failed: exit status 4\n", "status=0"},
    };
    // Listens and never accepts: a connect succeeds, and nothing ever answers.
    int silentBus = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    QByteArray silentPath = QFile::encodeName(path("silent-bus"));
    std::memcpy(address.sun_path, silentPath.constData(), std::size_t(silentPath.size()));
    ASSERT_EQ(::bind(silentBus, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The backlog lets connections queue though accept is never called, so a client's connect
    // succeeds and then waits for an answer that never comes.
    ASSERT_EQ(::listen(silentBus, 16), 0);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standIn("exp80", c.verdict, c.exportEnding);
        standIn("after-backup", "", c.batchEnding);
        writeSettings(c.batchEnding.isEmpty() ? QByteArray() : "BatFilePath=after-backup\n");
        QStringList extra;
        // Taken by value because replace changes the string in place.
        for (QString assignment : c.extra)
            extra << assignment.replace("%S", path("silent-bus"));

        RunResult result = run({"--wait", "/A"}, extra);

        EXPECT_EQ(result.status, c.status);
        QString errors = c.errors;
        errors.replace("%D", dump()).replace("%B", path("bin/after-backup"));
        EXPECT_EQ(result.errors.toStdString(), errors.toStdString());
        QStringList started = linesWith(result.journal, "export started: trigger=unattended ");
        QStringList ended = linesWith(result.journal, "export ended: trigger=unattended ");
        // ASSERT, so that ended[0] below is never read from an empty list.
        ASSERT_EQ(started.size(), 1) << result.journal.join('\n').toStdString();
        ASSERT_EQ(ended.size(), 1) << result.journal.join('\n').toStdString();
        EXPECT_TRUE(ended[0].contains(" pid=" + QString::number(pidOf("exp80")) + " ")) << ended[0].toStdString();
        EXPECT_TRUE(ended[0].contains(" " + c.exportEnded)) << ended[0].toStdString();
        QStringList batchEnded = linesWith(result.journal, "batch file ended: trigger=unattended ");
        EXPECT_EQ(batchEnded.size(), c.batchEnding.isEmpty() ? 0 : 1) << result.journal.join('\n').toStdString();
        for (const char* name : {"exp80.pid", "after-backup.pid", "work/Exp80_scott.log"})
            QFile::remove(path(name));
    }
    ::close(silentBus);
}

// The ending of a stand-in that ends well, its dump written.
const QString kWriteDump = "exit 0";

// Oracle's export truncates the dump it is told to write before it starts: a
// run that then fails must give the name back to the last good dump.
TEST_F(WaitedRun, TheDumpsNameAlwaysHoldsTheLastGoodDump) {
    // newDumpKept: whether the dump's name must end up holding the run's new dump rather than
    // lastGood.
    struct Case {
        const char* name;
        QString verdict, ending;
        int status;
        bool newDumpKept;
        const char* journalLine; // besides "previous dump kept"
    };
    // The last three cases leave no usable new dump (truncated then failed, truncated then killed,
    // removed though the export ended well); each must end with status 1 and lastGood back under
    // the dump's name.
    const Case cases[] = {
        {"a clean export", kClean, "exit 0", 0, true, "previous dump removed: "},
        {"an export with warnings", kWarnings, "exit 0", 0, true, "previous dump removed: "},
        {"a failure after truncating", kUnsuccessfulLog, ": > \"$dump\"; exit 1", 1, false,
         "previous dump restored: "},
        {"killed after truncating", "", ": > \"$dump\"; kill -KILL $$", 1, false, "previous dump restored: "},
        {"ended well but left no dump", kClean, "rm -f \"$dump\"; exit 0", 1, false, "previous dump restored: "},
    };
    // The size is given, so the array keeps the bytes after the literal's zero byte instead of
    // stopping there.
    const QByteArray lastGood = QByteArray("\003\000\001EXPORT:V08.00.05\nLAST GOOD GENERATION\n", 41);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The block closes the file before the run, so the whole of lastGood is on disk when
            // the program sets it aside.
            QFile old(dump());
            ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
            old.write(lastGood);
        }
        standIn("exp80", c.verdict, c.ending);
        writeSettings();

        RunResult result = run({"--wait", "/A"});

        EXPECT_EQ(result.status, c.status) << result.errors.toStdString();
        QFile now(dump());
        // ASSERT, since every case must leave the name in place.
        ASSERT_TRUE(now.open(QIODevice::ReadOnly)) << "the dump's name is never left empty";
        QByteArray content = now.readAll();
        if (c.newDumpKept)
            EXPECT_TRUE(content.endsWith("DSCOTT\n")) << content.toStdString();
        else
            EXPECT_EQ(content, lastGood);
        // Whether the previous dump was removed after a good run or put back after a bad one, no
        // ".prev" file may remain.
        EXPECT_FALSE(QFileInfo::exists(dump() + ".prev")) << "no previous generation is left behind";
        // Every case logs the keeping exactly once, then exactly one of removed or restored.
        EXPECT_EQ(linesWith(result.journal, "previous dump kept: ").size(), 1) << result.journal.join('\n').toStdString();
        EXPECT_EQ(linesWith(result.journal, c.journalLine).size(), 1) << result.journal.join('\n').toStdString();
        QFile::remove(path("exp80.pid"));
        QFile::remove(path("work/Exp80_scott.log"));
    }
}

// --names week stamps the dump with the system locale's short weekday name.
TEST_F(WaitedRun, NamesWeekWritesTheWeekdayStampedDump) {
    standIn("exp80", kClean, kWriteDump);
    writeSettings();
    // Taken before and after the run; if midnight falls in between, either name is accepted.
    auto stamp = [] { return QLocale::system().dayName(QDate::currentDate().dayOfWeek(), QLocale::ShortFormat); };
    QString before = stamp();
    RunResult result = run({"--wait", "--names", "week", "/A"});
    QString after = stamp();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors.toStdString(), "");
    // The run's own date, even when midnight fell while it ran.
    bool found = false;
    for (const QString& day : {before, after})
        found = found || QFileInfo::exists(path("backup") + "/Exp80_scott_" + day + ".dmp");
    EXPECT_TRUE(found) << QDir(path("backup")).entryList(QDir::Files).join(' ').toStdString();
    // The unstamped name must not appear.
    EXPECT_FALSE(QFileInfo::exists(dump())) << "the Run button's names are not written";
    // The export's log in the work folder is stamped the same way, and there is just one.
    EXPECT_EQ(QDir(path("work")).entryList({"Exp80_scott_*.log"}, QDir::Files).size(), 1);
}

TEST_F(WaitedRun, AnExportWithoutNlsLangWarns) {
    struct Case {
        const char* name;
        // Given to run() as its `extra`: a bare name removes the variable, a trailing '=' sets it
        // empty.
        QString nlsLang; // the extra word: unset, empty or set
        bool warns;
    };
    const Case cases[] = {
        {"unset", "NLS_LANG", true},
        {"empty", "NLS_LANG=", true},
        {"set to anything", "NLS_LANG=AMERICAN_AMERICA.US7ASCII", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standIn("exp80", kClean, "exit 0");
        writeSettings();
        RunResult result = run({"--wait", "/A"}, {c.nlsLang});
        // Even a warned run returns 0.
        EXPECT_EQ(result.status, 0) << "a warning, not a failure";
        QStringList warned = linesWith(result.journal, "export warning: trigger=unattended ");
        EXPECT_EQ(warned.size(), c.warns ? 1 : 0) << result.journal.join('\n').toStdString();
        // With NLS_LANG set, nothing at all may be written to standard error.
        if (!c.warns) {
            EXPECT_EQ(result.errors.toStdString(), "");
            continue;
        }
        // In both the unset and the empty case the warning names US7ASCII.
        EXPECT_TRUE(warned[0].contains("US7ASCII")) << warned[0].toStdString();
        // The warning is part of the export's single line of standard error, after its "ended with
        // warnings" head.
        QStringList lines = result.errors.split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 1) << result.errors.toStdString();
        EXPECT_TRUE(lines[0].startsWith("tarnwick: export " + dump() + " ended with warnings: exit status 0; "))
            << lines[0].toStdString();
        for (const char* words : {"US7ASCII", "lose Japanese characters", "set NLS_LANG"})
            EXPECT_TRUE(lines[0].contains(words)) << words;
        QStringList ended = linesWith(result.journal, "export ended: trigger=unattended ");
        ASSERT_EQ(ended.size(), 1);
    }
}

// AfterBackup must run once, after the export has ended, with the outcome word, the dump and the
// log as arguments, and its own failure must make the run fail.
TEST_F(WaitedRun, AfterBackupRunsOnceTheExportHasEndedWithItsOutcome) {
    struct Case {
        const char* name;
        QString verdict, exportEnding;
        // afterStatus is AfterBackup's own exit status; word is the outcome it must be given
        // first.
        int afterStatus;
        QString word;
        int status;
    };
    const Case cases[] = {
        {"success", kClean, kWriteDump, 0, "success", 0},
        {"warnings", kWarnings, kWriteDump, 0, "warnings", 0},
        {"failure", kUnsuccessfulLog, "exit 1", 0, "failure", 1},
        {"AfterBackup fails", kClean, kWriteDump, 3, "success", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standIn("exp80", c.verdict, c.exportEnding);
        // Notes its arguments, one a line, and whether the export was still running.
        QFile script(path("bin/after backup.sh"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // kill -0 only tests whether the export's pid still exists; "ended" means it no longer
        // did, so the export had been reaped before AfterBackup started.
        script.write("#!/bin/sh\n{ for a in \"$@\"; do echo \"$a\"; done\n"
                     "  kill -0 \"$(cat \"$RECORD_DIR/exp80.pid\")\" 2>/dev/null && echo running || echo ended\n"
                     "} > \"$RECORD_DIR/after.args\"\nexit " + QByteArray::number(c.afterStatus) + "\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Spaces around the value: the program must trim them and still keep the space inside the
        // path.
        writeSettings("AfterBackup= " + path("bin/after backup.sh").toUtf8() + " \n");

        RunResult result = run({"--wait", "/A"});

        EXPECT_EQ(result.status, c.status) << result.errors.toStdString();
        QFile args(path("after.args"));
        ASSERT_TRUE(args.open(QIODevice::ReadOnly)) << "AfterBackup did not run";
        EXPECT_EQ(QString::fromUtf8(args.readAll()).toStdString(),
                  (c.word + "\n" + dump() + "\n" + path("work/Exp80_scott.log") + "\nended\n").toStdString());
        QStringList started = linesWith(result.journal, "after-backup started: trigger=unattended ");
        QStringList ended = linesWith(result.journal, "after-backup ended: trigger=unattended ");
        ASSERT_EQ(started.size(), 1) << result.journal.join('\n').toStdString();
        EXPECT_TRUE(started[0].contains(" outcome=" + c.word)) << started[0].toStdString();
        ASSERT_EQ(ended.size(), 1) << result.journal.join('\n').toStdString();
        EXPECT_TRUE(ended[0].contains(" status=" + QString::number(c.afterStatus) + " ")) << ended[0].toStdString();
        // Only the "AfterBackup fails" case has a nonzero status, 3, which is why the message
        // names exit status 3.
        if (c.afterStatus != 0) {
            EXPECT_TRUE(result.errors.contains("tarnwick: AfterBackup program " + path("bin/after backup.sh") +
                                               " failed: exit status 3\n"))
                << result.errors.toStdString();
        }
        // The dump goes too, since the successful cases leave one behind.
        for (const QString& name : {QString("exp80.pid"), QString("after.args"), QString("work/Exp80_scott.log"),
                                    QString("backup/Exp80_scott.dmp")})
            QFile::remove(path(name));
    }
}

// With Compression=zstd, AfterBackup gets the .zst file, already written and non-empty, and the
// raw dump is gone by then.
TEST_F(WaitedRun, AfterBackupRunsAfterTheCompressionWithTheCompressedFile) {
    standIn("exp80", kClean, "exit 0");
    QFile script(path("bin/after.sh"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Notes its dump argument and whether that file and the raw dump exist.
    script.write("#!/bin/sh\n{ echo \"$1\"; echo \"$2\"; [ -s \"$2\" ] && echo there;"
                 " [ -e \"${2%.zst}\" ] && echo raw-left; } > \"$RECORD_DIR/after.args\"\nexit 0\n");
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    writeSettings("Compression=zstd\nAfterBackup=" + path("bin/after.sh").toUtf8() + "\n");

    RunResult result = run({"--wait", "/A"});

    EXPECT_EQ(result.status, 0) << result.errors.toStdString();
    QFile args(path("after.args"));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly)) << "AfterBackup did not run";
    EXPECT_EQ(QString::fromUtf8(args.readAll()).toStdString(), ("success\n" + dump() + ".zst\nthere\n").toStdString());
}

TEST_F(WaitedRun, NothingStartedIsAFailure) {
    // The appended OracleVer follows the fixed one; the run is expected to be refused and to start
    // nothing.
    writeSettings("OracleVer=9i\n");
    // /A comes before --wait here, so the option is also read after /A.
    RunResult result = run({"/A", "--wait"});
    EXPECT_EQ(result.status, 1);
    // An entry of no known release starts nothing: refused as number 22.
    EXPECT_TRUE(result.errors.startsWith("Tarnwick: ｴﾗｰ番号  22\n")) << result.errors.toStdString();
    EXPECT_TRUE(linesWith(result.journal, "export refused: trigger=unattended ").size() == 1)
        << result.journal.join('\n').toStdString();
}

// For each of SIGTERM, SIGINT and SIGHUP sent to the program while both children hang, both must
// end by that same signal and be reaped, and the run must end with status 1.
TEST_F(WaitedRun, AStopSignalIsPassedOnAndWaitedFor) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        standIn("exp80", "", hang());
        standIn("after-backup", "", hang());
        writeSettings("BatFilePath=after-backup\n");
        qint64 exportPid = -1, batchPid = -1;

        // Both pids are awaited before the signal, so the export and the batch file are running
        // when it arrives.
        RunResult result = run({"--wait", "/A"}, {}, [&](qint64 tarnwick) {
            exportPid = pidOf("exp80");
            batchPid = pidOf("after-backup");
            ::kill(pid_t(tarnwick), signal);
        });

        ASSERT_GT(exportPid, 0);
        ASSERT_GT(batchPid, 0);
        EXPECT_EQ(result.status, 1);
        const QString name = signal == SIGTERM ? "SIGTERM" : signal == SIGINT ? "SIGINT" : "SIGHUP";
        const QString killed = "killed by " + name + " (" + QString::number(signal) + ")";
        // The export and the batch file end in either order; the program's own
        // word comes last.
        QStringList lines = result.errors.split('\n');
        // split leaves an empty last item after the final newline; only the first two lines, the
        // children's, are sorted, which puts "tarnwick: batch…" before "tarnwick: export…", and
        // join gives the newline back.
        std::sort(lines.begin(), lines.begin() + std::min<qsizetype>(2, lines.size()));
        EXPECT_EQ(lines.join('\n').toStdString(),
                  ("tarnwick: batch file " + path("bin/after-backup") + " failed: " + killed + "\n" +
                   "tarnwick: export " + dump() + " failed: " + killed + "; no verdict in its log\n" +
                   "tarnwick: stopped by " + name +
                   " while waiting; it was passed on to the export and the batch file\n")
                      .toStdString());
        // Each child's ended line must name the signal the program passed on.
        for (const QString& start : {QString("export ended: "), QString("batch file ended: ")}) {
            QStringList ended = linesWith(result.journal, start);
            ASSERT_EQ(ended.size(), 1) << result.journal.join('\n').toStdString();
            EXPECT_TRUE(ended[0].contains(" signal=" + QString::number(signal) + " ")) << ended[0].toStdString();
        }
        // Reaped before the program ended: no zombie, nothing left running.
        for (qint64 pid : {exportPid, batchPid})
            EXPECT_TRUE(::kill(pid_t(pid), 0) != 0 && errno == ESRCH) << pid;
        for (const char* name : {"exp80.pid", "after-backup.pid"})
            QFile::remove(path(name));
    }
}

// nohup starts the program with SIGHUP ignored, and the run must end as if no hangup came.
TEST_F(WaitedRun, AStopSignalIgnoredByTheCallerStaysIgnored) {
    // nohup starts us with SIGHUP ignored: the backup must then outlive a hangup.
    standIn("exp80", kClean,
            "n=0; while [ ! -e \"$RECORD_DIR/go\" ] && [ $n -lt 200 ]; do sleep 0.05; n=$((n+1)); done");
    writeSettings();
    // The callback waits until the export runs, sends the hangup, then creates "go" so the export
    // ends well; the ASSERT inside the lambda returns only from the lambda.
    RunResult result = run({"--wait", "/A"}, {}, [&](qint64 tarnwick) {
        ASSERT_GT(pidOf("exp80"), 0);
        ::kill(pid_t(tarnwick), SIGHUP);
        QFile(path("go")).open(QIODevice::WriteOnly);
    }, {"nohup"});
    // Status 0, no errors and one ended line show the hangup stopped nothing.
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors.toStdString(), "");
    EXPECT_EQ(linesWith(result.journal, "export ended: ").size(), 1);
}

// The waited run compresses its dump after a good end: the format's own tool
// gives back exactly the bytes the export wrote, the raw dump is gone and the
// compressed generation of the day before is replaced.
TEST_F(WaitedRun, CompressesTheDumpToExactlyWhatTheExportWrote) {
    // The same text as kClean.
    const std::string success = "Export terminated successfully without warnings.";
    // A few MB of rows, kept aside for the comparison.
    const QString writeRows = "{ printf '\\003\\000\\001EXPORT:V08.00.05\\nDSCOTT\\n'; "
                              "seq 1 400000 | sed 's/$/,SMITH,CLERK,800.00/'; } > \"$dump\"\n"
                              "cp \"$dump\" \"$RECORD_DIR/written.dmp\"";
    for (const char* format : {"zstd", "gzip"}) {
        SCOPED_TRACE(format);
        bool gzip = std::string(format) == "gzip";
        standIn("exp80", QString::fromStdString(success), writeRows);
        writeSettings(QByteArray("Compression=") + format + "\n");
        QString compressed = dump() + (gzip ? ".gz" : ".zst");
        {
            // A stale file under the compressed name; were it kept or added to, the decompressed
            // bytes would differ.
            QFile older(compressed);
            ASSERT_TRUE(older.open(QIODevice::WriteOnly | QIODevice::Truncate));
            older.write("the day before");
        }
        RunResult result = run({"--wait", "/A"});
        EXPECT_EQ(result.status, 0) << result.errors.toStdString();
        EXPECT_EQ(result.errors.toStdString(), "");
        EXPECT_FALSE(QFile::exists(dump())) << "the raw dump is gone";
        EXPECT_GT(QFileInfo(path("written.dmp")).size(), 4 << 20);
        QProcess tool;
        // The compressed file goes in on standard input, and -dc writes the decompressed bytes to
        // standard output.
        tool.setStandardInputFile(compressed);
        tool.start(gzip ? "gzip" : "zstd", {"-dc"});
        ASSERT_TRUE(tool.waitForFinished(30000));
        QFile written(path("written.dmp"));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        // Compared byte for byte with the copy taken before compression.
        EXPECT_TRUE(tool.readAllStandardOutput() == written.readAll())
            << "the format's own tool gives back other bytes";
        EXPECT_EQ(linesWith(result.journal, "dump compressed: ").size(), 1);
        QFile::remove(compressed);
    }
}

// An unknown Compression value is refused before any export starts.
TEST_F(WaitedRun, AnUnknownCompressionStartsNothingAndEndsWithOne) {
    standIn("exp80", "Export terminated successfully without warnings.", "true");
    writeSettings("Compression=xz\n");
    RunResult result = run({"--wait", "/A"});
    EXPECT_EQ(result.status, 1);
    // The message must name the key and the accepted values.
    EXPECT_TRUE(result.errors.contains("Compression")) << result.errors.toStdString();
    EXPECT_TRUE(result.errors.contains("zstd, gzip, none")) << result.errors.toStdString();
    EXPECT_FALSE(QFile::exists(path("exp80.pid"))) << "nothing was exported";
}

} // namespace
