// The drawing program's object model as the toolbar uses it: interfaces, operations, host errors.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/Errors.h"

namespace kerfline {

// Every failed host call, naming the operation that failed.
class HostError : public RunTimeError {
 public:
  explicit HostError(std::string operation, std::string detail = {});
  const std::string& Operation() const noexcept { return operation_; }

 private:
  std::string operation_;
};

class HostDocument;
class HostPage;
class HostLayerList;
class HostLayer;
class HostShape;
class HostShapeList;
class HostShapeRange;
class HostExportOptions;
class HostExtraOptions;
class HostExportFilter;

template <class T>
using HostList = std::vector<std::unique_ptr<T>>;

// A value written to a property by name.
using HostValue = std::variant<double, int16_t, bool>;

// Members reached by name at run time (late binding) rather than through the method table.
class HostDispatch {
 public:
  virtual ~HostDispatch() = default;
  virtual std::unique_ptr<HostDispatch> getObject(std::string_view name) = 0;  // Shapes, All
  virtual double getNumber(std::string_view name) = 0;  // LeftX, RightX, TopY, BottomY
  virtual void putProperty(std::string_view name, const HostValue& value) = 0;
};

class HostApplication {
 public:
  virtual ~HostApplication() = default;
  virtual std::unique_ptr<HostDocument> currentDocument() = 0;
  virtual std::unique_ptr<HostPage> currentPage() = 0;
  virtual std::unique_ptr<HostShape> selectionShape() = 0;
  virtual std::unique_ptr<HostShapeRange> selectedShapes() = 0;
  virtual std::unique_ptr<HostShape> currentShape() = 0;
  virtual std::unique_ptr<HostExportOptions> newExportOptions() = 0;
  virtual std::string userDataFolder() = 0;
};

class HostDocument {
 public:
  virtual ~HostDocument() = default;
  virtual void frameValueA(int32_t value) = 0;
  virtual void frameValueB(int32_t value) = 0;
  virtual void frameModeA(int32_t value) = 0;
  virtual void frameModeB(int32_t value) = 0;
  virtual std::unique_ptr<HostExportFilter> exportFile(const std::string& fileName,
                                                       int32_t filterId, int32_t range,
                                                       HostExportOptions* options,
                                                       HostExtraOptions* extraOptions) = 0;
};

class HostPage {
 public:
  virtual ~HostPage() = default;
  virtual std::unique_ptr<HostLayerList> layers() = 0;
  virtual HostList<HostShape> pageShapes() = 0;
};

class HostLayerList {
 public:
  virtual ~HostLayerList() = default;
  virtual std::unique_ptr<HostLayer> item(const std::string& name) = 0;
  virtual HostList<HostLayer> enumerate() = 0;
};

class HostLayer {
 public:
  virtual ~HostLayer() = default;
  virtual std::string layerName() = 0;
  virtual std::unique_ptr<HostShapeList> layerShapes() = 0;
  virtual void setIncluded(bool included) = 0;
};

class HostShape : public HostDispatch {
 public:
  virtual std::string shapeName() = 0;
  virtual std::unique_ptr<HostShapeList> childShapes() = 0;
  virtual std::unique_ptr<HostLayer> shapeLayer() = 0;
};

class HostShapeList {
 public:
  virtual ~HostShapeList() = default;
  virtual std::unique_ptr<HostShape> item(const std::string& name) = 0;
  virtual int32_t shapeCount() = 0;
  virtual std::unique_ptr<HostShapeRange> allShapes() = 0;
};

class HostShapeRange : public HostDispatch {
 public:
  virtual int32_t shapeCount() = 0;
  virtual double positionX() = 0;
  virtual double positionY() = 0;
  virtual double rangeWidth() = 0;
  virtual double rangeHeight() = 0;
  virtual HostList<HostShape> enumerate() = 0;
};

class HostExportOptions {
 public:
  virtual ~HostExportOptions() = default;
  virtual void setOptionFlag(bool value) = 0;
};

// Passed empty to the export; nothing is called on it.
class HostExtraOptions {
 public:
  virtual ~HostExtraOptions() = default;
};

class HostExportFilter : public HostDispatch {
 public:
  virtual void finish() = 0;
};

// Sets the document frame so that every length read afterwards is in millimetres.
void resetDocumentFrame(HostApplication& host);

// Late-bound bounds of a range or shape: object.Shapes.All.NAME for the whole selection.
double SelectionBound(HostShapeRange& selection, std::string_view bound);

}  // namespace kerfline
