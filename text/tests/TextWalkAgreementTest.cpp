// The searching operations skip ahead with memchr and settle character boundaries from the bytes
// before a candidate. These tests hold them against a plain character-by-character walk
// (TextOpsModel.h) on many generated texts full of lead bytes, second bytes that look like ASCII,
// and incomplete endings.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "text/TextOps.h"
#include "text/tests/TextOpsModel.h"
#include "text/tests/TextTestSupport.h"

namespace kelvaro {
namespace {

using testing::ModelFind;
using testing::ModelFindReverse;
using testing::ModelReplace;
using testing::ModelSplit;
using testing::Show;

Text AsText(const std::string& bytes) {
  return Text(std::string_view(bytes));
}

// ---- Generated cases ------------------------------------------------------------------------

class Generator {
 public:
  explicit Generator(std::uint32_t seed) : random_(seed) {}

  // Few distinct bytes, so that matches, lead runs and look-alike second bytes are frequent.
  std::string Bytes(std::size_t maxLength) {
    static constexpr char kAlphabet[] = {'a', 'A', 'b', ';', ' ', '\x81', '\xA1', '\xB0', '\xD6'};
    std::string out(Below(maxLength + 1), ' ');
    for (char& c : out) c = kAlphabet[Below(sizeof kAlphabet)];
    return out;
  }

  // Often a piece of the text itself, so that searches succeed.
  std::string Sought(const std::string& text) {
    if (!text.empty() && Below(2) == 0) {
      const std::size_t from = Below(text.size());
      return text.substr(from, 1 + Below(3));
    }
    return Bytes(3);
  }

  std::optional<std::int32_t> Position(std::size_t length) {
    if (Below(4) == 0) return std::nullopt;
    return static_cast<std::int32_t>(Below(length + 5)) - 2;
  }

  std::optional<std::int32_t> Count() {
    if (Below(3) == 0) return std::nullopt;
    return static_cast<std::int32_t>(Below(5)) - 1;
  }

  bool Flag() { return Below(2) == 0; }

  std::size_t Below(std::size_t bound) {
    return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_);
  }

 private:
  std::mt19937 random_;
};

struct Shape {
  std::size_t maxLength;
  int rounds;
};

void PrintTo(const Shape& shape, std::ostream* out) {
  *out << "texts up to " << shape.maxLength << " bytes, " << shape.rounds << " rounds";
}

class TextWalkAgreementTest : public ::testing::TestWithParam<Shape> {};

TEST_P(TextWalkAgreementTest, SearchesAgreeWithThePlainWalk) {
  Generator gen(12345u + static_cast<std::uint32_t>(GetParam().maxLength));
  for (int round = 0; round < GetParam().rounds; ++round) {
    const std::string text = gen.Bytes(GetParam().maxLength);
    const std::string sought = gen.Sought(text);
    const auto start = gen.Position(text.size());
    const bool ignoreCase = gen.Flag();
    SCOPED_TRACE(::testing::Message() << Show(text) << " sought " << Show(sought) << " start "
                                      << (start ? std::to_string(*start) : "none")
                                      << (ignoreCase ? " ignoring case" : ""));
    ASSERT_EQ(FindText(AsText(text), AsText(sought), start, ignoreCase),
              ModelFind(text, sought, start, ignoreCase));
    ASSERT_EQ(FindTextReverse(AsText(text), AsText(sought), start, ignoreCase),
              ModelFindReverse(text, sought, start, ignoreCase));
  }
}

// The backward search looks for the sought text's least common byte, wherever it stands in it:
// longer pieces of the text put that byte after lead bytes, look-alike second bytes and letters
// of either case.
TEST_P(TextWalkAgreementTest, ReverseSearchOnAnyByteOfTheSoughtAgrees) {
  Generator gen(9001u + static_cast<std::uint32_t>(GetParam().maxLength));
  for (int round = 0; round < GetParam().rounds; ++round) {
    const std::string text = gen.Bytes(GetParam().maxLength);
    if (text.empty()) continue;
    const std::size_t from = gen.Below(text.size());
    const std::string sought = text.substr(from, 2 + gen.Below(6));
    const auto start = gen.Position(text.size());
    const bool ignoreCase = gen.Flag();
    SCOPED_TRACE(::testing::Message() << Show(text) << " sought " << Show(sought) << " start "
                                      << (start ? std::to_string(*start) : "none")
                                      << (ignoreCase ? " ignoring case" : ""));
    ASSERT_EQ(FindTextReverse(AsText(text), AsText(sought), start, ignoreCase),
              ModelFindReverse(text, sought, start, ignoreCase));
  }
}

TEST_P(TextWalkAgreementTest, ReplaceAgreesWithThePlainWalk) {
  Generator gen(777u + static_cast<std::uint32_t>(GetParam().maxLength));
  for (int round = 0; round < GetParam().rounds; ++round) {
    const std::string text = gen.Bytes(GetParam().maxLength);
    const std::string sought = gen.Sought(text);
    const std::optional<std::string> replacement =
        gen.Flag() ? std::optional<std::string>(gen.Bytes(2)) : std::nullopt;
    const auto start = gen.Position(text.size());
    const auto count = gen.Count();
    const bool caseSensitive = gen.Flag();
    SCOPED_TRACE(::testing::Message() << Show(text) << " sought " << Show(sought) << " by "
                                      << (replacement ? Show(*replacement) : "none") << " start "
                                      << (start ? std::to_string(*start) : "none") << " count "
                                      << (count ? std::to_string(*count) : "none")
                                      << (caseSensitive ? "" : " ignoring case"));
    const std::optional<Text> replacementText =
        replacement ? std::optional<Text>(AsText(*replacement)) : std::nullopt;
    ASSERT_EQ(
        ReplaceText(AsText(text), AsText(sought), replacementText, start, count, caseSensitive)
            .bytes(),
        ModelReplace(text, sought,
                     replacement ? std::optional<std::string_view>(*replacement) : std::nullopt,
                     start, count, caseSensitive));
  }
}

TEST_P(TextWalkAgreementTest, SplitAgreesWithThePlainWalk) {
  Generator gen(4242u + static_cast<std::uint32_t>(GetParam().maxLength));
  for (int round = 0; round < GetParam().rounds; ++round) {
    const std::string text = gen.Bytes(GetParam().maxLength);
    const std::string delimiter = gen.Sought(text);
    const auto maxCount = gen.Count();
    SCOPED_TRACE(::testing::Message() << Show(text) << " delimiter " << Show(delimiter) << " max "
                                      << (maxCount ? std::to_string(*maxCount) : "none"));
    std::vector<std::string> got;
    for (const Text& piece : SplitText(AsText(text), AsText(delimiter), maxCount)) {
      got.emplace_back(piece.bytes());
    }
    ASSERT_EQ(got, ModelSplit(text, delimiter, maxCount));
  }
}

INSTANTIATE_TEST_SUITE_P(ShortAndLongTexts, TextWalkAgreementTest,
                         ::testing::Values(Shape{12, 20000}, Shape{64, 5000}, Shape{4000, 200}),
                         [](const auto& shape) {
                           return "UpTo" + std::to_string(shape.param.maxLength) + "Bytes";
                         });

}  // namespace
}  // namespace kelvaro
