/*
 * Tests StreamingDumpCompressor, which turns a raw dump into a zstd or gzip file beside it. The
 * tests expect a hidden ".partial" temporary that never remains and a lock file ".<dump>.lock"
 * that does. A final ".zst" or ".gz" file must replace an older one only on success, and the raw
 * dump must be removed only after success. A lock held as an export would hold it makes
 * compression fail, and stale temporaries are removed only when nobody holds that lock. Helpers
 * build compressible or random content and decompress it with the external gzip and zstd tools.
 * Parameterized suites cover formats and modes, non-regular dumps, damaged files refused by
 * CheckCompressedFile, and a full disk or a file size limit, where the raw dump must stay intact.
 */
#include "posix/dump_compressor.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "core/errors.h"
#include "posix/system_error.h"
#include "posix/descriptor.h"
#include "posix/dump_lock.h"
#include "support/case_names.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace tarnwick {
namespace {

using Format = CompressionFormat;

// Rows as an export writes them: the same few texts again and again, with keys and
// amounts that change from row to row, behind the header every dump begins with.
std::string DumpLike(std::size_t bytes, unsigned seed = 7) {
    // The fixed seed makes every run produce the same bytes; a different seed gives different
    // content.
    std::mt19937 random(seed);
    // The length 20 is passed explicitly because the literal holds a zero byte, which would
    // otherwise end the string after the first byte.
    std::string dump("\x03\x00\x01" "EXPORT:V08.01.07\n", 20);
    const char* names[] = {"SMITH", "ALLEN", "WARD", "JONES", "MARTIN", "BLAKE", "CLARK"};
    // Each row is a key, one of seven repeated names, an amount below 100000 and a day, separated
    // by 0x01 and ended by 0x00 0xff. The repetition is what lets the first test demand a
    // compressed size under a third.
    for (long key = 1; dump.size() < bytes; ++key) {
        dump += std::to_string(key) + '\x01' + names[random() % 7] + '\x01' + std::to_string(random() % 100000) +
                '\x01' + "2026-12-" + std::to_string(1 + random() % 28) + '\x00' + '\xff';
    }
    // The last row is cut off so that the result is exactly bytes long.
    dump.resize(bytes);
    return dump;
}

// Pseudo-random bytes from a fixed seed, which neither format can shrink.
std::string Incompressible(std::size_t bytes) {
    std::mt19937 random(11);
    std::string data(bytes, '\0');
    for (char& c : data)
        c = char(random());
    return data;
}

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void WriteFile(const fs::path& file, const std::string& content, mode_t mode = 0600) {
    std::ofstream(file, std::ios::binary) << content;
    fs::permissions(file, fs::perms(mode));
}

// What the format's own tool makes of a file: its output, or "" when it refuses it.
std::string Decompressed(const fs::path& file, Format format) {
    // The single quotes let names with blanks or non-ASCII characters through the shell. -dc
    // decompresses to standard output, and -q keeps zstd quiet.
    std::string command = std::string(format == Format::Gzip ? "gzip" : "zstd -q") + " -dc < '" + file.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[65536];
    for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, got);
    // A non-zero exit status, which either tool gives for damaged or foreign input, yields ""
    // instead of partial output.
    return pclose(pipe) == 0 ? out : "";
}

std::vector<std::string> FolderListing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // The names are sorted because directory_iterator gives them in no fixed order.
    std::sort(names.begin(), names.end());
    return names;
}

struct FormatCase {
    const char* name;
    Format format;
    int level;
    // The permission bits given to the raw dump, which the compressed file must copy exactly.
    mode_t dumpMode;
};

class CompressesADump : public testing::TestWithParam<FormatCase> {
protected:
    TempDir temp;
    StreamingDumpCompressor compressor;
};

