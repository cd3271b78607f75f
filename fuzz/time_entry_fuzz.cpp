// Any text in a time field: a number or the text itself, never a crash or an
// undefined conversion. Leaving a field a second time changes nothing, and the
// spin buttons keep a time that is in range in range.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "schedule/time_entry.h"

using namespace tarnwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);

    if (std::optional<double> number = LeadingNumber(text)) {
        if (!std::isfinite(*number))
            std::abort();
        if (*number != 0.0 && LeadingNumber(PlainNumberText(*number)) != number)
            std::abort();
    }

    std::string normalized = NormalizedTimeText(text);
    if (NormalizedTimeText(normalized) != normalized)
        std::abort();

    std::optional<std::int16_t> value = StrictInt16(text);
    for (int last : {23, 59}) {
        std::string up = StepUp(text, last);
        std::string down = StepDown(text, last);
        if (value && *value >= 0 && *value <= last) {
            if (StrictInt16(up) != (*value + 1) % (last + 1) || StrictInt16(down) != (*value + last) % (last + 1))
                std::abort();
        }
    }
    return 0;
}
