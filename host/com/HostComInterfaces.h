// The drawing program's COM interfaces as Kerfline calls them: ids, method-table slots, types.
//
// This header is the one description of the host's automation interface that Kerfline relies
// on. The binding (HostCom_win.cpp) calls through it, and a stand-in host implements it, so the
// two can never disagree about where a method sits or what it takes.
//
// Layout. Every interface is a dual interface: it derives from IDispatch, so slots 0 to 6 of
// its method table are QueryInterface, AddRef, Release, GetTypeInfoCount, GetTypeInfo,
// GetIDsOfNames and Invoke. The methods below are declared in slot order, one declaration a
// slot, and each named method sits at the slot written in front of it. Slots the toolbar never
// calls are filled with placeholders (`Reserved<slot>`) that answer E_NOTIMPL; an
// implementation inherits them and overrides only the named methods. Nothing else may be
// declared in these classes (no destructor, no overloads), or the slots would move. The test
// tests/window/HostComTest_win.cpp calls every named method by its raw slot number.
//
// Calling convention: STDMETHODCALLTYPE (stdcall on i686, the one convention on x86_64).
// Every method returns an HRESULT; results come back through the last, out parameter.
//
// Types.
// - Texts are BSTR. An [in] BSTR stays the caller's; an [out] BSTR* is allocated by the callee
//   with SysAllocString and freed by the caller with SysFreeString.
// - Whole numbers are long (32 bits), lengths double in millimetres once the document frame has
//   been reset, flags VARIANT_BOOL (VARIANT_TRUE / VARIANT_FALSE).
// - An object comes back as an [out] pointer of the declared interface, AddRef'ed by the callee
//   and released by the caller. It must already be that interface: the caller calls its slots
//   at once, without QueryInterface. S_OK with a null pointer counts as a failure.
// - An [in] object pointer is borrowed for the call; the extra options of exportFile are always
//   passed as a null pointer.
//
// Enumerations. Where an interface is "enumerable", its IDispatch answers Invoke of
// DISPID_NEWENUM (-4, flags DISPATCH_METHOD | DISPATCH_PROPERTYGET, no arguments) with a VARIANT
// holding an IUnknown or IDispatch that yields IEnumVARIANT on QueryInterface. Each element is a
// VT_DISPATCH (or VT_UNKNOWN) VARIANT whose object yields the element interface (IHostLayer,
// IHostShape) on QueryInterface with that interface's id. Elements come in the host's order.
//
// Members by name. A few members are reached by name through IDispatch (GetIDsOfNames with one
// name, then Invoke), never through the method table:
// - reads (flags DISPATCH_PROPERTYGET | DISPATCH_METHOD, no arguments) on a shape or a shape
//   range: `Shapes` and `All` give a VT_DISPATCH object; `LeftX`, `RightX`, `TopY`, `BottomY`
//   give a number (any VARIANT that converts to VT_R8);
// - property writes (flags DISPATCH_PROPERTYPUT, one argument named DISPID_PROPERTYPUT) on the
//   export filter: `ScaleFactor` (VT_R8), `PlotterUnits` (VT_I2 or VT_R8), `CurveResolution`
//   (VT_R8), `RemoveHiddenLines` and `AutomaticWeld` (VT_BOOL). The binding passes the value
//   in the VARIANT type the job gives it.
// A failure is reported as a failed HRESULT; with DISP_E_EXCEPTION the EXCEPINFO's description
// is shown in the error that Kerfline raises.
//
// Texts cross the binding in the system's ANSI code page, as the program's file calls use it.
#pragma once

#include <windows.h>
#include <oaidl.h>

