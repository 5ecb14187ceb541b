// Floating-point conversions of the formatted output engine. The digits come from the standard
// library's correctly rounded conversion: scientific with N - 1 fraction digits gives the N
// significant digits that e, E, g and G need, fixed with a precision gives those of f. It keeps
// no state, so the engine stays reentrant, and it writes into a buffer on the stack.
#include <charconv>
#include <cmath>
#include <system_error>

#include "text/format/internal.h"

namespace pyxcfl {
namespace format {
namespace {

// Past these precisions every further digit of a double is 0 (its exact decimal value has at
// most 1074 digits after the point and 767 significant digits), so larger precisions get their
// zeros as a run of padding instead of from the conversion.
constexpr int kMaxFixedPrecision = 1080;
constexpr int kMaxScientificPrecision = 800;

// 309 integer digits of the largest double, the point and the fraction digits; the scientific
// form ("d." digits "e+ddd") is shorter.
constexpr std::size_t kWorkSize = 309 + 1 + kMaxFixedPrecision + 8;
static_assert(kWorkSize > 2 + kMaxScientificPrecision + 5);

constexpr int kDefaultPrecision = 6;

int Smaller(int a, int b) { return a < b ? a : b; }

// The digits [from, to) of a digit string whose first `real` digits are at `digits` and the
// rest are zeros.
void AddDigits(Field& field, const char* digits, int real, int from, int to) {
  if (from < real) {
    int end = Smaller(to, real);
    field.Add(digits + from, static_cast<std::size_t>(end - from));
    from = end;
  }
  if (from < to) field.AddZeros(static_cast<std::size_t>(to - from));
}

// Where the exponent ("e+dd") of a scientific text begins.
char* ExponentOf(char* end) {
  char* e = end;
  while (*--e != 'e') {
  }
  return e;
}

// The value of the exponent text [exponent, end), "e", a sign and at least two digits.
int ExponentValue(const char* exponent, const char* end) {
  int value = 0;
  for (const char* p = exponent + 2; p < end; ++p) value = value * 10 + (*p - '0');
  return exponent[1] == '-' ? -value : value;
}

void LayoutFixed(Field& field, double magnitude, int precision, bool alternate, char* work) {
  int asked = Smaller(precision, kMaxFixedPrecision);
  std::to_chars_result r =
      std::to_chars(work, work + kWorkSize, magnitude, std::chars_format::fixed, asked);
  if (r.ec != std::errc{}) return;
  field.Add(work, static_cast<std::size_t>(r.ptr - work));
  if (precision == 0 && alternate) field.Add(".", 1);
  field.AddZeros(static_cast<std::size_t>(precision - asked));
}

void LayoutExponential(Field& field, double magnitude, int precision, bool alternate, char letter,
                       char* work) {
  int asked = Smaller(precision, kMaxScientificPrecision);
  std::to_chars_result r =
      std::to_chars(work, work + kWorkSize, magnitude, std::chars_format::scientific, asked);
  if (r.ec != std::errc{}) return;
  char* exponent = ExponentOf(r.ptr);
  *exponent = letter;
  field.Add(work, static_cast<std::size_t>(exponent - work));
  if (precision == 0 && alternate) field.Add(".", 1);
  field.AddZeros(static_cast<std::size_t>(precision - asked));
  field.Add(exponent, static_cast<std::size_t>(r.ptr - exponent));
}

// g and G: `significant` digits, in the e form when the exponent is below -4 or at least the
// number of digits, else fixed; without '#' the trailing zeros are dropped.
void LayoutGeneral(Field& field, double magnitude, int significant, bool alternate, char letter,
                   char* work) {
  int asked = Smaller(significant, kMaxScientificPrecision + 1);
  std::to_chars_result r =
      std::to_chars(work, work + kWorkSize, magnitude, std::chars_format::scientific, asked - 1);
  if (r.ec != std::errc{}) return;
  char* exponent = ExponentOf(r.ptr);
  int power = ExponentValue(exponent, r.ptr);
  // Close the gap of the point, so the digits stand side by side.
  char* digits = work;
  if (asked > 1) {
    work[1] = work[0];
    digits = work + 1;
  }
  int real = static_cast<int>(exponent - digits);
  int total = significant;
  if (!alternate) {
    while (real > 1 && digits[real - 1] == '0') --real;
    total = real;
  }
  if (power < -4 || power >= significant) {
    *exponent = letter == 'G' ? 'E' : 'e';
    field.Add(digits, 1);
    if (total > 1 || alternate) {
      field.Add(".", 1);
      AddDigits(field, digits, real, 1, total);
    }
    field.Add(exponent, static_cast<std::size_t>(r.ptr - exponent));
    return;
  }
  int integerDigits = power + 1;
  if (integerDigits <= 0) {
    field.Add("0.", 2);
    field.AddZeros(static_cast<std::size_t>(-integerDigits));
    AddDigits(field, digits, real, 0, total);
  } else if (integerDigits >= total) {
    AddDigits(field, digits, real, 0, total);
    field.AddZeros(static_cast<std::size_t>(integerDigits - total));
    if (alternate) field.Add(".", 1);
  } else {
    AddDigits(field, digits, real, 0, integerDigits);
    field.Add(".", 1);
    AddDigits(field, digits, real, integerDigits, total);
  }
}

}  // namespace

void EmitFloat(Sink& sink, Conversion conversion, double value, char letter) {
  bool general = letter == 'g' || letter == 'G';
  int precision = conversion.precision;
  if (precision < 0) {
    precision = kDefaultPrecision;
  } else if (general && precision == 0) {
    precision = 1;
  }
  conversion.flags |= kFloat;
  Field field;
  if (std::isinf(value)) {
    if (value < 0) conversion.sign = '-';
    field.Add("Inf", 3);
    EmitField(sink, conversion, field);
    return;
  }
  if (std::isnan(value)) {
    field.Add("NaN", 3);
    EmitField(sink, conversion, field);
    return;
  }
  // Negative zero is not below zero and gets no sign.
  if (value < 0) conversion.sign = '-';
  double magnitude = std::fabs(value);
  bool alternate = (conversion.flags & kAlternate) != 0;
  char work[kWorkSize];
  if (letter == 'f') {
    LayoutFixed(field, magnitude, precision, alternate, work);
  } else if (general) {
    LayoutGeneral(field, magnitude, precision, alternate, letter, work);
  } else {
    LayoutExponential(field, magnitude, precision, alternate, letter, work);
  }
  EmitField(sink, conversion, field);
}

}  // namespace format
}  // namespace pyxcfl
