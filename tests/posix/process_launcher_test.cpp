/*
 * Runs PosixLauncher::launch end to end by starting fixture programs that write down, as key=value
 * lines, how they were started; parseRecord turns those lines into a Record. Each fixture test
 * points TARNWICK_RECORD at its own file, deletes it before every launch, and polls for it with
 * waitForRecord. The pid of each started program is kept, so the destructor can kill whatever a
 * failed test left waiting. The tests cover word splitting without a shell, what the child
 * inherits, case-insensitive PATH search, batch files, error results, the exclusive dump lock and
 * sealed in-memory parameter files.
 */
#include "posix/dump_lock.h"
#include "posix/process_launcher.h"
#include "posix/program_search.h"

#include <gtest/gtest.h>

#include "support/scoped_env.h"
#include "support/child_processes.h"
#include "support/temp_dir.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include "core/errors.h"
#include "posix/system_error.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace tarnwick {
namespace {

const fs::path kFixtures = TARNWICK_FIXTURES;
// The longest wait for a record, or for a lock to be released, before a test gives up.
constexpr auto kDeadline = 10s;

// What a stand-in from tests/fixtures wrote down about how it was started.
struct Record {
    std::string argv0;
    std::vector<std::string> args;
    std::string stdinText;
    std::string stdinTarget;
    std::string cwd;
    // -1 stays here when the record has no stat line, so the checks on pid, sid and tty fail
    // instead of passing by chance.
    long pid = -1;
    long ppid = -1;
    long sid = -1;
    long tty = -1;
    // All bits stay set when the sig-Blk or sig-Ign line is missing, so the checks that expect
    // clear bits fail instead of passing.
    unsigned long long blocked = ~0ULL;
    unsigned long long ignored = ~0ULL;
    // Descriptor number paired with the target its /proc link names.
    std::vector<std::pair<int, std::string>> fds;
    std::vector<std::string> cmdline;      // the program's own arguments as /proc shows them to anyone
    std::string parameterFileType;         // what stat says the file named by PARFILE= is
    std::vector<std::string> parameterFileReads; // its bytes in hex, once per open by name
};

// Splits each line at its first '='. A line without one gets an empty value, and unknown keys are
// skipped. "arg" lines are kept in order, and their count is checked against the "argc" line at
// the end.
Record parseRecord(const fs::path& file) {
    Record record;
    std::ifstream in(file);
    std::string line;
    std::size_t argc = 0;
    while (std::getline(in, line)) {
        std::size_t eq = line.find('=');
        std::string key = line.substr(0, eq);
        std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
        if (key == "argv0") {
            record.argv0 = value;
        } else if (key == "argc") {
            argc = std::stoul(value);
        } else if (key == "arg") {
            record.args.push_back(value);
        } else if (key == "stdin") {
            record.stdinText = value;
        } else if (key == "stdin-target") {
            record.stdinTarget = value;
        } else if (key == "cwd") {
            record.cwd = value;
        } else if (key == "stat") {
            // The line has the /proc/<pid>/stat layout. stol reads the leading pid, and the other
            // fields are taken after the last ')', because the name in parentheses may hold
            // blanks. For "812 (record args) S 1 812 812 0" this gives ppid 1, sid 812 and tty 0.
            record.pid = std::stol(value);
            std::istringstream fields(value.substr(value.rfind(')') + 1));
            char state = 0;
            long pgrp = 0;
            fields >> state >> record.ppid >> pgrp >> record.sid >> record.tty;
        } else if (key == "sig-Blk") {
            // The masks are hexadecimal, as /proc status prints them; bit n-1 stands for signal n.
            record.blocked = std::stoull(value, nullptr, 16);
        } else if (key == "sig-Ign") {
            record.ignored = std::stoull(value, nullptr, 16);
        } else if (key == "cmdline") {
            record.cmdline.push_back(value);
        } else if (key == "parfile-type") {
            record.parameterFileType = value;
        } else if (key == "parfile-hex") {
            record.parameterFileReads.push_back(value);
        } else if (key == "fd") {
            // The target is everything after the first blank, so a path that holds blanks, such as
            // "work dir", stays whole.
            std::size_t blank = value.find(' ');
            record.fds.emplace_back(std::stoi(value.substr(0, blank)), value.substr(blank + 1));
        }
    }
    EXPECT_EQ(record.args.size(), argc) << "an argument held a line break the record cannot show";
    return record;
}

// Checks every 20 ms until the file exists and parses it then; after kDeadline it gives nullopt,
// which the callers treat as "never ran".
std::optional<Record> waitForRecord(const fs::path& file) {
    auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (!fs::exists(file)) {
        if (std::chrono::steady_clock::now() > deadline)
            return std::nullopt;
        std::this_thread::sleep_for(20ms);
    }
    return parseRecord(file);
}

std::string describe(const LaunchResult& result) {
    if (const auto* error = std::get_if<ErrorInfo>(&result))
        return "launch failed: " + std::to_string(error->number) + " " + error->description;
    return "started pid " + std::to_string(std::get<Launched>(result).pid);
}

// Double quotes make a path with blanks one word under the launcher's splitting.
std::string quoted(const fs::path& path) {
    return "\"" + path.string() + "\"";
}

void writeScript(const fs::path& file, const std::string& text, fs::perms perms) {
    std::ofstream(file) << text;
    fs::permissions(file, perms);
}

// A batch file as users write them: it hands over to the recording stand-in.
std::string batchText(bool shebang) {
    // exec hands the process over to record-args with every argument, so the record shows exactly
    // what the batch file received; the shebang can be left out to cover files without one.
    return std::string(shebang ? "#!/bin/sh\n" : "") + "exec " + quoted(kFixtures / "record-args") + " \"$@\"\n";
}

class PosixLauncherTest : public ::testing::Test {
protected:
    // record_ is declared before recordEnv_, so its path is already set when this initializer
    // reads it.
    PosixLauncherTest() : recordEnv_("TARNWICK_RECORD", record_.string()) {}

