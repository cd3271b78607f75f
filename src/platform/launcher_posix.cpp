#include "platform/launcher_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/command_words.h"
#include "platform/file_paths.h"

extern char** environ;

namespace tarnwick {

namespace {

// Batch files are plain shell scripts that users often leave without the run bit.
constexpr const char* kShell = "/bin/sh";
constexpr int kExecFailed = 127;

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isExecutableFile(const std::string& path) {
    return isRegularFile(path) && access(path.c_str(), X_OK) == 0;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

std::vector<std::string> searchDirectories(const std::string& pathVariable) {
    std::vector<std::string> dirs;
    std::size_t start = 0;
    while (true) {
        std::size_t colon = pathVariable.find(':', start);
        std::string dir = pathVariable.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        dirs.push_back(dir.empty() ? "." : dir);
        if (colon == std::string::npos)
            return dirs;
        start = colon + 1;
    }
}

std::string joinPath(const std::string& dir, const std::string& name) {
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// A directory may hold both "Exp80" and "EXP80"; the smallest name wins so that the
// choice does not depend on the order the file system lists them in.
std::optional<std::string> findIgnoringCase(const std::string& dir, const std::string& word) {
    DIR* stream = opendir(dir.c_str());
    if (!stream)
        return std::nullopt;
    std::optional<std::string> best;
    while (dirent* entry = readdir(stream)) {
        std::string name = entry->d_name;
        if (!equalsIgnoringAsciiCase(name, word) || (best && name >= *best))
            continue;
        if (isExecutableFile(joinPath(dir, name)))
            best = name;
    }
    closedir(stream);
    if (!best)
        return std::nullopt;
    return joinPath(dir, *best);
}

std::string searchPathVariable() {
    if (const char* path = std::getenv("PATH"))
        return path;
    // Without PATH, search where the C library's exec functions would.
    std::size_t size = confstr(_CS_PATH, nullptr, 0);
    std::string path(size, '\0');
    if (size > 0)
        confstr(_CS_PATH, path.data(), size);
    path.resize(size > 0 ? size - 1 : 0);
    return path;
}

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }

    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0)
            close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// Our own descriptors must sit above 0-2: if our standard streams are closed, a pipe
// landing on fd 1 would become the child's standard output.
bool moveAboveStandardStreams(Fd& fd) {
    if (fd.get() > 2)
        return true;
    int moved = fcntl(fd.get(), F_DUPFD_CLOEXEC, 3);
    if (moved < 0)
        return false;
    fd.reset(moved);
    return true;
}

bool makePipe(Fd& readEnd, Fd& writeEnd) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    readEnd.reset(fds[0]);
    writeEnd.reset(fds[1]);
    return moveAboveStandardStreams(readEnd) && moveAboveStandardStreams(writeEnd);
}

// Reads up to `size` bytes; fewer only at end of file. Returns the count, -1 on error.
ssize_t readFully(int fd, void* buffer, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = read(fd, static_cast<char*>(buffer) + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += std::size_t(n);
    }
    return ssize_t(done);
}

// Async-signal-safe: used between fork and exec.
void writeFully(int fd, const void* buffer, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = write(fd, static_cast<const char*>(buffer) + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += std::size_t(n);
    }
}

void reap(pid_t pid) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

[[noreturn]] void failInChild(int errorPipe, int error) {
    writeFully(errorPipe, &error, sizeof error);
    _exit(kExecFailed);
}

std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Everything the child needs is built before fork: after it, a thread of Qt's may
// hold the allocator's lock, so the child may only make async-signal-safe calls.
struct ChildPlan {
    std::string program;
    bool viaShell = false;
    std::vector<std::string> args;
    std::vector<std::string> shellArgs;
    std::vector<std::string> environment;
    std::vector<char*> argv;
    std::vector<char*> shellArgv;
    std::vector<char*> envp;
    sigset_t emptyMask{};
    long maxFd = 0;
    int devNull = -1;
    int lockFd = -1; // handed to the program, which holds the lock while it runs
    bool privateFiles = false;
    int pidPipe = -1;
    int errorPipe = -1;
};

[[noreturn]] void runGrandchild(const ChildPlan& plan) {
    close(plan.pidPipe);

    // No controlling terminal, and no share in our process group's signals: closing
    // our window must not take a running export down with it.
    if (setsid() < 0)
        failInChild(plan.errorPipe, errno);

    // A password prompt would otherwise wait on our terminal forever.
    if (dup2(plan.devNull, STDIN_FILENO) < 0)
        failInChild(plan.errorPipe, errno);

    // Ignored signals and the blocked mask survive exec; the export utility must see
    // the defaults, as if started from a fresh login.
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig != SIGKILL && sig != SIGSTOP)
            sigaction(sig, &defaults, nullptr);
    }
    sigprocmask(SIG_SETMASK, &plan.emptyMask, nullptr);

    // The settings file, lock files and Qt's own descriptors stay ours. Marking them
    // close-on-exec rather than closing them keeps the error pipe usable until exec.
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        for (long fd = 3; fd < plan.maxFd; ++fd) {
            if (fd != plan.errorPipe && fd != plan.lockFd)
                close(int(fd));
        }
    }
    if (plan.lockFd >= 0 && fcntl(plan.lockFd, F_SETFD, 0) != 0)
        failInChild(plan.errorPipe, errno);
    if (plan.privateFiles)
        umask(077);

    if (!plan.viaShell) {
        execve(plan.program.c_str(), plan.argv.data(), plan.envp.data());
        // A script without a "#!" line: do what a shell does and read it with sh.
        if (errno != ENOEXEC)
            failInChild(plan.errorPipe, errno);
    }
    execve(kShell, plan.shellArgv.data(), plan.envp.data());
    failInChild(plan.errorPipe, errno);
}

