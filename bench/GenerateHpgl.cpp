// Generates a benchmark drawing: many closed polylines of varied size scattered over a tall
// sheet, written as a cutter's HPGL export is (one command a line), to about the size asked.
// usage: kl_bench_generate OUT.plt MEGABYTES [SEED]; prints the drawing's height in mm.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kl_bench_generate OUT.plt MEGABYTES [SEED]\n");
    return 2;
  }
  const double megabytes = std::atof(argv[2]);
  const auto target = static_cast<size_t>(megabytes * 1e6);
  std::mt19937_64 random(argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 12345);
  // A sheet 600 mm wide whose height grows with the file: about 0.5 m of drawing per megabyte.
  constexpr int kWidth = 24000;
  const int height = static_cast<int>(std::max(1.0, megabytes) * 20000);
  std::uniform_real_distribution<double> unit(0.0, 1.0);

  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  std::string text = "IN;\r\nSP1;\r\n";
  size_t written = 0;
  auto number = [&](long value) {
    char digits[24];
    text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
  };
  while (written + text.size() < target) {
    // A blob: a wobbly closed outline of 12 to 96 points, 5 to 80 mm across.
    const double cx = unit(random) * kWidth, cy = unit(random) * height;
    const double radius = 100 + unit(random) * 1500;
    const int points = 12 + static_cast<int>(unit(random) * 84);
    const double wobble = unit(random) * 0.4, phase = unit(random) * 6.283;
    long firstX = 0, firstY = 0;
    for (int i = 0; i <= points; ++i) {
      const double a = 6.283185307 * (i % points) / points;
      const double r = radius * (1 + wobble * std::sin(5 * a + phase));
      const long x = std::lround(cx + r * std::cos(a)), y = std::lround(cy + r * std::sin(a));
      if (i == 0) {
        firstX = x;
        firstY = y;
        text += "PU";
        number(x);
        text += ',';
        number(y);
        text += ";\r\nPD";
        continue;
      }
      number(i == points ? firstX : x);
      text += ',';
      number(i == points ? firstY : y);
      text += i == points ? ";\r\n" : ",";
    }
    if (text.size() > (1 << 20)) {
      written += std::fwrite(text.data(), 1, text.size(), out);
      text.clear();
    }
  }
  text += "PU0,0;\r\nSP0;\r\n";
  written += std::fwrite(text.data(), 1, text.size(), out);
  if (std::fclose(out) != 0) return 1;
  std::printf("%.3f\n", height / 40.0);
  return 0;
}
