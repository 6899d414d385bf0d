// A small in-process COM host for tests: real reference counts, a call log, failures on demand.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/com/ComObject.h"
#include "host/com/ComText.h"
#include "host/com/HostComInterfaces.h"

namespace kerfline::test {

// What every fake object shares: the calls made, the operations told to fail, the objects alive.
struct FakeWorld {
  // In the order of the calls, so that a test can check the sequence as well as the arguments.
  std::vector<std::string> log;
  // Holds bare operation or member names, such as "shapeName", not the longer log entries with
  // their arguments.
  std::set<std::string> failing;
  std::set<std::string> returningNothing;  // S_OK with a null object
  // Raised by the constructors of Fake and FakeEnum and lowered by their destructors. It is back
  // at zero only when the last reference to the last object has been released.
  int live = 0;

  // Logs entry (when the operation is not told to fail) and answers as told.
  HRESULT Call(const std::string& operation, const std::string& entry) {
    // Tested before logging, so an operation told to fail leaves no trace in the log.
    if (failing.contains(operation)) return E_FAIL;
    log.push_back(entry);
    return S_OK;
  }
};

// IUnknown and IDispatch for one interface I: members by name come from Member(), For Each
// from Enumerate().
template <class I>
class Fake : public com::RefCounted<I> {
 public:
  Fake(FakeWorld& world, const IID& iid) : world_(world), iid_(iid) { ++world_.live; }
  ~Fake() override { --world_.live; }

  // Answers to IUnknown, IDispatch and the one interface the derived class named in its
  // constructor; other identifiers are left for Answer to refuse.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return this->Answer(
        IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, iid_),
        out);
  }
  // No type information is offered, so callers have to go through GetIDsOfNames and Invoke.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // Looks up one name per call, and upper and lower case must match. Copying the characters one by
  // one into a narrow string is enough for the plain ASCII names used here.
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                          DISPID* ids) override {
    if (count != 1) return E_INVALIDARG;
    std::wstring wide(names[0]);
    const std::string name(wide.begin(), wide.end());
    for (size_t i = 0; i < members_.size(); ++i) {
      if (members_[i] == name) {
        // Ids start at 1 because 0 is DISPID_VALUE, the default member. "CurveResolution", third
        // in the export filter's list, gets 3, and Invoke subtracts the 1 again.
        ids[0] = static_cast<DISPID>(i + 1);
        return S_OK;
      }
    }
    ids[0] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* parameters,
                                   VARIANT* result, EXCEPINFO* exception, UINT*) override {
    // Must come before the range check, which would turn DISPID_NEWENUM away as it is negative. It
    // also comes before the failing set, so an enumeration cannot be told to fail.
    if (id == DISPID_NEWENUM) return Enumerate(result);
    if (id < 1 || static_cast<size_t>(id) > members_.size()) return DISP_E_MEMBERNOTFOUND;
    const std::string& name = members_[id - 1];
    if (world_.failing.contains(name)) {
      // As a host reports a failed member: an exception with its own description.
      exception->wCode = 0;
      // With wCode at zero the error is carried by scode. The two strings pass to the caller, who
      // has to free them.
      exception->scode = E_FAIL;
      exception->bstrSource = com::BstrFromAnsi("FakeHost");
      exception->bstrDescription = com::BstrFromAnsi(name + " is not available");
      return DISP_E_EXCEPTION;
    }
    return Member(name, flags, *parameters, result);
  }

 protected:
  // Reached by a class that lists names in members_ without overriding this; a class with no names
  // is already turned away by the range check in Invoke.
  virtual HRESULT Member(const std::string&, WORD, DISPPARAMS&, VARIANT*) {
    return DISP_E_MEMBERNOTFOUND;
  }
  virtual HRESULT Enumerate(VARIANT*) { return DISP_E_MEMBERNOTFOUND; }

  // Hands out another reference to object through out, or nothing when told so.
  template <class T>
  HRESULT Give(const std::string& operation, const std::string& entry, T* object, T** out) {
    *out = nullptr;
    const HRESULT status = world_.Call(operation, entry);
    // An operation told to return nothing is still logged and still succeeds, but out stays null,
    // as set at the start.
    if (status != S_OK || world_.returningNothing.contains(operation)) return status;
    // The new reference belongs to the caller, who releases it. The object must not be null by
    // this point.
    object->AddRef();
    *out = object;
    return S_OK;
  }

  // Kept by reference and written to in the destructor, so the world has to outlive every fake
  // made in it.
  FakeWorld& world_;
  // The position in this list is the member's id, so it is filled in the constructors and must
  // keep its order afterwards.
  std::vector<std::string> members_;

 private:
  IID iid_;
};

