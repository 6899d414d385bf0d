// The host interfaces over COM: method-table calls, enumerations and by-name members.
#include "host/com/HostCom.h"

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <utility>
#include <vector>

#include "host/com/ComPtr.h"
#include "host/com/ComText.h"
#include "platform/win32/Win32Failure.h"

namespace kerfline {

namespace {

using com::ComPtr;

// "0x80040154 Class not registered": the code first, since the system's text may be missing.
std::string HResultText(HRESULT result) {
  char code[16];
  wsprintfA(code, "0x%08lX", static_cast<unsigned long>(result));
  std::string text = code;
  const std::string system = win32::SystemErrorText(static_cast<DWORD>(result));
  if (!system.empty()) text += " " + system;
  return text;
}

// FAILED looks only at the sign of the code, so S_FALSE passes as success. Enumerate relies on
// this to see the end of a collection without an exception.
void Check(HRESULT result, std::string_view operation) {
  if (FAILED(result)) throw HostError(std::string(operation), HResultText(result));
}

// Calls call(T**) and insists on an object: S_OK with nothing in it is a failure too.
template <class T, class Call>
ComPtr<T> FetchObject(std::string_view operation, Call&& call) {
  // The holder takes over the reference the callee added, so no AddRef follows here. It also
  // releases the object if a check below throws.
  ComPtr<T> object;
  Check(call(object.Put()), operation);
  if (!object) throw HostError(std::string(operation), "the host returned no object");
  return object;
}

// Owns one BSTR and frees it on every way out, including a throw from Check. Copying is deleted
// because two holders would free the same string.
class Bstr {
 public:
  // An empty text still gives a real, zero-length BSTR, so a null pointer here means a failed
  // allocation and nothing else.
  explicit Bstr(std::string_view text) : text_(com::BstrFromAnsi(text)) {
    if (!text_) throw HostError("SysAllocStringLen", "out of memory");
  }
  Bstr() = default;
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  ~Bstr() { SysFreeString(text_); }
  BSTR Get() const { return text_; }
  // Frees the held string before handing out the slot, since the callee overwrites the pointer
  // without looking at it.
  BSTR* Put() {
    SysFreeString(std::exchange(text_, nullptr));
    return &text_;
  }