    ~PosixLauncherTest() override {
        // Stand-ins wait for a go file; whatever a failed test left waiting is ended.
        for (ProcessId pid : started_)
            kill(pid_t(pid), SIGKILL);
    }

    // The old record is deleted first, so waitForRecord can only find the one written by this
    // launch; the error_code form keeps a missing file from throwing.
    LaunchResult launch(const std::string& line, bool batchFile = false, const std::string& exclusiveFile = {},
                        const std::string& parameterFile = {}) {
        std::error_code ignored;
        fs::remove(record_, ignored);
        LaunchRequest request;
        request.commandLine = line;
        request.parameterFile = parameterFile;
        request.wholeLineMayNameAFile = batchFile;
        request.exclusiveFile = exclusiveFile;
        LaunchResult result = launcher_.launch(request);
        // Only successful starts are kept, since only they have a process for the destructor to
        // kill.
        if (const auto* launched = std::get_if<Launched>(&result))
            started_.push_back(launched->pid);
        return result;
    }

    TempDir temp_;
    fs::path record_ = temp_.path() / "record";
    ScopedEnv recordEnv_;
    PosixLauncher launcher_;
    std::vector<ProcessId> started_;
};

TEST_F(PosixLauncherTest, PassesTheWordsOfTheLineAsArguments) {
    struct Case {
        std::string rest;
        std::vector<std::string> args;
    };
    // Splitting example: the third line gives "night dump.dmp", "de fg", "" and "x". Quotes join
    // text inside a word and are dropped, and an empty pair is an empty argument. The fourth shows
    // that backslashes are kept and that an unclosed quote runs to the end of the line.
    const std::vector<Case> cases = {
        {"", {}},
        {"  a   b\t\tc \t", {"a", "b", "c"}},
        {" \"night dump.dmp\" d\"e f\"g \"\" x", {"night dump.dmp", "de fg", "", "x"}},
        {" userid=system/manager@orcl file=\"/backup/x y.dmp\" \\\\srv\\share \"unclosed  to end",
         {"userid=system/manager@orcl", "file=/backup/x y.dmp", "\\\\srv\\share", "unclosed  to end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rest);
        LaunchResult result = launch(quoted(kFixtures / "record-args") + c.rest);
        ASSERT_TRUE(std::holds_alternative<Launched>(result)) << describe(result);
        std::optional<Record> record = waitForRecord(record_);
        ASSERT_TRUE(record) << "the stand-in never recorded";
        // argv0 is the program path exactly as the line gave it.
        EXPECT_EQ(record->argv0, (kFixtures / "record-args").string());
        EXPECT_EQ(record->args, c.args);
    }
}

TEST_F(PosixLauncherTest, ShellCharactersReachTheProgramAndNoShellRunsThem) {
    // Running from the temporary folder puts any file a shell would create where the checks below
    // look for it.
    ScopedCwd cwd(temp_.path());
    LaunchResult result = launch(quoted(kFixtures / "record-args") +
                                 " $(touch made1) \"$(touch made2)\" ; touch made3 | touch made4 &"
                                 " `touch made5` > made6 'single quoted' $HOME");
    ASSERT_TRUE(std::holds_alternative<Launched>(result)) << describe(result);
    std::optional<Record> record = waitForRecord(record_);
    ASSERT_TRUE(record);
    // Only blanks and double quotes shape the words. Single quotes, $, backquotes, ;, |, & and >
    // all reach the program as plain text.
    EXPECT_EQ(record->args,
              (std::vector<std::string>{"$(touch", "made1)", "$(touch made2)", ";", "touch", "made3", "|", "touch",
                                        "made4", "&", "`touch", "made5`", ">", "made6", "'single", "quoted'",
                                        "$HOME"}));
    for (const char* made : {"made1", "made2", "made3", "made4", "made5", "made6"})
        EXPECT_FALSE(fs::exists(temp_.path() / made)) << made << " was created by a shell";
}

TEST_F(PosixLauncherTest, ChildGetsNullInputOurDirectoryItsOwnSessionAndDefaultSignals) {
    // Our standard input holds a "typed" answer; the child must not be able to read it.
    int input[2];
    // The pipe holds a typed answer in our standard input; the child must read /dev/null instead.
    ASSERT_EQ(pipe(input), 0);
    ASSERT_EQ(write(input[1], "typed-password\n", 15), 15);
    close(input[1]);
    // Our standard input is saved and restored after the launch, so the rest of the run keeps it.
    int savedStdin = dup(STDIN_FILENO);
    ASSERT_GE(savedStdin, 0);
    ASSERT_GE(dup2(input[0], STDIN_FILENO), 0);
    close(input[0]);

    // exec keeps ignored signals and the blocked mask; the child must not.
    sigset_t usr1, oldMask;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    // Before the launch SIGUSR1 is blocked and SIGUSR2 ignored, so the empty mask and the
    // unignored SIGUSR2 in the record show the launcher reset them for the child.
    sigprocmask(SIG_BLOCK, &usr1, &oldMask);
    struct sigaction ignore {}, oldUsr2 {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGUSR2, &ignore, &oldUsr2);

    fs::path work = temp_.path() / "work dir";
    fs::create_directory(work);
    LaunchResult result;
    {
        // The change of folder lasts only for the launch, so the child's cwd proves it started in
        // "work dir".
        ScopedCwd cwd(work);
        result = launch(quoted(kFixtures / "record-args"));
    }

    // Everything is put back right after the launch, before any assertion can return early.
    sigaction(SIGUSR2, &oldUsr2, nullptr);
    sigprocmask(SIG_SETMASK, &oldMask, nullptr);
    dup2(savedStdin, STDIN_FILENO);
    close(savedStdin);

    ASSERT_TRUE(std::holds_alternative<Launched>(result)) << describe(result);
    ProcessId pid = std::get<Launched>(result).pid;
    std::optional<Record> record = waitForRecord(record_);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->stdinText, "");
    EXPECT_EQ(record->stdinTarget, "/dev/null");
    EXPECT_EQ(record->cwd, work.string());
    EXPECT_EQ(record->pid, pid) << "the launcher must return the program's own pid";
    EXPECT_EQ(record->sid, pid) << "the program must lead a session of its own";
    // A tty field of 0 in the stat line means no controlling terminal.
    EXPECT_EQ(record->tty, 0) << "the program must have no controlling terminal";
    // A different parent shows the launcher did not leave the program as our direct child.
    EXPECT_NE(record->ppid, getpid()) << "the program must not be our child";
    EXPECT_EQ(record->blocked, 0ULL);
    // SIGUSR2 - 1 is SIGUSR2's bit in the SigIgn mask.
    EXPECT_EQ(record->ignored & (1ULL << (SIGUSR2 - 1)), 0ULL);
}

TEST_F(PosixLauncherTest, ChildInheritsNoDescriptorOfOurs) {
    fs::path settings = temp_.path() / "tarnwick.ini";
    // Opened without O_CLOEXEC, so only the launcher's own handling can keep it out of the child.
    int settingsFd = open(settings.c_str(), O_RDWR | O_CREAT, 0600); // deliberately without O_CLOEXEC
    ASSERT_GE(settingsFd, 0);
    int lockPipe[2];
    ASSERT_EQ(pipe(lockPipe), 0);
    struct stat pipeStat {};
    ASSERT_EQ(fstat(lockPipe[0], &pipeStat), 0);
    // A pipe shows in /proc fd links as "pipe:[inode]", so this name identifies our pipe in the
    // record.
    std::string pipeName = "pipe:[" + std::to_string(pipeStat.st_ino) + "]";

    LaunchResult result = launch(quoted(kFixtures / "record-args"));
    // These are closed only after the launch, so they were open while the child started.
    close(settingsFd);
    close(lockPipe[0]);
    close(lockPipe[1]);

    ASSERT_TRUE(std::holds_alternative<Launched>(result)) << describe(result);
    std::optional<Record> record = waitForRecord(record_);
    ASSERT_TRUE(record);
    // An empty list would make the loop below pass without checking anything.
    ASSERT_FALSE(record->fds.empty()) << "the stand-in could not list its descriptors";
    for (const auto& [fd, target] : record->fds) {
        EXPECT_NE(target, settings.string()) << "fd " << fd;
        EXPECT_NE(target, pipeName) << "fd " << fd;
    }
}

TEST(FindProgramTest, FirstFolderOnPathThatHoldsTheNameInAnyCaseWins) {
    TempDir temp;
    const fs::path a = temp.path() / "a", b = temp.path() / "b", both = temp.path() / "both",
                   here = temp.path() / "here";
    for (const fs::path& dir : {a, b, both, here})
        fs::create_directory(dir);
    // exec gives mode 0744 and plain 0600; the imp case shows that a file without the run bit is
    // passed over.
    const auto exec = fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read;
    const auto plain = fs::perms::owner_read | fs::perms::owner_write;
    writeScript(a / "exp80", "", exec);
    writeScript(b / "EXP80", "", exec);
    writeScript(both / "Exp80", "", exec);
    writeScript(both / "EXP80", "", exec);
    writeScript(a / "imp", "", plain);
    writeScript(b / "IMP", "", exec);
    fs::create_directory(a / "exp");
    writeScript(b / "Exp", "", exec);
    writeScript(here / "tool", "", exec);

    // Unless a case says otherwise, a is searched before b.
    const std::string ab = a.string() + ":" + b.string();
    struct Case {
        std::string word;
        std::string path;
        std::optional<fs::path> found;
    };
    const std::vector<Case> cases = {
        {"exp80", ab, a / "exp80"},
        // An exact name further down PATH (a folder anybody can write, say) must not
        // take the place of the program in an earlier one.
        {"EXP80", ab, a / "exp80"},
        {"EXP80", b.string() + ":" + a.string(), b / "EXP80"},
        {"Exp80", ab, a / "exp80"},
        {"EXP80", both.string(), both / "EXP80"}, // within one folder the exact name comes first
        {"eXP80", both.string(), both / "EXP80"}, // and of two case matches the smallest name
        {"imp", ab, b / "IMP"},                   // a file without the run bit is no program
        {"exp", ab, b / "Exp"},                   // nor is a directory
        {"exp8", ab, std::nullopt},
        {"tool", ab, std::nullopt},
        {"tool", a.string() + ":", fs::path(".") / "tool"}, // an empty entry is the current directory
        {"tool", ":" + a.string(), fs::path(".") / "tool"},
        {"", ab, std::nullopt},
        {"sub/EXP80", ab, fs::path("sub/EXP80")}, // a path is used as it is, found or not
    };
    // Running from "here" makes the empty PATH entries find here/tool as ./tool; without such an
    // entry, the current folder is not searched.
    ScopedCwd cwd(here);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word + " on " + c.path);
        std::optional<std::string> found = FindProgram(c.word, c.path);
        ASSERT_EQ(found.has_value(), c.found.has_value()) << found.value_or("");
        if (found) {
            // Comparing normalized paths lets "./tool" and "tool" count as the same result.
            EXPECT_EQ(fs::path(*found).lexically_normal(), c.found->lexically_normal());
        }
    }
}

