#include "qt/settings_file_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QSettings>

#include "posix/file_paths.h"
#include "posix/file_trust.h"
#include "core/settings_file.h"

namespace tarnwick {
namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

std::string_view bytesOf(const QByteArray& bytes) {
    return std::string_view(bytes.constData(), std::size_t(bytes.size()));
}

// The entries of a file as the settings class keys them, or nullopt when the
// file is corrupt. A name that is not UTF-8 counts as corrupt too: it could not
// be written back as it was read.
std::optional<QSettings::SettingsMap> readEntries(const QByteArray& content) {
    std::optional<SettingsFileEntries> entries = ParseSettingsFile(bytesOf(content));
    if (!entries)
        return std::nullopt;
    QSettings::SettingsMap map;
    for (const auto& [name, value] : *entries) {
        QByteArray nameBytes(name.data(), qsizetype(name.size()));
        QString key = QString::fromUtf8(nameBytes);
        if (key.toUtf8() != nameBytes)
            return std::nullopt;
        // Bytes, not text: the value must come back exactly as it stands in the file.
        map.insert(key, QByteArray(value.data(), qsizetype(value.size())));
    }
    return map;
}

bool readFile(QIODevice& device, QSettings::SettingsMap& map) {
    std::optional<QSettings::SettingsMap> entries = readEntries(device.readAll());
    if (!entries)
        return false;
    map = std::move(*entries);
    return true;
}

bool writeFile(QIODevice& device, const QSettings::SettingsMap& map) {
    // The settings class writes its merged keys even when its last reading of the
    // file failed, which would drop every key it could not read. A file that is
    // there and corrupt stays as it is; the person who broke it can mend it.
    if (auto* target = qobject_cast<QFileDevice*>(&device)) {
        QFile current(target->fileName());
        if (current.exists()) {
            if (!current.open(QIODevice::ReadOnly) || !readEntries(current.readAll()))
                return false;
        }
    }
    SettingsFileEntries entries;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QVariant& value = it.value();
        if (value.typeId() != QMetaType::QByteArray && value.typeId() != QMetaType::QString)
            return false;
        QByteArray bytes = value.toByteArray();
        entries[it.key().toStdString()] = std::string(bytes.constData(), std::size_t(bytes.size()));
    }
    std::optional<std::string> text = WriteSettingsFile(entries);
    if (!text)
        return false;
    return device.write(text->data(), qint64(text->size())) == qint64(text->size());
}

QSettings::Format fileFormat() {
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("conf"), readFile, writeFile, Qt::CaseSensitive);
    return format;
}

// Creates the file owner-only before the settings class ever writes it, and
// narrows one that someone made wider: the password must never sit in a
// world-readable file, not even for a moment.
bool prepareFile(const QString& path) {
    if (!MakePrivateFolders(QFile::encodeName(QFileInfo(path).absolutePath()).toStdString()))
        return false;
    QByteArray native = QFile::encodeName(path);
    int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    return ok;
}

bool isAbsolute(const char* path) {
    return path && path[0] == '/';
}

std::string accountHome() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? std::size_t(size) : 16384);
    passwd entry {};
    passwd* found = nullptr;
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (!found || !isAbsolute(found->pw_dir))
        return {};
    return found->pw_dir;
}

} // namespace

std::string UserConfigFolder() {
    const char* xdgConfigHome = std::getenv("XDG_CONFIG_HOME");
    if (isAbsolute(xdgConfigHome))
        return xdgConfigHome;
    const char* home = std::getenv("HOME");
    std::string folder = isAbsolute(home) ? std::string(home) : accountHome();
    // An account without any home still gets a path to name in its messages.
    if (folder.empty() || folder == "/")
        return "/.config";
    return folder + "/.config";
}

IniSettingsStore::IniSettingsStore(std::string configDir, Journal* journal)
    : configDir_(std::move(configDir)), journal_(journal) {
    if (configDir_.empty())
        configDir_ = UserConfigFolder();
}

IniSettingsStore IniSettingsStore::InFile(std::string file, Journal* journal) {
    IniSettingsStore store({}, journal);
    store.file_ = std::move(file);
    return store;
}

std::string IniSettingsStore::filePath(const std::string& application) const {
    if (!file_.empty())
        return file_;
    return configDir_ + "/" + application + "/" + application + ".conf";
}

std::optional<IniSettingsStore::Entries> IniSettingsStore::fail(std::string why) {
    whyUnreadable_ = std::move(why);
    return std::nullopt;
}

