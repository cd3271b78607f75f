#pragma once

#include "interfaces/text_decoder.h"

namespace tarnwick {

// The C library's converters (iconv). Shift_JIS is read as Microsoft's code page
// 932, the superset Oracle's JA16SJIS also covers, so that NEC and IBM
// characters in a log convert too.
class IconvDecoder : public TextDecoder {
public:
    std::optional<std::string> toUtf8(std::string_view text, Charset from) const override;
};

} // namespace tarnwick