// Owns one reference to a fake until the test's model goes.
template <class T>
class Held {
 public:
  // Takes over the reference the object is created with, which is why there is no AddRef to match
  // the Release in the destructor.
  template <class... Args>
  explicit Held(Args&&... args) : object_(new T(std::forward<Args>(args)...)) {}
  // If the code under test still holds a reference, the object lives on after this and stays
  // counted in the world's live number.
  ~Held() { object_->Release(); }
  // A copy would release the same reference twice.
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  T* operator->() const { return object_; }
  // Lends the pointer without adding a reference; it is good only while this holder or another
  // reference lives.
  T* Get() const { return object_; }

 private:
  T* object_;
};

class FakeEnum final : public com::RefCounted<IEnumVARIANT> {
 public:
  FakeEnum(FakeWorld& world, std::vector<IDispatch*> items)
      : world_(world), items_(std::move(items)) {
    ++world_.live;
    // Holds its own reference to each item until it is destroyed, so the items survive even if
    // their other owners go first.
    for (IDispatch* item : items_) item->AddRef();
  }
  ~FakeEnum() override {
    for (IDispatch* item : items_) item->Release();
    --world_.live;
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return Answer(IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IEnumVARIANT), out);
  }
  // Hands out up to count items and says S_FALSE when it runs short. With three items, Next(2)
  // gives two and S_OK, and a second Next(2) gives one and S_FALSE.
  HRESULT STDMETHODCALLTYPE Next(ULONG count, VARIANT* items, ULONG* fetched) override {
    ULONG given = 0;
    while (given < count && next_ < items_.size()) {
      VariantInit(&items[given]);
      V_VT(&items[given]) = VT_DISPATCH;
      V_DISPATCH(&items[given]) = items_[next_++];
      // The caller clears the VARIANT and thereby releases this reference; the enumerator keeps
      // its own.
      V_DISPATCH(&items[given])->AddRef();
      ++given;
    }
    // The caller may pass null when it does not want the number.
    if (fetched) *fetched = given;
    return given == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    // May leave the position beyond the end. Next then gives no items, because it compares with
    // less-than.
    next_ += count;
    return next_ <= items_.size() ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    next_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT**) override { return E_NOTIMPL; }

 private:
  FakeWorld& world_;
  std::vector<IDispatch*> items_;
  size_t next_ = 0;
};

template <class T>
HRESULT EnumerateInto(FakeWorld& world, const std::vector<T*>& items, VARIANT* result) {
  // Copying through the iterators converts each pointer to IDispatch, which a cast of the whole
  // vector could not do.
  std::vector<IDispatch*> dispatches(items.begin(), items.end());
  V_VT(result) = VT_UNKNOWN;
  // The enumerator's first reference goes into the result, so clearing that VARIANT frees it. It
  // travels as VT_UNKNOWN because IEnumVARIANT does not derive from IDispatch.
  V_UNKNOWN(result) = new FakeEnum(world, std::move(dispatches));
  return S_OK;
}

// A by-name object (what Shapes and All return): numbers and objects under names.
class FakeBag final : public Fake<IDispatch> {
 public:
  FakeBag(FakeWorld& world, std::map<std::string, double> numbers,
          std::map<std::string, IDispatch*> objects = {})
      : Fake(world, IID_IDispatch), numbers_(std::move(numbers)), objects_(std::move(objects)) {
    // Numbers get the first ids and objects the ones after, in name order within each map: numbers
    // Height and Width with an object All become 1, 2 and 3.
    for (const auto& [name, value] : numbers_) members_.push_back(name);
    for (const auto& [name, object] : objects_) {
      members_.push_back(name);
      // Unlike the pointers in the layer and shape classes, these are counted, so null is not
      // allowed in the map.
      object->AddRef();
    }
  }
  ~FakeBag() override {
    for (const auto& [name, object] : objects_) object->Release();
  }

