#include "schedule/time_entry.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <system_error>

namespace tarnwick {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool IsOctalDigit(char c) {
    return c >= '0' && c <= '7';
}

bool IsExponentMarker(char c) {
    return c == 'E' || c == 'e' || c == 'D' || c == 'd';
}

// The lenient reading ignores these wherever they stand. A carriage return is
// not one of them: it ends the number like any other character.
bool IsSkippedBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

// How far the scan got: `length` characters form the number, `hasDigits` tells a
// real number from a bare sign, period or "&H", and `value` is nullopt when the
// number does not fit a double.
struct ScannedNumber {
    std::size_t length = 0;
    bool hasDigits = false;
    std::optional<double> value = 0.0;
};

// from_chars rounds correctly however many digits there are and never looks at
// the locale; hexadecimal input needs no prefix in this format.
std::optional<double> HexDigitsValue(std::string_view digits) {
    if (digits.empty())
        return 0.0;
    double value = 0.0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                        std::chars_format::hex);
    if (error != std::errc{} || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

// Octal digits regrouped four bits at a time, so the same correctly rounded
// hexadecimal conversion serves both radixes even past 2^53.
std::optional<double> OctalDigitsValue(std::string_view digits) {
    std::string bits;
    bits.reserve(digits.size() * 3 + 3);
    for (char c : digits) {
        int digit = c - '0';
        bits += (digit & 4) ? '1' : '0';
        bits += (digit & 2) ? '1' : '0';
        bits += (digit & 1) ? '1' : '0';
    }
    bits.insert(0, (4 - bits.size() % 4) % 4, '0');
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(bits.size() / 4);
    for (std::size_t i = 0; i < bits.size(); i += 4) {
        int nibble = (bits[i] - '0') * 8 + (bits[i + 1] - '0') * 4 + (bits[i + 2] - '0') * 2 + (bits[i + 3] - '0');
        hex += kHex[nibble];
    }
    return HexDigitsValue(hex);
}

// from_chars reports both overflow and underflow as out of range. Underflow
// must read as zero, so the decimal order of the leading digit tells them apart.
bool IsTooSmallToRepresent(std::string_view integerDigits, std::string_view fractionDigits,
                           std::string_view exponentDigits, bool negativeExponent) {
    constexpr long long kSaturation = 1'000'000'000;
    long long exponent = 0;
    for (char c : exponentDigits)
        exponent = exponent >= kSaturation ? kSaturation : exponent * 10 + (c - '0');
    if (negativeExponent)
        exponent = -exponent;

    std::size_t firstNonZero = integerDigits.find_first_not_of('0');
    long long order = 0;
    if (firstNonZero != std::string_view::npos) {
        order = static_cast<long long>(integerDigits.size() - firstNonZero) - 1;
    } else {
        std::size_t fractionNonZero = fractionDigits.find_first_not_of('0');
        if (fractionNonZero == std::string_view::npos)
            return true;
        order = -static_cast<long long>(fractionNonZero) - 1;
    }
    return order + exponent < 0;
}

// Moves `pos` past a '+' or '-' there; true for '-'.
bool TakeSign(std::string_view text, std::size_t& pos) {
    if (pos >= text.size() || (text[pos] != '+' && text[pos] != '-'))
        return false;
    return text[pos++] == '-';
}

// The characters from `pos` on that `accepted` takes, moving `pos` past them.
std::string_view TakeRun(std::string_view text, std::size_t& pos, bool (*accepted)(char)) {
    std::size_t start = pos;
    while (pos < text.size() && accepted(text[pos]))
        ++pos;
    return text.substr(start, pos - start);
}

// Reads the number `text` starts with, without skipping anything.
ScannedNumber ScanNumber(std::string_view text) {
    ScannedNumber scanned;
    std::size_t pos = 0;
    const std::size_t size = text.size();

    if (size >= 2 && text[0] == '&') {
        char radix = text[1];
        bool hex = radix == 'H' || radix == 'h';
        bool octal = radix == 'O' || radix == 'o';
        if (hex || octal) {
            pos = 2;
            std::string_view digits = TakeRun(text, pos, hex ? IsHexDigit : IsOctalDigit);
            scanned.length = pos;
            scanned.hasDigits = !digits.empty();
            scanned.value = hex ? HexDigitsValue(digits) : OctalDigitsValue(digits);
            return scanned;
        }
    }

    bool negative = TakeSign(text, pos);
    std::string_view integerDigits = TakeRun(text, pos, IsDigit);
    std::string_view fractionDigits;
    bool hasPoint = false;
    if (pos < size && text[pos] == '.') {
        hasPoint = true;
        ++pos;
        fractionDigits = TakeRun(text, pos, IsDigit);
    }
    if (integerDigits.empty() && fractionDigits.empty())
        return scanned;

    // An exponent marker only belongs to the number when digits follow it.
    std::string_view exponentDigits;
    bool negativeExponent = false;
    if (pos < size && IsExponentMarker(text[pos])) {
        std::size_t exponentPos = pos + 1;
        bool minus = TakeSign(text, exponentPos);
        std::string_view digits = TakeRun(text, exponentPos, IsDigit);
        if (!digits.empty()) {
            exponentDigits = digits;
            negativeExponent = minus;
            pos = exponentPos;
        }
    }

    // Rebuilt in the one form from_chars takes: no '+', 'e' as the only marker.
    std::string normal;
    normal.reserve(pos + 2);
    if (negative)
        normal += '-';
    normal += integerDigits;
    if (hasPoint) {
        normal += '.';
        normal += fractionDigits;
    }
    if (!exponentDigits.empty()) {
        normal += negativeExponent ? "e-" : "e";
        normal += exponentDigits;
    }

    scanned.length = pos;
    scanned.hasDigits = true;
    double value = 0.0;
    auto [end, error] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
    if (error == std::errc::result_out_of_range) {
        if (IsTooSmallToRepresent(integerDigits, fractionDigits, exponentDigits, negativeExponent))
            scanned.value = negative ? -0.0 : 0.0;
        else
            scanned.value = std::nullopt;
    } else if (error != std::errc{} || end != normal.data() + normal.size()) {
        scanned.value = std::nullopt;
    } else {
        scanned.value = value;
    }
    return scanned;
}

// Halves to the even neighbour. std::nearbyint would depend on the process-wide
// rounding mode, so the tie is settled by hand.
double RoundHalfEven(double value) {
    double rounded = std::round(value);
    if (std::fabs(rounded - value) == 0.5 && std::fmod(rounded, 2.0) != 0.0)
        rounded -= std::copysign(1.0, value);
    return rounded;
}

// A field holding no whole number is tidied first, as leaving it would; the
// text to fall back on is whatever the field then holds.
std::optional<std::int16_t> SpinValue(std::string_view text, std::string& current) {
    current = std::string(text);
    std::optional<std::int16_t> value = StrictInt16(current);
    if (!value) {
        current = NormalizedTimeText(text);
        value = StrictInt16(current);
    }
    return value;
}

} // namespace

std::optional<double> LeadingNumber(std::string_view text) {
    std::string compact;
    compact.reserve(text.size());
    for (char c : text) {
        if (!IsSkippedBlank(c))
            compact += c;
    }
    ScannedNumber scanned = ScanNumber(compact);
    if (!scanned.hasDigits)
        return 0.0;
    return scanned.value;
}

std::string PlainNumberText(double value) {
    if (value == 0.0)
        return "0"; // also for -0.0: a field should never show "-0"
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error != std::errc{})
        return {};
    std::string text(buffer, end);
    for (char& c : text) {
        if (c == 'e')
            c = 'E';
    }
    return text;
}