 private:
  BSTR text_ = nullptr;
};

// Unlike FetchObject, this accepts success with a null result: a null BSTR has length 0 and comes
// back as an empty string.
std::string FetchText(std::string_view operation, auto&& call) {
  Bstr text;
  Check(call(text.Put()), operation);
  return com::AnsiFromBstr(text.Get());
}

// Owns whatever a VARIANT holds. VariantClear goes by the type tag and releases an object or frees
// a string, so the tag must be set to empty first: a call that fails before filling the value then
// leaves nothing to clear.
class Variant {
 public:
  Variant() { VariantInit(&value_); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  ~Variant() { VariantClear(&value_); }
  VARIANT* Get() { return &value_; }

 private:
  VARIANT value_;
};

// Invoke, with the host's own description of a failure when it gives one.
void Invoke(IDispatch* object, DISPID member, WORD flags, DISPPARAMS& parameters, VARIANT* result,
            std::string_view operation) {
  // Zeroed so that strings the host leaves out stay null, which SysFreeString accepts.
  EXCEPINFO exception = {};
  const HRESULT status = object->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, flags, &parameters,
                                        result, &exception, nullptr);
  if (status == DISP_E_EXCEPTION) {
    // A host may put off filling in the details and leave this callback instead, so it has to run
    // before any field is read.
    if (exception.pfnDeferredFillIn) exception.pfnDeferredFillIn(&exception);
    std::string detail =
        exception.bstrDescription ? com::AnsiFromBstr(exception.bstrDescription) : "";
    // The three strings belong to the caller once Invoke returns. They are freed here because the
    // throw below leaves the function, and the description has already been copied into detail.
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    // The host's own code says more than the general DISP_E_EXCEPTION, which is used only when
    // scode is zero.
    const HRESULT code = exception.scode ? exception.scode : status;
    throw HostError(std::string(operation),
                    HResultText(code) + (detail.empty() ? "" : " (" + detail + ")"));
  }
  // Reached on success and on failures that carry no exception details, such as a wrong argument
  // count.
  Check(status, operation);
}

// Looks the name up again on each access, so no id is kept that could belong to another object. An
// unknown name throws a HostError whose operation is the member name itself.
DISPID MemberId(IDispatch* object, std::string_view name) {
  // names only points into this string, so it has to live until GetIDsOfNames returns.
  Bstr wide(name);
  LPOLESTR names[] = {wide.Get()};
  DISPID member = DISPID_UNKNOWN;
  Check(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &member), name);
  return member;
}

// A late-bound read: object.name.
void ReadMember(IDispatch* object, std::string_view name, Variant& result) {
  DISPPARAMS none = {};
  Invoke(object, MemberId(object, name), DISPATCH_PROPERTYGET | DISPATCH_METHOD, none, result.Get(),
         name);
}

// The VARIANT keeps its own reference until this function ends, while QueryInterface adds a
// separate one for the caller. The returned pointer therefore stays valid after value is cleared.
ComPtr<IDispatch> ReadObject(IDispatch* object, std::string_view name) {
  Variant value;
  ReadMember(object, name, value);
  VARIANT* v = value.Get();
  IUnknown* unknown = V_VT(v) == VT_DISPATCH  ? V_DISPATCH(v)
                      : V_VT(v) == VT_UNKNOWN ? V_UNKNOWN(v)
                                              : nullptr;
  // Catches both a value of another type, such as a number, and an object type holding a null
  // pointer.
  if (!unknown) throw HostError(std::string(name), "the host returned no object");
  return FetchObject<IDispatch>(name, [&](IDispatch** out) {
    return unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
  });
}

double ReadNumber(IDispatch* object, std::string_view name) {
  Variant value;
  ReadMember(object, name, value);
  // Converts in place, so the host may answer with any numeric type: a VT_I4 of 12 is read as
  // 12.0. A value that cannot become a double throws under the member's name.
  Check(VariantChangeType(value.Get(), value.Get(), 0, VT_R8), name);
  return V_R8(value.Get());
}

// The alternative held by value decides the VARIANT type, with no conversion: an int16_t of 40
// goes out as VT_I2, a double of 40.0 as VT_R8. Callers thus choose the wire type through the C++
// type they store.
void WriteProperty(IDispatch* object, std::string_view name, const HostValue& value) {
  Variant argument;
  VARIANT* v = argument.Get();
  if (const auto* number = std::get_if<double>(&value)) {
    V_VT(v) = VT_R8;
    V_R8(v) = *number;
  } else if (const auto* small = std::get_if<int16_t>(&value)) {
    V_VT(v) = VT_I2;
    V_I2(v) = *small;
  } else {
    V_VT(v) = VT_BOOL;
    // Automation's true is -1, all bits set, so the bool cannot be stored as it is.
    V_BOOL(v) = std::get<bool>(value) ? VARIANT_TRUE : VARIANT_FALSE;
  }
  // Automation requires the new value of a property to be passed as a named argument with this id.
  // The two ones below are the argument count and the count of named arguments.
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS parameters = {v, &named, 1, 1};
  Invoke(object, MemberId(object, name), DISPATCH_PROPERTYPUT, parameters, nullptr, name);
}

// For Each over a host collection: its DISPID_NEWENUM enumerator, each element asked for iid.
template <class T>
std::vector<ComPtr<T>> Enumerate(IDispatch* collection, const IID& iid,
                                 std::string_view operation) {
  // Reads the whole collection before returning, so the caller gets either the complete list in
  // the host's order or an exception, never part of it.
  Variant value;
  DISPPARAMS none = {};
  Invoke(collection, DISPID_NEWENUM, DISPATCH_METHOD | DISPATCH_PROPERTYGET, none, value.Get(),
         operation);
  VARIANT* v = value.Get();
  IUnknown* unknown = V_VT(v) == VT_UNKNOWN    ? V_UNKNOWN(v)
                      : V_VT(v) == VT_DISPATCH ? V_DISPATCH(v)
                                               : nullptr;
  if (!unknown) throw HostError(std::string(operation), "the host returned no enumerator");
  auto enumerator = FetchObject<IEnumVARIANT>(operation, [&](IEnumVARIANT** out) {
    return unknown->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(out));
  });
  std::vector<ComPtr<T>> items;
  for (;;) {
    // Declared inside the loop so that each element's reference is released before the next one is
    // fetched; Next overwrites the slot without clearing it.
    Variant element;
    ULONG fetched = 0;
    const HRESULT status = enumerator->Next(1, element.Get(), &fetched);
    Check(status, operation);
    // The end arrives as S_FALSE, which Check has let through. With three elements, Next gives
    // S_OK three times, and the fourth call ends the loop with nothing added.
    if (status != S_OK || fetched == 0) break;
    VARIANT* e = element.Get();
    IUnknown* item = V_VT(e) == VT_DISPATCH  ? V_DISPATCH(e)
                     : V_VT(e) == VT_UNKNOWN ? V_UNKNOWN(e)
                                             : nullptr;
    if (!item) throw HostError(std::string(operation), "the host enumerated no object");
    // iid must be the id of T: the result passes through void**, so the compiler cannot notice a
    // mismatch, and calls would then land in the wrong method table.
    items.push_back(FetchObject<T>(operation, [&](T** out) {
      return item->QueryInterface(iid, reinterpret_cast<void**>(out));
    }));
  }
  return items;
}