 protected:
  HRESULT Member(const std::string& name, WORD flags, DISPPARAMS&, VARIANT* result) override {
    // Members can only be read, and only by a caller that gives somewhere to put the value.
    // Arguments are ignored.
    if (!(flags & DISPATCH_PROPERTYGET) || !result) return DISP_E_MEMBERNOTFOUND;
    world_.log.push_back("get " + name);
    // A name present in both maps gives the number, since the objects are looked at only
    // afterwards.
    if (auto number = numbers_.find(name); number != numbers_.end()) {
      V_VT(result) = VT_R8;
      V_R8(result) = number->second;
    } else {
      // at() finds the name, because members_ was filled from these two maps alone.
      IDispatch* object = objects_.at(name);
      object->AddRef();
      V_VT(result) = VT_DISPATCH;
      V_DISPATCH(result) = object;
    }
    return S_OK;
  }

 private:
  std::map<std::string, double> numbers_;
  std::map<std::string, IDispatch*> objects_;
};

// Layers, shapes and shape lists point at one another, so two names are needed before their
// classes are complete. For the same reason layerShapes and childShapes get their bodies further
// down.
class FakeShapeList;
class FakeShapeRange;

class FakeLayer final : public Fake<com::IHostLayer> {
 public:
  FakeLayer(FakeWorld& world, std::string name)
      : Fake(world, com::kIidHostLayer), name_(std::move(name)) {}
  // Set after construction, because the list needs its shapes and each shape needs its layer. It
  // has to be called before layerShapes may succeed with an object.
  void SetShapes(FakeShapeList* shapes) { shapes_ = shapes; }
  HRESULT STDMETHODCALLTYPE layerName(BSTR* name) override {
    *name = nullptr;
    const HRESULT status = world_.Call("layerName", "layerName " + name_);
    // The string is made only on success and belongs to the caller; after a failure the name stays
    // null.
    if (status == S_OK) *name = com::BstrFromAnsi(name_);
    return status;
  }
  HRESULT STDMETHODCALLTYPE layerShapes(com::IHostShapeList** shapes) override;
  HRESULT STDMETHODCALLTYPE setIncluded(VARIANT_BOOL included) override {
    // VARIANT_TRUE is -1, so a caller that passes a plain 1 is logged as " ?" and not taken for
    // true.
    return world_.Call("setIncluded", "setIncluded " + name_ +
                                          (included == VARIANT_TRUE    ? " true"
                                           : included == VARIANT_FALSE ? " false"
                                                                       : " ?"));
  }

 private:
  std::string name_;
  // Borrowed and not counted. Counting would close a ring from layer to list to shape and back to
  // the layer, and none of them would ever be freed.
  FakeShapeList* shapes_ = nullptr;
};

class FakeShape final : public Fake<com::IHostShape> {
 public:
  FakeShape(FakeWorld& world, std::string name, FakeLayer* layer)
      : Fake(world, com::kIidHostShape), name_(std::move(name)), layer_(layer) {}
  // Needed only for a shape whose childShapes is to hand out a list; without it that call must be
  // told to fail or to return nothing.
  void SetChildren(FakeShapeList* children) { children_ = children; }
  HRESULT STDMETHODCALLTYPE shapeName(BSTR* name) override {
    *name = nullptr;
    const HRESULT status = world_.Call("shapeName", "shapeName " + name_);
    if (status == S_OK) *name = com::BstrFromAnsi(name_);
    return status;
  }
  HRESULT STDMETHODCALLTYPE childShapes(com::IHostShapeList** shapes) override;
  HRESULT STDMETHODCALLTYPE shapeLayer(com::IHostLayer** layer) override {
    // The cast makes both pointer arguments the same interface type, without which the template
    // could not settle on one T.
    return Give("shapeLayer", "shapeLayer " + name_, static_cast<com::IHostLayer*>(layer_), layer);
  }

 private:
  std::string name_;
  FakeLayer* layer_;
  FakeShapeList* children_ = nullptr;
};

