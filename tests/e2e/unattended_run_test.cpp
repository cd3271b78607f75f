// The built program, run the way cron runs it: no display, a settings file in a
// temporary XDG_CONFIG_HOME and stand-in export utilities on PATH.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <locale.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cerrno>
#include <vector>
#include <functional>

namespace {

class UnattendedRun : public testing::Test {
protected:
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

    void writeSettings(const QByteArray& startup) {
        QFile file(settingsFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Startup]\n" + startup);
    }
    QString settingsFile() const { return path("config/Tarnwick/Tarnwick.conf"); }

    // The environment of a cron job: no display, the temporary settings folder and
    // the stand-ins first on PATH. `extra` adds or overrides variables.
    QProcessEnvironment environment(const QStringList& extra = {}) const {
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
        EXPECT_TRUE(program.waitForFinished(30000)) << "the program must end by itself";
        errors = QString::fromUtf8(program.readAllStandardError());
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errors.toStdString();
        return program.exitCode();
    }

    // A stand-in writes its record after the program may already have ended.
    QStringList record(const QString& name) {
        QFile file(path(name));
        for (int i = 0; i < 200 && !file.exists(); ++i)
            QThread::msleep(50);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n');
    }
    static QStringList arguments(const QStringList& record) {
        QStringList args;
        for (const QString& line : record)
            if (line.startsWith("arg="))
                args << line.mid(4);
        return args;
    }

    QByteArray fingerprint() {
        QFile file(settingsFile());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256) +
               QFileInfo(file).lastModified().toString(Qt::ISODateWithMs).toUtf8();
    }

    QTemporaryDir temp;
    QString errors;
};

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
    EXPECT_TRUE(exported.contains("cwd=" + QFileInfo(path("work")).canonicalFilePath()));
    EXPECT_TRUE(exported.contains("stdin-target=/dev/null"));
    EXPECT_EQ(arguments(record("batch")), QStringList{});
    EXPECT_FALSE(QFile::exists(path("pwned"))) << "no shell may see the password";
    EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
    EXPECT_EQ(fingerprint(), before) << "the unattended run stores nothing";
}

TEST_F(UnattendedRun, WithADisplayItAsksNothingAndShowsNoWindow) {
    writeSettings("FilePath=" + path("backup").toUtf8() + "\nOracleVer=01. ORACLE7.3 for Windows\n");
    standIn("bin/EXP73", "record");
    EXPECT_EQ(run({"  /A "}, {"QT_QPA_PLATFORM=offscreen"}), 0) << errors.toStdString();
    EXPECT_EQ(arguments(record("record")),
              (QStringList{"system/bristle@ExampleDb", "FILE=" + path("backup") + "/Exp73_system.dmp",
                           "OWNER=system"}));
}

TEST_F(UnattendedRun, FailuresAreWrittenToStandardErrorAndEndWithOne) {
    struct Case {
        const char* name;
        QByteArray settings;
        QString expectedError;
    };
    locale_t japanese = newlocale(LC_ALL_MASK, "ja_JP.UTF-8", locale_t(0));
    const bool japaneseInstalled = japanese != locale_t(0);
    if (japanese)
        freelocale(japanese);
    const Case cases[] = {
        // In Japanese, although cron's locale is C.UTF-8.
        {"no export program", "FilePath=/backup\nOracleVer=03. ORACLE8i for Windows\n",
         "Tarnwick: ｴﾗｰ番号  2\nｴﾗｰ場所 cmdGetFile_Click\nTarnwick でｴﾗｰが発生しました。 \n" +
             (japaneseInstalled ? QString("そのようなファイルやディレクトリはありません\n")
                                : QString("No such file or directory\n"))},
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
        EXPECT_EQ(run({"/A"}), 1);
        EXPECT_EQ(errors, c.expectedError);
        EXPECT_FALSE(QFile::exists(path("record")));
    }
}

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

