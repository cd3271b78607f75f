// Any command line: words, never a crash. Quotes never reach a word, and a line
// without quotes splits into non-empty words without blanks that split the same
// way again once joined.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/command_words.h"

using namespace tarnwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view line(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> words = SplitCommandWords(line);

    std::size_t total = 0;
    for (const std::string& word : words) {
        if (word.find('"') != std::string::npos)
            std::abort();
        total += word.size();
    }
    if (total > line.size())
        std::abort();

    if (line.find('"') == std::string_view::npos) {
        std::string joined;
        for (const std::string& word : words) {
            if (word.empty() || word.find_first_of(" \t") != std::string::npos)
                std::abort();
            joined += (joined.empty() ? "" : " ") + word;
        }
        if (SplitCommandWords(joined) != words)
            std::abort();
    }
    return 0;
}