[[noreturn]] void runIntermediate(const ChildPlan& plan) {
    // fork() would run the at-fork handlers of Qt and the C library here, where only
    // async-signal-safe calls are allowed; _Fork() skips them.
    pid_t pid = _Fork();
    if (pid < 0)
        failInChild(plan.errorPipe, errno);
    if (pid == 0)
        runGrandchild(plan);
    writeFully(plan.pidPipe, &pid, sizeof pid);
    _exit(0);
}

} // namespace

std::optional<std::string> FindProgram(const std::string& word, const std::string& pathVariable) {
    if (word.empty())
        return std::nullopt;
    if (word.find('/') != std::string::npos)
        return word;
    std::vector<std::string> dirs = searchDirectories(pathVariable);
    for (const std::string& dir : dirs) {
        std::string candidate = joinPath(dir, word);
        if (isExecutableFile(candidate))
            return candidate;
    }
    // Settings written for the export utilities' home platform say "EXP80" where
    // the installed program is "exp80".
    for (const std::string& dir : dirs) {
        if (auto found = findIgnoringCase(dir, word))
            return found;
    }
    return std::nullopt;
}

namespace {

std::string lockFileOf(const std::string& normalised) {
    std::size_t slash = normalised.rfind('/');
    return normalised.substr(0, slash + 1) + "." + normalised.substr(slash + 1) + ".lock";
}

enum class LockOutcome { Taken, InUse, NotPossible };

// A folder that cannot hold the lock file (missing, read-only) cannot hold the
// dump either: the export then fails on its own and says so in its log, so the
// start is not refused for it.
LockOutcome lockExclusively(const std::string& lockFile, Fd& fd) {
    // O_NOFOLLOW: a symlink planted in place of the lock file is not followed.
    fd.reset(open(lockFile.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (fd.get() < 0 || !moveAboveStandardStreams(fd)) {
        fd.reset();
        return LockOutcome::NotPossible;
    }
    int result;
    while ((result = flock(fd.get(), LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (result == 0)
        return LockOutcome::Taken;
    LockOutcome outcome = errno == EWOULDBLOCK ? LockOutcome::InUse : LockOutcome::NotPossible;
    fd.reset();
    return outcome;
}

} // namespace

std::string ExclusiveLockFileFor(const std::string& file) {
    return lockFileOf(ResolvedPath(file));
}

// The style has nothing to act on: no terminal window is opened for any program.
LaunchResult PosixLauncher::launch(const LaunchRequest& request) {
    const std::string& commandLine = request.commandLine;
    // The system takes C strings: a NUL would silently cut the line short, and
    // no argument or file name of ours is meant to span lines.
    if (commandLine.find_first_of(std::string_view("\0\r\n", 3)) != std::string::npos)
        return SystemError(EINVAL);
    std::vector<std::string> words;
    std::string program;
    if (request.wholeLineMayNameAFile && !commandLine.empty() && isRegularFile(commandLine)) {
        words.push_back(commandLine);
        program = commandLine;
    } else {
        words = SplitCommandWords(commandLine);
        if (words.empty())
            return SystemError(ENOENT);
        std::optional<std::string> found = FindProgram(words.front(), searchPathVariable());
        if (!found)
            return SystemError(ENOENT);
        program = *found;
    }

    Fd lock;
    if (!request.exclusiveFile.empty()) {
        std::string file = ResolvedPath(request.exclusiveFile);
        if (lockExclusively(lockFileOf(file), lock) == LockOutcome::InUse)
            return FileInUseError(file);
    }

    ChildPlan plan;
    plan.program = program;
    plan.viaShell = isRegularFile(program) && access(program.c_str(), X_OK) != 0;
    if (plan.viaShell && access(program.c_str(), R_OK) != 0)
        return SystemError(errno);
    plan.args = words;
    // "./" keeps sh from reading a name like "-x" as an option or looking it up in PATH.
    plan.shellArgs = {"sh", program.front() == '/' ? program : "./" + program};
    plan.shellArgs.insert(plan.shellArgs.end(), words.begin() + 1, words.end());
    for (char** entry = environ; entry && *entry; ++entry)
        plan.environment.emplace_back(*entry);
    plan.argv = pointersTo(plan.args);
    plan.shellArgv = pointersTo(plan.shellArgs);
    plan.envp = pointersTo(plan.environment);
    sigemptyset(&plan.emptyMask);
    rlimit limit {};
    plan.maxFd = (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        ? long(limit.rlim_cur)
        : sysconf(_SC_OPEN_MAX);

    Fd devNull(open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (devNull.get() < 0 || !moveAboveStandardStreams(devNull))
        return SystemError(errno);
    Fd pidRead, pidWrite, errorRead, errorWrite;
    if (!makePipe(pidRead, pidWrite) || !makePipe(errorRead, errorWrite))
        return SystemError(errno);
    plan.devNull = devNull.get();
    plan.lockFd = lock.get();
    plan.privateFiles = request.privateFiles;
    plan.pidPipe = pidWrite.get();
    plan.errorPipe = errorWrite.get();

    // With every signal blocked no handler of ours can run in the child before it
    // resets them.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    pid_t forked = fork();
    int forkError = errno;
    if (forked == 0) {
        if (request.staysOurChild)
            runGrandchild(plan);
        runIntermediate(plan);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    pidWrite.reset();
    errorWrite.reset();
    if (forked < 0)
        return SystemError(forkError);

    pid_t child = forked;
    if (!request.staysOurChild) {
        // The intermediate names the real child and exits at once; reaping it now
        // leaves the real child with no parent of ours to become a zombie of.
        if (readFully(pidRead.get(), &child, sizeof child) != ssize_t(sizeof child))
            child = -1;
        reap(forked);
    }

    // The pipe closes on a successful exec; anything read from it is the child's errno.
    int childError = 0;
    if (readFully(errorRead.get(), &childError, sizeof childError) == ssize_t(sizeof childError)) {
        // Our own child never became the program: nobody will watch it, reap it here.
        if (request.staysOurChild)
            reap(forked);
        return SystemError(childError);
    }
    if (child < 0)
        return SystemError(ECHILD);
    return Launched{ProcessId(child), program};
}

} // namespace tarnwick