TEST_F(UnattendedRun, HandWrittenValuesReachTheExportAsWritten) {
    // The old reader unfolded this into nested values until the stack ran out.
    QByteArray nested = "@Variant(";
    for (int i = 0; i < 100000; ++i)
        nested += "\\0\\0\\0\\t\\0\\0\\0\\1";
    nested += ")";
    writeSettings("Connect0 = scott\nConnect1=ti;ger, \\0x\nDatabaseName=orcl\nFilePath=" + path("backup").toUtf8() +
                  "\nGetTimeHH=" + nested + "\nGetTimeMM=" + nested + "\n");
    EXPECT_EQ(run({"/A"}), 0) << errors.toStdString();
    EXPECT_EQ(arguments(record("record")),
              (QStringList{"scott/ti;ger,", "\\0x@orcl", "GRANTS=Y", "FILE=" + path("backup") + "/Exp80_scott.dmp",
                           "LOG=Exp80_scott.log"}));
}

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
    EXPECT_EQ(arguments(record("record")).value(0), "home/bristle@ExampleDb");
}

// Holds the instance lock of a settings file as long as it lives? Asked the way
// another process would: by trying to take it.
bool lockIsHeld(const QString& lockFile) {
    int fd = ::open(QFile::encodeName(lockFile).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

TEST_F(UnattendedRun, OneInstancePerSettingsFile) {
    writeSettings("FilePath=" + path("backup").toUtf8() + "\n");
    // A copy of Tarnwick with its window open on this settings file.
    QProcess desktop;
    desktop.setProcessEnvironment(environment({"QT_QPA_PLATFORM=offscreen"}));
    desktop.setWorkingDirectory(path("work"));
    desktop.start(QStringLiteral(TARNWICK_BINARY), {});
    ASSERT_TRUE(desktop.waitForStarted());
    const QString lockFile = settingsFile() + ".instance.lock";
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

TEST_F(UnattendedRun, ALockThatCannotBeMadeDoesNotStopTheBackup) {
    writeSettings("FilePath=" + path("backup").toUtf8() + "\n");
    QDir().mkpath(settingsFile() + ".instance.lock");
    EXPECT_EQ(run({"/A"}), 0) << errors.toStdString();
    EXPECT_EQ(errors.count('\n'), 1) << errors.toStdString();
    EXPECT_TRUE(errors.contains("instance lock")) << errors.toStdString();
    EXPECT_FALSE(record("record").isEmpty());
}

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
                          QFileInfo(path("backup")).canonicalFilePath() + "/Exp80_system.dmp\n");

    QFile(path("go")).open(QIODevice::WriteOnly);
    ASSERT_FALSE(record("record").isEmpty());
    QFile::remove(path("record"));
    // The lock ends with the export; the next run may write the file again.
    int status = 1;
    for (int i = 0; i < 100 && status != 0; ++i) {
        status = run({"/A"}, {"XDG_CONFIG_HOME=" + path("other")});
        if (status != 0)
            QThread::msleep(50);
    }
    EXPECT_EQ(status, 0) << errors.toStdString();
}

// A display number that nothing on this machine serves.
QString unservedDisplay() {
    QFile sockets("/proc/net/unix");
    sockets.open(QIODevice::ReadOnly);
    const QByteArray listening = sockets.readAll();
    for (int number = 4711;; ++number) {
        QByteArray socket = "/tmp/.X11-unix/X" + QByteArray::number(number);
        if (!listening.contains(socket + "\n") && !QFile::exists(QString::fromUtf8(socket)))
            return ":" + QString::number(number);
    }
}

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

TEST_F(UnattendedRun, AnOffscreenPlatformNeverWaitsOnABox) {
    writeSettings("FilePath=" + path("backup").toUtf8() + "\nOracleVer=9i\n");
    EXPECT_EQ(run({"/A"}, {"QT_QPA_PLATFORM=offscreen"}), 1);
    EXPECT_TRUE(errors.startsWith("Tarnwick: ｴﾗｰ番号  22\n")) << errors.toStdString();
}

// Starts the program with standard error closed, or as a pipe nobody reads.
int runWithBrokenStandardError(const QProcessEnvironment& env, const QString& workDir, bool closed) {
    QList<QByteArray> variables;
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
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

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

} // namespace
