// The components of a colour that are computed from its channels, on the scales from 0 to 1 that
// the HSV and CMY functions take, so that each gives back the colour.
#include <algorithm>
#include <cmath>

#include "host/runtime/RuntimeRoutines.h"

namespace korvel::runtime {
namespace {

struct Channels {
  double red;
  double green;
  double blue;
};

Channels ChannelsOf(uint32_t color) {
  return {((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0};
}

double Largest(const Channels& c) { return std::max({c.red, c.green, c.blue}); }
double Smallest(const Channels& c) { return std::min({c.red, c.green, c.blue}); }

}  // namespace

// A grey has hue 0.
double readColorHue(uint32_t color) {
  const Channels c = ChannelsOf(color);
  const double largest = Largest(c);
  const double range = largest - Smallest(c);
  if (range <= 0) return 0;
  double sector = 0;
  if (largest == c.red) {
    sector = std::fmod((c.green - c.blue) / range + 6, 6);
  } else if (largest == c.green) {
    sector = (c.blue - c.red) / range + 2;
  } else {
    sector = (c.red - c.green) / range + 4;
  }
  return sector / 6;
}

double readColorSaturation(uint32_t color) {
  const Channels c = ChannelsOf(color);
  const double largest = Largest(c);
  return largest > 0 ? (largest - Smallest(c)) / largest : 0;
}

double readColorValue(uint32_t color) { return Largest(ChannelsOf(color)); }
double readColorCyan(uint32_t color) { return 1 - ChannelsOf(color).red; }
double readColorMagenta(uint32_t color) { return 1 - ChannelsOf(color).green; }
double readColorYellow(uint32_t color) { return 1 - ChannelsOf(color).blue; }

}  // namespace korvel::runtime