class FakeShapeRange final : public Fake<com::IHostShapeRange> {
 public:
  FakeShapeRange(FakeWorld& world, std::vector<FakeShape*> shapes, IDispatch* byName)
      : Fake(world, com::kIidHostShapeRange), shapes_(std::move(shapes)), byName_(byName) {
    // The only member reached by name; the counts and measures go through the interface's own
    // methods.
    members_ = {"Shapes"};
  }
  HRESULT STDMETHODCALLTYPE shapeCount(long* count) override {
    *count = static_cast<long>(shapes_.size());
    // The count is filled in even when the call is told to fail, so a caller has to go by the
    // status.
    return world_.Call("shapeCount", "shapeCount");
  }
  HRESULT STDMETHODCALLTYPE positionX(double* value) override {
    // The four measures are fixed and all different, so a caller that mixes two of them up is
    // noticed. They are exact in binary and can be compared for equality.
    return Number("positionX", 10.0, value);
  }
  HRESULT STDMETHODCALLTYPE positionY(double* value) override {
    return Number("positionY", 120.5, value);
  }
  HRESULT STDMETHODCALLTYPE rangeWidth(double* value) override {
    return Number("rangeWidth", 40.25, value);
  }
  HRESULT STDMETHODCALLTYPE rangeHeight(double* value) override {
    return Number("rangeHeight", 100.5, value);
  }

