// Variant: one automation value of any kind, as it crosses the automation call boundary.
//
// Invariants:
//  - A Variant holds exactly one of: nothing (Empty), a 32-bit signed integer, a double, a
//    boolean, a string (UTF-16, as the platform holds wide strings), a one-dimensional array of
//    bytes (possibly of zero elements), or an object reference (ObjectRef.h).
//  - Value semantics: a copy holds the same content, and nothing done to one changes the other. A
//    copy of a Variant holding an object adds one share of that object (the object is never
//    copied). A copy of a byte array shares its elements (SharedBytes), which nobody changes while
//    they are shared, so a body of many megabytes crosses the call boundary without being copied.
//    Clear() makes the Variant Empty and gives up any share it held.
//  - A default-constructed Variant is Empty. A Variant holding an empty ObjectRef is of kind
//    Object, not Empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/automation/ObjectRef.h"

namespace kelvaro::platform {

using Bytes = std::vector<std::uint8_t>;

// The elements of one byte array, shared by all the copies of it and never changed while shared:
// they are only handed out read-only, and Release() copies them unless it holds the last share. A
// moved-from SharedBytes holds the empty array.
class SharedBytes {
 public:
  SharedBytes() = default;
  explicit SharedBytes(Bytes bytes) : elements_(std::make_shared<Bytes>(std::move(bytes))) {}

  // The elements; valid while this or another share of them lives.
  const Bytes& get() const { return elements_ ? *elements_ : Empty(); }
  std::size_t size() const { return get().size(); }
  bool empty() const { return get().empty(); }
  // Whether `other` shares these very elements (not only equal ones).
  bool SharesWith(const SharedBytes& other) const { return elements_ == other.elements_; }

  // The elements as an array of one's own, leaving this empty: taken over without a copy when
  // this is their only share, else copied.
  Bytes Release() {
    std::shared_ptr<Bytes> elements = std::move(elements_);
    if (!elements) return {};
    if (elements.use_count() == 1) return std::move(*elements);
    return *elements;
  }

  friend bool operator==(const SharedBytes& a, const SharedBytes& b) { return a.get() == b.get(); }

 private:
  static const Bytes& Empty() {
    static const Bytes empty;
    return empty;
  }

  // Made here, never from a caller's const array, so Release() may move out of the last share.
  std::shared_ptr<Bytes> elements_;
};

enum class VariantKind { Empty, Int32, Double, Bool, String, ByteArray, Object };

// The kinds a member declares for its parameters and result. `Variant` accepts / returns any
// content unchanged; `Void` is only meaningful as a result kind ("returns nothing").
enum class ValueKind { Void, Int32, Double, Bool, String, ByteArray, Object, Variant };

class Variant {
 public:
  Variant() = default;
  explicit Variant(std::int32_t value) : value_(value) {}
  explicit Variant(double value) : value_(value) {}
  explicit Variant(bool value) : value_(value) {}
  explicit Variant(std::u16string value) : value_(std::move(value)) {}
  // Without this overload a UTF-16 literal would silently become a bool.
  explicit Variant(const char16_t* value) : value_(std::u16string(value ? value : u"")) {}
  explicit Variant(Bytes value) : value_(SharedBytes(std::move(value))) {}
  // Shares the elements instead of copying them.
  explicit Variant(SharedBytes value) : value_(std::move(value)) {}
  explicit Variant(ObjectRef value) : value_(std::move(value)) {}
  // Narrow strings are code page 936 texts; they must go through the call boundary (Argument),
  // never straight into a Variant.
  Variant(const char*) = delete;

  VariantKind kind() const { return static_cast<VariantKind>(value_.index()); }
  bool IsEmpty() const { return kind() == VariantKind::Empty; }

  // The content when it is of the named kind, else nullptr. The pointer stays valid until the
  // Variant is changed or destroyed.
  const std::int32_t* IfInt32() const { return std::get_if<std::int32_t>(&value_); }
  const double* IfDouble() const { return std::get_if<double>(&value_); }
  const bool* IfBool() const { return std::get_if<bool>(&value_); }
  const std::u16string* IfString() const { return std::get_if<std::u16string>(&value_); }
  const Bytes* IfBytes() const {
    const SharedBytes* bytes = std::get_if<SharedBytes>(&value_);
    return bytes ? &bytes->get() : nullptr;
  }
  const SharedBytes* IfSharedBytes() const { return std::get_if<SharedBytes>(&value_); }
  const ObjectRef* IfObject() const { return std::get_if<ObjectRef>(&value_); }

  // Moves the content out when it is a T (one of the content types above, or SharedBytes for a
  // share of a byte array), leaving the Variant Empty; nullopt, with the Variant unchanged, when
  // it holds another kind. Bytes are taken over when this Variant held their only share, else
  // copied.
  template <typename T>
  std::optional<T> Take() {
    using Held = std::conditional_t<std::is_same_v<T, Bytes>, SharedBytes, T>;
    Held* content = std::get_if<Held>(&value_);
    if (content == nullptr) return std::nullopt;
    std::optional<T> taken;
    if constexpr (std::is_same_v<T, Bytes>) {
      taken.emplace(content->Release());
    } else {
      taken.emplace(std::move(*content));
    }
    value_ = std::monostate{};
    return taken;
  }

  // Becomes Empty; a held object share is given up.
  void Clear() { value_ = std::monostate{}; }

  // Same kind and equal content; objects compare equal when they are the same object.
  friend bool operator==(const Variant& a, const Variant& b) = default;

 private:
  using Storage = std::variant<std::monostate, std::int32_t, double, bool, std::u16string,
                               SharedBytes, ObjectRef>;
  // kind() reads the alternative's index as a VariantKind, so the order must match.
  template <VariantKind kind, typename T>
  static constexpr bool kHoldsAt =
      std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(kind), Storage>, T>;
  static_assert(kHoldsAt<VariantKind::Empty, std::monostate> &&
                kHoldsAt<VariantKind::Int32, std::int32_t> &&
                kHoldsAt<VariantKind::Double, double> && kHoldsAt<VariantKind::Bool, bool> &&
                kHoldsAt<VariantKind::String, std::u16string> &&
                kHoldsAt<VariantKind::ByteArray, SharedBytes> &&
                kHoldsAt<VariantKind::Object, ObjectRef> &&
                std::variant_size_v<Storage> == static_cast<std::size_t>(VariantKind::Object) + 1);

  Storage value_;
};

}  // namespace kelvaro::platform