TEST_F(PosixLauncherTest, RunsProgramsFoundOnPathIgnoringCase) {
    const fs::path lower = temp_.path() / "lower", upper = temp_.path() / "upper";
    fs::create_directory(lower);
    fs::create_directory(upper);
    // Both names are links to record-args, so argv0 in the record shows which folder's file was
    // run.
    fs::create_symlink(kFixtures / "record-args", lower / "exp80");
    fs::create_symlink(kFixtures / "record-args", upper / "EXP80");
    // Where a planted "EXP80" would be: later on PATH, in a folder anybody can write.
    fs::permissions(upper, fs::perms::all | fs::perms::sticky_bit);
    // The test folders are put before the system's PATH, which is kept after them.
    const std::string systemPath = std::getenv("PATH") ? std::getenv("PATH") : "";

    struct Case {
        std::string path;
        fs::path program;
    };
    const std::vector<Case> cases = {
        {lower.string() + ":" + systemPath, lower / "exp80"},
        {lower.string() + ":" + upper.string() + ":" + systemPath, lower / "exp80"},
        {upper.string() + ":" + lower.string() + ":" + systemPath, upper / "EXP80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ScopedEnv path("PATH", c.path);
        LaunchResult result = launch("EXP80 userid=system/manager full=y");
        ASSERT_TRUE(std::holds_alternative<Launched>(result)) << describe(result);
        // The launch result names the path actually run, matched or not by case.
        EXPECT_EQ(std::get<Launched>(result).program, c.program.string()) << "the program the journal names";
        std::optional<Record> record = waitForRecord(record_);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->argv0, c.program.string());
        EXPECT_EQ(record->args, (std::vector<std::string>{"userid=system/manager", "full=y"}));
    }
}

