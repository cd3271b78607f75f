/*
 * Converts log text from the Japanese charsets to UTF-8 with the C library's iconv, opening a
 * converter for each call.
 */
#include "posix/iconv_decoder.h"

#include <iconv.h>

#include <cerrno>

namespace tarnwick {

namespace {

const char* iconvName(Charset charset) {
    switch (charset) {
    case Charset::Utf8: return "UTF-8";
    case Charset::EucJp: return "EUC-JP";
    case Charset::ShiftJis: return "CP932";
    }
    // Reached only by a value outside the enumerators; such text is then read as UTF-8.
    return "UTF-8";
}

} // namespace

std::optional<std::string> IconvDecoder::toUtf8(std::string_view text, Charset from) const {
    iconv_t converter = iconv_open("UTF-8", iconvName(from));
    if (converter == iconv_t(-1))
        return std::nullopt;
    std::string out;
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char buffer[1024];
    bool valid = true;
    while (inLeft > 0) {
        char* next = buffer;
        std::size_t outLeft = sizeof buffer;
        std::size_t result = iconv(converter, &in, &inLeft, &next, &outLeft);
        out.append(buffer, std::size_t(next - buffer));
        // E2BIG only means the 1024-byte buffer is full: its output is already appended and the
        // loop converts the rest.
        if (result == std::size_t(-1) && errno != E2BIG) {
            valid = false; // EILSEQ, or EINVAL: cut off in the middle of a character
            break;
        }
    }
    iconv_close(converter);
    if (!valid)
        return std::nullopt;
    return out;
}

} // namespace tarnwick
