#pragma once

#include <cctype>
#include <string>

#include <gtest/gtest.h>

namespace tarnwick {

// Names a parameterised case after its `name` text, which is written for people
// ("stale X display after logout"): gtest takes letters, digits and '_' only.
struct CaseName {
    template <typename Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const {
        std::string name;
        for (const char* p = info.param.name; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    }
};

} // namespace tarnwick
