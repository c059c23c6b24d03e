// A plain model of the text operations (text/TextOps.h), written from the operations' rules: a
// byte-by-byte character walk without the fast searches' shortcuts. The tests
// (TextWalkAgreementTest) and the text_ops fuzz target hold the operations against it. A byte of
// 0x80 or above leads a two-byte character; a lead byte that is the last byte is an incomplete
// character. Positions and counts are 1-based as the operations take them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro::testing {

// `sought` stands at byte `at` of `text` (ASCII letters folded with ignoreCase); false when it
// would run past the end.
bool MatchesAt(std::string_view text, std::size_t at, std::string_view sought, bool ignoreCase);

// The character starts of a walk that begins at `from`: a lead byte takes the next byte along;
// a lead byte that is the last byte is an incomplete character and ends the walk.
std::vector<std::size_t> WalkStarts(std::string_view text, std::size_t from);

// True when a walk that begins at `from` ends with an incomplete character.
bool EndsWithIncompleteCharacter(std::string_view text, std::size_t from = 0);

// A blank starts at byte `i`: a space, or the two-byte full-width space.
bool IsBlankAt(std::string_view text, std::size_t i);

// What FindText, FindTextReverse, ToUpper/ToLower, TrimStart, ReplaceText and SplitText give.
std::int32_t ModelFind(std::string_view text, std::string_view sought,
                       std::optional<std::int32_t> start, bool ignoreCase);
std::int32_t ModelFindReverse(std::string_view text, std::string_view sought,
                              std::optional<std::int32_t> start, bool ignoreCase);
std::string ModelConvertCase(std::string_view text, bool upper);
std::string ModelTrimStart(std::string_view text);
std::string ModelReplace(std::string_view text, std::string_view sought,
                         std::optional<std::string_view> replacement,
                         std::optional<std::int32_t> start, std::optional<std::int32_t> count,
                         bool caseSensitive);
std::vector<std::string> ModelSplit(std::string_view text,
                                    std::optional<std::string_view> delimiter,
                                    std::optional<std::int32_t> maxCount);

}  // namespace kelvaro::testing
