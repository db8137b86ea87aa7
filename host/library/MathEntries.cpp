// The numeric library functions, the colour constructors and the clocks.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

#include "host/library/LibraryEntries.h"
#include "host/runtime/HostArrays.h"
#include "platform/Clock.h"

namespace korvel::library {
namespace {

uint32_t ColorChannel(double value) {
  if (!(value > 0)) return 0;
  return static_cast<uint32_t>(std::lround(std::min(value, 1.0) * 255));
}

uint32_t ColorByte(int32_t value) { return static_cast<uint32_t>(std::clamp(value, 0, 255)); }

uint32_t MakeColor(uint32_t red, uint32_t green, uint32_t blue, int32_t alpha) {
  return ColorByte(alpha) << 24 | red << 16 | green << 8 | blue;
}

}  // namespace

double RuntimeAbs(double value) { return std::fabs(value); }
double RuntimeACos(double value) { return std::acos(value); }
double RuntimeASin(double value) { return std::asin(value); }
double RuntimeATan(double value) { return std::atan(value); }
double RuntimeATan2(double y, double x) { return std::atan2(y, x); }
double RuntimeCeil(double value) { return std::ceil(value); }
double RuntimeCos(double value) { return std::cos(value); }
double RuntimeExp(double value) { return std::exp(value); }
double RuntimeFloor(double value) { return std::floor(value); }
double RuntimeLog(double value) { return std::log(value); }
double RuntimePow(double base, double exponent) { return std::pow(base, exponent); }
// Halves go away from zero.
double RuntimeRound(double value) { return std::round(value); }
double RuntimeSin(double value) { return std::sin(value); }
double RuntimeSqrt(double value) { return std::sqrt(value); }
double RuntimeTan(double value) { return std::tan(value); }

int32_t RuntimeSign(double value) { return (value > 0) - (value < 0); }

uint64_t BitwiseAnd(uint64_t a, uint64_t b) { return a & b; }
uint64_t BitwiseOr(uint64_t a, uint64_t b) { return a | b; }
uint64_t BitwiseXor(uint64_t a, uint64_t b) { return a ^ b; }

uint32_t RuntimeRGBA(int32_t r, int32_t g, int32_t b, int32_t alpha) {
  return MakeColor(ColorByte(r), ColorByte(g), ColorByte(b), alpha);
}

// Each of cyan, magenta and yellow from 0 to 1 takes away its share of red, green and blue.
uint32_t RuntimeCMYA(double c, double m, double y, int32_t alpha) {
  return MakeColor(255 - ColorChannel(c), 255 - ColorChannel(m), 255 - ColorChannel(y), alpha);
}

// Hue, saturation and value from 0 to 1; a hue of 1 is red again.
uint32_t RuntimeHSVA(double h, double s, double v, int32_t alpha) {
  const double hue = std::isfinite(h) ? h - std::floor(h) : 0;
  const double saturation = std::clamp(std::isnan(s) ? 0 : s, 0.0, 1.0);
  const double value = std::clamp(std::isnan(v) ? 0 : v, 0.0, 1.0);
  const double sector = hue * 6;
  const int index = static_cast<int>(sector) % 6;
  const double fraction = sector - std::floor(sector);
  const double p = value * (1 - saturation);
  const double q = value * (1 - saturation * fraction);
  const double t = value * (1 - saturation * (1 - fraction));
  const double rgb[6][3] = {{value, t, p}, {q, value, p}, {p, value, t},
                            {p, q, value}, {t, p, value}, {value, p, q}};
  return MakeColor(ColorChannel(rgb[index][0]), ColorChannel(rgb[index][1]),
                   ColorChannel(rgb[index][2]), alpha);
}

double rnd() {
  static std::mt19937_64 generator{std::random_device{}()};
  return std::uniform_real_distribution<double>(0, 1)(generator);
}

double RuntimeMicroseconds() {
  static const auto start = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
      .count();
}

int32_t RuntimeTicks() { return static_cast<int32_t>(TickCount()); }

namespace {

// Over the two values and the Doubles of the parameter array, which may be nil.
template <typename Better>
double Extreme(double a, double b, ArrayObject* others, Better better) {
  double extreme = better(b, a) ? b : a;
  const int32_t last = others ? UpperBoundOf(others) : -1;
  for (int32_t index = 0; index <= last; ++index) {
    const auto value = ElementOf<double>(others, index);
    if (better(value, extreme)) extreme = value;
  }
  return extreme;
}

}  // namespace

double RuntimeMax(double a, double b, ArrayObject* others) {
  return Extreme(a, b, others, [](double x, double y) { return x > y; });
}

double RuntimeMin(double a, double b, ArrayObject* others) {
  return Extreme(a, b, others, [](double x, double y) { return x < y; });
}

}  // namespace korvel::library
