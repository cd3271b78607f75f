/*
 * Makes a uniquely named folder under the system temporary folder with mkdtemp and deletes it
 * recursively when the object goes; copying is deleted so only one object removes it.
 */
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tarnwick {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "tarnwick") {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        // mkdtemp replaces the trailing six X characters in place, which is why the pattern is a
        // writable string.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        // canonical resolves symlinks in the temporary folder path.
        path_ = std::filesystem::canonical(pattern);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace tarnwick