TEST_F(PosixLauncherTest, StartsBatchFilesWithAndWithoutRunBit) {
    const fs::path batchDir = temp_.path() / "batch dir";
    fs::create_directory(batchDir);
    const auto exec = fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read;
    const auto plain = fs::perms::owner_read | fs::perms::owner_write;
    // A link whose name holds a blank, so the whole line only names a file if it is not split into
    // words.
    fs::create_symlink(kFixtures / "record-args", batchDir / "night backup");
    writeScript(batchDir / "no run bit.sh", batchText(true), plain);
    writeScript(batchDir / "no shebang.sh", batchText(false), exec);
    fs::create_directory(batchDir / "sub");
    writeScript(batchDir / "sub" / "-x batch", batchText(true), plain);

    struct Case {
        std::string line;
        std::vector<std::string> args;
    };
    // Lines naming a whole file are started as that file even with blanks in the name.
    const std::vector<Case> cases = {
        {(batchDir / "night backup").string(), {}},
        {(batchDir / "no run bit.sh").string(), {}},
        {(batchDir / "no shebang.sh").string(), {}},
        {"sub/-x batch", {}}, // relative to our directory; must not reach sh as an option
        {quoted(kFixtures / "not-executable") + " one \"two words\"", {"one", "two words"}},
        {quoted(kFixtures / "no-shebang") + " one \"two words\"", {"one", "two words"}},
    };
    // The relative "sub/-x batch" case is resolved from this folder.
    ScopedCwd cwd(batchDir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // true allows the whole line to name one file, which is what lets the names with blanks
        // run as a single file.
        LaunchResult result = launch(c.line, true);
        ASSERT_TRUE(std::holds_alternative<Launched>(result)) << describe(result);
        std::optional<Record> record = waitForRecord(record_);
        ASSERT_TRUE(record) << "the batch file never ran";
        EXPECT_EQ(record->args, c.args);
    }
}

