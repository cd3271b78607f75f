/*
 * Checks PosixLogReader::tail, which returns the last bytes of a log for the export verdict. A
 * long plain log gives exactly kVerdictTailBytes, and a verdict of Warnings read from them. A
 * limit larger than the file gives the whole file. A missing path, a link, a folder or a FIFO
 * gives an empty string, without waiting.
 */
#include "posix/log_reader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "core/export_verdict.h"
#include "posix/iconv_decoder.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

TEST(PosixLogReader, ReadsTheEndOfAPlainLog) {
    TempDir temp;
    fs::path file = temp.path() / "long.log";
    {
        std::ofstream log(file, std::ios::binary);
        // The verdict line is written last, after many table lines, so reading Warnings shows the
        // tail holds the file's end rather than its start.
        for (int i = 0; i < 20000; ++i)
            log << ". . exporting table                      T" << i << "          4 rows exported\n";
        log << "Export terminated successfully with warnings.\n";
    }
    PosixLogReader reader;
    std::string tail = reader.tail(file.string(), kVerdictTailBytes);
    EXPECT_EQ(tail.size(), kVerdictTailBytes);
    IconvDecoder decoder;
    EXPECT_EQ(VerdictOfLogFile({reader, decoder, std::nullopt}, file.string()).kind, ExportVerdict::Kind::Warnings);
    // 1u << 30 is 1 GiB, more than the file holds, so tail must stop at the file size and return
    // every byte.
    EXPECT_EQ(reader.tail(file.string(), 1u << 30).size(), fs::file_size(file)) << "a short log whole";
}

// Whatever stands where the log should be, the reader gives no text, and at once.
TEST(PosixLogReader, AnythingButAPlainFileGivesNoText) {
    TempDir temp;
    fs::path target = temp.path() / "elsewhere.log";
    std::ofstream(target) << "Export terminated successfully without warnings.\n";
    struct Case {
        const char* name;
        std::string path;
    };
    // The link points at a valid log, yet it must still give no text: links are not followed.
    fs::create_symlink(target, temp.path() / "link.log");
    fs::create_directory(temp.path() / "folder.log");
    ASSERT_EQ(mkfifo((temp.path() / "fifo.log").c_str(), 0600), 0);
    const Case cases[] = {
        {"missing", (temp.path() / "missing.log").string()},
        {"a symlink", (temp.path() / "link.log").string()},
        {"a folder", (temp.path() / "folder.log").string()},
        {"a FIFO nobody writes to", (temp.path() / "fifo.log").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The read runs on another thread, so a reader stuck in open() on the FIFO is caught by
        // the timeout instead of hanging the whole test.
        auto reading = std::async(std::launch::async, [&] { return PosixLogReader().tail(c.path, kVerdictTailBytes); });
        if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // A reader stuck in open() on the FIFO: give it a writer so the test ends.
            int writer = open(c.path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            ADD_FAILURE() << "the reader waited on " << c.path;
            reading.wait();
            if (writer >= 0)
                close(writer);
            continue;
        }
        EXPECT_EQ(reading.get(), "");
    }
}

} // namespace
} // namespace tarnwick
