// Reference counting and QueryInterface's answer for the COM objects Kerfline's own code implements.
#pragma once

#include <windows.h>

namespace kerfline::com {

template <class I>
class RefCounted : public I {
 public:
  RefCounted() = default;
  virtual ~RefCounted() = default;
  RefCounted(const RefCounted&) = delete;
  RefCounted& operator=(const RefCounted&) = delete;

  ULONG STDMETHODCALLTYPE AddRef() override {
    return static_cast<ULONG>(InterlockedIncrement(&references_));
  }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

 protected:
  // QueryInterface's answer: this object as I when it answers the interface asked for.
  HRESULT Answer(bool answers, void** out) {
    if (!out) return E_POINTER;
    *out = answers ? static_cast<I*>(this) : nullptr;
    if (!answers) return E_NOINTERFACE;
    this->AddRef();
    return S_OK;
  }

 private:
  LONG references_ = 1;
};

}  // namespace kerfline::com
