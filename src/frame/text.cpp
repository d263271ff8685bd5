// The library's own number formatting (text.hpp). A finite double is
// M * 2^E with whole M; its decimal expansion is exact and finite: the digits
// of M << E, or of M * 5^-E with the point -E places from the right. The
// expansion is rounded at the decimal place the format asks for, half to
// even, as the C library rounds on the exact value.
#include "frame/text.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace quavelet {
namespace {

// A whole number of up to 84 * 32 bits: 5^1074 * 2^53 is the largest needed.
struct Whole {
    std::array<std::uint32_t, 84> limb{};
    int used = 0;  // limbs in use, the highest nonzero

    void multiply(std::uint32_t by) {
        std::uint64_t carry = 0;
        for (int i = 0; i < used; i++) {
            const std::uint64_t p = static_cast<std::uint64_t>(limb[i]) * by + carry;
            limb[i] = static_cast<std::uint32_t>(p);
            carry = p >> 32;
        }
        if (carry) limb[used++] = static_cast<std::uint32_t>(carry);
    }
    void shiftLeft(int bits) {
        for (; bits >= 31; bits -= 31) shiftLeftBy(31);
        if (bits > 0) shiftLeftBy(bits);
    }
    // divides by `by` and returns the remainder
    std::uint32_t divide(std::uint32_t by) {
        std::uint64_t rest = 0;
        for (int i = used - 1; i >= 0; i--) {
            const std::uint64_t cur = (rest << 32) | limb[i];
            limb[i] = static_cast<std::uint32_t>(cur / by);
            rest = cur % by;
        }
        while (used > 0 && limb[used - 1] == 0) used--;
        return static_cast<std::uint32_t>(rest);
    }

private:
    void shiftLeftBy(int bits) {
        std::uint32_t carry = 0;
        for (int i = 0; i < used; i++) {
            const std::uint32_t v = limb[i];
            limb[i] = (v << bits) | carry;
            carry = v >> (32 - bits);
        }
        if (carry) limb[used++] = carry;
    }
};

// The exact decimal value of a finite, nonzero |v|: digits[0 .. count) times
// 10^exponent, the first digit nonzero. One spare place in front takes a
// carry when rounding.
struct Decimal {
    char digits[800];  // 767 significant digits at most, and room to round
    int count = 0;
    int exponent = 0;
};

void expand(double v, Decimal& d) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
    const int field = static_cast<int>((bits >> 52) & 0x7ff);
    std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
    int e;
    if (field == 0) {
        e = -1074;
    } else {
        m |= std::uint64_t{1} << 52;
        e = field - 1075;
    }
    Whole w;
    w.limb[0] = static_cast<std::uint32_t>(m);
    w.limb[1] = static_cast<std::uint32_t>(m >> 32);
    w.used = w.limb[1] ? 2 : 1;
    d.exponent = 0;
    if (e >= 0) {
        w.shiftLeft(e);
    } else {
        constexpr std::uint32_t fives[] = {1, 5, 25, 125, 625, 3125, 15625, 78125, 390625, 1953125, 9765625,
                                           48828125, 244140625, 1220703125};
        for (int k = -e; k > 0; k -= 13) w.multiply(fives[k >= 13 ? 13 : k]);
        d.exponent = e;
    }
    // digits from the right, nine at a time
    char reversed[800];
    int n = 0;
    while (w.used > 0) {
        std::uint32_t chunk = w.divide(1000000000u);
        for (int i = 0; i < 9; i++) {
            reversed[n++] = static_cast<char>('0' + chunk % 10);
            chunk /= 10;
        }
    }
    while (n > 1 && reversed[n - 1] == '0') n--;
    d.count = n;
    for (int i = 0; i < n; i++) d.digits[i] = reversed[n - 1 - i];
}

