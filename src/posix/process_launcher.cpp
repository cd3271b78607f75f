#include "posix/process_launcher.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/command_words.h"
#include "posix/descriptor.h"
#include "posix/dump_lock.h"
#include "posix/file_paths.h"
#include "posix/file_trust.h"
#include "posix/launch_checks.h"
#include "posix/parameter_file.h"
#include "posix/program_search.h"
#include "core/errors.h"
#include "posix/system_error.h"

extern char** environ;

namespace tarnwick {

namespace {

// Batch files are plain shell scripts that users often leave without the run bit.
constexpr const char* kShell = "/bin/sh";
constexpr int kExecFailed = 127;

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
    bool textFile = false;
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
    int parameterFd = -1; // the program's parameter file, named in its arguments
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
            if (fd != plan.errorPipe && fd != plan.lockFd && fd != plan.parameterFd)
                close(int(fd));
        }
    }
    if (plan.lockFd >= 0 && fcntl(plan.lockFd, F_SETFD, 0) != 0)
        failInChild(plan.errorPipe, errno);
    if (plan.parameterFd >= 0 && fcntl(plan.parameterFd, F_SETFD, 0) != 0)
        failInChild(plan.errorPipe, errno);
    if (plan.privateFiles)
        umask(077);

    if (!plan.viaShell) {
        execve(plan.program.c_str(), plan.argv.data(), plan.envp.data());
        // A script without a "#!" line: do what a shell does and read it with sh.
        if (errno != ENOEXEC || !plan.textFile)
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

// The style has nothing to act on: no terminal window is opened for any program.
LaunchResult PosixLauncher::launch(const LaunchRequest& request) {
    const std::string& commandLine = request.commandLine;
    // The system takes C strings: a NUL would silently cut the line short, and
    // no argument or file name of ours is meant to span lines.
    if (commandLine.find_first_of(std::string_view("\0\r\n", 3)) != std::string::npos)
        return SystemError(EINVAL);
    std::vector<std::string> words;
    std::string program;
    // A bare name is looked for on PATH only: a file of that name in the working
    // folder (anyone's, in a shared one) must not run instead.
    if (request.wholeLineMayNameAFile && commandLine.find('/') != std::string::npos && IsRegularFile(commandLine)) {
        words.push_back(commandLine);
        program = commandLine;
    } else {
        words = SplitCommandWords(commandLine);
        if (words.empty() || words.front().empty())
            return SystemError(ENOENT);
        std::string searchPath = SearchPathVariable();
        std::optional<std::string> found = FindProgram(words.front(), searchPath);
        if (!found)
            return ProgramNotFoundError(words.front(), searchPath);
        program = *found;
    }
    for (const std::string& argument : request.arguments) {
        if (argument.find('\0') != std::string::npos)
            return SystemError(EINVAL);
        words.push_back(argument);
    }

    if (request.ourProgramOnly) {
        if (std::optional<std::string> why = WhyNotTrusted(program))
            return RefusalError(EPERM, *why);
    }
    if (!request.outputFolder.empty()) {
        if (int problem = FolderProblem(request.outputFolder))
            return BackupFolderError(request.outputFolder, problem);
    }
    if (std::optional<ErrorInfo> refusal = RefuseNoexecProgram(program))
        return *refusal;

    Fd lock;
    bool locked = false;
    std::vector<std::string> sharedFolders;
    if (!request.exclusiveFile.empty()) {
        std::string file = PathWithResolvedFolder(request.exclusiveFile);
        std::string lockFile = LockFileOf(file);
        std::string why;
        switch (LockExclusively(lockFile, lock, &why)) {
        case LockOutcome::InUse: return FileInUseError(file, lockFile);
        case LockOutcome::Refused: return RefusalError(EPERM, why);
        case LockOutcome::Taken: locked = true; break;
        case LockOutcome::NotPossible: break;
        }
    }
    // Under the lock, so that no other export of ours changes them meanwhile.
    if (auto refusal = RefuseUnsafeWrites({request.exclusiveFile, request.alsoWrites}, sharedFolders))
        return *refusal;

    // Made before the plan: the descriptor's number is part of the arguments. It
    // stays close-on-exec here, so only this program inherits it.
    Fd parameters;
    if (!request.parameterFile.empty()) {
        if (int error = MakeSealedFile(request.parameterFile, parameters))
            return SystemError(error);
        words.insert(words.begin() + 1, "PARFILE=" + InheritedFileName(parameters.get()));
    }

    ChildPlan plan;
    plan.program = program;
    plan.textFile = IsRegularFile(program) && LooksLikeText(program);
    plan.viaShell = IsRegularFile(program) && access(program.c_str(), X_OK) != 0;
    if (plan.viaShell && access(program.c_str(), R_OK) != 0)
        return SystemError(errno);
    if (plan.viaShell && !plan.textFile)
        return OwnError(EACCES, program + " には実行の許可がなく、スクリプトでもありません");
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
    if (devNull.get() < 0 || !MoveAboveStandardStreams(devNull))
        return SystemError(errno);
    Fd pidRead, pidWrite, errorRead, errorWrite;
    if (!MakePipe(pidRead, pidWrite) || !MakePipe(errorRead, errorWrite))
        return SystemError(errno);
    plan.devNull = devNull.get();
    plan.lockFd = lock.get();
    plan.parameterFd = parameters.get();
    plan.privateFiles = request.privateFiles;
    plan.pidPipe = pidWrite.get();
    plan.errorPipe = errorWrite.get();

    if (locked && request.whileLocked)
        request.whileLocked();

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
    return Launched{ProcessId(child), program, sharedFolders};
}

} // namespace tarnwick