TEST_F(PosixLauncherTest, FailuresGiveTheSystemErrorAndStartNothing) {
    const fs::path empty = temp_.path() / "empty";
    fs::create_directory(empty);
    fs::create_directory(temp_.path() / "bin");
    fs::create_symlink(kFixtures / "record-args", temp_.path() / "bin" / "exp80");
    // PATH holds only an empty folder, so no bare name can be found on the system PATH. From
    // temp_, "bin/EXP80" only misses because of case.
    ScopedEnv path("PATH", empty.string());
    ScopedCwd cwd(temp_.path());

    struct Case {
        std::string line;
        int number;
    };
    // No program name at all, whether empty, blank or an empty quoted word, gives ENOENT like a
    // missing program. A NUL, a line feed or a carriage return anywhere in the line gives EINVAL.
    const std::vector<Case> cases = {
        {"", ENOENT},
        {" \t  ", ENOENT},
        {"\"\"", ENOENT},
        {"tarnwick-no-such-program userid=system/manager", ENOENT},
        {"bin/EXP80 a", ENOENT}, // a path is not searched ignoring case
        {(temp_.path() / "missing" / "exp80").string() + " a", ENOENT},
        {temp_.path().string() + " a", EACCES}, // a directory: refused by exec itself
        // A NUL would end the C string early and start what comes before it.
        {(kFixtures / "record-args").string() + std::string(1, '\0') + " a", EINVAL},
        {quoted(kFixtures / "record-args") + std::string(" ti\0ger", 8), EINVAL},
        {quoted(kFixtures / "record-args") + " one\ntwo", EINVAL},
        {quoted(kFixtures / "record-args") + " one\r", EINVAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("[" + c.line + "]");
        LaunchResult result = launch(c.line);
        const auto* error = std::get_if<ErrorInfo>(&result);
        ASSERT_NE(error, nullptr) << describe(result);
        EXPECT_EQ(error->number, c.number);
        EXPECT_EQ(error->source, "Tarnwick");
        // The description must be the system's own message for that error number.
        EXPECT_EQ(error->description, SystemMessage(c.number));
        EXPECT_EQ(error->helpFile, "");
        EXPECT_EQ(error->helpContext, 0);
    }
    // No record and no leftover child show that no failing case started anything.
    EXPECT_FALSE(fs::exists(record_));
    EXPECT_TRUE(ChildrenOfUs().empty()) << "a failed launch left a process behind";
}

// Whether a process (any process) holds the lock that guards `file`.
bool exclusiveFileHeld(const std::string& file) {
    // A missing lock file counts as not held. Otherwise a nonblocking exclusive flock that fails
    // with EWOULDBLOCK means another open file holds the lock. If the lock was free it is taken
    // here and released by the close.
    int fd = open(ExclusiveLockFileFor(file).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return held;
}

TEST_F(PosixLauncherTest, AnExclusiveFileIsHeldByTheProgramUntilItEnds) {
    const fs::path backup = temp_.path() / "backup", go = temp_.path() / "go";
    fs::create_directory(backup);
    // The linked folder gives more spellings of the same dump below.
    fs::create_directory_symlink(backup, temp_.path() / "linked");
    const std::string dump = (backup / "Exp80_scott.dmp").string();
    // wait-then-record waits for the go file before it writes its record, which keeps the first
    // export running while the others are tried.
    const std::string slowExport = quoted(kFixtures / "wait-then-record") + " " + quoted(go);

    LaunchResult first = launch(slowExport, false, dump);
    ASSERT_TRUE(std::holds_alternative<Launched>(first)) << describe(first);
    EXPECT_TRUE(exclusiveFileHeld(dump)) << "another program must see the lock";

    // Plain, doubled slash, via the link with "..", and via the link: each must get EBUSY. The
    // message names the dump and ".Exp80_scott.dmp.lock" under the real folder, so the lock path
    // is derived from the resolved file, not from the spelling.
    const std::string spellings[] = {dump, backup.string() + "//Exp80_scott.dmp",
                                     (temp_.path() / "linked/../backup/Exp80_scott.dmp").string(),
                                     (temp_.path() / "linked/Exp80_scott.dmp").string()};
    for (const std::string& spelling : spellings) {
        SCOPED_TRACE(spelling);
        LaunchResult second = launch(quoted(kFixtures / "record-args"), false, spelling);
        const auto* error = std::get_if<ErrorInfo>(&second);
        ASSERT_NE(error, nullptr) << describe(second);
        EXPECT_EQ(error->number, EBUSY);
        EXPECT_EQ(error->source, "Tarnwick");
        EXPECT_EQ(error->description, "同じダンプファイルに書き込み中のエクスポートがまだ終了していません: " + dump +
                                          " (ロックファイル " + (backup / ".Exp80_scott.dmp.lock").string() + ")");
    }
    // Another dump, and a batch file beside the export, are not held up.
    LaunchResult other = launch(quoted(kFixtures / "record-args"), false, (backup / "Exp80_scott_Sun.dmp").string());
    ASSERT_TRUE(std::holds_alternative<Launched>(other)) << describe(other);
    ASSERT_TRUE(waitForRecord(record_));
    // A batch launch with no exclusive file starts even while the dump is locked, and none of its
    // descriptors may be the lock file.
    LaunchResult batch = launch(quoted(kFixtures / "record-args"), true);
    ASSERT_TRUE(std::holds_alternative<Launched>(batch)) << describe(batch);
    std::optional<Record> batchRecord = waitForRecord(record_);
    ASSERT_TRUE(batchRecord);
    for (const auto& [fd, target] : batchRecord->fds)
        EXPECT_EQ(target.find(".lock"), std::string::npos) << "the batch file got the export's lock on fd " << fd;

    // go lets the first export finish; the loop then waits for its lock to go.
    std::ofstream(go).put('\n');
    ASSERT_TRUE(waitForRecord(record_));
    auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (exclusiveFileHeld(dump) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(exclusiveFileHeld(dump)) << "the lock must end with the program";
    // Once the lock is gone, the same dump can be started again.
    LaunchResult again = launch(quoted(kFixtures / "record-args"), false, dump);
    EXPECT_TRUE(std::holds_alternative<Launched>(again)) << describe(again);
    ASSERT_TRUE(waitForRecord(record_));
    // Anything still listed as our child shows a process that was left behind or never reaped.
    for (const auto& [child, state] : ChildrenOfUs())
        ADD_FAILURE() << "process " << child << " in state " << state << " is still our child";
}

// Two lowercase hex digits for each byte, so "\n" becomes "0a"; this is the form of the
// parfile-hex lines it is compared with.
std::string hex(std::string_view bytes) {
    std::string out;
    char digits[3];
    for (unsigned char c : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", c);
        out += digits;
    }
    return out;
}

// Memory files among our own descriptors.
std::vector<std::string> ourMemoryFiles() {
    std::vector<std::string> found;
    // Each memfd descriptor's link in /proc/self/fd starts with "/memfd:".
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        // The error_code form keeps a descriptor that closes during the listing from throwing; it
        // then gives an empty path and is skipped.
        std::string target = fs::read_symlink(entry.path(), error).string();
        if (target.rfind("/memfd:", 0) == 0)
            found.push_back(target);
    }
    return found;
}

TEST_F(PosixLauncherTest, AParameterFileIsTheProgramsAloneAndReadsWholeAtEveryOpen) {
    // The non-ASCII "ï" makes the byte-exact comparison meaningful and gives a word to look for in
    // the public command line.
    const std::string parameters = "USERID=scott/tïger@orcl\n";
    LaunchResult result = launch(quoted(kFixtures / "record-args") + "  GRANTS=Y  FILE=\"/b k/x.dmp\"", false, {},
                                 parameters);
    ASSERT_TRUE(std::holds_alternative<Launched>(result)) << describe(result);
    // Our side of the memory file must already be closed once launch returns.
    EXPECT_TRUE(ourMemoryFiles().empty()) << "the parameter file stayed open here";
    std::optional<Record> record = waitForRecord(record_);
    ASSERT_TRUE(record);
    // PARFILE= comes first, then the line's own words, with quotes removed as usual.
    ASSERT_EQ(record->args.size(), 3u);
    EXPECT_EQ(record->args[1], "GRANTS=Y");
    EXPECT_EQ(record->args[2], "FILE=/b k/x.dmp");
    const std::string prefix = "PARFILE=/proc/self/fd/";
    // PARFILE names /proc/self/fd/N, so the program opens its own inherited descriptor by name.
    // The two equal reads show that each open starts again at the first byte.
    ASSERT_EQ(record->args[0].rfind(prefix, 0), 0u) << record->args[0];
    const int fd = std::stoi(record->args[0].substr(prefix.size()));
    // Above 2, so it is not one of the standard input, output or error descriptors.
    EXPECT_GT(fd, 2);
    EXPECT_EQ(record->parameterFileReads, (std::vector<std::string>{hex(parameters), hex(parameters)}));
    EXPECT_EQ(record->parameterFileType, "regular file");
    bool inherited = false;
    for (const auto& [number, target] : record->fds)
        inherited = inherited || (number == fd && target.rfind("/memfd:", 0) == 0);
    EXPECT_TRUE(inherited) << "fd " << fd << " is no memory file of the program's";
    // /proc/<pid>/cmdline is readable by anyone, so the password must reach the program only
    // through the parameter file.
    for (const std::string& word : record->cmdline)
        EXPECT_EQ(word.find("tïger"), std::string::npos) << word;

    // A start without parameters, such as the batch file beside it, gets none.
    ASSERT_TRUE(std::holds_alternative<Launched>(launch(quoted(kFixtures / "record-args"), true)));
    // This batch start had no parameters, so it must have no memory file and no PARFILE type.
    record = waitForRecord(record_);
    ASSERT_TRUE(record);
    for (const auto& [number, target] : record->fds)
        EXPECT_EQ(target.rfind("/memfd:", 0), std::string::npos) << "fd " << number;
    EXPECT_EQ(record->parameterFileType, "");
}

TEST_F(PosixLauncherTest, AParameterFileCannotBeChangedWhileTheProgramRuns) {
    const fs::path go = temp_.path() / "go", waiter = temp_.path() / "waiter";
    // The script checks for go every 0.05 s, up to 200 times (about 10 s), so the program stays
    // alive while its descriptors are inspected and still ends on its own if go never comes.
    writeScript(waiter,
                "#!/bin/sh\ntries=0\nwhile [ ! -e " + quoted(go) +
                    " ] && [ \"$tries\" -lt 200 ]; do sleep 0.05; tries=$((tries + 1)); done\n",
                fs::perms::owner_all);
    LaunchResult result = launch(quoted(waiter), false, {}, "USERID=scott/tiger@orcl\n");
    ASSERT_TRUE(std::holds_alternative<Launched>(result)) << describe(result);
    // The launched program's own descriptor folder, so the memory file is found in the program and
    // not in us.
    const std::string procFd = "/proc/" + std::to_string(std::get<Launched>(result).pid) + "/fd/";
    int found = -1;
    for (const auto& entry : fs::directory_iterator(procFd)) {
        std::error_code error;
        if (fs::read_symlink(entry.path(), error).string().rfind("/memfd:", 0) == 0)
            found = std::stoi(entry.path().filename().string());
    }
    ASSERT_GE(found, 0) << "the program holds no memory file";
    // Opened for writing through the same name the program uses, as its owner may.
    int fd = open((procFd + std::to_string(found)).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    // All four seals: F_SEAL_SEAL forbids any change to the seals, and the other three forbid
    // writing, shrinking and growing, so each write and truncate below must fail.
    EXPECT_EQ(fcntl(fd, F_GET_SEALS), F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE);
    EXPECT_EQ(write(fd, "x", 1), -1);
    EXPECT_EQ(ftruncate(fd, 0), -1);
    EXPECT_EQ(ftruncate(fd, 4096), -1);
    struct stat st {};
    ASSERT_EQ(fstat(fd, &st), 0);
    // 24 is the length of "USERID=scott/tiger@orcl\n", which is 7 + 6 + 10 + 1 bytes.
    EXPECT_EQ(st.st_size, 24);
    EXPECT_EQ(st.st_mode & 0777, 0400u) << "readable by its owner only";
    close(fd);
    // go lets the waiting script end.
    std::ofstream(go).put('\n');
}

TEST_F(PosixLauncherTest, AFailedStartLeavesItsExclusiveFileFree) {
    const std::string dump = (temp_.path() / "Exp80_scott.dmp").string();
    // The program is looked up before the lock is kept, and a failed start must leave the dump
    // free.
    LaunchResult failed = launch("tarnwick-no-such-program a", false, dump);
    ASSERT_TRUE(std::holds_alternative<ErrorInfo>(failed));
    EXPECT_EQ(std::get<ErrorInfo>(failed).number, ENOENT);
    EXPECT_FALSE(exclusiveFileHeld(dump));
    // A folder that cannot hold the lock cannot hold the dump: the export is
    // started and reports that in its own log.
    LaunchResult noFolder = launch(quoted(kFixtures / "record-args"), false, "/nonexistent-folder/x.dmp");
    // Being unable to make the lock in a missing folder does not block the start.
    EXPECT_TRUE(std::holds_alternative<Launched>(noFolder)) << describe(noFolder);
    EXPECT_TRUE(waitForRecord(record_));
}

TEST_F(PosixLauncherTest, WhatIsDoneWhileLockedRunsUnderTheLockBeforeTheStart) {
    const std::string dump = (temp_.path() / "Exp80_scott.dmp").string();
    int runs = 0;
    // Each request counts its whileLocked calls and checks, inside the call, that the dump is
    // locked and that the program has not yet written a record.
    auto request = [&](const std::string& line) {
        LaunchRequest r;
        r.commandLine = line;
        r.exclusiveFile = dump;
        r.whileLocked = [&] {
            ++runs;
            EXPECT_TRUE(exclusiveFileHeld(dump)) << "no other program may touch the dump now";
            EXPECT_FALSE(fs::exists(record_)) << "the program must not have started yet";
        };
        return r;
    };
    const std::string slowExport = quoted(kFixtures / "wait-then-record") + " " + quoted(temp_.path() / "go");
    LaunchResult first = launcher_.launch(request(slowExport));
    ASSERT_TRUE(std::holds_alternative<Launched>(first)) << describe(first);
    // This start bypasses the fixture's launch(), so the pid is kept here for the destructor.
    started_.push_back(std::get<Launched>(first).pid);
    EXPECT_EQ(runs, 1);

    // While the first export holds the dump, the second is refused and its callback never runs.
    EXPECT_TRUE(std::holds_alternative<ErrorInfo>(launcher_.launch(request(quoted(kFixtures / "record-args")))));
    EXPECT_EQ(runs, 1) << "not while another export holds the dump";
    std::ofstream(temp_.path() / "go").put('\n');
    ASSERT_TRUE(waitForRecord(record_));
    // Waits up to 500 × 20 ms, that is 10 s, for the first export's lock to be released.
    for (int i = 0; i < 500 && exclusiveFileHeld(dump); ++i)
        std::this_thread::sleep_for(20ms);

    // A missing program fails before the lock callback, so whileLocked runs only for a start that
    // can happen.
    EXPECT_TRUE(std::holds_alternative<ErrorInfo>(launcher_.launch(request("tarnwick-no-such-program"))));
    EXPECT_EQ(runs, 1) << "not for a program that is not there";
}

TEST_F(PosixLauncherTest, OnlyABatchFilePathMayBeNamedByTheWholeLine) {
    // A file in the working folder named exactly like an export's whole line.
    ScopedCwd cwd(temp_.path());
    // A file in the working folder whose name is the whole line, blank included.
    fs::create_symlink(kFixtures / "record-args", temp_.path() / "tarnwick-no-such-program a");
    // Without the batch flag, the line is split into words, and the first word is searched for on
    // PATH and not found.
    LaunchResult exportLine = launch("tarnwick-no-such-program a");
    ASSERT_TRUE(std::holds_alternative<ErrorInfo>(exportLine)) << "a file named like the line ran instead";
    EXPECT_EQ(std::get<ErrorInfo>(exportLine).number, ENOENT);
    // A bare name is looked for on PATH only: in a shared working folder anyone
    // could have put it there.
    LaunchResult bareName = launch("tarnwick-no-such-program a", true);
    ASSERT_TRUE(std::holds_alternative<ErrorInfo>(bareName)) << "a file in the working folder ran";
    EXPECT_EQ(std::get<ErrorInfo>(bareName).number, ENOENT);
    // An explicit "./" path lets the whole line name the file in the working folder.
    LaunchResult batchLine = launch("./tarnwick-no-such-program a", true);
    EXPECT_TRUE(std::holds_alternative<Launched>(batchLine)) << describe(batchLine);
    EXPECT_TRUE(waitForRecord(record_));
}

TEST_F(PosixLauncherTest, ALineWithANulByteIsRefused) {
    // The NUL sits inside one argument, where passing it through would shorten that argument.
    LaunchResult result = launch(quoted(kFixtures / "record-args") + " scott/ti" + std::string(1, '\0') + "ger");
    ASSERT_TRUE(std::holds_alternative<ErrorInfo>(result)) << describe(result);
    EXPECT_EQ(std::get<ErrorInfo>(result).number, EINVAL);
}

TEST(PosixLauncherSurvivalTest, ProgramOutlivesTheProcessThatStartedIt) {
    TempDir temp;
    const fs::path record = temp.path() / "record", go = temp.path() / "go";
    ScopedEnv recordEnv("TARNWICK_RECORD", record.string());
    int report[2];
    ASSERT_EQ(pipe(report), 0);

    // The helper stands for our program: it starts the stand-in and is then killed
    // together with its process group, as a closing terminal would do.
    pid_t helper = fork();
    ASSERT_GE(helper, 0);
    if (helper == 0) {
        // The helper leads a group of its own, so kill(-helper) reaches every process in that
        // group, as a closing terminal would.
        setpgid(0, 0);
        close(report[0]);
        PosixLauncher launcher;
        LaunchRequest request;
        request.commandLine = quoted(kFixtures / "wait-then-record") + " " + quoted(go);
        request.style = WindowStyle::Normal;
        LaunchResult result = launcher.launch(request);
        long pid = std::holds_alternative<Launched>(result) ? std::get<Launched>(result).pid : -1;
        if (write(report[1], &pid, sizeof pid) != sizeof pid)
            _exit(1);
        for (;;)
            pause();
    }
    // Setting the group from both sides ensures it exists before kill(-helper), whichever process
    // runs first.
    setpgid(helper, helper);
    close(report[1]);
    long pid = -1;
    // The helper reports the started pid, or -1 if the launch failed, through the pipe.
    ssize_t got = read(report[0], &pid, sizeof pid);
    close(report[0]);
    // SIGTERM to the whole group, then SIGKILL to the helper; the program escapes only if it is
    // outside that group.
    kill(-helper, SIGTERM);
    kill(helper, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(helper, &status, 0), helper);
    // go is written only after the helper is gone, so a record can appear only if the program
    // outlived it.
    std::ofstream(go).put('\n');

    ASSERT_EQ(got, ssize_t(sizeof pid));
    ASSERT_GT(pid, 0) << "the helper could not start the stand-in";
    std::optional<Record> recorded = waitForRecord(record);
    ASSERT_TRUE(recorded) << "the stand-in died with the process that started it";
    EXPECT_EQ(recorded->pid, pid);
    // Session id equal to the pid shows that the program leads a session of its own, apart from
    // the helper's group.
    EXPECT_EQ(recorded->sid, pid);
    EXPECT_NE(recorded->ppid, helper);
}

} // namespace
} // namespace tarnwick