std::optional<IniSettingsStore::Entries> IniSettingsStore::load(const std::string& file) {
    auto identityOf = [](const struct stat& st) {
        return Identity{st.st_dev, st.st_ino, st.st_size,
                        st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec,
                        st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec};
    };
    // Eight keys are read one by one at every start; the file is read once.
    struct stat now {};
    if (file == cachedFile_ && ::stat(file.c_str(), &now) == 0 && identityOf(now) == cachedIdentity_)
        return cachedEntries_;
    cachedFile_.clear();
    whyUnreadable_.clear();

    // O_NONBLOCK: a FIFO in the file's place must not hold the start for good.
    int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Only a file that is not there is a first run. A folder on the way that
        // is a file or cannot be searched hides a file that may well exist.
        if (errno == ENOENT)
            return Entries{};
        return fail(file + ": " + std::strerror(errno));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return fail(file + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        return fail(file + " は通常のファイルではありません");
    if (std::optional<std::string> why = WhyNotTrusted(file))
        return fail("設定ファイルを使いません: " + *why);
    if (st.st_size > kMaxFileBytes)
        return fail(file + " は大きすぎます (" + std::to_string(st.st_size) + " バイト、上限 1 MiB)");
    if ((st.st_mode & 077) != 0) {
        // It holds the password.
        bool narrowed = ::fchmod(fd, st.st_mode & 0700) == 0;
        if (journal_) {
            JournalEntry entry;
            entry.priority = narrowed ? JournalPriority::Info : JournalPriority::Warning;
            entry.event = narrowed ? "settings file narrowed to owner-only" : "settings file readable by others";
            char mode[8];
            std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
            entry.fields = {{"file", file}, {"mode", mode}};
            if (!narrowed)
                entry.fields.emplace_back("error", std::strerror(errno));
            journal_->write(entry);
        }
        ::fstat(fd, &st);
    }

    // Read and then looked at, so that a file grown since fstat is caught too.
    std::string content(std::size_t(kMaxFileBytes) + 1, '\0');
    std::size_t got = 0;
    while (got < content.size()) {
        ssize_t n = ::read(fd, content.data() + got, content.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(file + ": " + std::strerror(errno));
        if (n == 0)
            break;
        got += std::size_t(n);
    }
    if (got > std::size_t(kMaxFileBytes))
        return fail(file + " は大きすぎます (上限 1 MiB)");
    content.resize(got);

    std::optional<QSettings::SettingsMap> map = readEntries(QByteArray(content.data(), qsizetype(content.size())));
    std::optional<Entries> entries;
    if (map) {
        entries.emplace();
        for (auto it = map->cbegin(); it != map->cend(); ++it) {
            QByteArray value = it.value().toByteArray();
            (*entries)[it.key().toStdString()] = std::string(value.constData(), std::size_t(value.size()));
        }
    }
    cachedFile_ = file;
    cachedIdentity_ = identityOf(st);
    cachedEntries_ = entries;
    return entries;
}

std::optional<std::string> IniSettingsStore::read(const std::string& application, const std::string& section,
                                                  const std::string& key, const std::string& defaultValue) {
    // Read directly rather than through the settings class: once it has failed to
    // read a file, it takes the unchanged file for an empty one on the next try,
    // and a corrupt file must fail every time.
    std::optional<Entries> entries = load(filePath(application));
    if (!entries)
        return std::nullopt;
    auto found = entries->find(section + '/' + key);
    if (found == entries->end())
        return defaultValue;
    return found->second;
}

bool IniSettingsStore::write(const std::string& application, const std::string& section, const std::string& key,
                             const std::string& text) {
    QString path = q(filePath(application));
    QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return false;
    // Root saving with a user's home (sudo -E) must leave the file that user's:
    // the atomic replace below makes a new file, which would be root's.
    QByteArray native = QFile::encodeName(path);
    struct stat before {};
    const bool existed = ::stat(native.constData(), &before) == 0;
    if (!prepareFile(path))
        return false;
    QSettings settings(path, fileFormat());
    settings.setFallbacksEnabled(false);
    if (settings.status() != QSettings::NoError)
        return false;
    settings.setValue(q(section) + '/' + q(key), QByteArray(text.data(), qsizetype(text.size())));
    settings.sync();
    if (settings.status() != QSettings::NoError)
        return false;
    // The atomic save replaces the file; make sure the new one is owner-only too.
    if (::chmod(native.constData(), 0600) != 0)
        return false;
    if (::geteuid() == 0) {
        if (existed)
            return ::lchown(native.constData(), before.st_uid, before.st_gid) == 0;
        HandToFoldersOwner(native.toStdString());
    }
    return true;
}

} // namespace tarnwick