std::string TwoDigitText(double value) {
    if (!std::isfinite(value))
        return PlainNumberText(value);
    double rounded = std::round(value);
    // -0.4 rounds to -0.0; a time of "-00" could never match the clock.
    if (rounded == 0.0)
        return "00";
    // Fixed notation with no decimals writes every digit of the whole number
    // exactly, 1e20 included; the largest double needs 309 digits and a sign.
    char buffer[320];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(rounded),
                                      std::chars_format::fixed, 0);
    if (error != std::errc{})
        return PlainNumberText(rounded);
    std::string digits(buffer, end);
    if (digits.size() < 2)
        digits.insert(0, 1, '0');
    return rounded < 0 ? "-" + digits : digits;
}

std::string NormalizedTimeText(std::string_view text) {
    std::optional<double> number = LeadingNumber(text);
    if (!number)
        return std::string(text);
    // The field briefly holds the plain text, which is read once more before
    // the final form is made.
    std::optional<double> reread = LeadingNumber(PlainNumberText(*number));
    return TwoDigitText(reread.value_or(*number));
}

std::optional<std::int16_t> StrictInt16(std::string_view text) {
    std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return std::nullopt;
    std::size_t last = text.find_last_not_of(' ');
    std::string_view trimmed = text.substr(first, last - first + 1);

    ScannedNumber scanned = ScanNumber(trimmed);
    if (!scanned.hasDigits || scanned.length != trimmed.size() || !scanned.value)
        return std::nullopt;
    double rounded = RoundHalfEven(*scanned.value);
    // Checked as a double first: converting an out-of-range double is undefined.
    if (!(rounded >= -32768.0 && rounded <= 32767.0))
        return std::nullopt;
    return static_cast<std::int16_t>(rounded);
}

std::string StepUp(std::string_view text, int last) {
    std::string current;
    std::optional<std::int16_t> value = SpinValue(text, current);
    if (!value)
        return current;
    if (*value == last)
        return "00";
    if (*value == 32767)
        return current;
    return TwoDigitText(*value + 1);
}

std::string StepDown(std::string_view text, int last) {
    std::string current;
    std::optional<std::int16_t> value = SpinValue(text, current);
    if (!value)
        return current;
    if (*value == 0)
        return TwoDigitText(last);
    if (*value == -32768)
        return current;
    return TwoDigitText(*value - 1);
}

} // namespace tarnwick
