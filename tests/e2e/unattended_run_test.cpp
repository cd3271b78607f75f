// The built program, run the way cron runs it: no display, a settings file in a
// temporary XDG_CONFIG_HOME and stand-in export utilities on PATH.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <locale.h>
#include <spawn.h>
#include <grp.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <cerrno>
#include <optional>
#include <cstring>
#include <vector>
#include <functional>

namespace {

// The system's "No such file or directory" as the reports give it: in Japanese
// whatever the locale the program runs in, where the system has Japanese.
QString noSuchFile() {
    // newlocale only probes whether a Japanese locale is installed. The locale is freed at once
    // and not used; the text returned is fixed for either outcome.
    locale_t japanese = newlocale(LC_ALL_MASK, "ja_JP.UTF-8", locale_t(0));
    if (!japanese)
        return QStringLiteral("No such file or directory");
    freelocale(japanese);
    return QStringLiteral("そのようなファイルやディレクトリはありません");
}

class UnattendedRun : public testing::Test {
protected:
    // Makes the settings folder under the private XDG_CONFIG_HOME, a bin folder placed first on
    // PATH, and the backup and working folders; each test writes its own settings.
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        QDir(temp.path()).mkpath("config/Tarnwick");
        QDir(temp.path()).mkpath("bin");
        QDir(temp.path()).mkpath("backup");
        QDir(temp.path()).mkpath("work");
        // A lower-case stand-in: the program's "EXP80" must find it.
        standIn("bin/exp80", "record");
    }

    QString path(const QString& relative) const { return temp.path() + "/" + relative; }

    void standIn(const QString& relative, const QString& recordName) {
        QFile script(path(relative));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nTARNWICK_RECORD=\"$RECORD_DIR/" + recordName.toUtf8() + "\" exec \"" +
                     QByteArray(TARNWICK_FIXTURES) + "/record-args\" \"$@\"\n");
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }

    // Overwrites the whole file with a [Startup] group followed by the given lines, so each case
    // starts from its own settings.
    void writeSettings(const QByteArray& startup) {
        QFile file(settingsFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Startup]\n" + startup);
    }
    QString settingsFile() const { return path("config/Tarnwick/Tarnwick.conf"); }

    // The environment of a cron job: no display, the temporary settings folder and
    // the stand-ins first on PATH. `extra` adds or overrides variables.
    QProcessEnvironment environment(const QStringList& extra = {}) const {
        // Only the display variables are removed; bus variables stay as the test found them.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
            env.remove(name);
        env.insert("XDG_CONFIG_HOME", path("config"));
        env.insert("PATH", path("bin") + ":/usr/bin:/bin");
        env.insert("RECORD_DIR", temp.path());
        for (const QString& assignment : extra)
            env.insert(assignment.section('=', 0, 0), assignment.section('=', 1));
        return env;
    }

    // Runs build/tarnwick with the given arguments; waits for it to end.
    int run(const QStringList& arguments, const QStringList& extra = {}) {
        QProcess program;
        program.setProcessEnvironment(environment(extra));
        program.setWorkingDirectory(path("work"));
        program.start(QStringLiteral(TARNWICK_BINARY), arguments);
        // Waits up to 30 s; a program still running then fails the expectation, and its exit code
        // is read all the same.
        EXPECT_TRUE(program.waitForFinished(30000)) << "the program must end by itself";
        errors = QString::fromUtf8(program.readAllStandardError());
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errors.toStdString();
        // The tests below expect 0 for a good unattended run, 1 for a failed one, and 2 for a
        // start that cannot go on, such as a missing display or a command line that is not
        // understood.
        return program.exitCode();
    }

    // A stand-in writes its record after the program may already have ended.
    QStringList record(const QString& name) {
        // Polls up to 200 × 50 ms, about 10 s. A record that never appears gives an empty list,
        // which the tests read as "nothing was started".
        QFile file(path(name));
        for (int i = 0; i < 200 && !file.exists(); ++i)
            QThread::msleep(50);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n');
    }
    // A record holds key=value lines; every argument is an arg= line, in order.
    static QStringList arguments(const QStringList& record) { return valuesOf(record, "arg"); }
    static QStringList valuesOf(const QStringList& record, const QString& key) {
        QStringList values;
        for (const QString& line : record)
            if (line.startsWith(key + "="))
                values << line.mid(key.size() + 1);
        return values;
    }
    // Each read of the parameter file by its name, as the export got it.
    static QList<QByteArray> parameterFileReads(const QStringList& record) {
        QList<QByteArray> reads;
        // Each parfile-hex line is one read of the parameter file, hex-encoded so that line breaks
        // and non-ASCII bytes survive the line-based record.
        for (const QString& hex : valuesOf(record, "parfile-hex"))
            reads << QByteArray::fromHex(hex.toLatin1());
        return reads;
    }
    // The arguments with the connection word where it used to be, taken from the
    // parameter file when the export was given one.
    static QStringList withConnectionWord(const QStringList& record) {
        // Puts the connection word back in place: a first argument "PARFILE=..." with a first read
        // of "USERID=scott/pw@db\n" gives "scott/pw@db", since mid(7) drops "USERID=" and
        // chopped(1) drops the newline. Without a parameter file the arguments come back as they
        // are.
        QStringList args = arguments(record);
        QList<QByteArray> reads = parameterFileReads(record);
        if (!args.isEmpty() && args.front().startsWith("PARFILE=") && !reads.isEmpty() &&
            reads.front().startsWith("USERID=") && reads.front().endsWith("\n"))
            args.front() = QString::fromUtf8(reads.front().mid(7).chopped(1));
        return args;
    }

    // SHA-256 of the content plus the modification time to the millisecond, so both a change of
    // bytes and a rewrite with the same bytes show up.
    QByteArray fingerprint() {
        QFile file(settingsFile());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256) +
               QFileInfo(file).lastModified().toString(Qt::ISODateWithMs).toUtf8();
    }

    QTemporaryDir temp;
    QString errors;
};

// The password holds a space and a $(touch ...). The export must receive it as separate words
// split at the space, and no shell may run the command. The batch file, written with spaces and
// quotes around its name, is found on PATH and gets no arguments.
TEST_F(UnattendedRun, StartsTheExportAndTheBatchFileWithoutADisplay) {
    standIn("bin/after-backup", "batch");
    writeSettings("Connect0=scott\nConnect1=\"ti ger;$(touch " + path("pwned").toUtf8() +
                  ")\"\nDatabaseName=orcl\nFilePath=" + path("backup").toUtf8() +
                  "\nBatFilePath=\"  after-backup  \"\nOracleVer=02. ORACLE8 for Windows\nGetTimeHH=7\n");
    QByteArray before = fingerprint();

    EXPECT_EQ(run({"/A"}), 0) << errors.toStdString();

    QStringList exported = record("record");
    EXPECT_EQ(arguments(exported),
              (QStringList{"scott/ti", "ger;$(touch", path("pwned") + ")@orcl", "GRANTS=Y",
                           "FILE=" + path("backup") + "/Exp80_scott.dmp", "LOG=Exp80_scott.log"}));
    // The export runs in the working folder, and its standard input is /dev/null, not the
    // caller's.
    EXPECT_TRUE(exported.contains("cwd=" + QFileInfo(path("work")).canonicalFilePath()));
    EXPECT_TRUE(exported.contains("stdin-target=/dev/null"));
    EXPECT_EQ(arguments(record("batch")), QStringList{});
    EXPECT_FALSE(QFile::exists(path("pwned"))) << "no shell may see the password";
    EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
    // The unattended run writes nothing back into the settings file.
    EXPECT_EQ(fingerprint(), before) << "the unattended run stores nothing";
}

