// The splitter run on the work folder: MS.plt in, one strip file per segment out.
#include "jobs/StripFiles.h"

#include "jobs/Names.h"
#include "platform/Platform.h"

namespace kerfline {

std::unique_ptr<SegmentSink> SegmentFiles::Create(int32_t segment) {
  return NewSegmentFile(JoinPath(folder_, StripFileName(segment)), keepOpen_);
}

void DivideSegments(const std::string& workFolder, int32_t segmentCount,
                    const MarkLineReader& readMarkLine, MessageSink& messages) {
  try {
    SegmentFiles files(workFolder);
    Splitter splitter(files, messages);
    splitter.ReportOutOfMemory(true);
    splitter.Run(JoinPath(workFolder, kMultiJobFileName), segmentCount, readMarkLine);
  } catch (const std::bad_alloc&) {
    // Before any strip was begun: every one is missing, and each says so.
    ShowOutOfMemory(messages, 1, segmentCount);
  } catch (const std::exception& failure) {
    // The contour job carries on after the splitter whatever stopped it.
    ReportSkippedStep({__FILE__, __LINE__}, failure);
  } catch (...) {
  }
}

}  // namespace kerfline