// Joins one host interface (Base) to one COM pointer (Interface). Each wrapper owns a single
// reference, released when the wrapper is destroyed.
template <class Interface, class Base>
class ComObject : public Base {
 public:
  explicit ComObject(ComPtr<Interface> object) : object_(std::move(object)) {}
  // Lends the pointer without adding a reference, so it must not outlive this wrapper.
  // ComDocument::exportFile uses it to pass the options on.
  Interface* Object() const { return object_.Get(); }

 protected:
  ComPtr<Interface> object_;
};

// A host object that also answers members by name.
template <class Interface, class Base>
class ComDispatchObject : public ComObject<Interface, Base> {
 public:
  using ComObject<Interface, Base>::ComObject;
  // Only declared here, because its body creates a ComDispatch, which is itself an instance of
  // this template and is named below.
  std::unique_ptr<HostDispatch> getObject(std::string_view name) override;
  double getNumber(std::string_view name) override { return ReadNumber(this->object_.Get(), name); }
  void putProperty(std::string_view name, const HostValue& value) override {
    WriteProperty(this->object_.Get(), name, value);
  }
};

// Whatever a by-name read returns (Shapes, All): reached by name only.
using ComDispatch = ComDispatchObject<IDispatch, HostDispatch>;

template <class Interface, class Base>
std::unique_ptr<HostDispatch> ComDispatchObject<Interface, Base>::getObject(std::string_view name) {
  return std::make_unique<ComDispatch>(ReadObject(this->object_.Get(), name));
}

// Moves each pointer into its wrapper, so reference counts stay unchanged and the order is kept.
// Wrapper must name its host interface as HostType; an empty vector gives an empty list.
template <class Wrapper, class T>
HostList<typename Wrapper::HostType> WrapAll(std::vector<ComPtr<T>> objects) {
  HostList<typename Wrapper::HostType> wrapped;
  wrapped.reserve(objects.size());
  for (auto& object : objects) wrapped.push_back(std::make_unique<Wrapper>(std::move(object)));
  return wrapped;
}

// These classes create one another: a layer gives a shape list, the list gives shapes, and a shape
// gives its layer. The two methods that need ComShapeList are therefore defined after it.
class ComLayer;
class ComShape;
class ComShapeList;
class ComShapeRange;

class ComExportOptions final : public ComObject<com::IHostExportOptions, HostExportOptions> {
 public:
  using ComObject::ComObject;
  void setOptionFlag(bool value) override {
    Check(object_->setOptionFlag(value ? VARIANT_TRUE : VARIANT_FALSE), "setOptionFlag");
  }
};

class ComExportFilter final : public ComDispatchObject<com::IHostExportFilter, HostExportFilter> {
 public:
  using ComDispatchObject::ComDispatchObject;
  // exportFile only prepares the export, so properties meant for the file have to be written
  // before this call.
  void finish() override { Check(object_->finish(), "finish"); }
};

class ComLayer final : public ComObject<com::IHostLayer, HostLayer> {
 public:
  using HostType = HostLayer;
  using ComObject::ComObject;
  std::string layerName() override {
    return FetchText("layerName", [&](BSTR* out) { return object_->layerName(out); });
  }
  std::unique_ptr<HostShapeList> layerShapes() override;
  void setIncluded(bool included) override {
    Check(object_->setIncluded(included ? VARIANT_TRUE : VARIANT_FALSE), "setIncluded");
  }
};

class ComShape final : public ComDispatchObject<com::IHostShape, HostShape> {
 public:
  using HostType = HostShape;
  using ComDispatchObject::ComDispatchObject;
  std::string shapeName() override {
    return FetchText("shapeName", [&](BSTR* out) { return object_->shapeName(out); });
  }
  std::unique_ptr<HostShapeList> childShapes() override;
  std::unique_ptr<HostLayer> shapeLayer() override {
    return std::make_unique<ComLayer>(FetchObject<com::IHostLayer>(
        "shapeLayer", [&](com::IHostLayer** out) { return object_->shapeLayer(out); }));
  }
};