namespace kerfline::com {

// The class Kerfline creates with CoCreateInstance (CLSCTX_SERVER), asking for IHostApplication.
inline constexpr CLSID kHostApplicationClass = {
    0x0EAE0001, 0x8583, 0x4382, {0xB9, 0xA1, 0x4B, 0xDF, 0x34, 0x75, 0x94, 0xAC}};

inline constexpr IID kIidHostApplication = {
    0x398C0002, 0x8D24, 0x11D2, {0x89, 0xE7, 0x00, 0x00, 0x86, 0x1E, 0xBB, 0xD6}};
// The other interfaces share one pattern: {398C00nn-8583-4382-B9A1-4BDF347594AC}.
#define KERFLINE_HOST_IID(nn)                                                             \
  {                                                                                       \
    0x398C0000 + (nn), 0x8583, 0x4382, { 0xB9, 0xA1, 0x4B, 0xDF, 0x34, 0x75, 0x94, 0xAC } \
  }
inline constexpr IID kIidHostDocument = KERFLINE_HOST_IID(0x17);
inline constexpr IID kIidHostPage = KERFLINE_HOST_IID(0x3B);
inline constexpr IID kIidHostLayerList = KERFLINE_HOST_IID(0x34);
inline constexpr IID kIidHostLayer = KERFLINE_HOST_IID(0x33);
inline constexpr IID kIidHostShape = KERFLINE_HOST_IID(0x50);
inline constexpr IID kIidHostShapeList = KERFLINE_HOST_IID(0x52);
inline constexpr IID kIidHostShapeRange = KERFLINE_HOST_IID(0x51);
inline constexpr IID kIidHostExportOptions = KERFLINE_HOST_IID(0x76);
inline constexpr IID kIidHostExtraOptions = KERFLINE_HOST_IID(0x7A);
#undef KERFLINE_HOST_IID
inline constexpr IID kIidHostExportFilter = {
    0xF5200000, 0x8D23, 0x0002, {0x89, 0xE7, 0x00, 0x00, 0x86, 0x1E, 0xBB, 0xD6}};

// A slot the toolbar never calls.
#define KERFLINE_COM_RESERVED(slot) \
  virtual HRESULT STDMETHODCALLTYPE Reserved##slot() { return E_NOTIMPL; }

class IHostDocument;
class IHostPage;
class IHostLayerList;
class IHostLayer;
class IHostShape;
class IHostShapeList;
class IHostShapeRange;
class IHostExportOptions;
class IHostExtraOptions;
class IHostExportFilter;

// The running drawing program.
class IHostApplication : public IDispatch {
 public:
  KERFLINE_COM_RESERVED(7)
  KERFLINE_COM_RESERVED(8) KERFLINE_COM_RESERVED(9) KERFLINE_COM_RESERVED(10)
      KERFLINE_COM_RESERVED(11)
      /* 12 */ virtual HRESULT STDMETHODCALLTYPE currentDocument(IHostDocument** document) = 0;
  /* 13 */ virtual HRESULT STDMETHODCALLTYPE currentPage(IHostPage** page) = 0;
  KERFLINE_COM_RESERVED(14)
  KERFLINE_COM_RESERVED(15) KERFLINE_COM_RESERVED(16) KERFLINE_COM_RESERVED(17)
      KERFLINE_COM_RESERVED(18) KERFLINE_COM_RESERVED(19) KERFLINE_COM_RESERVED(20)
          KERFLINE_COM_RESERVED(21) KERFLINE_COM_RESERVED(22) KERFLINE_COM_RESERVED(23)
              KERFLINE_COM_RESERVED(24) KERFLINE_COM_RESERVED(25) KERFLINE_COM_RESERVED(26)
                  KERFLINE_COM_RESERVED(27) KERFLINE_COM_RESERVED(28) KERFLINE_COM_RESERVED(29)
                      KERFLINE_COM_RESERVED(30) KERFLINE_COM_RESERVED(31) KERFLINE_COM_RESERVED(32)
                          KERFLINE_COM_RESERVED(33) KERFLINE_COM_RESERVED(34)
                              KERFLINE_COM_RESERVED(35) KERFLINE_COM_RESERVED(36)
                                  KERFLINE_COM_RESERVED(37) KERFLINE_COM_RESERVED(38)
                                      KERFLINE_COM_RESERVED(39) KERFLINE_COM_RESERVED(40)
                                          KERFLINE_COM_RESERVED(41) KERFLINE_COM_RESERVED(42)
                                              KERFLINE_COM_RESERVED(43) KERFLINE_COM_RESERVED(44)
      // Its child shapes (childShapes) are the selected objects.
      /* 45 */ virtual HRESULT STDMETHODCALLTYPE selectionShape(IHostShape** shape) = 0;
  KERFLINE_COM_RESERVED(46)
  KERFLINE_COM_RESERVED(47)
      /* 48 */ virtual HRESULT STDMETHODCALLTYPE selectedShapes(IHostShapeRange** range) = 0;
  KERFLINE_COM_RESERVED(49)
  KERFLINE_COM_RESERVED(50)
      /* 51 */ virtual HRESULT STDMETHODCALLTYPE currentShape(IHostShape** shape) = 0;
  KERFLINE_COM_RESERVED(52)
  KERFLINE_COM_RESERVED(53) KERFLINE_COM_RESERVED(54) KERFLINE_COM_RESERVED(55)
      KERFLINE_COM_RESERVED(56) KERFLINE_COM_RESERVED(57) KERFLINE_COM_RESERVED(58)
          KERFLINE_COM_RESERVED(59) KERFLINE_COM_RESERVED(60) KERFLINE_COM_RESERVED(61)
              KERFLINE_COM_RESERVED(62) KERFLINE_COM_RESERVED(63) KERFLINE_COM_RESERVED(64)
                  KERFLINE_COM_RESERVED(65) KERFLINE_COM_RESERVED(66) KERFLINE_COM_RESERVED(67)
                      KERFLINE_COM_RESERVED(68) KERFLINE_COM_RESERVED(69) KERFLINE_COM_RESERVED(70)
                          KERFLINE_COM_RESERVED(71) KERFLINE_COM_RESERVED(72)
                              KERFLINE_COM_RESERVED(73) KERFLINE_COM_RESERVED(74)
                                  KERFLINE_COM_RESERVED(75) KERFLINE_COM_RESERVED(76)
                                      KERFLINE_COM_RESERVED(77) KERFLINE_COM_RESERVED(78)
      /* 79 */ virtual HRESULT STDMETHODCALLTYPE newExportOptions(IHostExportOptions** options) = 0;
  KERFLINE_COM_RESERVED(80)
  KERFLINE_COM_RESERVED(81) KERFLINE_COM_RESERVED(82) KERFLINE_COM_RESERVED(83)
      KERFLINE_COM_RESERVED(84) KERFLINE_COM_RESERVED(85) KERFLINE_COM_RESERVED(86)
          KERFLINE_COM_RESERVED(87) KERFLINE_COM_RESERVED(88) KERFLINE_COM_RESERVED(89)
              KERFLINE_COM_RESERVED(90) KERFLINE_COM_RESERVED(91) KERFLINE_COM_RESERVED(92)
                  KERFLINE_COM_RESERVED(93) KERFLINE_COM_RESERVED(94) KERFLINE_COM_RESERVED(95)
                      KERFLINE_COM_RESERVED(96) KERFLINE_COM_RESERVED(97) KERFLINE_COM_RESERVED(98)
                          KERFLINE_COM_RESERVED(99) KERFLINE_COM_RESERVED(100)
                              KERFLINE_COM_RESERVED(101) KERFLINE_COM_RESERVED(102)
                                  KERFLINE_COM_RESERVED(103) KERFLINE_COM_RESERVED(104)
                                      KERFLINE_COM_RESERVED(105) KERFLINE_COM_RESERVED(106)
                                          KERFLINE_COM_RESERVED(107) KERFLINE_COM_RESERVED(108)
                                              KERFLINE_COM_RESERVED(109) KERFLINE_COM_RESERVED(110)
                                                  KERFLINE_COM_RESERVED(111)
                                                      KERFLINE_COM_RESERVED(112)
                                                          KERFLINE_COM_RESERVED(113)
      // The folder of the user's own data (where "FiltMan.ini" lives below).
      /* 114 */ virtual HRESULT STDMETHODCALLTYPE userDataFolder(BSTR* folder) = 0;
};

// The open document. The four frame settings (set in the order A, B, mode A, mode B to 0, 0,
// 3, 3) make every length read afterwards a length in millimetres.
class IHostDocument : public IDispatch {
 public:
  KERFLINE_COM_RESERVED(7)
  KERFLINE_COM_RESERVED(8) KERFLINE_COM_RESERVED(9) KERFLINE_COM_RESERVED(10)
      KERFLINE_COM_RESERVED(11) KERFLINE_COM_RESERVED(12) KERFLINE_COM_RESERVED(13)
      /* 14 */ virtual HRESULT STDMETHODCALLTYPE frameModeA(long value) = 0;
  KERFLINE_COM_RESERVED(15)
  KERFLINE_COM_RESERVED(16) KERFLINE_COM_RESERVED(17) KERFLINE_COM_RESERVED(18)
      KERFLINE_COM_RESERVED(19) KERFLINE_COM_RESERVED(20) KERFLINE_COM_RESERVED(21)
          KERFLINE_COM_RESERVED(22) KERFLINE_COM_RESERVED(23) KERFLINE_COM_RESERVED(24)
              KERFLINE_COM_RESERVED(25) KERFLINE_COM_RESERVED(26)
      /* 27 */ virtual HRESULT STDMETHODCALLTYPE frameModeB(long value) = 0;
  KERFLINE_COM_RESERVED(28)
  /* 29 */ virtual HRESULT STDMETHODCALLTYPE frameValueA(long value) = 0;
  KERFLINE_COM_RESERVED(30)
  /* 31 */ virtual HRESULT STDMETHODCALLTYPE frameValueB(long value) = 0;
  KERFLINE_COM_RESERVED(32)
  KERFLINE_COM_RESERVED(33) KERFLINE_COM_RESERVED(34) KERFLINE_COM_RESERVED(35)
      KERFLINE_COM_RESERVED(36) KERFLINE_COM_RESERVED(37) KERFLINE_COM_RESERVED(38)
          KERFLINE_COM_RESERVED(39) KERFLINE_COM_RESERVED(40) KERFLINE_COM_RESERVED(41)
              KERFLINE_COM_RESERVED(42) KERFLINE_COM_RESERVED(43) KERFLINE_COM_RESERVED(44)
                  KERFLINE_COM_RESERVED(45) KERFLINE_COM_RESERVED(46) KERFLINE_COM_RESERVED(47)
                      KERFLINE_COM_RESERVED(48) KERFLINE_COM_RESERVED(49) KERFLINE_COM_RESERVED(50)
                          KERFLINE_COM_RESERVED(51) KERFLINE_COM_RESERVED(52)
                              KERFLINE_COM_RESERVED(53) KERFLINE_COM_RESERVED(54)
                                  KERFLINE_COM_RESERVED(55) KERFLINE_COM_RESERVED(56)
                                      KERFLINE_COM_RESERVED(57) KERFLINE_COM_RESERVED(58)
                                          KERFLINE_COM_RESERVED(59) KERFLINE_COM_RESERVED(60)
                                              KERFLINE_COM_RESERVED(61) KERFLINE_COM_RESERVED(62)
                                                  KERFLINE_COM_RESERVED(63)
                                                      KERFLINE_COM_RESERVED(64)
                                                          KERFLINE_COM_RESERVED(65)
                                                              KERFLINE_COM_RESERVED(66)
                                                                  KERFLINE_COM_RESERVED(67)
                                                                      KERFLINE_COM_RESERVED(68)
      // Prepares an export of the selection (filter 1281 = HPGL, range 2 = the selection) into
      // fileName; the returned filter writes the file when finish is called. extraOptions is null.
      /* 69 */ virtual HRESULT STDMETHODCALLTYPE
      exportFile(BSTR fileName, long filterId, long range, IHostExportOptions* options,
                 IHostExtraOptions* extraOptions, IHostExportFilter** filter) = 0;
};

// A page of the document.
class IHostPage : public IDispatch {
 public:
  KERFLINE_COM_RESERVED(7)
  KERFLINE_COM_RESERVED(8) KERFLINE_COM_RESERVED(9) KERFLINE_COM_RESERVED(10)
      /* 11 */ virtual HRESULT STDMETHODCALLTYPE layers(IHostLayerList** layers) = 0;
  // An enumerable object (see Enumerations above) yielding the page's shapes as IHostShape.
  /* 12 */ virtual HRESULT STDMETHODCALLTYPE pageShapes(IDispatch** shapes) = 0;
};

// The layers of a page; enumerable, yielding IHostLayer.
class IHostLayerList : public IDispatch {
 public:
  KERFLINE_COM_RESERVED(7)
  KERFLINE_COM_RESERVED(8)
      // The first layer of exactly that name; a failed HRESULT when there is none.
      /* 9 */ virtual HRESULT STDMETHODCALLTYPE item(BSTR name, IHostLayer** layer) = 0;
};

class IHostLayer : public IDispatch {
 public:
  KERFLINE_COM_RESERVED(7)
  KERFLINE_COM_RESERVED(8)
      /* 9 */ virtual HRESULT STDMETHODCALLTYPE layerName(BSTR* name) = 0;
  KERFLINE_COM_RESERVED(10)
  /* 11 */ virtual HRESULT STDMETHODCALLTYPE layerShapes(IHostShapeList** shapes) = 0;
  KERFLINE_COM_RESERVED(12)
  KERFLINE_COM_RESERVED(13) KERFLINE_COM_RESERVED(14) KERFLINE_COM_RESERVED(15)
      // Whether the layer's shapes take part in exports.
      /* 16 */ virtual HRESULT STDMETHODCALLTYPE setIncluded(VARIANT_BOOL included) = 0;
};

// A shape; also answers the by-name reads Shapes, LeftX, RightX, TopY, BottomY.
class IHostShape : public IDispatch {
 public:
  KERFLINE_COM_RESERVED(7)
  KERFLINE_COM_RESERVED(8) KERFLINE_COM_RESERVED(9) KERFLINE_COM_RESERVED(10)
      /* 11 */ virtual HRESULT STDMETHODCALLTYPE shapeName(BSTR* name) = 0;
  KERFLINE_COM_RESERVED(12)
  /* 13 */ virtual HRESULT STDMETHODCALLTYPE childShapes(IHostShapeList** shapes) = 0;
  KERFLINE_COM_RESERVED(14)
  KERFLINE_COM_RESERVED(15) KERFLINE_COM_RESERVED(16) KERFLINE_COM_RESERVED(
      17) KERFLINE_COM_RESERVED(18) KERFLINE_COM_RESERVED(19) KERFLINE_COM_RESERVED(20)
      KERFLINE_COM_RESERVED(21) KERFLINE_COM_RESERVED(22) KERFLINE_COM_RESERVED(
          23) KERFLINE_COM_RESERVED(24) KERFLINE_COM_RESERVED(25) KERFLINE_COM_RESERVED(26)
          KERFLINE_COM_RESERVED(27) KERFLINE_COM_RESERVED(28) KERFLINE_COM_RESERVED(29)
              KERFLINE_COM_RESERVED(30) KERFLINE_COM_RESERVED(31) KERFLINE_COM_RESERVED(32)
                  KERFLINE_COM_RESERVED(33) KERFLINE_COM_RESERVED(34) KERFLINE_COM_RESERVED(35)
                      KERFLINE_COM_RESERVED(36) KERFLINE_COM_RESERVED(37) KERFLINE_COM_RESERVED(38)
                          KERFLINE_COM_RESERVED(39) KERFLINE_COM_RESERVED(40)
                              KERFLINE_COM_RESERVED(41) KERFLINE_COM_RESERVED(42)
                                  KERFLINE_COM_RESERVED(43) KERFLINE_COM_RESERVED(44)
                                      KERFLINE_COM_RESERVED(45) KERFLINE_COM_RESERVED(46)
                                          KERFLINE_COM_RESERVED(47) KERFLINE_COM_RESERVED(48)
                                              KERFLINE_COM_RESERVED(49) KERFLINE_COM_RESERVED(50)
                                                  KERFLINE_COM_RESERVED(51)
                                                      KERFLINE_COM_RESERVED(52)
                                                          KERFLINE_COM_RESERVED(53)
                                                              KERFLINE_COM_RESERVED(54)
                                                                  KERFLINE_COM_RESERVED(55)
      /* 56 */ virtual HRESULT STDMETHODCALLTYPE shapeLayer(IHostLayer** layer) = 0;
};

// A list of shapes (a layer's shapes, a shape's children).
class IHostShapeList : public IDispatch {
 public:
  KERFLINE_COM_RESERVED(7)
  KERFLINE_COM_RESERVED(8)
      // The first shape of exactly that name; a failed HRESULT when there is none.
      /* 9 */ virtual HRESULT STDMETHODCALLTYPE item(BSTR name, IHostShape** shape) = 0;
  KERFLINE_COM_RESERVED(10)
  /* 11 */ virtual HRESULT STDMETHODCALLTYPE shapeCount(long* count) = 0;
  KERFLINE_COM_RESERVED(12)
  /* 13 */ virtual HRESULT STDMETHODCALLTYPE allShapes(IHostShapeRange** range) = 0;
};

// A range of shapes (the selection); enumerable, yielding IHostShape; also answers the
// by-name reads Shapes, LeftX, RightX, TopY, BottomY.
class IHostShapeRange : public IDispatch {
 public:
  KERFLINE_COM_RESERVED(7)
  KERFLINE_COM_RESERVED(8) KERFLINE_COM_RESERVED(9) KERFLINE_COM_RESERVED(10)
      /* 11 */ virtual HRESULT STDMETHODCALLTYPE shapeCount(long* count) = 0;
  KERFLINE_COM_RESERVED(12)
  KERFLINE_COM_RESERVED(13) KERFLINE_COM_RESERVED(14) KERFLINE_COM_RESERVED(15)
      KERFLINE_COM_RESERVED(16) KERFLINE_COM_RESERVED(17) KERFLINE_COM_RESERVED(18)
          KERFLINE_COM_RESERVED(19) KERFLINE_COM_RESERVED(20) KERFLINE_COM_RESERVED(21)
              KERFLINE_COM_RESERVED(22) KERFLINE_COM_RESERVED(23) KERFLINE_COM_RESERVED(24)
                  KERFLINE_COM_RESERVED(25) KERFLINE_COM_RESERVED(26) KERFLINE_COM_RESERVED(27)
                      KERFLINE_COM_RESERVED(28) KERFLINE_COM_RESERVED(29) KERFLINE_COM_RESERVED(30)
                          KERFLINE_COM_RESERVED(31) KERFLINE_COM_RESERVED(32)
                              KERFLINE_COM_RESERVED(33) KERFLINE_COM_RESERVED(34)
                                  KERFLINE_COM_RESERVED(35) KERFLINE_COM_RESERVED(36)
                                      KERFLINE_COM_RESERVED(37) KERFLINE_COM_RESERVED(38)
                                          KERFLINE_COM_RESERVED(39) KERFLINE_COM_RESERVED(40)
      /* 41 */ virtual HRESULT STDMETHODCALLTYPE positionX(double* x) = 0;
  KERFLINE_COM_RESERVED(42)
  /* 43 */ virtual HRESULT STDMETHODCALLTYPE positionY(double* y) = 0;
  KERFLINE_COM_RESERVED(44)
  /* 45 */ virtual HRESULT STDMETHODCALLTYPE rangeWidth(double* width) = 0;
  KERFLINE_COM_RESERVED(46)
  /* 47 */ virtual HRESULT STDMETHODCALLTYPE rangeHeight(double* height) = 0;
};

class IHostExportOptions : public IDispatch {
 public:
  KERFLINE_COM_RESERVED(7)
  KERFLINE_COM_RESERVED(8) KERFLINE_COM_RESERVED(9) KERFLINE_COM_RESERVED(10)
      KERFLINE_COM_RESERVED(11) KERFLINE_COM_RESERVED(12) KERFLINE_COM_RESERVED(13)
          KERFLINE_COM_RESERVED(14) KERFLINE_COM_RESERVED(15) KERFLINE_COM_RESERVED(16)
              KERFLINE_COM_RESERVED(17) KERFLINE_COM_RESERVED(18) KERFLINE_COM_RESERVED(19)
                  KERFLINE_COM_RESERVED(20) KERFLINE_COM_RESERVED(21) KERFLINE_COM_RESERVED(22)
                      KERFLINE_COM_RESERVED(23) KERFLINE_COM_RESERVED(24)
      /* 25 */ virtual HRESULT STDMETHODCALLTYPE setOptionFlag(VARIANT_BOOL value) = 0;
};

// Declared for its id only; Kerfline never calls it and always passes null.
class IHostExtraOptions : public IDispatch {};

// The export prepared by exportFile; also takes the by-name property writes ScaleFactor,
// PlotterUnits, CurveResolution, RemoveHiddenLines, AutomaticWeld.
class IHostExportFilter : public IDispatch {
 public:
  KERFLINE_COM_RESERVED(7)
  // Writes the file.
  /* 8 */ virtual HRESULT STDMETHODCALLTYPE finish() = 0;
};

#undef KERFLINE_COM_RESERVED

}  // namespace kerfline::com
