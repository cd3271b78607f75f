#include "platform/ini_settings_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

namespace tarnwick {
namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// Creates the file owner-only before QSettings ever writes it, and narrows one
// that someone made wider: the password must never sit in a world-readable file,
// not even for a moment.
bool prepareFile(const QString& path) {
    QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    QByteArray native = QFile::encodeName(path);
    int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    return ok;
}

} // namespace

IniSettingsStore::IniSettingsStore(std::string configDir) : configDir_(std::move(configDir)) {
    if (configDir_.empty())
        configDir_ = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString();
}

std::string IniSettingsStore::filePath(const std::string& application) const {
    return configDir_ + "/" + application + "/" + application + ".conf";
}

std::optional<std::string> IniSettingsStore::read(const std::string& application, const std::string& section,
                                                  const std::string& key, const std::string& defaultValue) {
    QString path = q(filePath(application));
    QFileInfo info(path);
    if (info.exists() && (!info.isFile() || !info.isReadable()))
        return std::nullopt;
    // Only the named file is read: no system-wide fallbacks leak values in.
    QSettings settings(path, QSettings::IniFormat);
    settings.setFallbacksEnabled(false);
    if (settings.status() != QSettings::NoError)
        return std::nullopt;
    QString fullKey = q(section) + '/' + q(key);
    if (!settings.contains(fullKey))
        return defaultValue;
    QVariant value = settings.value(fullKey);
    // An unquoted value with commas, typed into the file by hand, comes back as a list.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(',').toStdString();
    return value.toString().toStdString();
}

bool IniSettingsStore::write(const std::string& application, const std::string& section, const std::string& key,
                             const std::string& text) {
    QString path = q(filePath(application));
    QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return false;
    if (!prepareFile(path))
        return false;
    QSettings settings(path, QSettings::IniFormat);
    settings.setFallbacksEnabled(false);
    if (settings.status() != QSettings::NoError)
        return false;
    settings.setValue(q(section) + '/' + q(key), q(text));
    settings.sync();
    if (settings.status() != QSettings::NoError)
        return false;
    // The atomic save replaces the file; make sure the new one is owner-only too.
    return ::chmod(QFile::encodeName(path).constData(), 0600) == 0;
}

} // namespace tarnwick
