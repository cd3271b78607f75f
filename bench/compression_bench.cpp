// Tarnwick's dump compression against the formats' own command-line tools, on a
// generated dump-like file of more than 1 GiB:
//
//   build/bench/compression_bench [size in MiB, default 1100]
//   build/bench/compression_bench --make <file> <size in MiB>   (only the file)
//
// It writes the file into a fresh folder under $TMPDIR (or /tmp), runs
// `zstd -T0 -3` and Tarnwick's zstd at level 3, then `gzip -6` and Tarnwick's
// gzip at level 6, each twice in turns so that both meet the same page cache and
// the best of two counts, prints time, size and peak resident memory side by side
// with the ratios and the targets, and removes the folder. Its status is 0 when
// every target is met.
//
// The time compared is the compression pass (read, compress, write), which is what
// the tools do; the whole step also flushes the file to disk, reads it back from
// the disk through the decompressor and renames it, and is printed beside it.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "posix/dump_compressor.h"

extern char** environ;

namespace fs = std::filesystem;
using tarnwick::CompressionFormat;

namespace {

// xorshift64*: fast enough that making the file costs less than compressing it.
struct Random {
    std::uint64_t state = 0x9e3779b97f4a7c15ull;
    std::uint64_t next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545f4914f6cdd1dull;
    }
    std::uint64_t below(std::uint64_t n) { return next() % n; }
};

void appendField(std::string& out, const std::string& value) {
    out += char(value.size() & 0xff);
    out += char(value.size() >> 8);
    out += value;
}

// What an export of an order-entry schema looks like to a compressor: a header,
// each table's DDL and insert statement, then its rows, with column lengths before
// the values, running keys, amounts and dates that vary, and names, states and
// remarks drawn from short lists.
void MakeDumpLike(const fs::path& file, std::uint64_t bytes) {
    static const char* customers[] = {"ACME TRADING", "KITAHAMA SHOJI", "NORDIC PAPER", "SHINWA DENKI",
                                      "BLUE RIVER FOODS", "TOKAI STEEL", "MERIDIAN LOGISTICS", "ASAHI PRINT"};
    static const char* states[] = {"OPEN", "SHIPPED", "INVOICED", "PAID", "CANCELLED"};
    static const char* remarks[] = {"", "deliver before noon", "call on arrival", "partial shipment allowed",
                                    "invoice monthly", "fragile: handle with care", ""};
    static const char* products[] = {"BOLT M6X20", "NUT M6", "WASHER 6MM", "BRACKET L 40", "HINGE 75MM",
                                     "SCREW 4X30", "ANCHOR 8MM", "CABLE TIE 200"};
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) {
        std::perror(file.c_str());
        std::exit(2);
    }
    static const char head[] = "\x03\x00\x01" "EXPORT:V08.01.07\nDSCOTT\nRUSERS\n8192\n0\n20\n0\n";
    std::string chunk(head, sizeof head - 1);
    Random random;
    std::uint64_t written = 0;
    long order = 100000, line = 1;
    int table = 0;
    while (written < bytes) {
        if (line % 50000 == 1) {
            const char* name = table % 2 ? "ORDER_LINES" : "ORDERS";
            chunk += std::string("TABLE \"") + name + "\"\nCREATE TABLE \"" + name +
                     "\" (\"ID\" NUMBER(10, 0) NOT NULL ENABLE, \"CUSTOMER\" VARCHAR2(40), \"STATE\" VARCHAR2(12), "
                     "\"AMOUNT\" NUMBER(12, 2), \"ORDERED\" DATE, \"REMARK\" VARCHAR2(200))  PCTFREE 10 "
                     "PCTUSED 40 INITRANS 1 MAXTRANS 255 STORAGE(INITIAL 65536) TABLESPACE \"USERS\"\n"
                     "INSERT INTO \"" + name + "\" (\"ID\", \"CUSTOMER\", \"STATE\", \"AMOUNT\", \"ORDERED\", "
                     "\"REMARK\") VALUES (:1, :2, :3, :4, :5, :6)\n";
            ++table;
        }
        char number[32];
        std::snprintf(number, sizeof number, "%ld", order++);
        appendField(chunk, number);
        appendField(chunk, customers[random.below(8)]);
        appendField(chunk, states[random.below(5)]);
        std::snprintf(number, sizeof number, "%llu.%02llu", (unsigned long long)random.below(500000),
                      (unsigned long long)random.below(100));
        appendField(chunk, number);
        char date[7] = {'\x78', char(126), char(1 + random.below(12)), char(1 + random.below(28)),
                        char(1 + random.below(24)), char(1 + random.below(60)), '\x01'};
        appendField(chunk, std::string(date, 7));
        appendField(chunk, remarks[random.below(7)]);
        for (std::uint64_t item = 0, items = 1 + random.below(4); item < items; ++item) {
            appendField(chunk, products[random.below(8)]);
            std::snprintf(number, sizeof number, "%llu", (unsigned long long)(1 + random.below(999)));
            appendField(chunk, number);
        }
        chunk += "\xff\xff";
        ++line;
        if (chunk.size() >= (1 << 20)) {
            std::fwrite(chunk.data(), 1, chunk.size(), out);
            written += chunk.size();
            chunk.clear();
        }
    }
    if (std::fclose(out) != 0) {
        std::perror(file.c_str());
        std::exit(2);
    }
}