class ComShapeRange final : public ComDispatchObject<com::IHostShapeRange, HostShapeRange> {
 public:
  using ComDispatchObject::ComDispatchObject;
  int32_t shapeCount() override {
    long count = 0;
    Check(object_->shapeCount(&count), "shapeCount");
    // long has 32 bits on Windows, so the cast loses nothing.
    return static_cast<int32_t>(count);
  }
  double positionX() override { return Number("positionX", &com::IHostShapeRange::positionX); }
  double positionY() override { return Number("positionY", &com::IHostShapeRange::positionY); }
  double rangeWidth() override { return Number("rangeWidth", &com::IHostShapeRange::rangeWidth); }
  double rangeHeight() override {
    return Number("rangeHeight", &com::IHostShapeRange::rangeHeight);
  }
  HostList<HostShape> enumerate() override {
    return WrapAll<ComShape>(
        Enumerate<com::IHostShape>(object_.Get(), com::kIidHostShape, "selectedShapes"));
  }

 private:
  template <class Method>
  double Number(std::string_view operation, Method method) {
    // Calling through the member pointer is still a virtual call, so it reaches the slot declared
    // for that method, just as a direct call would.
    double value = 0;
    Check((object_.Get()->*method)(&value), operation);
    return value;
  }
};

class ComShapeList final : public ComObject<com::IHostShapeList, HostShapeList> {
 public:
  using ComObject::ComObject;
  std::unique_ptr<HostShape> item(const std::string& name) override {
    // The string stays ours during the call and is freed on return. A name the list lacks comes
    // back as a failed code and so as a HostError, not as a null pointer.
    Bstr wide(name);
    return std::make_unique<ComShape>(FetchObject<com::IHostShape>(
        "item", [&](com::IHostShape** out) { return object_->item(wide.Get(), out); }));
  }
  int32_t shapeCount() override {
    long count = 0;
    Check(object_->shapeCount(&count), "shapeCount");
    return static_cast<int32_t>(count);
  }
  std::unique_ptr<HostShapeRange> allShapes() override {
    return std::make_unique<ComShapeRange>(FetchObject<com::IHostShapeRange>(
        "allShapes", [&](com::IHostShapeRange** out) { return object_->allShapes(out); }));
  }
};

std::unique_ptr<HostShapeList> ComLayer::layerShapes() {
  return std::make_unique<ComShapeList>(FetchObject<com::IHostShapeList>(
      "layerShapes", [&](com::IHostShapeList** out) { return object_->layerShapes(out); }));
}

std::unique_ptr<HostShapeList> ComShape::childShapes() {
  return std::make_unique<ComShapeList>(FetchObject<com::IHostShapeList>(
      "childShapes", [&](com::IHostShapeList** out) { return object_->childShapes(out); }));
}

class ComLayerList final : public ComObject<com::IHostLayerList, HostLayerList> {
 public:
  using ComObject::ComObject;
  std::unique_ptr<HostLayer> item(const std::string& name) override {
    Bstr wide(name);
    return std::make_unique<ComLayer>(FetchObject<com::IHostLayer>(
        "item", [&](com::IHostLayer** out) { return object_->item(wide.Get(), out); }));
  }
  HostList<HostLayer> enumerate() override {
    return WrapAll<ComLayer>(
        Enumerate<com::IHostLayer>(object_.Get(), com::kIidHostLayer, "layers"));
  }
};

class ComPage final : public ComObject<com::IHostPage, HostPage> {
 public:
  using ComObject::ComObject;
  std::unique_ptr<HostLayerList> layers() override {
    return std::make_unique<ComLayerList>(FetchObject<com::IHostLayerList>(
        "layers", [&](com::IHostLayerList** out) { return object_->layers(out); }));
  }
  HostList<HostShape> pageShapes() override {
    // The page hands out a collection object first, and its elements are read in a second step.
    // The collection may be released on return because every shape holds its own reference.
    auto shapes = FetchObject<IDispatch>("pageShapes",
                                         [&](IDispatch** out) { return object_->pageShapes(out); });
    return WrapAll<ComShape>(
        Enumerate<com::IHostShape>(shapes.Get(), com::kIidHostShape, "pageShapes"));
  }
};