TEST_P(CompressesADump, ToAVerifiedFileTheFormatsToolUnpacksAndTheRawDumpIsGone) {
    const FormatCase& c = GetParam();
    // The non-ASCII character checks that the derived lock, temporary and final names handle
    // UTF-8.
    fs::path dump = temp.path() / "Exp80_scott_土.dmp";
    // 3 << 20 is 3 MiB of rows.
    std::string content = DumpLike(3 << 20);
    WriteFile(dump, content, c.dumpMode);

    // The second argument is a default stop token, so nothing can ask this run to stop.
    CompressionResult result = compressor.compress({dump.string(), c.format, c.level}, {});
    ASSERT_TRUE(result.compressed) << result.failure;
    fs::path compressed = dump.string() + (c.format == Format::Gzip ? ".gz" : ".zst");
    EXPECT_EQ(result.compressedFile, compressed.string());
    EXPECT_EQ(result.rawBytes, content.size());
    EXPECT_EQ(result.compressedBytes, fs::file_size(compressed));
    // The compressed size must be under a third of the raw size: for 3 MiB, under 1 MiB.
    EXPECT_LT(result.compressedBytes, content.size() / 3);
    // symlink_status is used so that a symlink left at the dump's name would also count as
    // existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dump))) << "the raw dump is removed";
    EXPECT_EQ(Decompressed(compressed, c.format), content);
    // Only the compressed file and the dump's lock remain: no temporary.
    EXPECT_EQ(FolderListing(temp.path()),
              (std::vector<std::string>{".Exp80_scott_土.dmp.lock", compressed.filename().string()}));
    struct stat st {};
    ASSERT_EQ(stat(compressed.c_str(), &st), 0);
    // The 0640 cases show that group read is carried over, not only the owner-only bits.
    EXPECT_EQ(st.st_mode & 07777, c.dumpMode) << "readable by exactly whom the dump was";
    if (c.format == Format::Zstd) {
        // Frame header descriptor: the content checksum flag is bit 2.
        std::string head = ReadAll(compressed).substr(0, 5);
        EXPECT_EQ(head.substr(0, 4), std::string("\x28\xb5\x2f\xfd", 4));
        EXPECT_TRUE(head[4] & 0x04) << "the frame carries a checksum";
    }
}

const FormatCase kFormats[] = {
    {"zstd", Format::Zstd, 3, 0600},
    {"zstd level 9", Format::Zstd, 9, 0600},
    {"gzip", Format::Gzip, 6, 0600},
    {"gzip with a group allowed to read", Format::Gzip, 1, 0640},
    {"zstd with a group allowed to read", Format::Zstd, 3, 0640},
};
INSTANTIATE_TEST_SUITE_P(Formats, CompressesADump, testing::ValuesIn(kFormats), CaseName());

class DumpCompression : public testing::Test {
protected:
    // Each test starts from a 2 MiB dump with WriteFile's default mode 0600.
    void SetUp() override { WriteFile(dump, content); }
    // The raw dump exactly as it was, and nothing of the compression left.
    void ExpectRawDumpKept() {
        EXPECT_EQ(ReadAll(dump), content);
        // Both formats' temporaries and final names are checked whichever format was used, so no
        // format can leave files behind unnoticed.
        for (const char* leftover : {".Exp80_scott.dmp.zst.partial", ".Exp80_scott.dmp.gz.partial",
                                     "Exp80_scott.dmp.zst", "Exp80_scott.dmp.gz"})
            EXPECT_FALSE(fs::exists(fs::symlink_status(dump.parent_path() / leftover))) << leftover;
    }

    TempDir temp;
    fs::path dump = temp.path() / "Exp80_scott.dmp";
    std::string content = DumpLike(2 << 20);
    StreamingDumpCompressor compressor;
};

TEST_F(DumpCompression, AStaleTemporaryIsRemovedEvenWhenItIsASymlinkSomeonePlanted) {
    fs::path victim = temp.path() / "victim";
    WriteFile(victim, "not yours");
    // The planted link at the zstd temporary's name points at a file outside the compression. The
    // unchanged victim shows the run removed the link instead of writing through it.
    fs::create_symlink(victim, temp.path() / ".Exp80_scott.dmp.zst.partial");
    WriteFile(temp.path() / ".Exp80_scott.dmp.gz.partial", "left by a killed run");

    CompressionResult result = compressor.compress({dump.string(), Format::Zstd, 3}, {});
    ASSERT_TRUE(result.compressed) << result.failure;
    EXPECT_EQ(ReadAll(victim), "not yours");
    // The gzip temporary from the killed run is gone as well, even though this run used zstd.
    EXPECT_EQ(FolderListing(temp.path()),
              (std::vector<std::string>{".Exp80_scott.dmp.lock", "Exp80_scott.dmp.zst", "victim"}));
}