TEST_F(UnattendedRun, APlainRunSetsNothingAside) {
    // It ends before its export does and cannot know the outcome: the dump of
    // the last run stays where the export will write, as it always did.
    writeSettings("Connect0=scott\nFilePath=" + path("backup").toUtf8() + "\nOracleVer=02. ORACLE8 for Windows\n");
    QFile dump(path("backup/Exp80_scott.dmp"));
    ASSERT_TRUE(dump.open(QIODevice::WriteOnly));
    dump.write(QByteArray("\x03\x00\x01", 3) + "EXPORT:V08.00.05\nyesterday\n");
    dump.close();
    EXPECT_EQ(run({"/A"}), 0) << errors.toStdString();
    EXPECT_FALSE(record("record").isEmpty());
    // The old dump is neither removed nor moved aside to a .prev name.
    EXPECT_TRUE(QFile::exists(path("backup/Exp80_scott.dmp")));
    EXPECT_FALSE(QFile::exists(path("backup/Exp80_scott.dmp.prev")));
}

// With the offscreen platform a display exists, yet "/A" must ask no question and show nothing.
// The 01 version starts EXP73, and with no connection settings the defaults give system, bristle
// and ExampleDb. The spaces around "  /A " are ignored.
TEST_F(UnattendedRun, WithADisplayItAsksNothingAndShowsNoWindow) {
    writeSettings("FilePath=" + path("backup").toUtf8() + "\nOracleVer=01. ORACLE7.3 for Windows\n");
    standIn("bin/EXP73", "record");
    EXPECT_EQ(run({"  /A "}, {"QT_QPA_PLATFORM=offscreen"}), 0) << errors.toStdString();
    EXPECT_EQ(withConnectionWord(record("record")),
              (QStringList{"system/bristle@ExampleDb", "FILE=" + path("backup") + "/Exp73_system.dmp",
                           "OWNER=system"}));
}

