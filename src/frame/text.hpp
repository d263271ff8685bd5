// Numbers in console lines, written by the library itself exactly as the C
// library's printf on Linux writes them ("%f", "%g", "%lld"), so that a
// console line reads the same whatever printf the host was built with (the
// Windows C libraries write infinities, NaN, exponents and long integers
// their own ways). The line is then posted with "%s".
//
//   post("gQ: bank %d: boost %s", k, quavelet::fixedText(boost).text);
#pragma once

namespace quavelet {

struct NumberText {
    char text[352];  // "-" and the 309 digits of the largest double, ".", 6 decimals
};

// As "%f": six decimals, rounded half to even on the exact binary value.
NumberText fixedText(double v);
// As "%g": six significant digits, trailing zeros removed, an exponent of at
// least two digits where it is below -4 or from 6 on.
NumberText generalText(double v);
// As "%lld".
NumberText integerText(long long v);

}  // namespace quavelet
