#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

// The backup hour and minute are free text fields. Leaving a field tidies its
// text into a number of at least two digits; the spin buttons step it and wrap
// at the ends of the day.

// The number a text starts with, read leniently: blanks, tabs and line feeds are
// skipped wherever they stand; then an optional sign, digits, an optional
// fraction after a period and an optional exponent, up to the first character
// that cannot continue the number; "&H" / "&O" introduce a hexadecimal / octal
// number. No leading number gives 0; nullopt when the number does not fit a double.
std::optional<double> LeadingNumber(std::string_view text);

// Plain decimal text of a number: 7, 1.5, -5.
std::string PlainNumberText(double value);

// At least two digits, rounded to a whole number with halves away from zero,
// sign kept: 2.5 -> "03", 7 -> "07", -5 -> "-05", 123 -> "123", 0 and -0.4 -> "00".
std::string TwoDigitText(double value);

// What a field holds after it lost the focus. Text whose leading number does not
// fit a double is left as it is.
std::string NormalizedTimeText(std::string_view text);

// The whole text as a 16-bit whole number: surrounding blanks allowed, a fraction
// rounded with halves to the even neighbour; nullopt when the text is not a
// number or out of range.
std::optional<std::int16_t> StrictInt16(std::string_view text);

// The spin buttons. `last` is 23 for the hour and 59 for the minute. Up from
// `last` gives "00", down from 0 gives `last`; anything else steps by one without
// wrapping or clamping. A field that holds no whole number in range is first
// normalised as on focus loss; one still out of range after that, or a step past
// the 16-bit range, leaves the (normalised) text as it is.
std::string StepUp(std::string_view text, int last);
std::string StepDown(std::string_view text, int last);

} // namespace tarnwick
