// The host's COM interfaces over the host interfaces: method table, For Each, members by name.
#include "host/com/standin/StandInObjects.h"

#include <oleauto.h>

#include <exception>
#include <iterator>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/com/ComObject.h"
#include "host/com/ComPtr.h"
#include "host/com/ComText.h"

namespace kerfline::standin {

namespace {

using com::ComPtr;
using Shared = std::shared_ptr<Session>;

// Counts every live object built on Counted, enumerators included. Objects may be made and
// released on different threads, so it is changed only through the Interlocked functions.
LONG gLive = 0;

// Answered only by the export options this server made, so that exportFile can take them back.
// {6B1C8E20-3F4A-4D7B-9C55-2E1A7F0B8D31}
constexpr IID kIidOwnExportOptions = {
    0x6B1C8E20, 0x3F4A, 0x4D7B, {0x9C, 0x55, 0x2E, 0x1A, 0x7F, 0x0B, 0x8D, 0x31}};

// The members reached by name; a member's DISPID is its place in this table plus one.
enum class Kind { kObject, kNumber, kProperty };
// One name in two encodings: the narrow one goes to the host interface, the wide one is compared
// with what an automation caller sends.
struct Member {
  std::string_view name;
  const wchar_t* wide;
  // Decides the route in Invoke: kObject goes to getObject, the other two are read with getNumber,
  // and only kProperty can be written.
  Kind kind;
};
// The order is part of the contract: position gives both the DISPID and the bit in the masks
// below. LeftX is at index 2, so its DISPID is 3 and its bit is 1u << 2. Inserting an entry
// anywhere but at the end shifts both for all entries after it, and the masks must then be changed
// too.
constexpr Member kMembers[] = {
    {"Shapes", L"Shapes", Kind::kObject},
    {"All", L"All", Kind::kObject},
    {"LeftX", L"LeftX", Kind::kNumber},
    {"RightX", L"RightX", Kind::kNumber},
    {"TopY", L"TopY", Kind::kNumber},
    {"BottomY", L"BottomY", Kind::kNumber},
    {"ScaleFactor", L"ScaleFactor", Kind::kProperty},
    {"PlotterUnits", L"PlotterUnits", Kind::kProperty},
    {"CurveResolution", L"CurveResolution", Kind::kProperty},
    {"RemoveHiddenLines", L"RemoveHiddenLines", Kind::kProperty},
    {"AutomaticWeld", L"AutomaticWeld", Kind::kProperty},
};
// Bit 1 is clear, so a shape or range answers Shapes but not All.
constexpr unsigned kShapeReads = 0b111101;  // Shapes and the four bounds
constexpr unsigned kAnyReads = 0b111111;    // whatever Shapes or All gave
// Bits 6 to 10, ScaleFactor to AutomaticWeld, which callers see as DISPIDs 7 to 11.
constexpr unsigned kFilterProperties = 0b11111000000;

// A written value in the type the host interface takes.
HostValue ValueOf(std::string_view name, VARIANT& given) {
  // Works on a copy, so the conversion below never alters the caller's argument. The copy has to
  // be cleared on each way out once it is filled.
  VARIANT value;
  VariantInit(&value);
  // Scripts often pass variables by reference. VariantCopyInd follows the reference, so the switch
  // sees the plain type without VT_BYREF.
  if (FAILED(VariantCopyInd(&value, &given))) {
    throw HostError(std::string(name), "the value cannot be read");
  }
  HostValue result;
  // Booleans and 16-bit integers keep their own type; everything else must convert to a double. A
  // VT_I4 of 5 arrives as 5.0, while a VT_I2 of 5 stays an int16_t, and text that is no number
  // throws.
  switch (V_VT(&value)) {
    case VT_BOOL: result = V_BOOL(&value) != VARIANT_FALSE; break;
    case VT_I2: result = static_cast<int16_t>(V_I2(&value)); break;
    default:
      if (FAILED(VariantChangeType(&value, &value, 0, VT_R8))) {
        VariantClear(&value);
        throw HostError(std::string(name), "type mismatch: a number is needed");
      }
      result = V_R8(&value);
  }
  VariantClear(&value);
  return result;
}

// Every object this server hands out keeps the module loaded while it lives.
template <class I>
class Counted : public com::RefCounted<I> {
 public:
  // Counting in the base class keeps the balance even when a derived constructor throws: the base
  // destructor then runs and takes the count back.
  Counted() { InterlockedIncrement(&gLive); }
  ~Counted() override { InterlockedDecrement(&gLive); }
};

// IUnknown and IDispatch of one interface I, and the guards every call runs under: a host
// error becomes a failed HRESULT, and the session hears of every call.
template <class I>
class Object : public Counted<I> {
 public:
  // The IID is kept by reference, not copied, so pass only one that lives as long as the module,
  // such as the IID constants used by the derived classes.
  Object(const IID& iid, Shared session) : iid_(iid), session_(std::move(session)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    // The last test lets a derived class admit an extra IID, as ExportOptionsObject does to
    // recognise its own kind.
    return this->Answer(IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
                            IsEqualIID(iid, iid_) || Answers(iid),
                        out);
  }

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    // Zero says there is no type information, so callers must find members through GetIDsOfNames;
    // GetTypeInfo accordingly refuses every index.
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return DISP_E_BADINDEX;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                          DISPID* ids) override {
    if (!names || !ids || count == 0) return E_INVALIDARG;
    // All ids start as unknown because only names[0] can be a member; the rest would be argument
    // names. Asking for ScaleFactor plus one argument name gives ids[0] = 7, ids[1] =
    // DISPID_UNKNOWN and DISP_E_UNKNOWNNAME.
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    // Only members this object claims are searched, so a known name on the wrong kind of object is
    // reported as unknown.
    const unsigned mask = Members();
    for (size_t i = 0; i < std::size(kMembers); ++i) {
      // Automation names are matched without regard to letter case.
      if ((mask & (1u << i)) && names[0] && lstrcmpiW(names[0], kMembers[i].wide) == 0) {
        ids[0] = static_cast<DISPID>(i + 1);
        // None of the members takes named arguments.
        return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
      }
    }
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* parameters,
                                   VARIANT* result, EXCEPINFO* exception, UINT*) override {
    if (!IsEqualIID(iid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    const UINT arguments = parameters ? parameters->cArgs : 0;
    // The enumerator's DISPID is negative and has no place in the table, so it must be handled
    // before the range check below.
    if (id == DISPID_NEWENUM) {
      if (!(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) return DISP_E_MEMBERNOTFOUND;
      if (arguments != 0) return DISP_E_BADPARAMCOUNT;
      if (!result) return E_POINTER;
      IUnknown* enumerator = nullptr;
      const HRESULT status = Dispatched(exception, [&] { enumerator = Enumerate(); });
      if (status == S_OK) {
        // The object is no collection. This can only be told after Enumerate has run, so the
        // session has already been notified.
        if (!enumerator) return DISP_E_MEMBERNOTFOUND;
        VariantInit(result);
        V_VT(result) = VT_UNKNOWN;
        // The single reference from Enumerate passes to the caller with the variant. The result is
        // written only on success, and its earlier contents are overwritten without being freed.
        V_UNKNOWN(result) = enumerator;
      }
      return status;
    }
    // The range is tested before the shift and the table lookup, which both need id - 1 to be a
    // valid index. A member outside this object's mask is refused even if the caller guessed its
    // DISPID.
    if (id < 1 || static_cast<size_t>(id) > std::size(kMembers) ||
        !(Members() & (1u << (id - 1)))) {
      return DISP_E_MEMBERNOTFOUND;
    }
    const Member& member = kMembers[id - 1];
    // The pointer is used unchecked, so a class that returns a non-zero mask from Members must
    // override Target as well.
    HostDispatch& target = *Target();
    if (flags & DISPATCH_PROPERTYPUT) {
      if (member.kind != Kind::kProperty) return DISP_E_MEMBERNOTFOUND;
      if (arguments != 1) return DISP_E_BADPARAMCOUNT;
      // By automation convention a property put carries its new value as one argument named
      // DISPID_PROPERTYPUT; any other shape is rejected before the host is touched.
      if (parameters->cNamedArgs != 1 || parameters->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) {
        return DISP_E_PARAMNOTOPTIONAL;
      }
      // ValueOf is called inside the body so that a type mismatch it throws becomes a failed
      // HRESULT instead of crossing the COM boundary.
      return Dispatched(exception, [&] {
        target.putProperty(member.name, ValueOf(member.name, parameters->rgvarg[0]));
      });
    }
    // A put by reference alone also ends here, since only DISPATCH_PROPERTYPUT was accepted above.
    if (!(flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD))) return DISP_E_MEMBERNOTFOUND;
    if (arguments != 0) return DISP_E_BADPARAMCOUNT;
    if (member.kind == Kind::kObject) {
      IDispatch* object = nullptr;
      const HRESULT status =
          Dispatched(exception, [&] { object = WrapDispatch(target.getObject(member.name)); });
      if (status == S_OK) {
        // A caller may ignore the result. The host is still called, but the new object's only
        // reference must then be dropped here, or it would stay alive and keep the module loaded.
        if (result) {
          VariantInit(result);
          V_VT(result) = VT_DISPATCH;
          V_DISPATCH(result) = object;
        } else {
          object->Release();
        }
      }
      return status;
    }
    // Reached by bounds and by properties alike; both are read as a double.
    double number = 0;
    const HRESULT status = Dispatched(exception, [&] { number = target.getNumber(member.name); });
    if (status == S_OK && result) {
      VariantInit(result);
      V_VT(result) = VT_R8;
      V_R8(result) = number;
    }
    return status;
  }

 protected:
  // The members this object answers by name (bits of kMembers) and the host object behind them.
  virtual unsigned Members() const { return 0; }
  // Borrowed: the object keeps ownership, and Invoke uses the pointer only during the call.
  virtual HostDispatch* Target() { return nullptr; }
  // For Each: an IEnumVARIANT with one reference, or nullptr when the object is no collection.
  virtual IUnknown* Enumerate() { return nullptr; }
  virtual bool Answers(REFIID) const { return false; }

  // A call through the method table.
  template <class Body>
  HRESULT Run(Body&& body) noexcept {
    // No exception may leave a COM method, so each becomes an HRESULT here. The method table has
    // no place for a message, so the text of a host error is lost and the caller sees only E_FAIL.
    HRESULT status = S_OK;
    try {
      body();
    } catch (const std::bad_alloc&) {
      status = E_OUTOFMEMORY;
    } catch (...) {
      status = E_FAIL;
    }
    // Placed after the handlers so that it runs for failed calls too: a call may have changed
    // something before it failed.
    session_->AfterCall();
    return status;
  }

  // A call whose result is a new object for *out.
  template <class T, class Make>
  HRESULT Hand(T** out, Make&& make) noexcept {
    // Checked outside Run, so a null out pointer reaches neither the host nor the session. The
    // pointer is then nulled first, so a make that throws leaves the caller with nullptr and not a
    // stale value.
    if (!out) return E_POINTER;
    *out = nullptr;
    return Run([&] { *out = make(); });
  }

  template <class Read>
  HRESULT Text(BSTR* out, Read&& read) noexcept {
    if (!out) return E_POINTER;
    *out = nullptr;
    return Run([&] {
      *out = com::BstrFromAnsi(read());
      // A null BSTR would look like an empty string to the caller, so a failed allocation is
      // turned into E_OUTOFMEMORY through Run.
      if (!*out) throw std::bad_alloc();
    });
  }

  // A call through Invoke: the host's description of a failure goes into the EXCEPINFO.
  template <class Body>
  HRESULT Dispatched(EXCEPINFO* exception, Body&& body) noexcept {
    // The twin of Run for late-bound callers. With an EXCEPINFO the error text travels in it and
    // the status is DISP_E_EXCEPTION; without one the same failure is a bare E_FAIL.
    HRESULT status = S_OK;
    try {
      // The handler order matters: bad_alloc is itself a std::exception, so it must be caught
      // first to keep its own status and to avoid building strings when memory is short.
      body();
    } catch (const std::bad_alloc&) {
      status = E_OUTOFMEMORY;
    } catch (const std::exception& error) {
      status = E_FAIL;
      if (exception) {
        *exception = {};
        // The error is given in scode and wCode stays zero, since an EXCEPINFO carries one or the
        // other. The two strings belong to the caller, who frees them.
        exception->scode = E_FAIL;
        exception->bstrSource = com::BstrFromAnsi("Kerfline host stand-in");
        exception->bstrDescription = com::BstrFromAnsi(error.what());
        status = DISP_E_EXCEPTION;
      }
    } catch (...) {
      status = E_FAIL;
    }
    session_->AfterCall();
    return status;
  }

  // Defined further down, once the Wrap functions and DispatchObject are declared.
  IDispatch* WrapDispatch(std::unique_ptr<HostDispatch> object);

  const IID& iid_;
  // Shared by each object reached from one application, so the session lasts until the last of
  // them goes. As a base member it is destroyed after the derived class's host object.
  Shared session_;
};

// For Each over a list of objects taken when the enumeration starts.
class Enumerator final : public Counted<IEnumVARIANT> {
 public:
  // Built on Counted and not on Object: stepping through the list makes no host call, so there is
  // no session to tell.
  explicit Enumerator(std::vector<ComPtr<IDispatch>> items, size_t position = 0)
      : items_(std::move(items)), position_(position) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return Answer(IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IEnumVARIANT), out);
  }
  HRESULT STDMETHODCALLTYPE Next(ULONG count, VARIANT* items, ULONG* fetched) override {
    if (!items) return E_POINTER;
    // With more than one item asked for, the caller could not tell how many slots were filled
    // without fetched; for a single item the return code is enough.
    if (count > 1 && !fetched) return E_INVALIDARG;
    ULONG given = 0;
    // With three items, Next(2) gives two and S_OK; a second Next(2) gives one, sets fetched to 1
    // and returns S_FALSE, which ends a For Each.
    for (; given < count && position_ < items_.size(); ++given, ++position_) {
      IDispatch* item = items_[position_].Get();
      // The caller will clear the variant and so release the item; the list needs to keep its own
      // reference for Reset and Clone.
      item->AddRef();
      VariantInit(&items[given]);
      V_VT(&items[given]) = VT_DISPATCH;
      V_DISPATCH(&items[given]) = item;
    }
    if (fetched) *fetched = given;
    return given == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    // Comparing with what is left keeps position_ from passing the end or overflowing. With five
    // items at position 3, Skip(4) moves to 5 and returns S_FALSE.
    const size_t left = items_.size() - position_;
    position_ += count < left ? count : left;
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    // Starts again over the same list; the host is not asked for a new one.
    position_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // The clone copies the list and the position, then moves on its own, though both hand out the
    // same objects. It does not run under Run, so it catches the allocation failure itself.
    try {
      *out = new Enumerator(items_, position_);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

 private:
  std::vector<ComPtr<IDispatch>> items_;
  size_t position_;
};

using Items = std::vector<ComPtr<IDispatch>>;

// Declared ahead because WrapAll and WrapDispatch need them before the wrapper classes exist. Each
// returns a new object with one reference for the caller.
com::IHostLayer* Wrap(std::unique_ptr<HostLayer> layer, const Shared& session);
com::IHostShape* Wrap(std::unique_ptr<HostShape> shape, const Shared& session);
com::IHostShapeList* Wrap(std::unique_ptr<HostShapeList> list, const Shared& session);
com::IHostShapeRange* Wrap(std::unique_ptr<HostShapeRange> range, const Shared& session);

template <class T>
Items WrapAll(HostList<T> objects, const Shared& session) {
  Items items;
  // Reserving first matters for ownership: were emplace_back to fail while growing, the raw
  // pointer Wrap had just returned would be lost.
  items.reserve(objects.size());
  for (auto& object : objects) items.emplace_back(Wrap(std::move(object), session));
  return items;
}

// Whatever a member read by name gave that is neither a shape nor a range (Shapes).
class DispatchObject final : public Object<IDispatch> {
 public:
  DispatchObject(std::unique_ptr<HostDispatch> host, Shared session)
      : Object(IID_IDispatch, std::move(session)), host_(std::move(host)) {}

 protected:
  // Claims these names without asking the host object; whether it can serve one shows only when
  // Invoke calls it.
  unsigned Members() const override { return kAnyReads; }
  HostDispatch* Target() override { return host_.get(); }

 private:
  std::unique_ptr<HostDispatch> host_;
};

// Picks the wrapper by the host object's run-time type, so a caller can query the result for the
// typed interface and not just IDispatch.
template <class I>
IDispatch* Object<I>::WrapDispatch(std::unique_ptr<HostDispatch> object) {
  // A range or a shape keeps its own interface (Shapes.All is a range).
  if (auto* range = dynamic_cast<HostShapeRange*>(object.get())) {
    // Ownership must leave object before the new unique_ptr takes the same pointer, or both would
    // delete it.
    object.release();
    return Wrap(std::unique_ptr<HostShapeRange>(range), session_);
  }
  if (auto* shape = dynamic_cast<HostShape*>(object.get())) {
    object.release();
    return Wrap(std::unique_ptr<HostShape>(shape), session_);
  }
  return new DispatchObject(std::move(object), session_);
}

// The enumerable shapes of a page, as they were when pageShapes was called.
class ShapeCollection final : public Object<IDispatch> {
 public:
  ShapeCollection(Items items, Shared session)
      : Object(IID_IDispatch, std::move(session)), items_(std::move(items)) {}

 protected:
  // Each loop gets its own copy of the stored list, so nested For Each loops do not disturb each
  // other's position.
  IUnknown* Enumerate() override { return new Enumerator(items_); }

 private:
  Items items_;
};

class ExportOptionsObject final : public Object<com::IHostExportOptions> {
 public:
  ExportOptionsObject(std::unique_ptr<HostExportOptions> host, Shared session)
      : Object(com::kIidHostExportOptions, std::move(session)), host_(std::move(host)) {}
  // VARIANT_TRUE is -1, but any non-zero value is taken as true.
  HRESULT STDMETHODCALLTYPE setOptionFlag(VARIANT_BOOL value) override {
    return Run([&] { host_->setOptionFlag(value != VARIANT_FALSE); });
  }
  HostExportOptions* Host() const { return host_.get(); }

  // The host options behind options, which must be ones of this server; nullptr for none.
  static HostExportOptions* Own(com::IHostExportOptions* options) {
    // No options is a valid request and reaches the host as nullptr.
    if (!options) return nullptr;
    void* own = nullptr;
    // Asking for the private IID is how a foreign implementation is told apart: the downcast below
    // is valid only for an ExportOptionsObject.
    if (FAILED(options->QueryInterface(kIidOwnExportOptions, &own)) || !own) {
      throw HostError("exportFile", "the export options come from another host");
    }
    // The cast from void* goes through the interface type so that the step down to the class can
    // adjust the address if needed.
    auto* object = static_cast<ExportOptionsObject*>(static_cast<com::IHostExportOptions*>(own));
    object->Release();  // the caller still holds its own reference
    // Borrowed from the wrapper, so it is valid only while the caller keeps its reference to
    // options.
    return object->Host();
  }

 protected:
  bool Answers(REFIID iid) const override { return IsEqualIID(iid, kIidOwnExportOptions); }

 private:
  std::unique_ptr<HostExportOptions> host_;
};

class ExportFilterObject final : public Object<com::IHostExportFilter> {
 public:
  ExportFilterObject(std::unique_ptr<HostExportFilter> host, Shared session)
      : Object(com::kIidHostExportFilter, std::move(session)), host_(std::move(host)) {}
  HRESULT STDMETHODCALLTYPE finish() override {
    return Run([&] { host_->finish(); });
  }

 protected:
  // The settings are written late-bound through Invoke, while finish is called through the method
  // table.
  unsigned Members() const override { return kFilterProperties; }
  HostDispatch* Target() override { return host_.get(); }

 private:
  std::unique_ptr<HostExportFilter> host_;
};

// Holds its host object and the session but not the object it came from, so the caller may release
// the parent first. The other wrappers follow the same pattern.
class LayerObject final : public Object<com::IHostLayer> {
 public:
  LayerObject(std::unique_ptr<HostLayer> host, Shared session)
      : Object(com::kIidHostLayer, std::move(session)), host_(std::move(host)) {}
  HRESULT STDMETHODCALLTYPE layerName(BSTR* name) override {
    return Text(name, [&] { return host_->layerName(); });
  }
  HRESULT STDMETHODCALLTYPE layerShapes(com::IHostShapeList** shapes) override {
    return Hand(shapes, [&] { return Wrap(host_->layerShapes(), session_); });
  }
  HRESULT STDMETHODCALLTYPE setIncluded(VARIANT_BOOL included) override {
    return Run([&] { host_->setIncluded(included != VARIANT_FALSE); });
  }

 private:
  std::unique_ptr<HostLayer> host_;
};

class ShapeObject final : public Object<com::IHostShape> {
 public:
  ShapeObject(std::unique_ptr<HostShape> host, Shared session)
      : Object(com::kIidHostShape, std::move(session)), host_(std::move(host)) {}
  HRESULT STDMETHODCALLTYPE shapeName(BSTR* name) override {
    return Text(name, [&] { return host_->shapeName(); });
  }
  HRESULT STDMETHODCALLTYPE childShapes(com::IHostShapeList** shapes) override {
    return Hand(shapes, [&] { return Wrap(host_->childShapes(), session_); });
  }
  HRESULT STDMETHODCALLTYPE shapeLayer(com::IHostLayer** layer) override {
    return Hand(layer, [&] { return Wrap(host_->shapeLayer(), session_); });
  }

 protected:
  unsigned Members() const override { return kShapeReads; }
  HostDispatch* Target() override { return host_.get(); }

 private:
  std::unique_ptr<HostShape> host_;
};

class ShapeListObject final : public Object<com::IHostShapeList> {
 public:
  ShapeListObject(std::unique_ptr<HostShapeList> host, Shared session)
      : Object(com::kIidHostShapeList, std::move(session)), host_(std::move(host)) {}
  HRESULT STDMETHODCALLTYPE item(BSTR name, com::IHostShape** shape) override {
    // The name is converted inside the body, so a failure there is also turned into an HRESULT.
    return Hand(shape, [&] { return Wrap(host_->item(com::AnsiFromBstr(name)), session_); });
  }
  HRESULT STDMETHODCALLTYPE shapeCount(long* count) override {
    // Unlike Hand, the counts and numbers are not reset first: after a failed call the caller's
    // variable keeps its old value.
    if (!count) return E_POINTER;
    return Run([&] { *count = host_->shapeCount(); });
  }
  HRESULT STDMETHODCALLTYPE allShapes(com::IHostShapeRange** range) override {
    return Hand(range, [&] { return Wrap(host_->allShapes(), session_); });
  }

 private:
  std::unique_ptr<HostShapeList> host_;
};

class ShapeRangeObject final : public Object<com::IHostShapeRange> {
 public:
  ShapeRangeObject(std::unique_ptr<HostShapeRange> host, Shared session)
      : Object(com::kIidHostShapeRange, std::move(session)), host_(std::move(host)) {}
  HRESULT STDMETHODCALLTYPE shapeCount(long* count) override {
    if (!count) return E_POINTER;
    return Run([&] { *count = host_->shapeCount(); });
  }
  HRESULT STDMETHODCALLTYPE positionX(double* x) override {
    return Number(x, &HostShapeRange::positionX);
  }
  HRESULT STDMETHODCALLTYPE positionY(double* y) override {
    return Number(y, &HostShapeRange::positionY);
  }
  HRESULT STDMETHODCALLTYPE rangeWidth(double* width) override {
    return Number(width, &HostShapeRange::rangeWidth);
  }
  HRESULT STDMETHODCALLTYPE rangeHeight(double* height) override {
    return Number(height, &HostShapeRange::rangeHeight);
  }

 protected:
  unsigned Members() const override { return kShapeReads; }
  HostDispatch* Target() override { return host_.get(); }
  // The host is asked afresh for each enumeration and each shape gets a new wrapper; the list is
  // then fixed for that loop.
  IUnknown* Enumerate() override { return new Enumerator(WrapAll(host_->enumerate(), session_)); }

 private:
  // Shared by the four measurements, which differ only in the host method passed in. The get() is
  // needed because unique_ptr has no ->* operator.
  HRESULT Number(double* out, double (HostShapeRange::*read)()) noexcept {
    if (!out) return E_POINTER;
    return Run([&] { *out = (host_.get()->*read)(); });
  }

  std::unique_ptr<HostShapeRange> host_;
};

class LayerListObject final : public Object<com::IHostLayerList> {
 public:
  LayerListObject(std::unique_ptr<HostLayerList> host, Shared session)
      : Object(com::kIidHostLayerList, std::move(session)), host_(std::move(host)) {}
  HRESULT STDMETHODCALLTYPE item(BSTR name, com::IHostLayer** layer) override {
    return Hand(layer, [&] { return Wrap(host_->item(com::AnsiFromBstr(name)), session_); });
  }

 protected:
  IUnknown* Enumerate() override { return new Enumerator(WrapAll(host_->enumerate(), session_)); }

 private:
  std::unique_ptr<HostLayerList> host_;
};

class PageObject final : public Object<com::IHostPage> {
 public:
  PageObject(std::unique_ptr<HostPage> host, Shared session)
      : Object(com::kIidHostPage, std::move(session)), host_(std::move(host)) {}
  HRESULT STDMETHODCALLTYPE layers(com::IHostLayerList** layers) override {
    return Hand(layers, [&] { return new LayerListObject(host_->layers(), session_); });
  }
  HRESULT STDMETHODCALLTYPE pageShapes(IDispatch** shapes) override {
    // Every shape is wrapped now, not during the loop, so a large page pays its whole cost in this
    // call.
    return Hand(shapes, [&] {
      return new ShapeCollection(WrapAll(host_->pageShapes(), session_), session_);
    });
  }

 private:
  std::unique_ptr<HostPage> host_;
};

class DocumentObject final : public Object<com::IHostDocument> {
 public:
  DocumentObject(std::unique_ptr<HostDocument> host, Shared session)
      : Object(com::kIidHostDocument, std::move(session)), host_(std::move(host)) {}
  HRESULT STDMETHODCALLTYPE frameModeA(long value) override {
    // The four frame calls pass their value on unchanged; no range is checked here.
    return Run([&] { host_->frameModeA(value); });
  }
  HRESULT STDMETHODCALLTYPE frameModeB(long value) override {
    return Run([&] { host_->frameModeB(value); });
  }
  HRESULT STDMETHODCALLTYPE frameValueA(long value) override {
    return Run([&] { host_->frameValueA(value); });
  }
  HRESULT STDMETHODCALLTYPE frameValueB(long value) override {
    return Run([&] { host_->frameValueB(value); });
  }
  // The extra options are always empty: none are passed on.
  HRESULT STDMETHODCALLTYPE exportFile(BSTR fileName, long filterId, long range,
                                       com::IHostExportOptions* options, com::IHostExtraOptions*,
                                       com::IHostExportFilter** filter) override {
    // Foreign options make Own throw before the host's exportFile runs, so the caller gets E_FAIL
    // and a null filter. The options are only lent to the host for the call; the returned filter
    // is owned by its new wrapper.
    return Hand(filter, [&] {
      auto made = host_->exportFile(com::AnsiFromBstr(fileName), filterId, range,
                                    ExportOptionsObject::Own(options), nullptr);
      return new ExportFilterObject(std::move(made), session_);
    });
  }

 private:
  std::unique_ptr<HostDocument> host_;
};

// The root from which callers reach the other objects. Getters build a new wrapper on every call,
// so two calls to currentDocument give different COM objects, and comparing their IUnknown
// pointers says nothing about the host documents.
class ApplicationObject final : public Object<com::IHostApplication> {
 public:
  ApplicationObject(std::unique_ptr<HostApplication> host, Shared session)
      : Object(com::kIidHostApplication, std::move(session)), host_(std::move(host)) {}
  HRESULT STDMETHODCALLTYPE currentDocument(com::IHostDocument** document) override {
    return Hand(document, [&] { return new DocumentObject(host_->currentDocument(), session_); });
  }
  HRESULT STDMETHODCALLTYPE currentPage(com::IHostPage** page) override {
    return Hand(page, [&] { return new PageObject(host_->currentPage(), session_); });
  }
  HRESULT STDMETHODCALLTYPE selectionShape(com::IHostShape** shape) override {
    return Hand(shape, [&] { return Wrap(host_->selectionShape(), session_); });
  }
  HRESULT STDMETHODCALLTYPE selectedShapes(com::IHostShapeRange** range) override {
    return Hand(range, [&] { return Wrap(host_->selectedShapes(), session_); });
  }
  HRESULT STDMETHODCALLTYPE currentShape(com::IHostShape** shape) override {
    return Hand(shape, [&] { return Wrap(host_->currentShape(), session_); });
  }
  HRESULT STDMETHODCALLTYPE newExportOptions(com::IHostExportOptions** options) override {
    return Hand(options,
                [&] { return new ExportOptionsObject(host_->newExportOptions(), session_); });
  }
  HRESULT STDMETHODCALLTYPE userDataFolder(BSTR* folder) override {
    return Text(folder, [&] { return host_->userDataFolder(); });
  }

 private:
  std::unique_ptr<HostApplication> host_;
};

// The host result is taken before the object is made, so that a failing call makes none.
com::IHostLayer* Wrap(std::unique_ptr<HostLayer> layer, const Shared& session) {
  return new LayerObject(std::move(layer), session);
}
com::IHostShape* Wrap(std::unique_ptr<HostShape> shape, const Shared& session) {
  return new ShapeObject(std::move(shape), session);
}
com::IHostShapeList* Wrap(std::unique_ptr<HostShapeList> list, const Shared& session) {
  return new ShapeListObject(std::move(list), session);
}
com::IHostShapeRange* Wrap(std::unique_ptr<HostShapeRange> range, const Shared& session) {
  return new ShapeRangeObject(std::move(range), session);
}

}  // namespace

// Runs outside Run and Hand: an allocation failure leaves as an exception, which the caller has to
// handle.
com::IHostApplication* ServeApplication(std::unique_ptr<HostApplication> host,
                                        std::shared_ptr<Session> session) {
  return new ApplicationObject(std::move(host), std::move(session));
}

// Exchanging 0 for 0 changes nothing and returns the current count as one atomic read.
long LiveObjects() noexcept { return InterlockedCompareExchange(&gLive, 0, 0); }

}  // namespace kerfline::standin