// Each failure writes the message-box text to standard error, ends with 1 and starts no export.
// Settings without FilePath count as a first run, and the note names the settings file to edit.
TEST_F(UnattendedRun, FailuresAreWrittenToStandardErrorAndEndWithOne) {
    struct Case {
        const char* name;
        QByteArray settings;
        QString expectedError;
    };
    const Case cases[] = {
        // In Japanese, although cron's locale is C.UTF-8.
        {"no export program", "FilePath=/backup\nOracleVer=03. ORACLE8i for Windows\n",
         "Tarnwick: ｴﾗｰ番号  2\nｴﾗｰ場所 cmdGetFile_Click\nTarnwick でｴﾗｰが発生しました。 \n" +
             noSuchFile() + "\n"},
        {"unknown version", "FilePath=/backup\nOracleVer=9i\n",
         "Tarnwick: ｴﾗｰ番号  22\nｴﾗｰ場所 cmdGetFile_Click\nTarnwick でｴﾗｰが発生しました。 \n"
         "Oracle のバージョン \"9i\" は 01, 02, 03 のどれでもないため、起動するエクスポートプログラムがありません\n"},
        {"first run", "Connect0=scott\n",
         "Tarnwick: Oracleﾊﾞｯｸｱｯﾌﾟ環境を設定します。\nTarnwick: 設定ファイル " + settingsFile() +
             " の [Startup] に FilePath=バックアップ先フォルダ を書いてください。\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeSettings(c.settings);
        // The same temporary tree serves every case, so each case's record check also shows that
        // an earlier case started nothing.
        EXPECT_EQ(run({"/A"}), 1);
        EXPECT_EQ(errors, c.expectedError);
        EXPECT_FALSE(QFile::exists(path("record")));
    }
}

// Four ways the settings cannot be read. Each ends with 1 and the same last line, never with
// first-run text, and starts no export.
TEST_F(UnattendedRun, UnreadableSettingsEndWithOne) {
    const QString folder = path("config/Tarnwick");
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"a folder where the file belongs", [&] { QDir().mkpath(settingsFile()); }},
        {"a file where the folder belongs",
         [&] {
             QDir(folder).removeRecursively();
             QFile blocker(folder);
             ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
         }},
        {"an unterminated quote", [&] { writeSettings("FilePath=" + path("backup").toUtf8() + "\nConnect1=\"tiger\n"); }},
        {"a line that is no setting", [&] { writeSettings("FilePath=" + path("backup").toUtf8() + "\nConnect1 tiger\n"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets both shapes of the settings folder: remove deals with a plain file left by the
        // second case, and removeRecursively with a folder.
        QFile::remove(folder);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        c.arrange();
        EXPECT_EQ(run({"/A"}), 1);
        // Where the folder is a file, the instance lock cannot be taken either, and says so first.
        EXPECT_TRUE(errors.endsWith(QStringLiteral("\nTarnwick: レジストリ情報の取得に失敗しました。\n")) ||
                    errors == QStringLiteral("Tarnwick: レジストリ情報の取得に失敗しました。\n"))
            << errors.toStdString();
        EXPECT_FALSE(errors.contains("Oracleﾊﾞｯｸｱｯﾌﾟ環境を設定します。")) << "no first run";
        EXPECT_FALSE(QFile::exists(path("record")));
    }
}

// Spaces around '=', unquoted commas, semicolons and backslashes must reach the export as written;
// the password is split at its space into "ti;ger," and "\0x@orcl". Each @Variant value is 15000 ×
// 16 = 240000 bytes of escapes, written for two keys.
TEST_F(UnattendedRun, HandWrittenValuesReachTheExportAsWritten) {
    // The old reader unfolded this into nested values until the stack ran out.
    QByteArray nested = "@Variant(";
    for (int i = 0; i < 15000; ++i) // just under the 1 MiB a settings file may have
        nested += "\\0\\0\\0\\t\\0\\0\\0\\1";
    nested += ")";
    writeSettings("Connect0 = scott\nConnect1=ti;ger, \\0x\nDatabaseName=orcl\nFilePath=" + path("backup").toUtf8() +
                  "\nGetTimeHH=" + nested + "\nGetTimeMM=" + nested + "\n");
    EXPECT_EQ(run({"/A"}), 0) << errors.toStdString();
    EXPECT_EQ(arguments(record("record")),
              (QStringList{"scott/ti;ger,", "\\0x@orcl", "GRANTS=Y", "FILE=" + path("backup") + "/Exp80_scott.dmp",
                           "LOG=Exp80_scott.log"}));
}

// A NUL or a line break anywhere in the export's command line is refused outright: status 1, the
// fixed report, and no export.
TEST_F(UnattendedRun, LineBreakOrNulInASettingStartsNothing) {
    const QString refused = "Tarnwick: ｴﾗｰ番号  22\nｴﾗｰ場所 cmdGetFile_Click\nTarnwick でｴﾗｰが発生しました。 \n"
                            "エクスポートのコマンドラインに改行またはNUL文字が含まれているため、起動しませんでした。"
                            "設定ファイルの値を確認してください。\n";
    const QByteArray passwords[] = {
        QByteArray("Connect1=ti\0ger\n", 16), // a NUL once cut the password to "ti"
        "Connect1=\"ti\nger\"\n",
    };
    for (const QByteArray& password : passwords) {
        SCOPED_TRACE(password.toStdString());
        writeSettings("FilePath=" + path("backup").toUtf8() + "\n" + password);
        EXPECT_EQ(run({"/A"}), 1);
        EXPECT_EQ(errors, refused);
        EXPECT_FALSE(QFile::exists(path("record")));
    }
}

// XDG_CONFIG_HOME=config is relative, and the XDG base directory rules say to ignore such a value,
// so the file under HOME/.config is used. Connect0 is set to each file's top folder name, "work"
// or "home", so the user in the connection word tells which file was read.
TEST_F(UnattendedRun, RelativeXdgConfigHomeIsIgnored) {
    QDir(temp.path()).mkpath("work/config/Tarnwick");
    QDir(temp.path()).mkpath("home/.config/Tarnwick");
    for (const QString& where : {QString("work/config"), QString("home/.config")}) {
        QFile file(path(where + "/Tarnwick/Tarnwick.conf"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Startup]\nConnect0=" + QFileInfo(where).path().toUtf8() + "\nFilePath=" + path("backup").toUtf8() +
                   "\n");
    }
    EXPECT_EQ(run({"/A"}, {"XDG_CONFIG_HOME=config", "HOME=" + path("home")}), 0) << errors.toStdString();
    EXPECT_EQ(withConnectionWord(record("record")).value(0), "home/bristle@ExampleDb");
}

// Holds the instance lock of a settings file as long as it lives? Asked the way
// another process would: by trying to take it.
bool lockIsHeld(const QString& lockFile) {
    // Read-only is enough for flock, and a file that is not there means no lock. LOCK_NB fails at
    // once with EWOULDBLOCK when another open file description holds the lock; any other failure
    // does not count as held. A lock this call took is released by close.
    int fd = ::open(QFile::encodeName(lockFile).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

// A windowed copy on the offscreen platform holds the lock. "/A" on the same file must be refused,
// even when the file is reached through a symlinked XDG_CONFIG_HOME ending in a slash. A copy of
// the settings elsewhere has its own lock and runs. Once the window's copy is killed, the kernel
// drops its flock.
TEST_F(UnattendedRun, OneInstancePerSettingsFile) {
    writeSettings("FilePath=" + path("backup").toUtf8() + "\n");
    // A copy of Tarnwick with its window open on this settings file.
    QProcess desktop;
    desktop.setProcessEnvironment(environment({"QT_QPA_PLATFORM=offscreen"}));
    desktop.setWorkingDirectory(path("work"));
    desktop.start(QStringLiteral(TARNWICK_BINARY), {});
    ASSERT_TRUE(desktop.waitForStarted());
    const QString lockFile = settingsFile() + ".instance.lock";
    // Gives the window's copy up to 200 × 50 ms to start and take the lock.
    for (int i = 0; i < 200 && !lockIsHeld(lockFile); ++i)
        QThread::msleep(50);
    ASSERT_TRUE(lockIsHeld(lockFile)) << "the window's instance took no lock";

    EXPECT_EQ(run({"/A"}), 1);
    EXPECT_EQ(errors, QStringLiteral("Tarnwick: すでに起動されています。\n"));
    // The same file reached through a symlink and a trailing slash.
    QFile::link(path("config"), path("config-link"));
    EXPECT_EQ(run({"/A"}, {"XDG_CONFIG_HOME=" + path("config-link") + "/"}), 1);
    EXPECT_EQ(errors, QStringLiteral("Tarnwick: すでに起動されています。\n"));
    EXPECT_FALSE(QFile::exists(path("record")));

    // A second set-up of the same user runs beside it.
    QDir().mkpath(path("other/Tarnwick"));
    QFile::copy(settingsFile(), path("other/Tarnwick/Tarnwick.conf"));
    EXPECT_EQ(run({"/A"}, {"XDG_CONFIG_HOME=" + path("other")}), 0) << errors.toStdString();
    EXPECT_FALSE(record("record").isEmpty());
    QFile::remove(path("record"));

    desktop.kill();
    desktop.waitForFinished();
    EXPECT_EQ(run({"/A"}), 0) << "a killed instance must not block the next run: " << errors.toStdString();
}

// A folder stands where the lock file belongs. The run warns in one line naming the instance lock,
// and still exports with status 0.
TEST_F(UnattendedRun, ALockThatCannotBeMadeDoesNotStopTheBackup) {
    writeSettings("FilePath=" + path("backup").toUtf8() + "\n");
    QDir().mkpath(settingsFile() + ".instance.lock");
    EXPECT_EQ(run({"/A"}), 0) << errors.toStdString();
    EXPECT_EQ(errors.count('\n'), 1) << errors.toStdString();
    EXPECT_TRUE(errors.contains("instance lock")) << errors.toStdString();
    EXPECT_FALSE(record("record").isEmpty());
}

// The first run ends while its export waits for the go file and holds the dump's lock. A second
// set-up writing the same dump is refused with error number 16, naming the dump and its lock file
// by canonical path.
TEST_F(UnattendedRun, TwoRunsNeverWriteOneDumpAtOnce) {
    // An export that runs until the test lets it finish.
    QFile slow(path("bin/exp80"));
    ASSERT_TRUE(slow.open(QIODevice::WriteOnly | QIODevice::Truncate));
    slow.write("#!/bin/sh\nTARNWICK_RECORD=\"$RECORD_DIR/record\" exec \"" + QByteArray(TARNWICK_FIXTURES) +
               "/wait-then-record\" \"$RECORD_DIR/go\" \"$@\"\n");
    slow.close();
    writeSettings("FilePath=" + path("backup").toUtf8() + "\n");
    // A second set-up of the same user that backs up into the same folder.
    QDir().mkpath(path("other/Tarnwick"));
    QFile::copy(settingsFile(), path("other/Tarnwick/Tarnwick.conf"));

    EXPECT_EQ(run({"/A"}), 0) << errors.toStdString();
    EXPECT_EQ(run({"/A"}, {"XDG_CONFIG_HOME=" + path("other")}), 1);
    EXPECT_EQ(errors, "Tarnwick: ｴﾗｰ番号  16\nｴﾗｰ場所 cmdGetFile_Click\nTarnwick でｴﾗｰが発生しました。 \n"
                      "同じダンプファイルに書き込み中のエクスポートがまだ終了していません: " +
                          QFileInfo(path("backup")).canonicalFilePath() + "/Exp80_system.dmp (ロックファイル " +
                          QFileInfo(path("backup")).canonicalFilePath() + "/.Exp80_system.dmp.lock)\n");

    // Creating go lets wait-then-record finish and write its record.
    QFile(path("go")).open(QIODevice::WriteOnly);
    ASSERT_FALSE(record("record").isEmpty());
    QFile::remove(path("record"));
    // The lock ends with the export; the next run may write the file again.
    int status = 1;
    // The dump lock may outlive the record by a moment, so the run is retried up to 100 times, 50
    // ms apart, until it succeeds.
    for (int i = 0; i < 100 && status != 0; ++i) {
        status = run({"/A"}, {"XDG_CONFIG_HOME=" + path("other")});
        if (status != 0)
            QThread::msleep(50);
    }
    EXPECT_EQ(status, 0) << errors.toStdString();
}

// A display number that nothing on this machine serves.
QString unservedDisplay() {
    // /proc/net/unix lists bound Unix sockets with their paths at line ends. Starting at 4711 and
    // counting up, a number is taken only when no socket with its path is listed and no such file
    // exists.
    QFile sockets("/proc/net/unix");
    sockets.open(QIODevice::ReadOnly);
    const QByteArray listening = sockets.readAll();
    for (int number = 4711;; ++number) {
        QByteArray socket = "/tmp/.X11-unix/X" + QByteArray::number(number);
        if (!listening.contains(socket + "\n") && !QFile::exists(QString::fromUtf8(socket)))
            return ":" + QString::number(number);
    }
}

// Each environment points at a display that cannot be reached. "/A" must still export silently
// with status 0, and a normal start must end with 2 and a single line about the display. Under the
// offscreen platform only the "/A" run is checked.
TEST_F(UnattendedRun, DisplaysThatCannotBeReachedRunTheHeadlessWay) {
    writeSettings("FilePath=" + path("backup").toUtf8() + "\n");
    const QString display = "DISPLAY=" + unservedDisplay();
    const QStringList environments[] = {
        {display},
        {"WAYLAND_DISPLAY=wayland-gone", "XDG_RUNTIME_DIR=" + temp.path()},
        {"XDG_SESSION_TYPE=wayland", "XDG_RUNTIME_DIR=" + temp.path(), display},
        {"QT_QPA_PLATFORM=xcb", display},
        {"QT_QPA_PLATFORM=offscreen"},
    };
    for (const QStringList& extra : environments) {
        SCOPED_TRACE(extra.join(' ').toStdString());
        EXPECT_EQ(run({"/A"}, extra), 0) << errors.toStdString();
        EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
        EXPECT_FALSE(record("record").isEmpty());
        QFile::remove(path("record"));
        if (!extra.first().startsWith("QT_QPA_PLATFORM=offscreen")) {
            EXPECT_EQ(run({}, extra), 2);
            EXPECT_EQ(errors.count('\n'), 1) << errors.toStdString();
            EXPECT_TRUE(errors.contains("display")) << errors.toStdString();
        }
    }
}

// On the offscreen platform, the error report that would be a box goes to standard error, and the
// run ends with 1 instead of waiting for a click.
TEST_F(UnattendedRun, AnOffscreenPlatformNeverWaitsOnABox) {
    writeSettings("FilePath=" + path("backup").toUtf8() + "\nOracleVer=9i\n");
    EXPECT_EQ(run({"/A"}, {"QT_QPA_PLATFORM=offscreen"}), 1);
    EXPECT_TRUE(errors.startsWith("Tarnwick: ｴﾗｰ番号  22\n")) << errors.toStdString();
}

// Starts the program with standard error closed, or as a pipe nobody reads.
int runWithBrokenStandardError(const QProcessEnvironment& env, const QString& workDir, bool closed) {
    QList<QByteArray> variables;
    // The UTF-8 strings live in variables while envp points into them, up to the spawn.
    for (const QString& entry : env.toStringList())
        variables << entry.toUtf8();
    std::vector<char*> envp;
    for (QByteArray& entry : variables)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    QByteArray binary = TARNWICK_BINARY, switchA = "/A", dir = QFile::encodeName(workDir);
    char* argv[] = {binary.data(), switchA.data(), nullptr};

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    ::close(fds[0]); // the reader has gone
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.constData());
    if (closed)
        posix_spawn_file_actions_addclose(&actions, 2);
    else
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, binary.constData(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A signal death maps to 128 + signal, the shell's convention, so a death by SIGPIPE cannot
    // pass as 0 or 1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Whatever happens to its reports, a failing run (unknown version) must end with 1 and a good run
// with 0, and the settings file must stay as it was.
TEST_F(UnattendedRun, AClosedOrBrokenStandardErrorKeepsTheExitStatus) {
    for (bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "closed" : "broken pipe");
        writeSettings("FilePath=" + path("backup").toUtf8() + "\nOracleVer=9i\n");
        EXPECT_EQ(runWithBrokenStandardError(environment(), path("work"), closed), 1);
        writeSettings("FilePath=" + path("backup").toUtf8() + "\n");
        QByteArray before = fingerprint();
        EXPECT_EQ(runWithBrokenStandardError(environment(), path("work"), closed), 0);
        EXPECT_FALSE(record("record").isEmpty());
        QFile::remove(path("record"));
        EXPECT_EQ(fingerprint(), before) << "nothing may be written into the settings file";
    }
}
TEST_F(UnattendedRun, NormalStartWithoutADisplayEndsWithTwo) {
    writeSettings("FilePath=/backup\n");
    for (const QStringList& args : {QStringList{}, QStringList{"/a"}, QStringList{"/A", "now"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        EXPECT_EQ(run(args), 2);
        EXPECT_EQ(errors.count('\n'), 1) << errors.toStdString();
        EXPECT_TRUE(errors.contains("display")) << errors.toStdString();
    }
}

namespace shared {

// Another user of the machine, as the tests (which run as root) can play one.
constexpr uid_t kOther = 65534;

// lchown changes a symlink's own owner, not its target's; it needs root.
void giveAway(const QString& path) {
    ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), kOther, kOther), 0) << path.toStdString();
}

// Runs `body` in a child process as the other user; true when it returned true.
bool asOtherUser(const std::function<bool()>& body) {
    // The child drops to kOther's group and then to its user; after setuid the group could no
    // longer be changed. It runs body and reports through its exit status, and _exit skips the
    // copied process's atexit handlers.
    pid_t child = ::fork();
    if (child == 0)
        ::_exit(::setgid(kOther) == 0 && ::setuid(kOther) == 0 && body() ? 0 : 1);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A placeholder for an unreadable file, so a failed comparison prints a readable message.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

} // namespace shared

// What another user of a shared backup or working folder may have put where the
// export writes: each is refused before anything is started, the refusal names
// the file and why, and the file the plant points at stays as it was.
TEST_F(UnattendedRun, PlantedNamesWhereTheExportWritesAreRefused) {
    // The export writes the dump into the backup folder, and the log into the working folder,
    // because LOG names no folder and the export runs there.
    const QString dump = path("backup/Exp80_system.dmp"), log = path("work/Exp80_system.log");
    const QString victim = path("victim");
    struct Case {
        const char* name;
        std::function<void()> plant;
        QString said; // in the refusal
    };
    // Each case plants one thing. said is a piece the refusal must contain, usually the planted
    // name with its reason; an owner is named with user and uid.
    const Case cases[] = {
        {"the dump a symlink to one of our files", [&] { QFile::link(victim, dump); }, dump + " はシンボリックリンク"},
        {"the dump made beforehand by another user, readable by all",
         [&] {
             QFile made(dump);
             ASSERT_TRUE(made.open(QIODevice::WriteOnly));
             // In Qt's permission flags, 0x6666 is read and write for owner, user, group and
             // others.
             made.setPermissions(QFileDevice::Permissions(0x6666));
             shared::giveAway(dump);
         },
         dump + " は nobody (uid 65534) のファイル"},
        {"the dump a hard link to one of our files", [&] { ASSERT_EQ(::link(QFile::encodeName(victim), QFile::encodeName(dump)), 0); },
         dump + " にはほかの名前"},
        {"the dump a FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(dump), 0666), 0); }, dump + " は通常のファイルではありません"},
        {"the log a symlink", [&] { QFile::link(victim, log); }, log + " はシンボリックリンク"},
        {"the log a FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(log), 0666), 0); }, log + " は通常のファイルではありません"},
        {"the backup folder writable by all without the sticky bit",
         [&] { QFile(path("backup")).setPermissions(QFileDevice::Permissions(0x7777)); }, "chmod +t " + path("backup")},
        {"the dump lock a FIFO, which once held the start for good",
         [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path("backup/.Exp80_system.dmp.lock")), 0666), 0); },
         "ロックファイル " + path("backup/.Exp80_system.dmp.lock")},
        {"the dump lock a symlink, which once let the start go on without a lock",
         [&] { QFile::link(victim, path("backup/.Exp80_system.dmp.lock")); },
         "ロックファイル " + path("backup/.Exp80_system.dmp.lock")},
    };
    // Every case starts clean: the planted names are removed, the backup folder is back to
    // owner-only (0x7700), victim is rewritten with known content, and the settings are rewritten.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& name : {dump, log, path("backup/.Exp80_system.dmp.lock")})
            QFile::remove(name);
        QFile(path("backup")).setPermissions(QFileDevice::Permissions(0x7700));
        {
            QFile target(victim);
            ASSERT_TRUE(target.open(QIODevice::WriteOnly | QIODevice::Truncate));
            target.write("export PATH=/usr/bin\n");
        }
        writeSettings("FilePath=" + path("backup").toUtf8() + "\n");
        c.plant();

        EXPECT_EQ(run({"/A"}), 1);
        // Every plant is reported as error number 1 from cmdGetFile_Click.
        EXPECT_TRUE(errors.startsWith("Tarnwick: ｴﾗｰ番号  1\nｴﾗｰ場所 cmdGetFile_Click\n")) << errors.toStdString();
        EXPECT_TRUE(errors.contains(c.said)) << errors.toStdString();
        EXPECT_FALSE(QFile::exists(path("record"))) << "the export was started";
        EXPECT_EQ(shared::contentOf(victim), "export PATH=/usr/bin\n");
        // A lock named after a resolved link target would sit beside victim as .victim.lock, and
        // none may appear.
        EXPECT_FALSE(QFile::exists(path(".victim.lock"))) << "a lock was named after the link's target";
    }
}

// A team's backup folder (set-group-id, group-writable) is intended: the export
// goes on, into a folder given to another user too; a subfolder swapped for
// another user's symlink is not followed.
TEST_F(UnattendedRun, SharedBackupFoldersAreUsedButNotThroughSomeoneElsesLink) {
    // 0x7770 and then chmod 02770 make the folder group-writable with set-group-id; it then goes
    // to kOther, and the export into it must still succeed.
    QFile(path("backup")).setPermissions(QFileDevice::Permissions(0x7770));
    ASSERT_EQ(::chmod(QFile::encodeName(path("backup")), 02770), 0);
    shared::giveAway(path("backup"));
    writeSettings("FilePath=" + path("backup").toUtf8() + "\n");
    EXPECT_EQ(run({"/A"}), 0) << errors.toStdString();
    EXPECT_FALSE(record("record").isEmpty());
    QFile::remove(path("record"));

    // backup/v is kOther's symlink to theirs. A FilePath through it is refused, naming the link
    // and its owner.
    QDir().mkpath(path("theirs"));
    QFile::link(path("theirs"), path("backup/v"));
    shared::giveAway(path("backup/v"));
    writeSettings("FilePath=" + path("backup/v").toUtf8() + "\n");
    EXPECT_EQ(run({"/A"}), 1);
    EXPECT_TRUE(errors.contains(path("backup/v") + " は nobody (uid 65534) のシンボリックリンク")) << errors.toStdString();
    EXPECT_FALSE(QFile::exists(path("record")));
}

// Whoever can change the settings file or the batch file chooses what runs as
// us (as root, for root): neither is used unless only we can change it.
TEST_F(UnattendedRun, FilesOthersCanChangeRunNothing) {
    // What the other user would like to run.
    QFile planted(path("bin/theirs"));
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    planted.write("#!/bin/sh\n: > \"$RECORD_DIR/pwned\"\n");
    planted.close();
    // 0x7755 is rwxr-xr-x; if run, the script would create pwned.
    planted.setPermissions(QFileDevice::Permissions(0x7755));
    const QString folder = path("config/Tarnwick");
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString said;
        int status;
        bool exported;
    };
    // Settings that another user owns or others can write, or that sit in a folder others can
    // write, stop the run before the export with the settings-failure line. A batch file of that
    // kind is refused after the export has started, so the status is 1 but a record exists.
    const Case cases[] = {
        {"settings file of another user", [&] { shared::giveAway(settingsFile()); },
         settingsFile() + " は nobody (uid 65534) のファイル", 1, false},
        {"settings file others can write", [&] { ::chmod(QFile::encodeName(settingsFile()), 0666); },
         "chmod go-w " + settingsFile(), 1, false},
        {"settings folder others can write", [&] { ::chmod(QFile::encodeName(folder), 0777); },
         "chmod go-w " + folder, 1, false},
        {"batch file of another user", [&] { shared::giveAway(path("bin/theirs")); },
         "バッチファイル " + path("bin/theirs"), 1, true},
        {"batch file others can write", [&] { ::chmod(QFile::encodeName(path("bin/theirs")), 0777); },
         "バッチファイル " + path("bin/theirs"), 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets each round: the record is removed, the folder goes back to 0700, the batch file
        // goes back to us at 0755 after an earlier case gave it away, and fresh settings naming it
        // are written at 0600.
        QFile::remove(path("record"));
        ::chmod(QFile::encodeName(folder), 0700);
        ::chmod(QFile::encodeName(path("bin/theirs")), 0755);
        ASSERT_EQ(::lchown(QFile::encodeName(path("bin/theirs")), ::geteuid(), ::getegid()), 0);
        QFile::remove(settingsFile());
        writeSettings("FilePath=" + path("backup").toUtf8() + "\nBatFilePath=" + path("bin/theirs").toUtf8() + "\n");
        ::chmod(QFile::encodeName(settingsFile()), 0600);
        c.arrange();

        EXPECT_EQ(run({"/A"}), c.status);
        EXPECT_TRUE(errors.contains(c.said)) << errors.toStdString();
        if (!c.exported) {
            EXPECT_TRUE(errors.endsWith("Tarnwick: レジストリ情報の取得に失敗しました。\n")) << errors.toStdString();
        }
        EXPECT_EQ(!record("record").isEmpty(), c.exported);
        // No case may run the planted batch file.
        EXPECT_FALSE(QFile::exists(path("pwned"))) << "their file ran";
    }
}

// A settings file that others may read loses that at the next load.
TEST_F(UnattendedRun, ASettingsFileOthersCanReadIsNarrowed) {
    writeSettings("FilePath=" + path("backup").toUtf8() + "\n");
    ::chmod(QFile::encodeName(settingsFile()), 0644);
    EXPECT_EQ(run({"/A"}), 0) << errors.toStdString();
    // 0x0FFF keeps Qt's user, group and other bits and drops the owner ones; 0x0600 is read and
    // write for the user only, so a 0644 file has become 0600.
    EXPECT_EQ(QFileInfo(settingsFile()).permissions() & 0x0FFF, QFileDevice::Permissions(0x0600));
}

// The batch file: a bare name only from PATH; nothing sh should not read is
// handed to sh; every failure names the file.
TEST_F(UnattendedRun, BatchFilesAreStartedOnlyTheSafeWay) {
    // Planted in the (shared) working folder, without its run bit.
    QFile planted(path("work/after.sh"));
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    planted.write(": > \"$RECORD_DIR/pwned\"\n");
    planted.close();
    planted.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A program file that has lost its run bit: sh would read it as commands.
    QFile::copy("/bin/true", path("bin/tool"));
    QFile(path("bin/tool")).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QDir().mkpath(path("bin/folder"));
    struct Case {
        QByteArray batFilePath;
        QString said;
    };
    // Each case ends with 1 because the batch file is refused, and the refusal names the file as
    // written and says why.
    const Case cases[] = {
        {"after.sh", "バッチファイル after.sh (PATH から検索): " + noSuchFile()},
        {path("bin/tool").toUtf8(), "バッチファイル " + path("bin/tool") + ": " + path("bin/tool") + " には実行の許可がなく"},
        {path("bin/folder").toUtf8(), "バッチファイル " + path("bin/folder") + ": "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.batFilePath.toStdString());
        QFile::remove(path("record"));
        writeSettings("FilePath=" + path("backup").toUtf8() + "\nBatFilePath=" + c.batFilePath + "\n");
        EXPECT_EQ(run({"/A"}), 1);
        EXPECT_TRUE(errors.contains(c.said)) << errors.toStdString();
        // The batch file is checked only after the export has started.
        EXPECT_FALSE(record("record").isEmpty()) << "the export runs all the same";
        EXPECT_FALSE(QFile::exists(path("pwned")));
    }
}

// Root with another user's HOME (sudo -E) must not leave root's folders in it.
TEST_F(UnattendedRun, RootLeavesAnotherUsersHomeTheirs) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give files away";
    // The temporary folder is opened to 0755 so that kOther can reach home, and home goes to
    // kOther. Without XDG_CONFIG_HOME the settings path lies under HOME, and with no file there
    // "/A" is a first run with status 1.
    QDir().mkpath(path("home"));
    ::chmod(QFile::encodeName(temp.path()), 0755);
    shared::giveAway(path("home"));
    QProcessEnvironment env = environment({"HOME=" + path("home")});
    QProcess program;
    env.remove("XDG_CONFIG_HOME");
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(path("work"));
    program.start(QStringLiteral(TARNWICK_BINARY), {"/A"});
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitCode(), 1) << "a first run without a display";
    for (const QString& made : {path("home/.config"), path("home/.config/Tarnwick"),
                                path("home/.config/Tarnwick/Tarnwick.conf.instance.lock")}) {
        QFileInfo info(made);
        // Each folder and the lock file the run made must exist and belong to home's owner.
        EXPECT_TRUE(info.exists()) << made.toStdString();
        EXPECT_EQ(info.ownerId(), shared::kOther) << made.toStdString();
    }
    // That user can take their own lock afterwards.
    const QByteArray lock = QFile::encodeName(path("home/.config/Tarnwick/Tarnwick.conf.instance.lock"));
    // kOther must be able to open the lock read-write.
    EXPECT_TRUE(shared::asOtherUser([&] { return ::open(lock.constData(), O_RDWR | O_CLOEXEC) >= 0; }));
}

