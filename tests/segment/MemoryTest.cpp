// The splitter's memory, seen through this program's own operator new: what it holds at most
// does not grow with lines times strips, and memory running out at any allocation is reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "jobs/Names.h"
#include "jobs/StripFiles.h"
#include "segment/Splitter.h"
#include "tests/support/TestFolder.h"

namespace {

// While watching: the bytes held by operator new, the most held, the allocations made, and the
// allocation (counted from 1) that fails, if any. Each block carries its size in front.
struct Watch {
  bool on = false;
  size_t held = 0, most = 0, allocations = 0, failAt = 0;
};
Watch watch;

constexpr size_t kHeader = alignof(std::max_align_t);

void* Allocate(size_t size) {
  if (watch.on) {
    ++watch.allocations;
    if (watch.allocations == watch.failAt) throw std::bad_alloc();
  }
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (!block) throw std::bad_alloc();
  *reinterpret_cast<size_t*>(block) = size;
  if (watch.on) {
    watch.held += size;
    if (watch.held > watch.most) watch.most = watch.held;
  }
  return block + kHeader;
}

void Release(void* pointer) noexcept {
  if (!pointer) return;
  auto* block = static_cast<unsigned char*>(pointer) - kHeader;
  const size_t size = *reinterpret_cast<size_t*>(block);
  // Blocks taken before watching began are not in the count.
  watch.held -= std::min(watch.held, size);
  std::free(block);
}

}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void operator delete(void* pointer) noexcept { Release(pointer); }
void operator delete[](void* pointer) noexcept { Release(pointer); }
void operator delete(void* pointer, size_t) noexcept { Release(pointer); }
void operator delete[](void* pointer, size_t) noexcept { Release(pointer); }

namespace kerfline {
namespace {

// Strip bodies counted, never kept.
class CountingSink : public SegmentSink {
 public:
  explicit CountingSink(size_t& bytes) : bytes_(bytes) {}
  void Write(std::string_view bytes) override { bytes_ += bytes.size(); }
  void Close() override {}

 private:
  size_t& bytes_;
};

class CountingOutputs : public SegmentOutputs {
 public:
  std::unique_ptr<SegmentSink> Create(int32_t) override {
    return std::make_unique<CountingSink>(bytes);
  }
  size_t bytes = 0;
};

// Messages kept in fixed room: showing one takes no memory.
class FixedMessages : public MessageSink {
 public:
  void ShowMessage(std::string_view text, MessageIcon) override {
    if (count == texts.size()) return;
    std::array<char, 160>& room = texts[count];
    const size_t size = std::min(text.size(), room.size() - 1);
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(size), room.begin());
    room[size] = '\0';
    ++count;
  }
  std::string_view Text(size_t i) const { return texts[i].data(); }
  std::array<std::array<char, 160>, 64> texts{};
  size_t count = 0;
};

// Upright lines, each from below the mark to above it, so that every one makes a boundary
// piece for every middle strip.
std::string UprightLines(int lines) {
  std::string plt;
  for (int x = 0; x < lines; ++x) {
    plt += "PU";
    plt += std::to_string(x);
    plt += ",-50;PD";
    plt += std::to_string(x + 3);
    plt += ",100050;";
  }
  return plt + "PU0,0;";
}

struct Split {
  size_t most, bytes;
};

Split Measure(const std::string& plt, int32_t strips) {
  CountingOutputs outputs;
  FixedMessages messages;
  Splitter splitter(outputs, messages);
  splitter.ReadPltText(plt);
  splitter.State().SegmentCount = strips;
  splitter.State().MarkTop = 100000;
  splitter.State().MarkBottom = 0;
  watch = Watch{true};
  splitter.PrintSegments();
  watch.on = false;
  EXPECT_EQ(messages.count, 0u);
  return {watch.most, outputs.bytes};
}

TEST(SplitterMemory, HeldAtMostDoesNotGrowWithLinesTimesStrips) {
  // 100 lines into 50 strips make 4,800 pieces; 1,000 lines into 500 strips a hundred times
  // as many, whose bodies pass through the writers and are not held.
  const Split small = Measure(UprightLines(100), 50);
  const Split large = Measure(UprightLines(1000), 500);
  EXPECT_GT(large.bytes, 50 * small.bytes);
  EXPECT_LT(large.most, small.most * 3 / 2) << small.most << " then " << large.most;
  // The strips' buffers, the strips and the lines: well under 16 bytes a piece.
  EXPECT_LT(large.most, size_t{1000} * 498 * 16);
}

TEST(SplitterMemory, RunningOutAtAnyAllocationIsEachUnfinishedStripsFailure) {
  TestFolder folder;
  // Four strips, the middle ones with a boundary piece, over two strokes.
  TestFolder::Write(folder.File("MS.plt"), "PU0,0;PD300,4000;PU10,10;PD20,1500,30,30;PU0,0;");
  // Everything but the splitter's own allocations made before watching.
  const std::string path = folder.Path();
  const MarkLineReader mark = [] { return MarkLineMm{100.0, 0.0}; };
  const auto divide = [&](FixedMessages& messages) { DivideSegments(path, 4, mark, messages); };
  const auto strip = [&](int k) { return folder.File(StripFileName(k)); };
  const auto strips = [&] {
    std::vector<std::optional<std::string>> bodies;
    for (int k = 1; k <= 4; ++k) bodies.push_back(TestFolder::Read(strip(k)));
    return bodies;
  };
  FixedMessages clean;
  watch = Watch{true};
  divide(clean);
  watch.on = false;
  const size_t allocations = watch.allocations;
  const auto expected = strips();
  ASSERT_EQ(clean.count, 0u);
  ASSERT_GT(allocations, 5u) << "the splitter allocates";

  for (size_t failAt = 1; failAt <= allocations; ++failAt) {
    for (int k = 1; k <= 4; ++k) std::remove(strip(k).c_str());
    FixedMessages messages;
    watch = Watch{true};
    watch.failAt = failAt;
    divide(messages);
    watch.on = false;
    const auto actual = strips();
    size_t outOfMemory = 0;
    for (size_t i = 0; i < messages.count; ++i) {
      const std::string_view text = messages.Text(i);
      if (text.find("Out of memory") != std::string_view::npos) ++outOfMemory;
      EXPECT_TRUE(text.starts_with("Error 7 (Out of memory")) << failAt << ": " << text;
    }
    size_t differing = 0;
    for (int k = 0; k < 4; ++k) differing += actual[k] != expected[k];
    EXPECT_GE(outOfMemory, differing) << "allocation " << failAt << " of " << allocations;
  }
}

}  // namespace
}  // namespace kerfline
