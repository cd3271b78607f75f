// The built program, run the way cron runs it: no display, a settings file in a
// temporary XDG_CONFIG_HOME and stand-in export utilities on PATH.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstddef>
#include <cstring>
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

    // Runs build/tarnwick with the given arguments; waits for it to end.
    // `adjust` changes the environment last.
    int run(const QStringList& arguments, bool display = false,
            const std::function<void(QProcessEnvironment&)>& adjust = {}) {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(name);
        if (display)
            env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", path("config"));
        env.insert("PATH", path("bin") + ":/usr/bin:/bin");
        env.insert("RECORD_DIR", temp.path());
        if (adjust)
            adjust(env);
        program.setProcessEnvironment(env);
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
    EXPECT_EQ(run({"  /A "}, true), 0) << errors.toStdString();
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
    const Case cases[] = {
        {"no export program", "FilePath=/backup\nOracleVer=03. ORACLE8i for Windows\n",
         "Tarnwick: ｴﾗｰ番号  2\nｴﾗｰ場所 cmdGetFile_Click\nTarnwick でｴﾗｰが発生しました。 \n"
         "No such file or directory\n"},
        {"unknown version", "FilePath=/backup\nOracleVer=9i\n",
         "Tarnwick: ｴﾗｰ番号  2\nｴﾗｰ場所 cmdGetFile_Click\nTarnwick でｴﾗｰが発生しました。 \n"
         "No such file or directory\n"},
        {"first run", "Connect0=scott\n", "Tarnwick: Oracleﾊﾞｯｸｱｯﾌﾟ環境を設定します。\n"},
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
        EXPECT_EQ(errors, QStringLiteral("Tarnwick: レジストリ情報の取得に失敗しました。\n"));
        EXPECT_FALSE(QFile::exists(path("record")));
    }
}

TEST_F(UnattendedRun, HandWrittenValuesReachTheExportAsWritten) {
    // Today's reader would have unfolded this into nested values until the stack ran out.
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
    EXPECT_EQ(run({"/A"}, false,
                  [&](QProcessEnvironment& env) {
                      env.insert("XDG_CONFIG_HOME", "config");
                      env.insert("HOME", path("home"));
                  }),
              0)
        << errors.toStdString();
    EXPECT_EQ(arguments(record("record")).value(0), "home/bristle@ExampleDb");
}

TEST_F(UnattendedRun, SecondInstanceIsRefused) {
    writeSettings("FilePath=" + path("backup").toUtf8() + "\n");
    // Hold the instance name the way a running Tarnwick of this user does.
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string name = "Tarnwick-instance-" + std::to_string(::getuid());
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), length), 0) << "is Tarnwick running here?";

    EXPECT_EQ(run({"/A"}), 1);
    EXPECT_EQ(errors, QStringLiteral("Tarnwick: すでに起動されています。\n"));
    EXPECT_FALSE(QFile::exists(path("record")));

    ::close(fd);
    EXPECT_EQ(run({"/A"}), 0) << "a freed name lets the next run in: " << errors.toStdString();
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