// Another member of a shared settings folder puts a FIFO where the instance lock
// goes: the start is refused at once, naming the file.
TEST_F(UnattendedRun, AFIFOInPlaceOfTheInstanceLockIsRefused) {
    // Opening a FIFO blocks until a partner opens the other end, so a FIFO at the lock's name
    // could hold the start; the refusal must come at once, naming the file.
    writeSettings("FilePath=" + path("backup").toUtf8() + "\n");
    const QString lock = settingsFile() + ".instance.lock";
    ASSERT_EQ(::mkfifo(QFile::encodeName(lock), 0666), 0);
    EXPECT_EQ(run({"/A"}), 1);
    EXPECT_TRUE(errors.contains("ロックファイル " + lock)) << errors.toStdString();
    EXPECT_FALSE(QFile::exists(path("record")));
}

// Every user of the machine reads every process's arguments: the password must
// reach the export in its parameter file, and only there.
TEST_F(UnattendedRun, ThePasswordIsInNoProcessArguments) {
    // The first word must be PARFILE=/proc/self/fd/N, followed by the other words. The parameter
    // file holds USERID=user/password@db and a newline, is read by name twice, whole each time,
    // and is a regular file. /proc's cmdline must not contain the password.
    struct Case {
        const char* name;
        QByteArray settings;
        QString program;
        QStringList after; // the words after the first, as they always were
        QByteArray parameterFile;
        QByteArray password;
    };
    const QString backup = path("backup");
    const Case cases[] = {
        {"defaults, 8", "", "exp80",
         {"GRANTS=Y", "FILE=" + backup + "/Exp80_system.dmp", "LOG=Exp80_system.log"},
         "USERID=system/bristle@ExampleDb\n", "bristle"},
        {"8i, not ASCII", "Connect0=利用者\nConnect1=ﾊﾟｽﾜｰﾄﾞ€\nDatabaseName=本番\nOracleVer=03. ORACLE8i for Windows\n",
         "exp",
         {"GRANTS=Y", "FILE=" + backup + "/Exp81_利用者.dmp", "LOG=Exp81_利用者.log"},
         "USERID=利用者/ﾊﾟｽﾜｰﾄﾞ€@本番\n", "ﾊﾟｽﾜｰﾄﾞ€"},
        {"7.3, empty password", "Connect0=scott\nConnect1=\nDatabaseName=orcl\nOracleVer=01. ORACLE7.3 for Windows\n",
         "EXP73",
         {"FILE=" + backup + "/Exp73_scott.dmp", "OWNER=scott"},
         "USERID=scott/@orcl\n", ""},
        {"shell characters", "Connect0=scott\nConnect1=$HOME;|&`id`/@:\nDatabaseName=orcl\n", "exp80",
         {"GRANTS=Y", "FILE=" + backup + "/Exp80_scott.dmp", "LOG=Exp80_scott.log"},
         "USERID=scott/$HOME;|&`id`/@:@orcl\n", "$HOME;|&`id`"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path("bin/exp80"));
        standIn("bin/" + c.program, "record");
        writeSettings("FilePath=" + backup.toUtf8() + "\n" + c.settings);
        EXPECT_EQ(run({"/A"}), 0) << errors.toStdString();
        QStringList exported = record("record");
        QFile::remove(path("record"));
        QFile::remove(path("bin/" + c.program));
        QStringList args = arguments(exported);
        ASSERT_FALSE(args.isEmpty());
        // The parameter file is reached through a descriptor number, with no name in the file
        // system.
        EXPECT_TRUE(QRegularExpression("^PARFILE=/proc/self/fd/[0-9]+$").match(args.front()).hasMatch())
            << args.front().toStdString();
        EXPECT_EQ(args.mid(1), c.after);
        EXPECT_EQ(parameterFileReads(exported), (QList<QByteArray>{c.parameterFile, c.parameterFile}))
            << "read by its name twice, each time whole";
        EXPECT_EQ(valuesOf(exported, "parfile-type"), QStringList{"regular file"});
        QStringList cmdline = valuesOf(exported, "cmdline");
        EXPECT_EQ(cmdline.mid(2), args) << "the script's own arguments as /proc shows them";
        // An empty password is skipped, since every word would contain it.
        if (!c.password.isEmpty()) {
            for (const QString& word : cmdline)
                EXPECT_FALSE(word.toUtf8().contains(c.password)) << word.toStdString();
        }
    }
}

