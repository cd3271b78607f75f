// The built program in environments that are broken or hostile in the ways a
// desktop, a user manager or a wrapper can be: a compositor or a session bus that
// accepts and never answers, SIGCHLD inherited as ignored. Each run is bounded:
// a hang fails the test within seconds.
#include <gtest/gtest.h>

#include <signal.h>
#include <xcb/xcb.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <string>
#include <cstring>
#include <memory>
#include <vector>

#include "support/silent_socket.h"
#include "support/virtual_x.h"

namespace tarnwick {
namespace {

// Bound in milliseconds on every wait for the program, both for its end and for its windows to
// appear.
constexpr int kBoundMs = 20000;

// What an X client sees of the program's windows.
class XWindows {
public:
    // Connects at construction. On a failed connection the atoms stay XCB_ATOM_NONE and shownBy
    // finds nothing, so a test reports "no window" rather than crashing; xcb_connect returns an
    // object even on failure, which the destructor disconnects.
    explicit XWindows(const std::string& display) : connection_(xcb_connect(display.c_str(), nullptr)) {
        if (xcb_connection_has_error(connection_))
            return;
        // The first screen's root window, whose children are the top-level windows.
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        pidAtom_ = atom("_NET_WM_PID");
        protocolsAtom_ = atom("WM_PROTOCOLS");
        deleteAtom_ = atom("WM_DELETE_WINDOW");
    }
    ~XWindows() { xcb_disconnect(connection_); }
    XWindows(const XWindows&) = delete;
    XWindows& operator=(const XWindows&) = delete;

    // The top-level windows of process `pid` that are on the screen. `all` gets a
    // line for every top-level window, for a failure's message.
    std::vector<xcb_window_t> shownBy(qint64 pid, std::string* all = nullptr) {
        std::vector<xcb_window_t> shown;
        if (xcb_connection_has_error(connection_))
            return shown;
        // xcb hands out replies allocated with malloc, so each one is owned by a unique_ptr that
        // frees it. A null reply, for example when the window vanished meanwhile, counts as not
        // shown or as having no pid.
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr), &free);
        if (!tree)
            return shown;
        // The children are read once from the tree reply; a window that appears after this query
        // is seen only at the next call.
        xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> attributes(
                xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, children[i]),
                                                nullptr),
                &free);
            std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> owner(
                xcb_get_property_reply(
                    connection_, xcb_get_property(connection_, 0, children[i], pidAtom_, XCB_ATOM_CARDINAL, 0, 1),
                    nullptr),
                &free);
            // _NET_WM_PID is read as one 32-bit CARDINAL. A missing property, or one of another
            // length, gives 0, which never equals the program's pid.
            const uint32_t ownerPid = owner && xcb_get_property_value_length(owner.get()) == 4
                                          ? *static_cast<uint32_t*>(xcb_get_property_value(owner.get()))
                                          : 0;
            const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            // A window counts only when it is mapped and viewable and is owned by pid; windows of
            // other processes still get a line in all.
            if (viewable && ownerPid == uint32_t(pid))
                shown.push_back(children[i]);
            if (all)
                *all += "window " + std::to_string(children[i]) + " of pid " + std::to_string(ownerPid) +
                        (viewable ? " shown\n" : " not shown\n");
        }
        return shown;
    }

    // What a window manager sends when the user clicks the window's close button.
    void askToClose(xcb_window_t window) {
        // A ClientMessage of type WM_PROTOCOLS whose first word is WM_DELETE_WINDOW, as a window
        // manager sends. It goes straight to the window with no event mask, so only its owner gets
        // it, and it is flushed at once because nothing else flushes this connection.
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = protocolsAtom_;
        event.data.data32[0] = deleteAtom_;
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        xcb_flush(connection_);
    }

private:
    // only_if_exists is 0, so the atom is created if the server lacks it; a failed reply gives
    // XCB_ATOM_NONE.
    xcb_atom_t atom(const char* name) {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
            xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, uint16_t(std::strlen(name)), name),
                                  nullptr),
            &free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    xcb_atom_t pidAtom_ = XCB_ATOM_NONE, protocolsAtom_ = XCB_ATOM_NONE, deleteAtom_ = XCB_ATOM_NONE;
};

