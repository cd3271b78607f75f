// Any file: an answer, never a crash. What is read can be written and reads back
// the same; any bytes stored as a value come back exactly.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/settings_file.h"

using namespace tarnwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);

    if (std::optional<SettingsFileEntries> entries = ParseSettingsFile(text)) {
        std::optional<std::string> written = WriteSettingsFile(*entries);
        if (!written || ParseSettingsFile(*written) != entries)
            std::abort();
    }

    SettingsFileEntries value{{"Startup/Connect1", std::string(text)}};
    std::optional<std::string> written = WriteSettingsFile(value);
    if (!written || ParseSettingsFile(*written) != value)
        std::abort();
    return 0;
}
