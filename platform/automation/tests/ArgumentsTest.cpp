#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/automation/AutomationObject.h"

namespace kelvaro::platform {
namespace {

// Up to four entries live inside the object, more in a list of their own: both kinds of storage
// give back what was given, keep the entries not given as omitted, and survive a copy.
TEST(ArgumentsTest, EveryEntryReadsBackWhateverTheCount) {
  for (std::size_t count = 0; count <= 7; ++count) {
    Arguments arguments(count);
    // Every second entry given, the others left omitted.
    for (std::size_t i = 0; i < count; i += 2) {
      arguments.Give(i, std::make_shared<const Variant>(static_cast<std::int32_t>(i * 10)));
    }
    const Arguments copy = arguments;
    const Arguments& original = arguments;
    for (const Arguments* read : {&original, &copy}) {
      ASSERT_EQ(read->size(), count);
      for (std::size_t i = 0; i < count; ++i) {
        if (i % 2 == 0) {
          EXPECT_TRUE(read->Given(i)) << count << " entries, entry " << i;
          EXPECT_EQ(read->Int32(i, -1), static_cast<std::int32_t>(i * 10));
          ASSERT_NE(read->SharedValue(i), nullptr);
        } else {
          EXPECT_FALSE(read->Given(i)) << count << " entries, entry " << i;
          EXPECT_EQ(read->Int32(i, -1), -1);
          EXPECT_TRUE(read->Value(i).IsEmpty());
          EXPECT_EQ(read->SharedValue(i), nullptr);
        }
      }
      // Past the end: as omitted.
      EXPECT_FALSE(read->Given(count));
      EXPECT_TRUE(read->Value(count).IsEmpty());
      EXPECT_EQ(read->Int32(count, -1), -1);
    }
  }
}

TEST(ArgumentsTest, AGivenValueIsSharedNotCopied) {
  Arguments arguments(6);
  const auto value = std::make_shared<const Variant>(Bytes{1, 2, 3});
  arguments.Give(5, value);
  EXPECT_EQ(arguments.SharedValue(5).get(), value.get());
  EXPECT_EQ(&arguments.Value(5), value.get());
}

}  // namespace
}  // namespace kelvaro::platform