struct Run {
    double seconds = 0;        // wall time of the whole process
    double passSeconds = 0;    // Tarnwick only: the compression pass
    std::uint64_t bytes = 0;   // compressed size
    long peakKiB = 0;          // peak resident memory of the process
};

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Starts argv with standard output into `output` (when given) and waits for it.
Run Spawn(const std::vector<std::string>& args, const std::string& output, std::string* captured = nullptr) {
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    int pipeFds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!output.empty())
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (captured) {
        if (pipe(pipeFds) != 0)
            std::exit(2);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    }
    double start = Now();
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        std::exit(2);
    }
    posix_spawn_file_actions_destroy(&actions);
    if (captured) {
        close(pipeFds[1]);
        char buffer[4096];
        for (ssize_t got; (got = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
            captured->append(buffer, std::size_t(got));
        close(pipeFds[0]);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Run run;
    run.seconds = Now() - start;
    run.peakKiB = usage.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0]);
        std::exit(2);
    }
    return run;
}

// The child side: compress one file as Tarnwick does and print the result, so that
// the parent measures a process that holds nothing but the compression.
int CompressOnly(const char* file, const char* format, int level) {
    tarnwick::CompressionRequest request{file, std::strcmp(format, "gzip") == 0 ? CompressionFormat::Gzip
                                                                               : CompressionFormat::Zstd,
                                         level};
    tarnwick::CompressionResult result = tarnwick::StreamingDumpCompressor().compress(request, {});
    if (!result.compressed) {
        std::fprintf(stderr, "compression failed: %s\n", result.failure.c_str());
        return 1;
    }
    std::printf("%llu %.6f %.6f\n", (unsigned long long)result.compressedBytes, result.compressSeconds,
                result.totalSeconds);
    return 0;
}

struct Pair {
    Run tool;
    Run ours;
};

Pair Compare(const fs::path& self, const fs::path& folder, const fs::path& dump, CompressionFormat format) {
    bool gzip = format == CompressionFormat::Gzip;
    fs::path toolOut = folder / (gzip ? "tool.gz" : "tool.zst");
    fs::path ours = folder / "ours.dmp";
    Pair best;
    for (int round = 0; round < 2; ++round) {
        fs::remove(toolOut);
        Run tool = gzip ? Spawn({"gzip", "-6", "-c", dump.string()}, toolOut.string())
                        : Spawn({"zstd", "-q", "-f", "-T0", "-3", dump.string(), "-o", toolOut.string()}, "");
        tool.bytes = fs::file_size(toolOut);

        // A second name for the dump: the compression removes the name it was given.
        fs::remove(ours.string() + (gzip ? ".gz" : ".zst"));
        fs::create_hard_link(dump, ours);
        std::string printed;
        Run run = Spawn({self.string(), "--compress", ours.string(), gzip ? "gzip" : "zstd", gzip ? "6" : "3"}, "",
                        &printed);
        unsigned long long bytes = 0;
        double total = 0;
        std::sscanf(printed.c_str(), "%llu %lf %lf", &bytes, &run.passSeconds, &total);
        run.bytes = bytes;
        if (round == 0 || tool.seconds < best.tool.seconds)
            best.tool = tool;
        if (round == 0 || run.passSeconds < best.ours.passSeconds)
            best.ours = run;
    }
    return best;
}

bool Report(const char* title, const Pair& pair) {
    double timeRatio = pair.ours.passSeconds / pair.tool.seconds;
    double sizeRatio = double(pair.ours.bytes) / double(pair.tool.bytes);
    double peakMB = pair.ours.peakKiB / 1024.0;
    bool timeOk = timeRatio <= 1.1, sizeOk = sizeRatio >= 0.99 && sizeRatio <= 1.01, memoryOk = peakMB < 200;
    std::printf("\n%s\n", title);
    std::printf("  %-34s %8.2f s  %12llu bytes  %7.1f MB peak\n", "tool", pair.tool.seconds,
                (unsigned long long)pair.tool.bytes, pair.tool.peakKiB / 1024.0);
    std::printf("  %-34s %8.2f s  %12llu bytes  %7.1f MB peak\n", "Tarnwick, compression pass",
                pair.ours.passSeconds, (unsigned long long)pair.ours.bytes, peakMB);
    std::printf("  %-34s %8.2f s\n", "Tarnwick, whole step (with read-back)", pair.ours.seconds);
    std::printf("  time ratio %.3f (target <= 1.1: %s)   size ratio %.4f (target within 1%%: %s)   "
                "peak %.1f MB (target < 200: %s)\n",
                timeRatio, timeOk ? "met" : "MISSED", sizeRatio, sizeOk ? "met" : "MISSED", peakMB,
                memoryOk ? "met" : "MISSED");
    return timeOk && sizeOk && memoryOk;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--compress") == 0)
        return CompressOnly(argv[2], argv[3], std::atoi(argv[4]));
    // Only the file, to try other tools on it.
    if (argc == 4 && std::strcmp(argv[1], "--make") == 0) {
        MakeDumpLike(argv[2], std::strtoull(argv[3], nullptr, 10) << 20);
        return 0;
    }

    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1100;
    fs::path self = fs::canonical("/proc/self/exe");
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tarnwick-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 2;
    }
    fs::path folder = pattern;
    fs::path dump = folder / "Exp80_scott.dmp";
    std::printf("making a dump-like file of %llu MiB in %s ...\n", (unsigned long long)mib, folder.c_str());
    std::fflush(stdout);
    MakeDumpLike(dump, mib << 20);
    std::printf("%llu bytes; %d zstd workers for Tarnwick\n", (unsigned long long)fs::file_size(dump),
                tarnwick::CompressionWorkers());

    bool met = Report("zstd level 3 (zstd -T0 -3)", Compare(self, folder, dump, CompressionFormat::Zstd));
    met = Report("gzip level 6 (gzip -6)", Compare(self, folder, dump, CompressionFormat::Gzip)) && met;
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    std::printf("\n%s\n", met ? "all targets met" : "some targets missed");
    return met ? 0 : 1;
}
