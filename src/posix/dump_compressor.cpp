#include "posix/dump_compressor.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <memory>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "posix/system_error.h"
#include "posix/descriptor.h"
#include "posix/dump_lock.h"

namespace tarnwick {
namespace {

// zstd's own streaming size: the thread that feeds the workers comes back often
// enough to hand out finished jobs' output and start new ones (larger chunks
// measured slower on a busy machine).
constexpr std::size_t kChunk = 1 << 17;

std::string failed(const std::string& what, const std::string& file, int number) {
    return what + " (" + file + "): " + SystemError(number).description;
}

// Reads up to `size` bytes; 0 at the end of the file, -1 with errno on a fault.
ssize_t readSome(int fd, char* buffer, std::size_t size) {
    for (;;) {
        ssize_t got = read(fd, buffer, size);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

// Reads the dump ahead on a thread of its own, as the zstd tool does: the thread
// that hands work to the compressor's workers then never waits for a read of its
// own, even on a busy machine. A few chunks ahead, no more.
class ReadAhead {
public:
    explicit ReadAhead(int fd) : fd_(fd), slots_(kSlots) {
        for (Slot& slot : slots_)
            slot.data.resize(kChunk);
        thread_ = std::jthread([this](std::stop_token stop) { readAll(stop); });
    }

    // The next chunk: `size` bytes at `data`, 0 at the end of the file, -1 with
    // `error` set when the read failed. Valid until release().
    struct Chunk {
        const char* data;
        ssize_t size;
        int error;
    };
    Chunk next() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return filled_ > 0; });
        const Slot& slot = slots_[taken_ % kSlots];
        return {slot.data.data(), slot.size, slot.error};
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            ++taken_;
            --filled_;
        }
        changed_.notify_all();
    }

private:
    static constexpr std::size_t kSlots = 4;
    struct Slot {
        std::vector<char> data;
        ssize_t size = 0;
        int error = 0;
    };

    void readAll(std::stop_token stop) {
        for (std::size_t written = 0;; ++written) {
            {
                std::unique_lock lock(mutex_);
                if (!changed_.wait(lock, stop, [this] { return filled_ < kSlots; }))
                    return;
            }
            // The slot is ours alone until it is counted as filled.
            Slot& slot = slots_[written % kSlots];
            slot.size = readSome(fd_, slot.data.data(), slot.data.size());
            slot.error = slot.size < 0 ? errno : 0;
            {
                std::lock_guard lock(mutex_);
                ++filled_;
            }
            changed_.notify_all();
            if (slot.size <= 0)
                return;
        }
    }

    int fd_;
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::size_t filled_ = 0;
    std::size_t taken_ = 0;
    std::jthread thread_; // last: it ends before what it uses goes
};

// The compressed stream's way to the temporary file, written behind on a thread
// of its own: a write that the kernel holds back while it flushes other programs'
// data must not stall the compressor. It counts what it wrote and keeps the first
// error; after one, every put() fails.
class FileSink {
public:
    explicit FileSink(int fd) : fd_(fd), slots_(kSlots) {
        for (Slot& slot : slots_)
            slot.data.resize(kChunk);
        thread_ = std::jthread([this](std::stop_token stop) { writeAll(stop); });
    }

    bool put(const void* data, std::size_t size) {
        const char* at = static_cast<const char*>(data);
        while (size > 0) {
            Slot& slot = slots_[handedOver_ % kSlots];
            std::size_t part = std::min(size, slot.data.size() - slot.size);
            std::copy(at, at + part, slot.data.data() + slot.size);
            slot.size += part;
            at += part;
            size -= part;
            if (slot.size == slot.data.size() && !handOver())
                return false;
        }
        std::lock_guard lock(mutex_);
        return error_ == 0;
    }

    // Writes what is left and waits for every write; false when one failed.
    bool finish() {
        if (slots_[handedOver_ % kSlots].size > 0 && !handOver())
            return false;
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return queued_ == 0; });
        return error_ == 0;
    }

    int error() {
        std::lock_guard lock(mutex_);
        return error_;
    }
    std::uint64_t written() {
        std::lock_guard lock(mutex_);
        return written_;
    }