class HostileEnvironment : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        for (const char* folder : {"config/Tarnwick", "bin", "backup", "work", "runtime"})
            QDir(temp.path()).mkpath(folder);
        // Owner-only access, as the XDG base directory rules require of the runtime folder.
        QFile::setPermissions(path("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile script(path("bin/exp80"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nTARNWICK_RECORD=\"$RECORD_DIR/record\" exec \"" + QByteArray(TARNWICK_FIXTURES) +
                     "/record-args\" \"$@\"\n");
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        QFile settings(path("config/Tarnwick/Tarnwick.conf"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        // Only FilePath is set, so every other setting takes the program's default.
        settings.write("[Startup]\nFilePath=" + path("backup").toUtf8() + "\n");
    }

    QString path(const QString& relative) const { return temp.path() + "/" + relative; }

    // A session of the test's own: no display, no session bus but what `extra`
    // names, the stand-in export first on PATH.
    QProcessEnvironment environment(const QStringList& extra) const {
        // Starts from the test's own environment and removes every variable that could lead the
        // program to a real display, session bus or accessibility bus.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM",
                                 "XDG_SESSION_TYPE", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS"})
            env.remove(name);
        env.insert("XDG_CONFIG_HOME", path("config"));
        env.insert("XDG_RUNTIME_DIR", path("runtime"));
        env.insert("PATH", path("bin") + ":/usr/bin:/bin");
        env.insert("RECORD_DIR", temp.path());
        // Each extra entry is NAME=value split at the first '='. The value keeps any later '=', as
        // in DBUS_SESSION_BUS_ADDRESS=unix:path=..., and an entry can bring back a removed
        // variable.
        for (const QString& assignment : extra)
            env.insert(assignment.section('=', 0, 0), assignment.section('=', 1));
        return env;
    }

    void start(QProcess& program, const QStringList& arguments, const QStringList& extra,
               bool sigchldIgnored = false) {
        program.setProcessEnvironment(environment(extra));
        program.setWorkingDirectory(path("work"));
        // The modifier runs in the child between fork and exec. A signal set to SIG_IGN stays
        // ignored across exec, so the program starts with SIGCHLD already ignored.
        if (sigchldIgnored)
            program.setChildProcessModifier([] { ::signal(SIGCHLD, SIG_IGN); });
        program.start(QStringLiteral(TARNWICK_BINARY), arguments);
        // A failing ASSERT here returns only from this helper; the caller goes on, and its own
        // waits then fail.
        ASSERT_TRUE(program.waitForStarted());
    }

    // "/A" to its end, or a failure if it is still running after the bound.
    int runUnattended(const QStringList& extra) {
        QProcess program;
        start(program, {"/A"}, extra);
        // A hung program is killed so it does not outlive the test, and its standard error can
        // still be read after the kill.
        bool ended = program.waitForFinished(kBoundMs);
        if (!ended) {
            program.kill();
            program.waitForFinished();
        }
        errors = QString::fromUtf8(program.readAllStandardError());
        EXPECT_TRUE(ended) << "\"/A\" hangs";
        // Gives -1 for a hang or a crash, so neither can pass as a real exit status.
        return ended && program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    }

    bool exported() {
        for (int i = 0; i < 100 && !QFile::exists(path("record")); ++i)
            QThread::msleep(50);
        bool found = QFile::remove(path("record"));
        return found;
    }

    // A normal start on `display` shows the main window, and the window answers:
    // asked to close, it puts its first question.
    void expectAWindowThatAnswers(const std::string& display, const QStringList& extra, bool sigchldIgnored = false) {
        QProcess program;
        start(program, {}, extra, sigchldIgnored);
        XWindows screen(display);
        QDeadlineTimer deadline(kBoundMs);
        std::vector<xcb_window_t> shown;
        // Without an event loop QProcess learns of the program's end only in a wait.
        bool ended = false;
        // First phase: wait for the first shown window. waitForFinished(50) both paces the loop
        // and notices an early end; ended turns true only when the program is gone.
        while (shown.empty() && !deadline.hasExpired() && !(ended = program.waitForFinished(50)))
            shown = screen.shownBy(program.processId());
        if (!shown.empty()) {
            // Second phase: after the close request, a second shown window of the same pid, the
            // question, must appear while the program still runs.
            screen.askToClose(shown.front());
            while (shown.size() < 2 && !deadline.hasExpired() && !(ended = program.waitForFinished(50)))
                shown = screen.shownBy(program.processId());
        }
        std::string windows;
        // Lists every top-level window for the failure messages before a kill makes the program's
        // windows vanish.
        screen.shownBy(program.processId(), &windows);
        if (!ended) {
            program.kill();
            program.waitForFinished();
        }
        const std::string errors = program.readAllStandardError().toStdString();
        // Ending on its own is a failure here: a normal start must stay up with its window.
        ASSERT_FALSE(ended) << "ended with " << program.exitCode() << ": " << errors;
        ASSERT_FALSE(shown.empty()) << "no window within the bound; on the screen:\n" << windows << errors;
        EXPECT_EQ(shown.size(), 2u) << "the window does not answer";
    }

    QTemporaryDir temp;
    QString errors;
};

// SilentSocket accepts connections on the compositor's socket and never answers. Every way of
// naming a Wayland session must let "/A" export with status 0 and no output on standard error. A
// normal start must then give up within the bound, with status 2, saying no display could be
// reached.
TEST_F(HostileEnvironment, AWaylandCompositorThatNeverAnswersIsNoDisplay) {
    // Without Qt's Wayland plug-in the program would not even try the compositor.
    ASSERT_TRUE(QFile::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms/libqwayland-generic.so"));
    // runtime/wayland-0 is where WAYLAND_DISPLAY=wayland-0 resolves under the XDG_RUNTIME_DIR set
    // by environment().
    SilentSocket compositor(path("runtime/wayland-0").toStdString());
    ASSERT_TRUE(compositor.listening());
    for (const QStringList& session : {QStringList{"WAYLAND_DISPLAY=wayland-0"}, QStringList{"XDG_SESSION_TYPE=wayland"},
                                       QStringList{"QT_QPA_PLATFORM=wayland"}}) {
        SCOPED_TRACE(session.join(' ').toStdString());
        EXPECT_EQ(runUnattended(session), 0) << errors.toStdString();
        EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
        EXPECT_TRUE(exported());
    }
    // Without "/A" the program tries the silent compositor itself and must not wait for an answer.
    QProcess program;
    start(program, {}, {"WAYLAND_DISPLAY=wayland-0"});
    ASSERT_TRUE(program.waitForFinished(kBoundMs)) << "a normal start hangs";
    EXPECT_EQ(program.exitCode(), 2);
    EXPECT_TRUE(program.readAllStandardError().contains("no display could be reached"));
}

// Two silent buses: one named by DBUS_SESSION_BUS_ADDRESS, and one at the runtime folder's bus for
// sessions that name none. Under a real X server each session must finish "/A" with an export and
// must also show a window that answers.
TEST_F(HostileEnvironment, ASessionBusThatNeverAnswersHoldsUpNeitherTheRunNorTheWindow) {
    VirtualX x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const QString display = "DISPLAY=" + QString::fromStdString(x.display());
    SilentSocket namedBus(path("runtime/frozen-bus").toStdString());
    SilentSocket userBus(path("runtime/bus").toStdString()); // where systemd's user bus is found
    ASSERT_TRUE(namedBus.listening() && userBus.listening());
    for (const QStringList& session :
         {QStringList{display, "DBUS_SESSION_BUS_ADDRESS=unix:path=" + path("runtime/frozen-bus")},
          QStringList{display}, QStringList{display, "XDG_CURRENT_DESKTOP=GNOME", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"},
          QStringList{display, "XDG_CURRENT_DESKTOP=KDE"}}) {
        SCOPED_TRACE(session.join(' ').toStdString());
        // The unattended run comes first, so a bus wait in it cannot be hidden by the window run
        // that follows.
        EXPECT_EQ(runUnattended(session), 0) << errors.toStdString();
        EXPECT_TRUE(exported());
        expectAWindowThatAnswers(x.display(), session);
    }
}

// Run with SIGCHLD ignored from the start, the program must still reach the display, show its
// window and answer.
TEST_F(HostileEnvironment, SigchldInheritedAsIgnoredStillFindsTheDisplay) {
    VirtualX x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    expectAWindowThatAnswers(x.display(), {"DISPLAY=" + QString::fromStdString(x.display())}, true);
}

} // namespace
} // namespace tarnwick
