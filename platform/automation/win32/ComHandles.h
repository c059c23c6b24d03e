// Internal to the Windows automation layer: the Windows headers, and move-only owners of the COM
// handles the layer uses (interface pointers, VARIANTs, BSTRs, SAFEARRAYs). Included only by the
// layer's Windows .cpp files, never by a header that declares a text operation (the Windows headers
// define FindText, ReplaceText and GetObject as macros).
#pragma once

// First: the Windows headers below need its settings.
#include "text/win32/Win32Headers.h"

#include <objbase.h>
#include <ole2.h>
#include <oleauto.h>
// The Windows headers name RegisterClass and UnregisterClass as macros; they would rename
// ClassRegistry.h's functions.
#undef RegisterClass
#undef UnregisterClass

#include <atomic>
#include <string>
#include <string_view>
#include <utility>

namespace kelvaro::platform::win32 {

// The classes below that implement COM interfaces (class objects, dispatch adapters) derive from
// the interfaces, whose destructors are not virtual by design: objects delete themselves in
// Release(), through their own class.
// One reference to a COM interface: Release()d on destruction, move-only. Adopting a pointer takes
// over a reference the caller already holds (as the out-parameter of a COM call gives it).
template <typename T>
class ComRef {
 public:
  ComRef() = default;
  explicit ComRef(T* adopted) : pointer_(adopted) {}
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  ComRef(ComRef&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
  ComRef& operator=(ComRef&& other) noexcept {
    if (this != &other) {
      Reset();
      pointer_ = std::exchange(other.pointer_, nullptr);
    }
    return *this;
  }
  ~ComRef() { Reset(); }

  // A new reference to `pointer` (AddRef), or the empty reference for null.
  static ComRef Share(T* pointer) {
    if (pointer != nullptr) pointer->AddRef();
    return ComRef(pointer);
  }

  T* get() const { return pointer_; }
  T* operator->() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }
  // For out-parameters: releases the held reference and gives the slot to fill.
  T** Receive() {
    Reset();
    return &pointer_;
  }
  void Reset() {
    T* const released = std::exchange(pointer_, nullptr);
    if (released != nullptr) released->Release();
  }
  // Hands the reference over to the caller.
  T* Detach() { return std::exchange(pointer_, nullptr); }

 private:
  T* pointer_ = nullptr;
};

// A VARIANT that is VariantClear()ed on destruction; move-only.
class ComVariant {
 public:
  ComVariant() { VariantInit(&value_); }
  ComVariant(const ComVariant&) = delete;
  ComVariant& operator=(const ComVariant&) = delete;
  ComVariant(ComVariant&& other) noexcept {
    value_ = other.value_;
    VariantInit(&other.value_);
  }
  ComVariant& operator=(ComVariant&& other) noexcept {
    if (this != &other) {
      VariantClear(&value_);
      value_ = other.value_;
      VariantInit(&other.value_);
    }
    return *this;
  }
  ~ComVariant() { VariantClear(&value_); }

  VARIANT* get() { return &value_; }
  const VARIANT* get() const { return &value_; }
  VARTYPE type() const { return value_.vt; }

 private:
  VARIANT value_;
};

// A BSTR that is SysFreeString()ed on destruction; move-only.
class ComBstr {
 public:
  ComBstr() = default;
  explicit ComBstr(std::u16string_view text)
      // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): OLECHAR is UTF-16.
      : value_(SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()),
                                 static_cast<UINT>(text.size()))) {}
  // Takes over a BSTR that a COM call handed out.
  static ComBstr Adopt(BSTR adopted) {
    ComBstr bstr;
    bstr.value_ = adopted;
    return bstr;
  }
  ComBstr(const ComBstr&) = delete;
  ComBstr& operator=(const ComBstr&) = delete;
  ComBstr(ComBstr&& other) noexcept : value_(std::exchange(other.value_, nullptr)) {}
  ComBstr& operator=(ComBstr&& other) noexcept {
    if (this != &other) {
      SysFreeString(value_);
      value_ = std::exchange(other.value_, nullptr);
    }
    return *this;
  }
  ~ComBstr() { SysFreeString(value_); }

  BSTR get() const { return value_; }
  BSTR* Receive() {
    SysFreeString(std::exchange(value_, nullptr));
    return &value_;
  }
  BSTR Detach() { return std::exchange(value_, nullptr); }

 private:
  BSTR value_ = nullptr;
};

// A SAFEARRAY that is SafeArrayDestroy()ed on destruction; move-only.
class ComSafeArray {
 public:
  ComSafeArray() = default;
  explicit ComSafeArray(SAFEARRAY* adopted) : value_(adopted) {}
  ComSafeArray(const ComSafeArray&) = delete;
  ComSafeArray& operator=(const ComSafeArray&) = delete;
  ComSafeArray(ComSafeArray&& other) noexcept : value_(std::exchange(other.value_, nullptr)) {}
  ~ComSafeArray() {
    if (value_ != nullptr) SafeArrayDestroy(value_);
  }
  ComSafeArray& operator=(ComSafeArray&&) = delete;

  SAFEARRAY* get() const { return value_; }
  SAFEARRAY* Detach() { return std::exchange(value_, nullptr); }

 private:
  SAFEARRAY* value_ = nullptr;
};

// The text of a BSTR (empty for null), and a UTF-16 text as a wide string for Windows calls.
inline std::u16string FromBstr(BSTR text) {
  if (text == nullptr) return {};
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): OLECHAR is UTF-16.
  return std::u16string(reinterpret_cast<const char16_t*>(text), SysStringLen(text));
}
inline std::wstring Wide(std::string_view ascii) {
  return std::wstring(ascii.begin(), ascii.end());
}

// IUnknown for a COM object of ours that offers one interface beside it: QueryInterface for those
// two, and a reference count that starts at 1 (the creator's) and deletes the object with the last
// Release. The object is made with new and only ever released, never deleted directly.
// COM interfaces have no virtual destructor: they are released, never deleted through.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
template <typename Interface, const IID& kInterfaceId>
class SingleInterfaceObject : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kInterfaceId)) {
      AddRef();
      *out = static_cast<Interface*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  SingleInterfaceObject() = default;
  virtual ~SingleInterfaceObject() = default;

 private:
  std::atomic<ULONG> references_{1};
};
#pragma GCC diagnostic pop

}  // namespace kelvaro::platform::win32
