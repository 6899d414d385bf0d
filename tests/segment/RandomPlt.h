// Random HPGL for comparison tests: mostly pen moves near the mark, with every oddity the
// reader must survive mixed in.
#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace kerfline::testing {

// Builds a small plotter job from a seed, together with the strip count and mark edges to split it
// by. The settings are drawn first and the coordinates then spread around the mark, so strokes
// often cross strip boundaries. Draws come from one generator in a fixed order, so an added or
// moved pick changes the jobs of the existing seeds.
struct RandomJob {
  std::string plt;
  int32_t segmentCount;
  int32_t markTop;
  int32_t markBottom;
};

inline RandomJob MakeRandomJob(uint32_t seed) {
  std::mt19937 random(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  RandomJob job;
  job.segmentCount = pick(1, 8);
  job.markBottom = pick(-300, 300);
  // The top may lie up to 50 units below the bottom, which brings in invalid plans.
  job.markTop = job.markBottom + pick(-50, 4000);
  const int low = job.markBottom - 800, high = job.markTop + 800;
  auto coordinate = [&](bool vertical) {
    switch (pick(0, 40)) {
      case 0: {  // now and then beyond 32 bits, or beyond 64 bits
        const int far = pick(0, 20);
        return std::string(far == 0 ? "99999999999" : far == 1 ? "99999999999999999999" : "7");
      }
      case 1: return std::string("-") + std::to_string(pick(0, 100));
      case 2: return std::to_string(pick(0, 99)) + "." + std::to_string(pick(0, 9));
      case 3: return std::string();
      case 4: return std::to_string(pick(0, 50)) + "-";
      default: {
        const int value = vertical ? pick(low, high) : pick(-1000, 1000);
        return std::to_string(value);
      }
    }
  };
  const int commands = pick(0, 14);
  const bool startDown = pick(0, 7) == 0;
  for (int c = 0; c < commands; ++c) {
    const int kind = startDown && c == 0 ? 1 : pick(0, 24);
    if (kind <= 8) {
      job.plt += "PU";
    } else if (kind <= 18 || kind == 1) {
      job.plt += "PD";
    } else if (kind == 19) {
      job.plt += "PA";
    } else if (kind == 20) {
      job.plt += "SP1;";
      continue;
    } else if (kind == 21) {
      job.plt += "pu";
    } else if (kind == 22) {
      job.plt += "PD;";
      continue;
    } else if (kind == 23) {
      job.plt += "IN;\r\n";
      continue;
    } else {
      job.plt += "PU ";
    }
    // One command in ten gets 0 to 5 numbers, so odd counts occur; the others get 2 to 12 in
    // pairs.
    const int numbers = pick(0, 9) == 0 ? pick(0, 5) : 2 * pick(1, 6);
    for (int n = 0; n < numbers; ++n) {
      if (n > 0) job.plt += pick(0, 12) == 0 ? " " : ",";
      job.plt += coordinate(n % 2 == 1);
      if (pick(0, 30) == 0) job.plt += "\r\n";
    }
    // Without the semicolon, the next command's text runs on into this one.
    if (pick(0, 40) != 0) job.plt += ";";
  }
  if (pick(0, 3) != 0) job.plt += "PU0,0;";
  return job;
}

}  // namespace kerfline::testing