TEST_F(DumpCompression, LeftoversGoOnlyWhenNoExportOrCompressionHoldsTheDump) {
    fs::path stale = CompressionTemporaryFor(dump.string(), Format::Gzip);
    // The temporary is the dump's name with a leading dot and ".gz.partial", in the same folder.
    EXPECT_EQ(stale, temp.path() / ".Exp80_scott.dmp.gz.partial");
    WriteFile(stale, "left by a killed run");
    std::string problem;
    {
        Fd held;
        ASSERT_EQ(LockExclusively(ExclusiveLockFileFor(dump.string()), held), LockOutcome::Taken);
        // With the lock held, removeLeftovers still returns true but keeps the temporary.
        EXPECT_TRUE(compressor.removeLeftovers(dump.string(), problem)) << problem;
        EXPECT_TRUE(fs::exists(stale)) << "it may be a running compression's file";
    }
    // held was released when the block ended, so this time the leftover goes and the dump itself
    // is untouched.
    EXPECT_TRUE(compressor.removeLeftovers(dump.string(), problem)) << problem;
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_EQ(ReadAll(dump), content);
}

TEST_F(DumpCompression, IsRefusedWhileAnExportHoldsTheDump) {
    Fd held;
    ASSERT_EQ(LockExclusively(ExclusiveLockFileFor(dump.string()), held), LockOutcome::Taken);
    CompressionResult result = compressor.compress({dump.string(), Format::Zstd, 3}, {});
    EXPECT_FALSE(result.compressed);
    // The failure text must contain the fixed phrase the compressor gives for a dump held by an
    // export.
    EXPECT_NE(result.failure.find("書き込み中のエクスポート"), std::string::npos) << result.failure;
    ExpectRawDumpKept();
}

TEST_F(DumpCompression, AStopRequestKeepsTheRawDumpAndRemovesTheTemporary) {
    std::stop_source stop;
    // The stop is requested before the call. The run must report stopped with a failure text and
    // leave no temporary.
    stop.request_stop();
    CompressionResult result = compressor.compress({dump.string(), Format::Gzip, 6}, stop.get_token());
    EXPECT_FALSE(result.compressed);
    EXPECT_TRUE(result.stopped);
    EXPECT_FALSE(result.failure.empty());
    ExpectRawDumpKept();
}

TEST_F(DumpCompression, AnExistingCompressedFileIsReplacedOnlyBySuccess) {
    fs::path older = dump.string() + ".zst";
    WriteFile(older, "yesterday's");
    Fd held;
    ASSERT_EQ(LockExclusively(ExclusiveLockFileFor(dump.string()), held), LockOutcome::Taken);
    // While the lock is held the run fails and the older file keeps its content. Once held.reset()
    // releases the lock, a successful run replaces it.
    EXPECT_FALSE(compressor.compress({dump.string(), Format::Zstd, 3}, {}).compressed);
    EXPECT_EQ(ReadAll(older), "yesterday's");
    held.reset();
    ASSERT_TRUE(compressor.compress({dump.string(), Format::Zstd, 3}, {}).compressed);
    EXPECT_EQ(Decompressed(older, Format::Zstd), content);
}

struct OddDump {
    const char* name;
    // Builds the odd entry at the dump's path; folder lets it place a link target beside it.
    void (*make)(const fs::path& dump, const fs::path& folder);
};

class NotARegularDump : public testing::TestWithParam<OddDump> {};

TEST_P(NotARegularDump, IsLeftAloneWithAReasonAndNeverHangs) {
    TempDir temp;
    fs::path dump = temp.path() / "Exp80_scott.dmp";
    GetParam().make(dump, temp.path());
    // The listing is taken after the odd entry is made but before compressing, so anything the run
    // creates or removes shows up.
    auto before = FolderListing(temp.path());
    StreamingDumpCompressor compressor;
    CompressionResult result = compressor.compress({dump.string(), Format::Zstd, 3}, {});
    EXPECT_FALSE(result.compressed);
    EXPECT_FALSE(result.failure.empty());
    auto after = FolderListing(temp.path());
    // The dump's lock file, named after whatever the path resolves to, may stay.
    std::erase_if(after, [](const std::string& name) { return name.starts_with(".") && name.ends_with(".lock"); });
    EXPECT_EQ(after, before) << "nothing created, nothing removed";
    // In the symlink case the target must keep its content, so the run neither compressed nor
    // removed through the link.
    if (fs::exists(temp.path() / "target.dmp")) {
        EXPECT_EQ(ReadAll(temp.path() / "target.dmp"), "the real dump");
    }
}

