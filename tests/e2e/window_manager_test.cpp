// The built program under a real window manager (openbox) on a virtual X display
// of its own: what only a window manager shows. Where each window's frame stands,
// whether dialogs stay out of the task bar, and what happens when a dialog is
// minimised, which openbox offers on every window.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <optional>

namespace {

// Every wait is bounded: a window that never comes fails the test, it does not hang it.
bool waitUntil(const std::function<bool()>& done, int milliseconds = 15000) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() > milliseconds)
            return false;
        QThread::msleep(50);
    }
    return true;
}

// Panels a desktop would have: openbox leaves these margins out of the work area,
// which is where windows are centred.
const char kOpenboxConfig[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <margins><top>40</top><bottom>0</bottom><left>100</left><right>0</right></margins>
</openbox_config>
)";

class UnderOpenbox : public testing::Test {
protected:
    void TearDown() override {
        for (QProcess* process : {&program, &windowManager, &server}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    QString path(const QString& relative) const { return temp.path() + "/" + relative; }

    // An X server, openbox on it, and the program with an empty settings folder.
    void start(const QString& screen, const QStringList& extraEnvironment = {}, const QByteArray& settings = {}) {
        ASSERT_TRUE(temp.isValid());
        // The server picks a free display and says which: tests run side by side.
        server.start("Xvfb", {"-displayfd", "1", "-screen", "0", screen + "x24", "-nolisten", "tcp"});
        ASSERT_TRUE(server.waitForStarted(10000)) << "Xvfb (package xvfb) is needed";
        ASSERT_TRUE(waitUntil([&] {
            server.waitForReadyRead(100);
            return server.canReadLine();
        })) << "Xvfb named no display";
        display = ":" + QString::fromLatin1(server.readLine()).trimmed();

        QFile config(path("rc.xml"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(kOpenboxConfig);
        config.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        windowManager.setProcessEnvironment(env);
        windowManager.start("openbox", {"--sm-disable", "--config-file", path("rc.xml")});
        ASSERT_TRUE(windowManager.waitForStarted(10000)) << "openbox is needed";
        ASSERT_TRUE(waitUntil([&] { return tool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id"); }))
            << "openbox did not take the display";

        QDir(temp.path()).mkpath("config/Tarnwick");
        if (!settings.isEmpty()) {
            QFile file(path("config/Tarnwick/Tarnwick.conf"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("[Startup]\n" + settings);
        }
        env.insert("XDG_CONFIG_HOME", path("config"));
        for (const QString& assignment : extraEnvironment)
            env.insert(assignment.section('=', 0, 0), assignment.section('=', 1));
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(temp.path());
        program.start(QStringLiteral(TARNWICK_BINARY), {});
        ASSERT_TRUE(program.waitForStarted(10000));
    }

    QString tool(const QString& name, const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        process.setProcessEnvironment(env);
        process.start(name, arguments);
        if (!process.waitForStarted(10000)) {
            ADD_FAILURE() << name.toStdString() << " is needed (packages xdotool, x11-utils)";
            return {};
        }
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished();
        }
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    // The one visible window whose title matches, once it is there.
    QString window(const QString& title) {
        QString id;
        bool shown = waitUntil([&] {
            QStringList found = tool("xdotool", {"search", "--onlyvisible", "--name", title}).split('\n', Qt::SkipEmptyParts);
            if (found.size() != 1)
                return false;
            id = found.front();
            return true;
        });
        EXPECT_TRUE(shown) << "no window " << title.toStdString();
        return id;
    }

    void keys(const QStringList& keys) { tool("xdotool", QStringList{"key", "--delay", "50"} + keys); }

    bool isShown(const QString& id) { return tool("xwininfo", {"-id", id}).contains("IsViewable"); }

    void waitGone(const QString& id) {
        EXPECT_TRUE(waitUntil([&] { return !isShown(id); })) << "window " << id.toStdString() << " stayed";
    }

    // Keys typed while the focus is still on its way back from a closed window
    // go nowhere, so they are typed again until the window they open is there.
    // The keys go to `focused` when it is given: the window manager is asked to
    // activate it first.
    QString openWith(const QStringList& typed, const QString& title, const QString& focused = {}) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (!focused.isEmpty())
                tool("xdotool", {"windowactivate", "--sync", focused});
            keys(typed);
            bool opened = waitUntil(
                [&] { return !tool("xdotool", {"search", "--onlyvisible", "--name", title}).isEmpty(); }, 3000);
            if (opened)
                return window(title);
        }
        ADD_FAILURE() << "no window " << title.toStdString();
        return {};
    }

    QString property(const QString& id, const char* name) { return tool("xprop", {"-id", id, name}); }

    // The window's frame, title bar included, in screen pixels.
    QRect frameOf(const QString& id) {
        QString info = tool("xwininfo", {"-id", id});
        auto number = [&](const char* label) {
            QRegularExpression pattern(QString::fromLatin1(label) + ":\\s+(-?\\d+)");
            return pattern.match(info).captured(1).toInt();
        };
        QRect client(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
                     number("Height"));
        QRegularExpression extents("= (\\d+), (\\d+), (\\d+), (\\d+)");
        auto frame = extents.match(property(id, "_NET_FRAME_EXTENTS"));
        EXPECT_TRUE(frame.hasMatch()) << "the window manager has not framed " << id.toStdString();
        return client.adjusted(-frame.captured(1).toInt(), -frame.captured(3).toInt(), frame.captured(2).toInt(),
                               frame.captured(4).toInt());
    }

    QRect workArea() {
        QRegularExpression numbers("= (\\d+), (\\d+), (\\d+), (\\d+)");
        auto area = numbers.match(tool("xprop", {"-root", "_NET_WORKAREA"}));
        EXPECT_TRUE(area.hasMatch());
        return QRect(area.captured(1).toInt(), area.captured(2).toInt(), area.captured(3).toInt(),
                     area.captured(4).toInt());
    }

    // Once the window has settled, its frame's centre is the work area's, give or
    // take the half pixel of an odd size and the rounding of a scaled display.
    void expectCentred(const QString& id) {
        const QPointF wanted = QRectF(workArea()).center();
        QPointF centre;
        bool centred = waitUntil(
            [&] {
                centre = QRectF(frameOf(id)).center();
                return std::abs(centre.x() - wanted.x()) <= 2 && std::abs(centre.y() - wanted.y()) <= 2;
            },
            5000);
        QRect frame = frameOf(id);
        EXPECT_TRUE(centred) << tool("xdotool", {"getwindowname", id}).trimmed().toStdString() << ": frame "
                             << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
                             << ", centre " << centre.x() << "," << centre.y() << "; work area centre "
                             << wanted.x() << "," << wanted.y();
    }

    // A dialog of its owner, out of the task bar, and back at once when minimised.
    void expectKeptOnScreen(const QString& id, const QString& owner = {}) {
        QString transient = property(id, "WM_TRANSIENT_FOR");
        EXPECT_TRUE(transient.contains("window id")) << transient.toStdString();
        if (!owner.isEmpty()) {
            bool ok = false;
            QString target = transient.section('#', 1).trimmed();
            EXPECT_EQ(target.toULongLong(&ok, 16), owner.toULongLong()) << transient.toStdString();
        }
        EXPECT_TRUE(property(id, "_NET_WM_WINDOW_TYPE").contains("_NET_WM_WINDOW_TYPE_DIALOG"));
        EXPECT_TRUE(property(id, "_NET_WM_STATE").contains("_NET_WM_STATE_SKIP_TASKBAR"))
            << property(id, "_NET_WM_STATE").toStdString();

        tool("xdotool", {"windowminimize", id});
        bool back = waitUntil(
            [&] {
                return tool("xwininfo", {"-id", id}).contains("IsViewable") &&
                       property(id, "WM_STATE").contains("Normal");
            },
            5000);
        EXPECT_TRUE(back) << "a minimised modal window did not come back";
    }

    QTemporaryDir temp;
    QProcess server, windowManager, program;
    QString display;
};

// The first run: a notice, the options window before the main window is shown,
// the folder chooser, then the main window with its options and about windows
// and the closing question.
TEST_F(UnderOpenbox, EveryWindowIsCentredAndNoModalWindowCanBeLost) {
    start("1280x900");

    QString notice = window("^Tarnwick$");
    expectKeptOnScreen(notice);
    keys({"Return"});

    QString options = window("^ｵﾌﾟｼｮﾝ$");
    expectCentred(options);
    expectKeptOnScreen(options);
    keys({"Tab", "Tab", "Tab", "Tab", "Tab", "space"}); // to "参照..."

    QString chooser = window("^ﾊﾟｽ参照$");
    expectCentred(chooser);
    expectKeptOnScreen(chooser, options);
    keys({"alt+c"});
    waitGone(chooser);
    // Back on the browse button; the folder box is before it.
    keys({"shift+Tab", "slash", "t", "m", "p", "alt+x"});
    waitGone(options);

    QString main = window("^Tarnwick$");
    expectCentred(main);
    EXPECT_FALSE(property(main, "_NET_WM_STATE").contains("SKIP_TASKBAR")) << "the main window is in the task bar";

    options = openWith({"alt+t", "o"}, "^ｵﾌﾟｼｮﾝ$", main);
    expectCentred(options);
    expectKeptOnScreen(options, main);
    keys({"alt+x"});
    waitGone(options);

    QString about = openWith({"alt+h", "a"}, "^ﾊﾞｰｼﾞｮﾝ情報$", main);
    expectCentred(about);
    expectKeptOnScreen(about, main);
    // A click anywhere closes it; one that comes while the window manager is still
    // putting the window back can miss, so it is clicked again until it closes.
    bool closed = false;
    for (int attempt = 0; attempt < 5 && !closed; ++attempt) {
        tool("xdotool", {"mousemove", "--window", about, "20", "20", "click", "1"});
        closed = waitUntil([&] { return !isShown(about); }, 3000);
    }
    EXPECT_TRUE(closed) << "a click did not close the about window";

    QString question;
    for (int attempt = 0; attempt < 5 && question.isEmpty(); ++attempt) {
        tool("xdotool", {"windowactivate", "--sync", main});
        keys({"alt+f", "x"});
        waitUntil(
            [&] {
                QStringList shown = tool("xdotool", {"search", "--onlyvisible", "--name", "^Tarnwick$"})
                                        .split('\n', Qt::SkipEmptyParts);
                shown.removeAll(main);
                question = shown.value(0);
                return !question.isEmpty();
            },
            3000);
    }
    ASSERT_FALSE(question.isEmpty()) << "no closing question";
    expectKeptOnScreen(question, main);
    keys({"Return"});
    waitGone(question);
    ASSERT_TRUE(waitUntil([&] {
        return tool("xdotool", {"search", "--onlyvisible", "--name", "^Tarnwick$"}).split('\n', Qt::SkipEmptyParts).size() == 2;
    })) << "no second question";
    keys({"Return"});
    EXPECT_TRUE(program.waitForFinished(15000)) << "two Yes end the program";
    QFile saved(path("config/Tarnwick/Tarnwick.conf"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("FilePath=/tmp"));
}

// Qt scales every window by two; the frames still stand in the middle.
TEST_F(UnderOpenbox, WindowsAreCentredAtScaleFactorTwo) {
    start("2560x1800", {"QT_SCALE_FACTOR=2"}, "FilePath=/tmp\n");

    QString main = window("^Tarnwick$");
    expectCentred(main);
    QString options = openWith({"alt+t", "o"}, "^ｵﾌﾟｼｮﾝ$", main);
    expectCentred(options);
    QString chooser = openWith({"Tab", "Tab", "Tab", "Tab", "Tab", "space"}, "^ﾊﾟｽ参照$");
    expectCentred(chooser);
    keys({"alt+c"});
    waitGone(chooser);
    keys({"alt+x"});
    waitGone(options);
    expectCentred(openWith({"alt+h", "a"}, "^ﾊﾞｰｼﾞｮﾝ情報$", main));
}

} // namespace
