#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "interfaces/text_decoder.h"

namespace tarnwick {

// Reads ASCII in every charset and UTF-8 as itself; other text only as the test
// teaches it, whole texts mapped to their UTF-8. Records what it was asked.
class FakeTextDecoder : public TextDecoder {
public:
    std::optional<std::string> toUtf8(std::string_view text, Charset from) const override {
        asked.push_back(from);
        if (auto taught = texts.find({from, std::string(text)}); taught != texts.end())
            return taught->second;
        bool ascii = true;
        for (unsigned char c : text)
            ascii = ascii && c < 0x80;
        if (ascii || (from == Charset::Utf8 && validUtf8(text)))
            return std::string(text);
        return std::nullopt;
    }

    void teach(Charset charset, const std::string& text, const std::string& utf8) { texts[{charset, text}] = utf8; }

    std::map<std::pair<Charset, std::string>, std::string> texts;
    mutable std::vector<Charset> asked;

private:
    static bool validUtf8(std::string_view text) {
        for (std::size_t i = 0; i < text.size();) {
            unsigned char c = text[i];
            std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
            if (length == 0 || i + length > text.size())
                return false;
            for (std::size_t k = 1; k < length; ++k) {
                if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2)
                    return false;
            }
            i += length;
        }
        return true;
    }
};

} // namespace tarnwick