const OddDump kOddDumps[] = {
    {"missing", [](const fs::path&, const fs::path&) {}},
    {"symlink", [](const fs::path& dump, const fs::path& folder) {
         WriteFile(folder / "target.dmp", "the real dump");
         fs::create_symlink(folder / "target.dmp", dump);
     }},
    {"fifo", [](const fs::path& dump, const fs::path&) { ASSERT_EQ(mkfifo(dump.c_str(), 0600), 0); }},
    {"folder", [](const fs::path& dump, const fs::path&) { fs::create_directory(dump); }},
};
INSTANTIATE_TEST_SUITE_P(Odd, NotARegularDump, testing::ValuesIn(kOddDumps), CaseName());

// The read-back must catch every way a compressed file can be wrong.
struct Damage {
    const char* name;
    Format format;
    void (*damage)(std::string& compressed);
    // The offset is added to the true raw size passed to the check. With +1 or -1, an undamaged
    // file must be refused for its length alone.
    std::int64_t sizeOffset = 0; // what the check is told the raw size was, against the real one
};

class ReadBack : public testing::TestWithParam<Damage> {};

TEST_P(ReadBack, RefusesADamagedFile) {
    const Damage& c = GetParam();
    TempDir temp;
    fs::path dump = temp.path() / "a.dmp";
    std::string content = DumpLike(1 << 20);
    WriteFile(dump, content);
    StreamingDumpCompressor compressor;
    // Each case compresses a fresh 1 MiB dump, damages the output on disk and then checks it again
    // through a new descriptor.
    ASSERT_TRUE(compressor.compress({dump.string(), c.format, 3}, {}).compressed);
    fs::path file = CompressedFileName(dump.string(), c.format);
    std::string compressed = ReadAll(file);
    c.damage(compressed);
    WriteFile(file, compressed);

    Fd fd(open(file.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_GE(fd.get(), 0);
    // A default stop token is passed; a non-empty result is the problem found, and "" means the
    // file passed.
    std::string problem = CheckCompressedFile(fd.get(), c.format, content.size() + c.sizeOffset, {});
    EXPECT_FALSE(problem.empty());
}

// XOR with 0x10 flips one bit in the middle of the compressed stream.
void flipInTheMiddle(std::string& s) { s[s.size() / 2] ^= 0x10; }
// The second-to-last byte lies in the trailer: in zstd's content checksum and in gzip's length
// field. Its lowest bit is flipped.
void flipInTheChecksum(std::string& s) { s[s.size() - 2] ^= 0x01; }
// Dropping seven bytes removes the end of the stream, trailer included, in both formats.
void cutShort(std::string& s) { s.resize(s.size() - 7); }
void cutToHalf(std::string& s) { s.resize(s.size() / 2); }
// Bytes after a complete stream must be refused rather than ignored.
void appendGarbage(std::string& s) { s += "garbage"; }
void leaveAsIs(std::string&) {}

const Damage kDamages[] = {
    {"zstd flipped bit", Format::Zstd, flipInTheMiddle},
    {"zstd checksum", Format::Zstd, flipInTheChecksum},
    {"zstd cut short", Format::Zstd, cutShort},
    {"zstd cut to half", Format::Zstd, cutToHalf},
    {"zstd trailing garbage", Format::Zstd, appendGarbage},
    {"zstd other length", Format::Zstd, leaveAsIs, 1},
    {"gzip flipped bit", Format::Gzip, flipInTheMiddle},
    {"gzip length field", Format::Gzip, flipInTheChecksum},
    {"gzip cut short", Format::Gzip, cutShort},
    {"gzip cut to half", Format::Gzip, cutToHalf},
    {"gzip trailing garbage", Format::Gzip, appendGarbage},
    {"gzip other length", Format::Gzip, leaveAsIs, -1},
};
INSTANTIATE_TEST_SUITE_P(Damages, ReadBack, testing::ValuesIn(kDamages), CaseName());

// The same check passes the file undamaged, so that the refusals above are about
// the damage and not about the check.
TEST(ReadBackUndamaged, Passes) {
    // Both formats are compressed and checked with no damage, using the same size and level as the
    // damaged cases.
    for (Format format : {Format::Zstd, Format::Gzip}) {
        TempDir temp;
        fs::path dump = temp.path() / "a.dmp";
        std::string content = DumpLike(1 << 20);
        WriteFile(dump, content);
        StreamingDumpCompressor compressor;
        ASSERT_TRUE(compressor.compress({dump.string(), format, 3}, {}).compressed);
        Fd fd(open(CompressedFileName(dump.string(), format).c_str(), O_RDONLY | O_CLOEXEC));
        EXPECT_EQ(CheckCompressedFile(fd.get(), format, content.size(), {}), "");
    }
}

// A disk that fills up while the compressed copy is written, and a file size limit
// (ulimit -f) that stops it: either way the raw dump stays as it was.
class NoRoom : public testing::TestWithParam<Format> {
protected:
    TempDir temp;
    // Random bytes: the compressed copy is as large as the dump.
    std::string content = Incompressible(3 << 20);
};

TEST_P(NoRoom, OnAFullDiskKeepsTheRawDump) {
    fs::path mountPoint = temp.path() / "small";
    fs::create_directory(mountPoint);
    // Mounting needs privileges. A 4 MiB tmpfs holding a 3 MiB incompressible dump leaves too
    // little room for the compressed copy.
    if (mount("tarnwick-test", mountPoint.c_str(), "tmpfs", 0, "size=4m,mode=0700") != 0)
        GTEST_SKIP() << "cannot mount a small file system here (needs root): the file size limit case covers it";
    struct Unmount {
        fs::path at;
        // MNT_DETACH lets the unmount go through even while something there is still in use.
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{mountPoint};

    fs::path dump = mountPoint / "Exp80_scott.dmp";
    WriteFile(dump, content);
    StreamingDumpCompressor compressor;
    // Level 1 is used because the random content does not shrink at any level.
    CompressionResult result = compressor.compress({dump.string(), GetParam(), 1}, {});
    EXPECT_FALSE(result.compressed);
    // The failure text must include the system's own description of ENOSPC.
    EXPECT_NE(result.failure.find(SystemError(ENOSPC).description), std::string::npos) << result.failure;
    EXPECT_EQ(ReadAll(dump), content);
    // Only the lock and the dump remain, so the partial temporary was removed after the failed
    // write.
    EXPECT_EQ(FolderListing(mountPoint), (std::vector<std::string>{".Exp80_scott.dmp.lock", "Exp80_scott.dmp"}));
}

TEST_P(NoRoom, UnderAFileSizeLimitKeepsTheRawDump) {
    fs::path dump = temp.path() / "Exp80_scott.dmp";
    WriteFile(dump, content);
    Fd readEnd, writeEnd;
    // The pipe carries the child's result back to the parent, since test assertions made in a
    // forked child do not reach the parent's report.
    ASSERT_TRUE(MakePipe(readEnd, writeEnd));
    // Forking confines the file size limit to the child, leaving the test process and the rest of
    // the suite unaffected.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Ignored, as a shell's "ulimit -f" leaves it for its children: writes then
        // fail with EFBIG instead of killing the process.
        signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limits of 1 MiB, well below the roughly 3 MiB the incompressible output
        // needs.
        rlimit limit{1 << 20, 1 << 20};
        setrlimit(RLIMIT_FSIZE, &limit);
        CompressionResult result = StreamingDumpCompressor().compress({dump.string(), GetParam(), 1}, {});
        // The report starts with "compressed " or "kept " and is followed by the failure text,
        // which the parent then checks.
        std::string report = (result.compressed ? "compressed " : "kept ") + result.failure;
        (void)!write(writeEnd.get(), report.data(), report.size());
        // _exit skips the atexit handlers and static destructors that belong to the parent's test
        // runner.
        _exit(0);
    }
    // The parent closes its copy of the write end so that read sees end of file once the child
    // exits.
    writeEnd.reset();
    std::string report;
    char buffer[4096];
    for (ssize_t got; (got = read(readEnd.get(), buffer, sizeof buffer)) > 0;)
        report.append(buffer, std::size_t(got));
    int status = 0;
    waitpid(child, &status, 0);
    // The child must exit normally with status 0, not be killed by SIGXFSZ.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(report.starts_with("kept ")) << report;
    EXPECT_NE(report.find(SystemError(EFBIG).description), std::string::npos) << report;
    EXPECT_EQ(ReadAll(dump), content);
    EXPECT_EQ(FolderListing(temp.path()), (std::vector<std::string>{".Exp80_scott.dmp.lock", "Exp80_scott.dmp"}));
}

INSTANTIATE_TEST_SUITE_P(Formats, NoRoom, testing::Values(Format::Zstd, Format::Gzip),
                         [](const auto& info) { return info.param == Format::Gzip ? "gzip" : "zstd"; });

} // namespace
} // namespace tarnwick
