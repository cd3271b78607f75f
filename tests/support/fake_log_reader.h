#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "interfaces/log_reader.h"

namespace tarnwick {

// Serves the logs a test wrote as plain files, whole, and remembers which were asked for.
class FakeLogReader : public LogReader {
public:
    std::string tail(const std::string& path, std::size_t maxBytes) override {
        asked.push_back(path);
        std::ifstream log(path, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        return text.size() > maxBytes ? text.substr(text.size() - maxBytes) : text;
    }
    std::vector<std::string> asked;
};

} // namespace tarnwick