// Rounds d to a multiple of 10^place, half to even; keeps at least one digit.
void roundAt(Decimal& d, int place) {
    const int drop = place - d.exponent;  // digits to drop from the right
    if (drop <= 0) return;
    if (drop > d.count) {  // below half of the kept place's unit: 0
        d.digits[0] = '0';
        d.count = 1;
        d.exponent = place;
        return;
    }
    const int keep = d.count - drop;
    const char first = d.digits[keep];
    bool rest = false;
    for (int i = keep + 1; i < d.count; i++) rest = rest || d.digits[i] != '0';
    const bool odd = keep > 0 && (d.digits[keep - 1] - '0') % 2 == 1;
    const bool up = first > '5' || (first == '5' && (rest || odd));
    int count = keep;
    if (count == 0) {
        d.digits[0] = '0';
        count = 1;
    }
    d.count = count;
    d.exponent = place;
    if (!up) return;
    int i = count - 1;
    while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
    if (i >= 0) {
        d.digits[i]++;
    } else {
        std::memmove(d.digits + 1, d.digits, static_cast<size_t>(count));
        d.digits[0] = '1';
        d.count++;
    }
}

// Appends to a text being written.
struct Writer {
    NumberText out{};
    int n = 0;
    void put(char c) {
        if (n < static_cast<int>(sizeof out.text) - 1) out.text[n++] = c;
    }
    void put(const char* s) {
        while (*s) put(*s++);
    }
    NumberText done() {
        out.text[n] = '\0';
        return out;
    }
};

bool special(double v, Writer& w) {
    if (std::isnan(v)) {
        w.put(std::signbit(v) ? "-nan" : "nan");
        return true;
    }
    if (std::signbit(v)) w.put('-');
    if (std::isinf(v)) {
        w.put("inf");
        return true;
    }
    return false;
}

// Writes d as digits with `decimals` places after the point (d a multiple of
// 10^-decimals).
void putFixed(const Decimal& d, int decimals, Writer& w) {
    const int whole = d.count + d.exponent;  // digits before the point
    if (whole <= 0) {
        w.put('0');
    } else {
        for (int i = 0; i < whole; i++) w.put(i < d.count ? d.digits[i] : '0');
    }
    if (decimals == 0) return;
    w.put('.');
    for (int k = 1; k <= decimals; k++) {
        const int i = whole - 1 + k;  // index of the digit at 10^-k
        w.put(i >= 0 && i < d.count ? d.digits[i] : '0');
    }
}

}  // namespace

NumberText fixedText(double v) {
    Writer w;
    if (special(v, w)) return w.done();
    Decimal d;
    if (v == 0) {
        d.digits[0] = '0';
        d.count = 1;
    } else {
        expand(std::fabs(v), d);
        roundAt(d, -6);
    }
    putFixed(d, 6, w);
    return w.done();
}

NumberText generalText(double v) {
    constexpr int precision = 6;
    Writer w;
    if (special(v, w)) return w.done();
    if (v == 0) {
        w.put('0');
        return w.done();
    }
    Decimal d;
    expand(std::fabs(v), d);
    roundAt(d, d.count - 1 + d.exponent - precision + 1);
    const int x = d.count - 1 + d.exponent;  // the exponent of the first digit
    // trailing zeros go
    while (d.count > 1 && d.digits[d.count - 1] == '0') {
        d.count--;
        d.exponent++;
    }
    if (x < precision && x >= -4) {
        const int decimals = d.exponent < 0 ? -d.exponent : 0;
        putFixed(d, decimals, w);
        return w.done();
    }
    w.put(d.digits[0]);
    if (d.count > 1) {
        w.put('.');
        for (int i = 1; i < d.count; i++) w.put(d.digits[i]);
    }
    w.put('e');
    w.put(x < 0 ? '-' : '+');
    const int ax = x < 0 ? -x : x;
    if (ax >= 100) w.put(static_cast<char>('0' + ax / 100));
    w.put(static_cast<char>('0' + ax / 10 % 10));
    w.put(static_cast<char>('0' + ax % 10));
    return w.done();
}

NumberText integerText(long long v) {
    Writer w;
    // the magnitude as unsigned, so that the lowest value has one too
    unsigned long long m = v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    char reversed[24];
    int n = 0;
    do {
        reversed[n++] = static_cast<char>('0' + m % 10);
        m /= 10;
    } while (m);
    if (v < 0) w.put('-');
    while (n > 0) w.put(reversed[--n]);
    return w.done();
}

}  // namespace quavelet