 protected:
  HRESULT Enumerate(VARIANT* result) override {
    // Logged directly and not through Call, so the entry appears each time the range is
    // enumerated.
    world_.log.push_back("enumerate range");
    return EnumerateInto(world_, shapes_, result);
  }
  HRESULT Member(const std::string& name, WORD flags, DISPPARAMS&, VARIANT* result) override {
    if (name != "Shapes" || !(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
    world_.log.push_back("get Shapes");
    // Does not pass through Give, so telling "Shapes" to return nothing has no effect; telling it
    // to fail works, because Invoke checks that first.
    byName_->AddRef();
    V_VT(result) = VT_DISPATCH;
    V_DISPATCH(result) = byName_;
    return S_OK;
  }

 private:
  // One text serves as both the operation to fail and the log entry, as there are no arguments to
  // record.
  HRESULT Number(const std::string& name, double value, double* out) {
    *out = value;
    return world_.Call(name, name);
  }
  std::vector<FakeShape*> shapes_;
  IDispatch* byName_;
};

class FakeShapeList final : public Fake<com::IHostShapeList> {
 public:
  // The names run parallel to the shapes: names[i] finds shapes[i]. They are separate from the
  // name a shape reports itself, so the two may differ in a test.
  FakeShapeList(FakeWorld& world, std::vector<FakeShape*> shapes, std::vector<std::string> names,
                FakeShapeRange* all)
      : Fake(world, com::kIidHostShapeList),
        shapes_(std::move(shapes)),
        names_(std::move(names)),
        all_(all) {}
  HRESULT STDMETHODCALLTYPE item(BSTR name, com::IHostShape** shape) override {
    *shape = nullptr;
    for (size_t i = 0; i < names_.size(); ++i) {
      // The first match wins when a name occurs twice. The operation to fail is "item" whatever
      // the name, and it is shared with the layer list.
      if (names_[i] == com::AnsiFromBstr(name))
        return Give("item", "item " + com::AnsiFromBstr(name),
                    static_cast<com::IHostShape*>(shapes_[i]), shape);
    }
    // An unknown name is refused without a log entry.
    return E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE shapeCount(long* count) override {
    *count = static_cast<long>(shapes_.size());
    return world_.Call("shapeCount", "shapeCount");
  }
  HRESULT STDMETHODCALLTYPE allShapes(com::IHostShapeRange** range) override {
    return Give("allShapes", "allShapes", static_cast<com::IHostShapeRange*>(all_), range);
  }

 protected:
  HRESULT Enumerate(VARIANT* result) override {
    world_.log.push_back("enumerate shapes");
    return EnumerateInto(world_, shapes_, result);
  }

 private:
  std::vector<FakeShape*> shapes_;
  std::vector<std::string> names_;
  FakeShapeRange* all_;
};

// Defined here because the conversion to the interface needs the complete FakeShapeList.
inline HRESULT STDMETHODCALLTYPE FakeLayer::layerShapes(com::IHostShapeList** shapes) {
  return Give("layerShapes", "layerShapes " + name_, static_cast<com::IHostShapeList*>(shapes_),
              shapes);
}
inline HRESULT STDMETHODCALLTYPE FakeShape::childShapes(com::IHostShapeList** shapes) {
  return Give("childShapes", "childShapes " + name_, static_cast<com::IHostShapeList*>(children_),
              shapes);
}

class FakeLayerList final : public Fake<com::IHostLayerList> {
 public:
  // As in the shape list, names[i] belongs to layers[i], and there must be no more names than
  // layers.
  FakeLayerList(FakeWorld& world, std::vector<FakeLayer*> layers, std::vector<std::string> names)
      : Fake(world, com::kIidHostLayerList), layers_(std::move(layers)), names_(std::move(names)) {}
  HRESULT STDMETHODCALLTYPE item(BSTR name, com::IHostLayer** layer) override {
    *layer = nullptr;
    for (size_t i = 0; i < names_.size(); ++i) {
      if (names_[i] == com::AnsiFromBstr(name))
        return Give("item", "item " + com::AnsiFromBstr(name),
                    static_cast<com::IHostLayer*>(layers_[i]), layer);
    }
    return E_INVALIDARG;
  }

 protected:
  HRESULT Enumerate(VARIANT* result) override {
    world_.log.push_back("enumerate layers");
    // Gives the layers in the order of the vector, whatever names they are found under.
    return EnumerateInto(world_, layers_, result);
  }

 private:
  std::vector<FakeLayer*> layers_;
  std::vector<std::string> names_;
};

class FakePage final : public Fake<com::IHostPage> {
 public:
  FakePage(FakeWorld& world, FakeLayerList* layers, IDispatch* shapes)
      : Fake(world, com::kIidHostPage), layers_(layers), shapes_(shapes) {}
  HRESULT STDMETHODCALLTYPE layers(com::IHostLayerList** layers) override {
    return Give("layers", "layers", static_cast<com::IHostLayerList*>(layers_), layers);
  }
  // Returns a plain IDispatch, so the caller has to reach what is inside by member name, as with a
  // FakeBag.
  HRESULT STDMETHODCALLTYPE pageShapes(IDispatch** shapes) override {
    return Give("pageShapes", "pageShapes", shapes_, shapes);
  }

 private:
  FakeLayerList* layers_;
  IDispatch* shapes_;
};

class FakeExportOptions final : public Fake<com::IHostExportOptions> {
 public:
  explicit FakeExportOptions(FakeWorld& world) : Fake(world, com::kIidHostExportOptions) {}
  HRESULT STDMETHODCALLTYPE setOptionFlag(VARIANT_BOOL value) override {
    // Everything other than VARIANT_TRUE is logged as false, a plain 1 included.
    return world_.Call("setOptionFlag",
                       value == VARIANT_TRUE ? "setOptionFlag true" : "setOptionFlag false");
  }
};

class FakeExportFilter final : public Fake<com::IHostExportFilter> {
 public:
  // The order fixes the ids from 1 for ScaleFactor to 5 for AutomaticWeld.
  explicit FakeExportFilter(FakeWorld& world) : Fake(world, com::kIidHostExportFilter) {
    members_ = {"ScaleFactor", "PlotterUnits", "CurveResolution", "RemoveHiddenLines",
                "AutomaticWeld"};
  }
  HRESULT STDMETHODCALLTYPE finish() override { return world_.Call("finish", "finish"); }

 protected:
  HRESULT Member(const std::string& name, WORD flags, DISPPARAMS& parameters, VARIANT*) override {
    // A property put needs exactly one argument, and that argument must carry the name
    // DISPID_PROPERTYPUT. The flags are compared as a whole, so a put combined with another flag
    // is refused too.
    if (flags != DISPATCH_PROPERTYPUT || parameters.cArgs != 1 || parameters.cNamedArgs != 1 ||
        parameters.rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) {
      return DISP_E_PARAMNOTOPTIONAL;
    }
    const VARIANT& value = parameters.rgvarg[0];
    std::string text;
    // The type is logged with the value, so a number sent as the wrong type shows up. A double of
    // 0.5 for ScaleFactor becomes "put ScaleFactor R8 0.500000", and a VT_I4, not expected here,
    // becomes "type 3".
    switch (V_VT(&value)) {
      case VT_R8: text = "R8 " + std::to_string(V_R8(&value)); break;
      case VT_I2: text = "I2 " + std::to_string(V_I2(&value)); break;
      case VT_BOOL: text = V_BOOL(&value) == VARIANT_TRUE ? "BOOL true" : "BOOL false"; break;
      default: text = "type " + std::to_string(V_VT(&value)); break;
    }
    world_.log.push_back("put " + name + " " + text);
    return S_OK;
  }
};

class FakeDocument final : public Fake<com::IHostDocument> {
 public:
  FakeDocument(FakeWorld& world, FakeExportFilter* filter, FakeExportOptions* options)
      : Fake(world, com::kIidHostDocument), filter_(filter), options_(options) {}
  HRESULT STDMETHODCALLTYPE frameModeA(long value) override { return Frame("frameModeA", value); }
  HRESULT STDMETHODCALLTYPE frameModeB(long value) override { return Frame("frameModeB", value); }
  HRESULT STDMETHODCALLTYPE frameValueA(long value) override { return Frame("frameValueA", value); }
  HRESULT STDMETHODCALLTYPE frameValueB(long value) override { return Frame("frameValueB", value); }
  HRESULT STDMETHODCALLTYPE exportFile(BSTR fileName, long filterId, long range,
                                       com::IHostExportOptions* options,
                                       com::IHostExtraOptions* extraOptions,
                                       com::IHostExportFilter** filter) override {
    // Compares identity, not contents: "ours" means the very object this document was built with.
    const std::string whose = options == nullptr    ? "none"
                              : options == options_ ? "ours"
                                                    : "foreign";
    // The whole call goes into one entry, for instance "exportFile a.plt 7 2 options=ours
    // extra=null" for filter 7 and range 2.
    return Give("exportFile",
                "exportFile " + com::AnsiFromBstr(fileName) + " " + std::to_string(filterId) + " " +
                    std::to_string(range) + " options=" + whose +
                    (extraOptions ? " extra=given" : " extra=null"),
                static_cast<com::IHostExportFilter*>(filter_), filter);
  }

 private:
  // frameModeA(2) is logged as "frameModeA 2", while the failing set takes the bare "frameModeA".
  HRESULT Frame(const std::string& name, long value) {
    return world_.Call(name, name + " " + std::to_string(value));
  }
  FakeExportFilter* filter_;
  FakeExportOptions* options_;
};

class FakeApplication final : public Fake<com::IHostApplication> {
 public:
  // Named fields, because selection and current have the same type and would be easy to swap as
  // plain arguments. The pointers are borrowed, so their owners must outlive the calls made here.
  struct Parts {
    FakeDocument* document;
    FakePage* page;
    FakeShape* selection;
    FakeShapeRange* selected;
    FakeShape* current;
    FakeExportOptions* options;
  };
  FakeApplication(FakeWorld& world, Parts parts)
      : Fake(world, com::kIidHostApplication), parts_(parts) {}
  HRESULT STDMETHODCALLTYPE currentDocument(com::IHostDocument** out) override {
    return Give("currentDocument", "currentDocument",
                static_cast<com::IHostDocument*>(parts_.document), out);
  }
  HRESULT STDMETHODCALLTYPE currentPage(com::IHostPage** out) override {
    return Give("currentPage", "currentPage", static_cast<com::IHostPage*>(parts_.page), out);
  }
  HRESULT STDMETHODCALLTYPE selectionShape(com::IHostShape** out) override {
    return Give("selectionShape", "selectionShape", static_cast<com::IHostShape*>(parts_.selection),
                out);
  }
  HRESULT STDMETHODCALLTYPE selectedShapes(com::IHostShapeRange** out) override {
    return Give("selectedShapes", "selectedShapes",
                static_cast<com::IHostShapeRange*>(parts_.selected), out);
  }
  HRESULT STDMETHODCALLTYPE currentShape(com::IHostShape** out) override {
    return Give("currentShape", "currentShape", static_cast<com::IHostShape*>(parts_.current), out);
  }
  HRESULT STDMETHODCALLTYPE newExportOptions(com::IHostExportOptions** out) override {
    // Hands out the same object on each call, which lets exportFile recognise it when the document
    // was built with it as well.
    return Give("newExportOptions", "newExportOptions",
                static_cast<com::IHostExportOptions*>(parts_.options), out);
  }
  HRESULT STDMETHODCALLTYPE userDataFolder(BSTR* folder) override {
    *folder = nullptr;
    const HRESULT status = world_.Call("userDataFolder", "userDataFolder");
    // A fixed path that a test can expect word for word; nothing here looks whether the folder
    // exists.
    if (status == S_OK) *folder = com::BstrFromAnsi("C:\\Users\\cutter\\CorelDRAW 12");
    return status;
  }

 private:
  Parts parts_;
};

}  // namespace kerfline::test
