// The corpus of real HPGL (tests/sender/corpus/, made by Debian's programs) read, sent and compensated.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "sender/Arcs.h"
#include "sender/SendSession.h"
#include "tests/sender/SenderTestSupport.h"

namespace kerfline::sender {
namespace {

struct Box {
  double left = std::numeric_limits<double>::infinity(), bottom = left;
  double right = -left, top = -left;
  void Add(Point p) {
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    bottom = std::min(bottom, p.y);
    top = std::max(top, p.y);
  }
};

// The box of every cut in text, arcs as the cutter cuts them.
Box CutBox(std::string_view text) {
  std::vector<JobLine> lines;
  std::vector<Element> drawing;
  ReadDrawing(text, lines, drawing);
  Box box;
  for (const Element& element : FlattenArcs(drawing, 0.002)) {
    if (element.kind != Element::Kind::kStroke) continue;
    for (const Point& p : element.points) box.Add(p);
  }
  return box;
}

std::string SentBytes(const std::string& path, const SendChoices& choices) {
  const auto session = SendSession::OpenFiles({path});
  session->Choose(choices);
  session->Plan();
  auto memory = std::make_unique<MemoryTransport>();
  MemoryTransport* line = memory.get();
  session->UseLine(std::move(memory));
  CancelToken cancel;
  EXPECT_EQ(session->SendPart(0, cancel), SendOutcome::kSent);
  session->End(true);
  return line->received;
}

TEST(SenderCorpus, EveryFileIsCutWhereItIsDrawnWithAndWithoutTheKnifeOffset) {
  const std::filesystem::path folder =
      std::filesystem::path(KERFLINE_SOURCE_DIR) / "tests/sender/corpus";
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".hpgl") paths.push_back(entry.path().string());
  }
  std::sort(paths.begin(), paths.end());
  ASSERT_GE(paths.size(), 5u);
  SendChoices knife;
  knife.knifeOffsetMm = 0.25;
  // The alignment cut lies outside the drawing on purpose; the box compared is the drawing's.
  knife.alignCut = false;
  const double r = MmToUnits(0.25);
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const FileContents file = ReadRegularFile(path, kMostJobFileBytes);
    const Box drawn = CutBox(file.bytes);
    ASSERT_LT(drawn.left, drawn.right);
    // One plotter unit per millimetre of the drawing's own size, and a unit for rounding.
    const double slack =
        1 + std::max(drawn.right - drawn.left, drawn.top - drawn.bottom) / kUnitsPerMm;
    for (const auto& [choices, reach] : {std::pair{SendChoices{}, 0.0}, std::pair{knife, r}}) {
      const std::string sent = SentBytes(path, choices);
      EXPECT_EQ(JobTextProblem(sent), "");
      const Box cut = CutBox(sent);
      EXPECT_NEAR(cut.left, drawn.left, reach + slack);
      EXPECT_NEAR(cut.right, drawn.right, reach + slack);
      EXPECT_NEAR(cut.bottom, drawn.bottom, reach + slack);
      EXPECT_NEAR(cut.top, drawn.top, reach + slack);
    }
    // Compensated: the holder path differs from the drawing.
    EXPECT_NE(SentBytes(path, knife), SentBytes(path, {}));
  }
}

}  // namespace
}  // namespace kerfline::sender