private:
    static constexpr std::size_t kSlots = 4;
    struct Slot {
        std::vector<char> data;
        std::size_t size = 0;
    };

    // Queues the slot being filled and waits for a free one to fill next.
    bool handOver() {
        std::unique_lock lock(mutex_);
        ++queued_;
        ++handedOver_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return queued_ < kSlots; });
        return error_ == 0;
    }

    void writeAll(std::stop_token stop) {
        for (std::size_t taken = 0;; ++taken) {
            {
                std::unique_lock lock(mutex_);
                if (!changed_.wait(lock, stop, [this] { return queued_ > 0; }))
                    return;
            }
            // Queued slots are ours alone until they are counted as written.
            Slot& slot = slots_[taken % kSlots];
            int error = 0;
            std::size_t done = 0;
            while (done < slot.size && error == 0 && this->error() == 0) {
                ssize_t wrote = write(fd_, slot.data.data() + done, slot.size - done);
                if (wrote > 0)
                    done += std::size_t(wrote);
                else if (wrote == 0)
                    error = ENOSPC;
                else if (errno != EINTR)
                    error = errno;
            }
            slot.size = 0;
            {
                std::lock_guard lock(mutex_);
                written_ += done;
                if (error_ == 0)
                    error_ = error;
                --queued_;
            }
            changed_.notify_all();
        }
    }

    int fd_;
    std::vector<Slot> slots_;
    std::size_t handedOver_ = 0; // the producer's own count
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::size_t queued_ = 0;
    int error_ = 0;
    std::uint64_t written_ = 0;
    std::jthread thread_; // last: it ends before what it uses goes
};

// One format's compressor. Each call returns an empty text or why it failed; a
// failed write to the sink returns "write" so that the caller reports its errno.
class Encoder {
public:
    virtual ~Encoder() = default;
    virtual std::string feed(const char* data, std::size_t size, bool last, FileSink& sink) = 0;
};

constexpr const char* kSinkFailed = "write";

class ZstdEncoder : public Encoder {
public:
    ZstdEncoder(int level, std::uint64_t size, std::string& problem) : ctx_(ZSTD_createCCtx()), out_(kChunk) {
        if (!ctx_) {
            problem = "zstd: out of memory";
            return;
        }
        // The frame carries its own checksum, which the read-back verifies; the
        // pledged size makes a dump that changes while it is read an error.
        for (auto [parameter, value] : {std::pair{ZSTD_c_compressionLevel, level}, {ZSTD_c_checksumFlag, 1}}) {
            std::size_t code = ZSTD_CCtx_setParameter(ctx_.get(), parameter, value);
            if (ZSTD_isError(code)) {
                problem = std::string("zstd: ") + ZSTD_getErrorName(code);
                return;
            }
        }
        // A libzstd built without threads refuses workers; it then compresses on
        // this thread, only slower.
        ZSTD_CCtx_setParameter(ctx_.get(), ZSTD_c_nbWorkers, CompressionWorkers());
        ZSTD_CCtx_setPledgedSrcSize(ctx_.get(), size);
    }

    std::string feed(const char* data, std::size_t size, bool last, FileSink& sink) override {
        ZSTD_inBuffer in{data, size, 0};
        ZSTD_EndDirective mode = last ? ZSTD_e_end : ZSTD_e_continue;
        for (;;) {
            ZSTD_outBuffer out{out_.data(), out_.size(), 0};
            std::size_t left = ZSTD_compressStream2(ctx_.get(), &out, &in, mode);
            if (ZSTD_isError(left))
                return std::string("zstd: ") + ZSTD_getErrorName(left);
            if (out.pos > 0 && !sink.put(out_.data(), out.pos))
                return kSinkFailed;
            if (last ? left == 0 : in.pos == in.size)
                return {};
        }
    }

private:
    struct Free {
        void operator()(ZSTD_CCtx* ctx) const { ZSTD_freeCCtx(ctx); }
    };
    std::unique_ptr<ZSTD_CCtx, Free> ctx_;
    std::vector<char> out_;
};

