/*
 * Checks the ownership rules of ObjectRef, Variant and SharedBytes, using Probe objects whose
 * destruction the fixture counts. The tests follow shares as they are copied, stored in Variants,
 * cleared, moved and taken out with Take. They check that the object is destroyed only when its
 * last share goes. They also check that byte-array copies share their elements until taken out and
 * that equality compares identity for references and content for bytes. Finally, As must reach the
 * concrete Probe.
 */
#include "platform/automation/ObjectRef.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/automation/tests/TestObjects.h"

namespace kelvaro::platform {
namespace {

using testing::Probe;

// An object that counts its own destruction.
class ObjectRefTest : public ::testing::Test {
 protected:
  ObjectRef Make() {
    auto made = std::make_shared<Probe>();
    // Each probe made here bumps the fixture's counter when it is destroyed, which is how tests
    // see the moment the last share goes.
    made->onDestroy = [this] { ++destroyed; };
    return ObjectRef(std::move(made));
  }

  int destroyed = 0;
};

TEST_F(ObjectRefTest, ObjectGoesWithItsLastShare) {
  ObjectRef first = Make();
  ObjectRef second = first;
  Variant holder(second);
  Variant holderCopy = holder;
  // first, second, the reference inside holder and the one inside holderCopy make four shares of
  // one Probe.
  EXPECT_EQ(first.ShareCount(), 4);

  first.Clear();
  second.Clear();
  holder.Clear();
  EXPECT_EQ(destroyed, 0) << "a Variant copy still holds a share";
  const ObjectRef* held = holderCopy.IfObject();
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->ShareCount(), 1);

  holderCopy = Variant(1);  // replacing the content gives the share up too
  EXPECT_EQ(destroyed, 1);
}

TEST_F(ObjectRefTest, TakeHandsTheContentOverAndLeavesTheVariantEmpty) {
  Variant holder(Make());
  // Take of a kind the Variant does not hold returns nullopt and leaves the content in place.
  EXPECT_EQ(holder.Take<Bytes>(), std::nullopt) << "another kind: nothing taken";
  ASSERT_NE(holder.IfObject(), nullptr);

  std::optional<ObjectRef> taken = holder.Take<ObjectRef>();
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(taken->ShareCount(), 1) << "the share moved, none was added";
  EXPECT_TRUE(holder.IsEmpty());
  taken.reset();
  EXPECT_EQ(destroyed, 1);

  Variant text(std::u16string(100, u'a'));
  const char16_t* const storage = text.IfString()->data();
  const std::optional<std::u16string> content = text.Take<std::u16string>();
  ASSERT_TRUE(content.has_value());
  // Take moves the string out: the same 100-character heap buffer ends up in the optional.
  EXPECT_EQ(content->data(), storage);
  EXPECT_TRUE(text.IsEmpty());
}

// Copies of a byte array share its elements; taking them out copies them unless no other copy
// holds them, so what one holder does with its bytes never reaches another.
TEST_F(ObjectRefTest, ByteArrayCopiesShareTheirElementsAndTakeCopiesWhileShared) {
  Variant first(Bytes(4096, 7));
  Variant second = first;
  const SharedBytes* firstShare = first.IfSharedBytes();
  const SharedBytes* secondShare = second.IfSharedBytes();
  ASSERT_TRUE(firstShare != nullptr && secondShare != nullptr);
  EXPECT_TRUE(firstShare->SharesWith(*secondShare));
  const std::uint8_t* const storage = firstShare->get().data();
  EXPECT_EQ(secondShare->get().data(), storage);

  // first still shares its 4096 bytes with second, so Take must copy. Writing to the copy must
  // then not show through second.
  std::optional<Bytes> copied = first.Take<Bytes>();
  ASSERT_TRUE(copied.has_value());
  EXPECT_NE(copied->data(), storage) << "still shared with the second: copied";
  (*copied)[0] = 1;
  EXPECT_TRUE(first.IsEmpty());
  EXPECT_EQ(second, Variant(Bytes(4096, 7)));

  // second now holds the only share, so Take hands over the original buffer with its contents
  // unchanged.
  std::optional<Bytes> last = second.Take<Bytes>();
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->data(), storage) << "the only share left: taken over";
  EXPECT_EQ(*last, Bytes(4096, 7));

  // A share taken out still holds the elements after its Variant is gone; equality is by content.
  Variant third(Bytes{1, 2});
  std::optional<SharedBytes> share = third.Take<SharedBytes>();
  ASSERT_TRUE(share.has_value());
  EXPECT_TRUE(third.IsEmpty());
  EXPECT_EQ(Variant(*share), Variant(Bytes{1, 2}));
  // Release gives back the elements and leaves the share empty; on a default SharedBytes it yields
  // an empty vector.
  EXPECT_EQ(share->Release(), (Bytes{1, 2}));
  EXPECT_TRUE(share->empty()) << "released: nothing left";
  EXPECT_EQ(SharedBytes().Release(), Bytes{});
}

TEST_F(ObjectRefTest, ClearAndMoveGiveUpOrHandOverTheShare) {
  ObjectRef object = Make();
  ObjectRef target = std::move(object);
  EXPECT_TRUE(object.IsEmpty());  // NOLINT(bugprone-use-after-move): moved-from is empty
  EXPECT_EQ(target.ShareCount(), 1);

  // Clearing a moved-from reference, then clearing target twice, must destroy the Probe exactly
  // once.
  object.Clear();  // clearing an empty reference is harmless
  target.Clear();
  target.Clear();
  EXPECT_EQ(destroyed, 1);
  EXPECT_TRUE(target.IsEmpty());
  EXPECT_EQ(target.get(), nullptr);
  EXPECT_EQ(target.ShareCount(), 0);
}

TEST_F(ObjectRefTest, EqualityMeansTheSameObject) {
  const ObjectRef a = Make();
  // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): a second reference is the point.
  const ObjectRef sameAsA = a;
  const ObjectRef b = Make();
  EXPECT_EQ(a, sameAsA);
  EXPECT_NE(a, b);
  EXPECT_EQ(ObjectRef(), ObjectRef());
  EXPECT_NE(a, ObjectRef());
  EXPECT_EQ(Variant(a), Variant(sameAsA));
  EXPECT_NE(Variant(a), Variant(b));
  // A Variant holding a null ObjectRef is of kind Object, so it differs from an empty Variant.
  EXPECT_NE(Variant(ObjectRef()), Variant()) << "an empty reference is still of kind Object";
}

TEST_F(ObjectRefTest, AsReachesTheConcreteClass) {
  const ObjectRef object = Make();
  const Probe* probe = object.As<Probe>();
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->label, u"probe");
  // On an empty reference As yields null.
  EXPECT_EQ(ObjectRef().As<Probe>(), nullptr);
}

}  // namespace
}  // namespace kelvaro::platform