class ComDocument final : public ComObject<com::IHostDocument, HostDocument> {
 public:
  using ComObject::ComObject;
  void frameValueA(int32_t value) override { Check(object_->frameValueA(value), "frameValueA"); }
  void frameValueB(int32_t value) override { Check(object_->frameValueB(value), "frameValueB"); }
  void frameModeA(int32_t value) override { Check(object_->frameModeA(value), "frameModeA"); }
  void frameModeB(int32_t value) override { Check(object_->frameModeB(value), "frameModeB"); }
  std::unique_ptr<HostExportFilter> exportFile(const std::string& fileName, int32_t filterId,
                                               int32_t range, HostExportOptions* options,
                                               HostExtraOptions*) override {
    // Options can only be ones this binding made; the extra options always go empty.
    auto* comOptions = dynamic_cast<ComExportOptions*>(options);
    // The cast gives null both for absent options and for options of another class. Only the
    // second case is an error; absent options go to the host as a null pointer.
    if (options && !comOptions) {
      throw HostError("exportFile", "the export options belong to another host");
    }
    Bstr wide(fileName);
    return std::make_unique<ComExportFilter>(
        FetchObject<com::IHostExportFilter>("exportFile", [&](com::IHostExportFilter** out) {
          // The options pointer is only lent for the call, so the caller's wrapper keeps its
          // ownership.
          return object_->exportFile(wide.Get(), filterId, range,
                                     comOptions ? comOptions->Object() : nullptr, nullptr, out);
        }));
  }
};

class ComApplication final : public ComObject<com::IHostApplication, HostApplication> {
 public:
  using ComObject::ComObject;
  // Nothing is cached: every call asks the host again and returns a new wrapper, so a wrapper kept
  // from earlier need not match what is current now.
  std::unique_ptr<HostDocument> currentDocument() override {
    return std::make_unique<ComDocument>(FetchObject<com::IHostDocument>(
        "currentDocument",
        [&](com::IHostDocument** out) { return object_->currentDocument(out); }));
  }
  std::unique_ptr<HostPage> currentPage() override {
    return std::make_unique<ComPage>(FetchObject<com::IHostPage>(
        "currentPage", [&](com::IHostPage** out) { return object_->currentPage(out); }));
  }
  std::unique_ptr<HostShape> selectionShape() override {
    return std::make_unique<ComShape>(FetchObject<com::IHostShape>(
        "selectionShape", [&](com::IHostShape** out) { return object_->selectionShape(out); }));
  }
  std::unique_ptr<HostShapeRange> selectedShapes() override {
    return std::make_unique<ComShapeRange>(FetchObject<com::IHostShapeRange>(
        "selectedShapes",
        [&](com::IHostShapeRange** out) { return object_->selectedShapes(out); }));
  }
  std::unique_ptr<HostShape> currentShape() override {
    return std::make_unique<ComShape>(FetchObject<com::IHostShape>(
        "currentShape", [&](com::IHostShape** out) { return object_->currentShape(out); }));
  }
  std::unique_ptr<HostExportOptions> newExportOptions() override {
    return std::make_unique<ComExportOptions>(FetchObject<com::IHostExportOptions>(
        "newExportOptions",
        [&](com::IHostExportOptions** out) { return object_->newExportOptions(out); }));
  }
  std::string userDataFolder() override {
    return FetchText("userDataFolder", [&](BSTR* out) { return object_->userDataFolder(out); });
  }
};

}  // namespace

std::unique_ptr<HostApplication> CreateComHost() {
  ComPtr<com::IHostApplication> application;
  const HRESULT status =
      CoCreateInstance(com::kHostApplicationClass, nullptr, CLSCTX_SERVER, com::kIidHostApplication,
                       reinterpret_cast<void**>(application.Put()));
  // Checked by hand rather than through FetchObject so that the error can also name the class that
  // could not be created.
  if (FAILED(status) || !application) {
    // The class id is spelled out as text here and has to be kept in step with
    // kHostApplicationClass.
    throw HostError("CoCreateInstance",
                    "host application class "
                    "{0EAE0001-8583-4382-B9A1-4BDF347594AC}: " +
                        (FAILED(status) ? HResultText(status) : std::string("no object")));
  }
  return std::make_unique<ComApplication>(std::move(application));
}

std::unique_ptr<HostApplication> BindComHost(com::IHostApplication* application) {
  if (!application) throw HostError("BindComHost", "no application object");
  // ComPtr takes over a reference without adding one. This call gives it its own, so destroying
  // the wrapper leaves the caller's reference intact.
  application->AddRef();
  return std::make_unique<ComApplication>(ComPtr<com::IHostApplication>(application));
}

}  // namespace kerfline