// Tries, as the user nobody, to open a file by its /proc name and to find the
// password in the process's arguments. Returns what it met: "refused", "opened",
// or a failure of the set-up.
QString asAnotherUser(const QByteArray& file, const QByteArray& cmdlineFile, const QByteArray& password) {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return "no pipe";
    pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        // say writes one message and exits, so the first outcome met is the only one reported, and
        // the parent reads a single message.
        auto say = [&](const char* text) {
            (void)!::write(report[1], text, std::strlen(text));
            ::_exit(0);
        };
        // setgroups(0, nullptr) drops root's supplementary groups before the gid and uid change,
        // so none of them can grant access.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            say("cannot become nobody");
        static char arguments[65536];
        int cmdline = ::open(cmdlineFile.constData(), O_RDONLY | O_CLOEXEC);
        // /proc/<pid>/cmdline holds the arguments separated by NULs and is read in one call of up
        // to 64 KiB; memmem searches across the NULs.
        ssize_t n = cmdline < 0 ? -1 : ::read(cmdline, arguments, sizeof arguments);
        if (n <= 0)
            say("cannot read the arguments");
        if (!password.isEmpty() && ::memmem(arguments, size_t(n), password.constData(), size_t(password.size())))
            say("password in the arguments");
        int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0)
            say("opened");
        // errno from the failed open tells a refusal from any other failure.
        say(errno == EACCES || errno == EPERM ? "refused" : "failed otherwise");
    }
    ::close(report[1]);
    if (child < 0) {
        ::close(report[0]);
        return "no child";
    }
    char answer[64] = {};
    ssize_t n = ::read(report[0], answer, sizeof answer - 1);
    ::close(report[0]);
    ::waitpid(child, nullptr, 0);
    // The answer has at most 63 bytes; none at all means the child ended before saying anything.
    return n > 0 ? QString::fromUtf8(answer, int(n)) : QStringLiteral("no answer");
}