class GzipEncoder : public Encoder {
public:
    GzipEncoder(int level, std::string& problem) : out_(kChunk) {
        // 15 + 16: the largest window, wrapped as gzip (header, CRC-32 and length).
        if (deflateInit2(&stream_, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            problem = "zlib: deflateInit2 failed";
        else
            ready_ = true;
    }
    ~GzipEncoder() override {
        if (ready_)
            deflateEnd(&stream_);
    }

    std::string feed(const char* data, std::size_t size, bool last, FileSink& sink) override {
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        stream_.avail_in = uInt(size);
        int flush = last ? Z_FINISH : Z_NO_FLUSH;
        for (;;) {
            stream_.next_out = reinterpret_cast<Bytef*>(out_.data());
            stream_.avail_out = uInt(out_.size());
            int code = deflate(&stream_, flush);
            if (code == Z_STREAM_ERROR)
                return "zlib: deflate failed";
            std::size_t produced = out_.size() - stream_.avail_out;
            if (produced > 0 && !sink.put(out_.data(), produced))
                return kSinkFailed;
            if (last ? code == Z_STREAM_END : stream_.avail_in == 0 && stream_.avail_out != 0)
                return {};
        }
    }

private:
    z_stream stream_{};
    bool ready_ = false;
    std::vector<char> out_;
};

// The read-back: decompresses to nowhere, counting bytes. The libraries check the
// checksums themselves (zstd's frame checksum, gzip's CRC-32 and length).
class Decoder {
public:
    virtual ~Decoder() = default;
    virtual std::string feed(const char* data, std::size_t size) = 0;
    // After the last byte: the stream must have ended exactly there.
    virtual std::string finish() = 0;
    std::uint64_t produced() const { return produced_; }

protected:
    std::uint64_t produced_ = 0;
    std::vector<char> out_ = std::vector<char>(kChunk);
};

class ZstdDecoder : public Decoder {
public:
    ZstdDecoder() : ctx_(ZSTD_createDCtx()) {}

    std::string feed(const char* data, std::size_t size) override {
        if (!ctx_)
            return "zstd: out of memory";
        ZSTD_inBuffer in{data, size, 0};
        while (in.pos < in.size || pending_) {
            if (ended_) {
                if (in.pos < in.size)
                    return "zstd: data after the end of the frame";
                break;
            }
            ZSTD_outBuffer out{out_.data(), out_.size(), 0};
            std::size_t hint = ZSTD_decompressStream(ctx_.get(), &out, &in);
            if (ZSTD_isError(hint))
                return std::string("zstd: ") + ZSTD_getErrorName(hint);
            produced_ += out.pos;
            ended_ = hint == 0;
            // A full output buffer may hide more output for the same input.
            pending_ = out.pos == out.size;
        }
        return {};
    }
    std::string finish() override { return ended_ ? std::string() : "zstd: the frame is cut short"; }

private:
    struct Free {
        void operator()(ZSTD_DCtx* ctx) const { ZSTD_freeDCtx(ctx); }
    };
    std::unique_ptr<ZSTD_DCtx, Free> ctx_;
    bool ended_ = false;
    bool pending_ = false;
};

class GzipDecoder : public Decoder {
public:
    GzipDecoder() { ready_ = inflateInit2(&stream_, 15 + 16) == Z_OK; }
    ~GzipDecoder() override {
        if (ready_)
            inflateEnd(&stream_);
    }

    std::string feed(const char* data, std::size_t size) override {
        if (!ready_)
            return "zlib: inflateInit2 failed";
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        stream_.avail_in = uInt(size);
        while (stream_.avail_in > 0) {
            if (ended_)
                return "gzip: data after the end of the stream";
            stream_.next_out = reinterpret_cast<Bytef*>(out_.data());
            stream_.avail_out = uInt(out_.size());
            int code = inflate(&stream_, Z_NO_FLUSH);
            produced_ += out_.size() - stream_.avail_out;
            if (code == Z_STREAM_END)
                ended_ = true;
            else if (code != Z_OK && !(code == Z_BUF_ERROR && stream_.avail_in == 0))
                return std::string("gzip: ") + (stream_.msg ? stream_.msg : "inflate failed");
        }
        return {};
    }
    std::string finish() override {
        if (!ended_) {
            // What zlib still holds back for the output buffer.
            for (;;) {
                stream_.next_out = reinterpret_cast<Bytef*>(out_.data());
                stream_.avail_out = uInt(out_.size());
                int code = inflate(&stream_, Z_NO_FLUSH);
                produced_ += out_.size() - stream_.avail_out;
                if (code == Z_STREAM_END)
                    ended_ = true;
                if (code != Z_OK || stream_.avail_out != 0)
                    break;
            }
        }
        return ended_ ? std::string() : "gzip: the stream is cut short";
    }

private:
    z_stream stream_{};
    bool ready_ = false;
    bool ended_ = false;
};

const char* extensionOf(CompressionFormat format) {
    return format == CompressionFormat::Gzip ? ".gz" : ".zst";
}

std::string temporaryName(const std::string& name, CompressionFormat format) {
    return "." + name + extensionOf(format) + ".partial";
}

struct Split {
    std::string folder;
    std::string name;
};

Split splitPath(const std::string& file) {
    std::size_t slash = file.rfind('/');
    if (slash == std::string::npos)
        return {".", file};
    return {slash == 0 ? "/" : file.substr(0, slash), file.substr(slash + 1)};
}

// Both formats' leftovers, since the format may have changed since the run that
// was killed. Only under the dump's lock: otherwise it may be a running
// compression's file.
std::string removeTemporaries(int folder, const std::string& folderPath, const std::string& name) {
    for (CompressionFormat format : {CompressionFormat::Zstd, CompressionFormat::Gzip}) {
        std::string temporary = temporaryName(name, format);
        if (unlinkat(folder, temporary.c_str(), 0) != 0 && errno != ENOENT)
            return failed("残っていた一時ファイルを削除できません", folderPath + "/" + temporary, errno);
    }
    return {};
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class Compression {
public:
    Compression(const CompressionRequest& request, std::stop_token stop) : request_(request), stop_(stop) {}

    CompressionResult run() {
        auto start = std::chrono::steady_clock::now();
        result_.compressedFile = CompressedFileName(request_.dumpFile, request_.format);
        result_.failure = steps();
        result_.compressed = result_.failure.empty();
        if (!result_.compressed && !temporary_.empty())
            unlinkat(folder_.get(), temporary_.c_str(), 0);
        result_.totalSeconds = secondsSince(start);
        return result_;
    }

private:
    bool stopped() {
        if (stop_.stop_requested())
            result_.stopped = true;
        return result_.stopped;
    }

    std::string steps() {
        if (request_.format == CompressionFormat::None)
            return "no compression format";
        Split path = splitPath(request_.dumpFile);
        folderPath_ = path.folder;
        name_ = path.name;
        const std::string& dump = request_.dumpFile;
        const std::string& finalPath = result_.compressedFile;
        std::string finalName = name_ + extensionOf(request_.format);

        folder_.reset(open(folderPath_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder_.get() < 0)
            return failed("フォルダを開けません", folderPath_, errno);
        std::string why;
        std::string lockFile = ExclusiveLockFileFor(dump);
        switch (LockExclusively(lockFile, lock_, &why)) {
        case LockOutcome::Taken:
            break;
        case LockOutcome::InUse:
            return FileInUseError(dump, lockFile).description;
        case LockOutcome::NotPossible:
            return failed("ダンプファイルをロックできません", dump, errno);
        case LockOutcome::Refused:
            return why;
        }

        // O_NOFOLLOW: the raw dump is removed at the end, and removing a symlink
        // would leave the file it points to. O_NONBLOCK: a FIFO must not hang us.
        Fd raw(openat(folder_.get(), name_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (raw.get() < 0)
            return errno == ELOOP ? "通常のファイルではありません: " + dump : failed("ダンプファイルを開けません", dump, errno);
        struct stat before {};
        if (fstat(raw.get(), &before) != 0)
            return failed("ダンプファイルを調べられません", dump, errno);
        if (!S_ISREG(before.st_mode))
            return "通常のファイルではありません: " + dump;
        fcntl(raw.get(), F_SETFL, 0);
        posix_fadvise(raw.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
        result_.rawBytes = std::uint64_t(before.st_size);

        if (std::string problem = removeTemporaries(folder_.get(), folderPath_, name_); !problem.empty())
            return problem;
        std::string temporary = temporaryName(name_, request_.format);
        std::string temporaryPath = folderPath_ + "/" + temporary;
        Fd out(openat(folder_.get(), temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (out.get() < 0)
            return failed("一時ファイルを作れません", temporaryPath, errno);
        temporary_ = temporary;
        // Readable by whoever may read the dump, and by nobody else.
        fchmod(out.get(), (before.st_mode & 0666) | 0600);

        if (std::string problem = compressInto(raw.get(), out.get(), temporaryPath); !problem.empty())
            return problem;
        if (fsync(out.get()) != 0)
            return failed("一時ファイルをディスクに書き出せません", temporaryPath, errno);
        if (stopped())
            return "stopped";
        if (std::string problem = readBack(out.get(), temporaryPath); !problem.empty())
            return problem;

        // The dump must still be the file that was read, unchanged.
        struct stat after {}, named {};
        if (fstat(raw.get(), &after) != 0 || fstatat(folder_.get(), name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            after.st_size != before.st_size || after.st_mtim.tv_sec != before.st_mtim.tv_sec ||
            after.st_mtim.tv_nsec != before.st_mtim.tv_nsec || named.st_dev != before.st_dev ||
            named.st_ino != before.st_ino)
            return "圧縮中にダンプファイルが変更されました: " + dump;
        if (stopped())
            return "stopped";

        if (renameat(folder_.get(), temporary.c_str(), folder_.get(), finalName.c_str()) != 0)
            return failed("圧縮したファイルの名前を変えられません", finalPath, errno);
        temporary_.clear();
        if (fsync(folder_.get()) != 0) {
            int error = errno;
            unlinkat(folder_.get(), finalName.c_str(), 0);
            return failed("フォルダをディスクに書き出せません", folderPath_, error);
        }
        if (unlinkat(folder_.get(), name_.c_str(), 0) != 0) {
            // Two copies of one generation would be counted as two: back to the raw one.
            int error = errno;
            unlinkat(folder_.get(), finalName.c_str(), 0);
            fsync(folder_.get());
            return failed("圧縮前のダンプファイルを削除できません", dump, error);
        }
        fsync(folder_.get());
        return {};
    }

    std::string compressInto(int raw, int out, const std::string& temporaryPath) {
        auto start = std::chrono::steady_clock::now();
        std::string problem;
        std::unique_ptr<Encoder> encoder;
        if (request_.format == CompressionFormat::Gzip)
            encoder = std::make_unique<GzipEncoder>(request_.level, problem);
        else
            encoder = std::make_unique<ZstdEncoder>(request_.level, result_.rawBytes, problem);
        if (!problem.empty())
            return problem;

        FileSink sink(out);
        ReadAhead input(raw);
        std::uint64_t total = 0;
        for (;;) {
            if (stopped())
                return "stopped";
            ReadAhead::Chunk chunk = input.next();
            if (chunk.size < 0)
                return failed("ダンプファイルを読めません", request_.dumpFile, chunk.error);
            total += std::uint64_t(chunk.size);
            bool last = chunk.size == 0;
            problem = encoder->feed(chunk.data, std::size_t(chunk.size), last, sink);
            input.release();
            if (problem == kSinkFailed)
                return failed("一時ファイルに書き込めません", temporaryPath, sink.error());
            if (!problem.empty())
                return problem;
            if (last)
                break;
        }
        if (!sink.finish())
            return failed("一時ファイルに書き込めません", temporaryPath, sink.error());
        if (total != result_.rawBytes)
            return "圧縮中にダンプファイルが変更されました: " + request_.dumpFile;
        result_.compressedBytes = sink.written();
        result_.compressSeconds = secondsSince(start);
        return {};
    }

    std::string readBack(int out, const std::string& temporaryPath) {
        // From the disk, not from the pages just written.
        posix_fadvise(out, 0, 0, POSIX_FADV_DONTNEED);
        if (lseek(out, 0, SEEK_SET) != 0)
            return failed("一時ファイルを読み返せません", temporaryPath, errno);
        std::string problem = CheckCompressedFile(out, request_.format, result_.rawBytes, stop_);
        if (stopped())
            return "stopped";
        return problem.empty() ? problem : problem + " (" + temporaryPath + ")";
    }

    const CompressionRequest& request_;
    std::stop_token stop_;
    CompressionResult result_;
    Fd folder_;
    std::string folderPath_;
    std::string name_;
    std::string temporary_; // set while a temporary of ours exists
    // Held until the object goes, after run() has removed the temporary: another
    // compression of the dump may create the same name as soon as it is released.
    Fd lock_;
};

} // namespace

std::string CheckCompressedFile(int fd, CompressionFormat format, std::uint64_t rawBytes, std::stop_token stop) {
    std::unique_ptr<Decoder> decoder;
    if (format == CompressionFormat::Gzip)
        decoder = std::make_unique<GzipDecoder>();
    else
        decoder = std::make_unique<ZstdDecoder>();
    std::vector<char> buffer(kChunk);
    for (;;) {
        if (stop.stop_requested())
            return "stopped";
        ssize_t got = readSome(fd, buffer.data(), buffer.size());
        if (got < 0)
            return "読み返せません: " + SystemError(errno).description;
        if (got == 0)
            break;
        if (std::string problem = decoder->feed(buffer.data(), std::size_t(got)); !problem.empty())
            return "読み返した圧縮ファイルが壊れています: " + problem;
    }
    if (std::string problem = decoder->finish(); !problem.empty())
        return "読み返した圧縮ファイルが壊れています: " + problem;
    if (decoder->produced() != rawBytes)
        return "読み返した圧縮ファイルの中身の大きさが元と違います: " + std::to_string(decoder->produced()) + " / " +
               std::to_string(rawBytes) + " バイト";
    return {};
}

std::string CompressionTemporaryFor(const std::string& dumpFile, CompressionFormat format) {
    Split path = splitPath(dumpFile);
    return (path.folder == "/" ? "" : path.folder) + "/" + temporaryName(path.name, format);
}

int CompressionWorkers() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof cpus, &cpus) != 0)
        return 1;
    int count = CPU_COUNT(&cpus);
    return count > 0 ? count : 1;
}

CompressionResult StreamingDumpCompressor::compress(const CompressionRequest& request, std::stop_token stop) {
    CompressionResult result = Compression(request, stop).run();
    if (result.stopped)
        result.failure = "圧縮を中止しました";
    return result;
}

bool StreamingDumpCompressor::removeLeftovers(const std::string& dumpFile, std::string& problem) {
    Split path = splitPath(dumpFile);
    Fd folder(open(path.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return true; // no folder, no leftovers
    Fd lock;
    if (LockExclusively(ExclusiveLockFileFor(dumpFile), lock) != LockOutcome::Taken)
        return true; // a running export or compression owns them; the next run looks again
    problem = removeTemporaries(folder.get(), path.folder, path.name);
    return problem.empty();
}

} // namespace tarnwick
