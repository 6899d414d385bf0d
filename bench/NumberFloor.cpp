// The benchmark's floor: the least work any splitter must do, streaming a file through one reused
// buffer, reading its numbers with std::from_chars and writing each back once with std::to_chars.
// usage: kl_bench_floor IN OUT; prints how many numbers it copied.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kl_bench_floor IN OUT\n");
    return 2;
  }
  std::FILE* in = std::fopen(argv[1], "rb");
  std::FILE* out = std::fopen(argv[2], "wb");
  if (!in || !out) {
    std::perror("kl_bench_floor");
    return 1;
  }
  std::vector<char> text(size_t{1} << 20);
  std::vector<char> buffer(size_t{1} << 16);
  size_t used = 0, kept = 0;
  uint64_t numbers = 0;
  for (;;) {
    const size_t got = std::fread(text.data() + kept, 1, text.size() - kept, in);
    const bool last = got == 0;
    const size_t have = kept + got;
    // A number may run over the end of what was read: it waits for the next read.
    size_t upto = have;
    if (!last) {
      while (upto > 0 &&
             ((text[upto - 1] >= '0' && text[upto - 1] <= '9') || text[upto - 1] == '-')) {
        --upto;
      }
    }
    const char* p = text.data();
    const char* const end = p + upto;
    while (p < end) {
      if ((*p < '0' || *p > '9') && *p != '-') {
        ++p;
        continue;
      }
      int32_t value = 0;
      const auto parsed = std::from_chars(p, end, value);
      if (parsed.ptr == p) {
        ++p;
        continue;
      }
      p = parsed.ptr;
      ++numbers;
      if (used > buffer.size() - 16) {
        std::fwrite(buffer.data(), 1, used, out);
        used = 0;
      }
      char* q = std::to_chars(buffer.data() + used, buffer.data() + buffer.size(), value).ptr;
      *q++ = ',';
      used = static_cast<size_t>(q - buffer.data());
    }
    if (last) break;
    kept = have - upto;
    std::memmove(text.data(), text.data() + upto, kept);
  }
  std::fclose(in);
  std::fwrite(buffer.data(), 1, used, out);
  if (std::fclose(out) != 0) return 1;
  std::printf("%llu\n", static_cast<unsigned long long>(numbers));
  return 0;
}