TEST_F(UnattendedRun, AnotherUserCannotOpenTheParameterFile) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";
    // An export that names its process and parameter file, then runs until told.
    QFile slow(path("bin/exp80"));
    ASSERT_TRUE(slow.open(QIODevice::WriteOnly | QIODevice::Truncate));
    slow.write("#!/bin/sh\nprintf '%s %s\\n' \"$$\" \"$1\" > \"$RECORD_DIR/running.tmp\"\n"
               "mv \"$RECORD_DIR/running.tmp\" \"$RECORD_DIR/running\"\ntries=0\n"
               "while [ ! -e \"$RECORD_DIR/go\" ] && [ \"$tries\" -lt 200 ]; do sleep 0.05; tries=$((tries + 1)); done\n");
    slow.close();
    writeSettings("FilePath=" + path("backup").toUtf8() + "\nConnect1=s3cretPW\n");

    // Whatever happens below, the export ends when the test does.
    struct Go {
        QString file;
        ~Go() { QFile(file).open(QIODevice::WriteOnly); }
    } go{path("go")};
    EXPECT_EQ(run({"/A"}), 0) << "ends at once, the export runs on: " << errors.toStdString();
    QStringList running = record("running");
    ASSERT_FALSE(running.isEmpty());
    const QStringList fields = running.front().split(' ');
    ASSERT_EQ(fields.size(), 2);
    const QString pid = fields[0];
    ASSERT_TRUE(fields[1].startsWith("PARFILE=/proc/self/fd/")) << fields[1].toStdString();
    // section('/', -1) keeps the last field, the descriptor number.
    const QString fd = fields[1].section('/', -1);
    const QByteArray file = QFile::encodeName("/proc/" + pid + "/fd/" + fd);

    // The export's own user reads it, so the refusal below is about the user.
    QFile own(QString::fromUtf8(file));
    ASSERT_TRUE(own.open(QIODevice::ReadOnly)) << own.errorString().toStdString();
    EXPECT_EQ(own.readAll(), QByteArray("USERID=system/s3cretPW@ExampleDb\n"));
    // As nobody the password must not be found in the arguments, and the open must fail with
    // EACCES or EPERM.
    EXPECT_EQ(asAnotherUser(file, QFile::encodeName("/proc/" + pid + "/cmdline"), "s3cretPW"), "refused");
}

// Exit status by which the forked child says its namespace or private /dev could not be set up; a
// failed spawn of the program gives this value plus one.
constexpr int kNoNamespace = 77;

// Runs the program with "/A" where /dev is a private one whose /dev/log is ours,
// and gives back what it sent to the system log; nullopt where this machine
// gives us no mount namespace.
std::optional<QStringList> runWithPrivateSystemLog(const QProcessEnvironment& env, const QString& workDir,
                                                   int& status) {
    // Everything the child needs is made here: after fork only plain system calls.
    QList<QByteArray> variables;
    for (const QString& entry : env.toStringList())
        variables << entry.toUtf8();
    std::vector<char*> envp;
    for (QByteArray& entry : variables)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    QByteArray binary = TARNWICK_BINARY, switchA = "/A", dir = QFile::encodeName(workDir);
    char* argv[] = {binary.data(), switchA.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.constData());

    // out carries the log datagrams back to the test. It is close-on-exec, so the spawned program
    // holds no write end.
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return std::nullopt;
    pid_t child = ::fork();
    if (child == 0) {
        ::alarm(20); // a run that hangs fails the test instead of stopping the suite
        // unshare gives the child its own mount table. Making / recursively private keeps the next
        // mount from spreading back out, and then a fresh tmpfs over /dev hides the real /dev/log.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", "/dev", "tmpfs", 0, "mode=0755") != 0)
            ::_exit(kNoNamespace);
        // The memory devices any program may expect, the program's launcher among them.
        const struct {
            const char* name;
            unsigned minor;
        } devices[] = {{"/dev/null", 3}, {"/dev/zero", 5}, {"/dev/full", 7}, {"/dev/random", 8}, {"/dev/urandom", 9}};
        for (const auto& device : devices) {
            // chmod follows mknod because the umask may have cleared bits of 0666.
            if (::mknod(device.name, S_IFCHR | 0666, makedev(1, device.minor)) != 0 || ::chmod(device.name, 0666) != 0)
                ::_exit(kNoNamespace);
        }
        int server = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // /dev/log is the datagram socket that the C library's syslog writes to, so binding it
        // makes this child the program's system log.
        std::strcpy(address.sun_path, "/dev/log");
        if (server < 0 || ::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ::_exit(kNoNamespace);
        pid_t program = -1;
        // Spawned rather than exec'd so that this child remains to read the socket after the
        // program ends.
        if (::posix_spawn(&program, binary.constData(), &actions, nullptr, argv, envp.data()) != 0)
            ::_exit(kNoNamespace + 1);
        int programStatus = 0;
        ::waitpid(program, &programStatus, 0);
        static char datagram[8192];
        // Reads the datagrams already queued without waiting and stops at the first empty queue.
        // Each read leaves one spare byte, which is set to a newline so the parent can split the
        // lines.
        for (ssize_t n; (n = ::recv(server, datagram, sizeof datagram - 1, MSG_DONTWAIT)) > 0;) {
            datagram[n] = '\n';
            (void)!::write(out[1], datagram, size_t(n) + 1);
        }
        ::_exit(WIFEXITED(programStatus) ? WEXITSTATUS(programStatus) : 128);
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    QFile reader;
    reader.open(out[0], QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    // Ends at end of file once the child has exited, because the parent's write end is already
    // closed.
    QByteArray lines = reader.readAll();
    int childStatus = 0;
    ::waitpid(child, &childStatus, 0);
    // Gives nullopt for a child that could not be forked, died by a signal, or reported
    // kNoNamespace. Otherwise the program's status is handed back with the log lines.
    if (child < 0 || !WIFEXITED(childStatus) || WEXITSTATUS(childStatus) == kNoNamespace)
        return std::nullopt;
    status = WEXITSTATUS(childStatus);
    return QString::fromUtf8(lines).split('\n', Qt::SkipEmptyParts);
}

// A password holding #, quotes, or = with parentheses would read differently from a parameter
// file. Such a password stays on the command line as its words, with no PARFILE and nothing on
// standard error. The system log gets one line with a reason and trigger=unattended, and never the
// password.
TEST_F(UnattendedRun, APasswordAParameterFileWouldReadDifferentlyStaysOnTheCommandLineAndIsJournaled) {
    struct Case {
        QByteArray password;
        QStringList args; // today's words, unchanged
    };
    const Case cases[] = {
        {"pa#ss", {"system/pa#ss@ExampleDb"}},
        {"\"ti ger\"", {"system/ti", "ger@ExampleDb"}},
        {"o'k=(1,2)", {"system/o'k=(1,2)@ExampleDb"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password.toStdString());
        writeSettings("FilePath=" + path("backup").toUtf8() + "\nConnect1=" + c.password + "\n");
        const QStringList expected =
            c.args + QStringList{"GRANTS=Y", "FILE=" + path("backup") + "/Exp80_system.dmp", "LOG=Exp80_system.log"};

        EXPECT_EQ(run({"/A"}), 0) << errors.toStdString();
        QStringList exported = record("record");
        QFile::remove(path("record"));
        EXPECT_EQ(arguments(exported), expected);
        EXPECT_TRUE(parameterFileReads(exported).isEmpty());
        EXPECT_TRUE(errors.isEmpty()) << "the journal says it, nothing else: " << errors.toStdString();

        int status = -1;
        // The same run again, this time in a private /dev whose /dev/log is read back.
        std::optional<QStringList> journal = runWithPrivateSystemLog(environment(), path("work"), status);
        if (!journal) {
            QFile::remove(path("record"));
            GTEST_SKIP() << "no mount namespace here for a system log of our own";
        }
        EXPECT_EQ(status, 0);
        EXPECT_EQ(arguments(record("record")), expected);
        QFile::remove(path("record"));
        // Exactly one log line may say that the password is visible.
        QStringList visible = journal->filter("export password visible to other users: ");
        ASSERT_EQ(visible.size(), 1) << journal->join('\n').toStdString();
        EXPECT_TRUE(visible.front().contains("reason=\"the password holds ")) << visible.front().toStdString();
        EXPECT_TRUE(visible.front().contains("trigger=unattended")) << visible.front().toStdString();
        for (const QString& line : *journal)
            EXPECT_FALSE(line.toUtf8().contains(c.password)) << line.toStdString();
    }

    // Asked for by hand in the settings file: today's line with any password.
    writeSettings("FilePath=" + path("backup").toUtf8() + "\nPasswordOnCommandLine=1\n");
    // PasswordOnCommandLine=1 keeps even the default password, which needs no such treatment, on
    // the command line.
    EXPECT_EQ(run({"/A"}), 0) << errors.toStdString();
    EXPECT_EQ(arguments(record("record")).value(0), "system/bristle@ExampleDb");
}

// --settings names the settings file, either as a separate word or joined with '=', and either
// relative to the working folder or absolute. Each file carries its own Connect0, which shows up
// in the USERID line of the parameter file.
TEST_F(UnattendedRun, ASettingsFileOfItsOwnForEachSchema) {
    QDir().mkpath(path("work/schemas"));
    for (const char* schema : {"prod", "test"}) {
        QFile file(path("work/schemas/") + schema + ".conf");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Startup]\nConnect0=" + QByteArray(schema) + "\nFilePath=" + path("backup").toUtf8() + "\n");
    }
    // Relative to the folder the program is started in, in either spelling.
    EXPECT_EQ(run({"--settings", "schemas/prod.conf", "/A"}), 0) << errors.toStdString();
    EXPECT_EQ(parameterFileReads(record("record")).value(0), "USERID=prod/bristle@ExampleDb\n");
    QFile::remove(path("record"));
    EXPECT_EQ(run({"/A", "--settings=" + path("work/schemas/test.conf")}), 0) << errors.toStdString();
    EXPECT_EQ(parameterFileReads(record("record")).value(0), "USERID=test/bristle@ExampleDb\n");
    QFile::remove(path("record"));

    // One instance per settings file: the lock sits beside the file.
    int held = ::open(QFile::encodeName(path("work/schemas/prod.conf.instance.lock")).constData(),
                      O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Holding the flock on prod.conf.instance.lock from the test blocks runs on prod.conf only;
    // the default file's lock is separate.
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(run({"--settings", "schemas/prod.conf", "/A"}), 1);
    EXPECT_EQ(errors, QStringLiteral("Tarnwick: すでに起動されています。\n"));
    EXPECT_FALSE(QFile::exists(path("record")));
    writeSettings("Connect0=default\nFilePath=" + path("backup").toUtf8() + "\n");
    EXPECT_EQ(run({"/A"}), 0) << "the default settings file has a lock of its own: " << errors.toStdString();
    EXPECT_EQ(parameterFileReads(record("record")).value(0), "USERID=default/bristle@ExampleDb\n");
    ::close(held);

    // A file that is not there yet is a first run, and the note names that file.
    EXPECT_EQ(run({"--settings", "schemas/new.conf", "/A"}), 1);
    EXPECT_TRUE(errors.contains("設定ファイル " + path("work/schemas/new.conf") + " の")) << errors.toStdString();
}

// Refused: an unknown option, --wait without /A, a word after /A, and --settings without a value
// or followed by another option. Each ends with 2 and one line that starts with "tarnwick: " and
// mentions --help.
TEST_F(UnattendedRun, ACommandLineItDoesNotUnderstandStartsNothing) {
    writeSettings("FilePath=" + path("backup").toUtf8() + "\n");
    const QStringList refused[] = {
        {"--now", "/A"}, {"--wait"}, {"--wait", "/A", "now"}, {"/A", "--settings"}, {"--settings", "--wait", "/A"},
    };
    for (const QStringList& args : refused) {
        SCOPED_TRACE(args.join(' ').toStdString());
        EXPECT_EQ(run(args), 2);
        EXPECT_EQ(errors.count('\n'), 1) << errors.toStdString();
        EXPECT_TRUE(errors.startsWith("tarnwick: ") && errors.contains("--help")) << errors.toStdString();
    }
    EXPECT_FALSE(QFile::exists(path("record")));
    // The command line is refused before the instance lock is made.
    EXPECT_FALSE(QFile::exists(settingsFile() + ".instance.lock")) << "not even the instance lock is taken";

    // --help and --version take precedence over /A: each prints to standard output, ends with 0,
    // writes nothing to standard error and starts no export.
    for (const QString& option : {QString("--help"), QString("--version")}) {
        QProcess program;
        program.setProcessEnvironment(environment());
        program.start(QStringLiteral(TARNWICK_BINARY), {option, "/A"});
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitCode(), 0);
        QString out = QString::fromUtf8(program.readAllStandardOutput());
        EXPECT_TRUE(option == "--help" ? out.startsWith("Usage: tarnwick") : out == "tarnwick 1.00\n")
            << out.toStdString();
        EXPECT_TRUE(program.readAllStandardError().isEmpty());
    }
    EXPECT_FALSE(QFile::exists(path("record")));
}

} // namespace
