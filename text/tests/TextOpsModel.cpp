#include "text/tests/TextOpsModel.h"

#include <algorithm>
#include <limits>

namespace kelvaro::testing {
namespace {

bool IsLead(char c) {
  return static_cast<unsigned char>(c) >= 0x80;
}

char FoldAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool MatchesAt(std::string_view text, std::size_t at, std::string_view sought, bool ignoreCase) {
  if (at + sought.size() > text.size()) return false;
  for (std::size_t i = 0; i < sought.size(); ++i) {
    const char a = text[at + i];
    const char b = sought[i];
    if (ignoreCase ? FoldAscii(a) != FoldAscii(b) : a != b) return false;
  }
  return true;
}

std::vector<std::size_t> WalkStarts(std::string_view text, std::size_t from) {
  std::vector<std::size_t> starts;
  std::size_t i = from;
  while (i < text.size()) {
    starts.push_back(i);
    i += IsLead(text[i]) ? 2u : 1u;
  }
  return starts;
}

bool EndsWithIncompleteCharacter(std::string_view text, std::size_t from) {
  const std::vector<std::size_t> starts = WalkStarts(text, from);
  return !starts.empty() && starts.back() == text.size() - 1 && IsLead(text.back());
}

bool IsBlankAt(std::string_view text, std::size_t i) {
  if (text[i] == ' ') return true;
  return static_cast<unsigned char>(text[i]) == 0xA1 && i + 1 < text.size() &&
         static_cast<unsigned char>(text[i + 1]) == 0xA1;
}

std::int32_t ModelFind(std::string_view text, std::string_view sought,
                       std::optional<std::int32_t> start, bool ignoreCase) {
  std::size_t from = 0;
  if (start && *start > 1) {
    if (static_cast<std::size_t>(*start) > text.size()) return -1;
    from = static_cast<std::size_t>(*start) - 1;
  }
  if (from >= text.size()) return -1;
  if (sought.empty()) return 1;
  for (const std::size_t i : WalkStarts(text, from)) {
    if (MatchesAt(text, i, sought, ignoreCase)) return static_cast<std::int32_t>(i + 1);
  }
  return -1;
}

std::int32_t ModelFindReverse(std::string_view text, std::string_view sought,
                              std::optional<std::int32_t> start, bool ignoreCase) {
  std::int64_t range = start ? std::int64_t{*start} - 1 : static_cast<std::int64_t>(text.size());
  if (range > static_cast<std::int64_t>(text.size()))
    range = static_cast<std::int64_t>(text.size());
  if (range <= 0) return -1;
  if (sought.empty()) return 1;
  std::int32_t last = -1;
  for (const std::size_t i : WalkStarts(text, 0)) {
    if (static_cast<std::int64_t>(i + sought.size()) <= range &&
        MatchesAt(text, i, sought, ignoreCase)) {
      last = static_cast<std::int32_t>(i + 1);
    }
  }
  return last;
}

std::string ModelConvertCase(std::string_view text, bool upper) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (!IsLead(c)) {
      if (upper && c >= 'a' && c <= 'z') {
        out += static_cast<char>(c - 'a' + 'A');
      } else if (!upper && c >= 'A' && c <= 'Z') {
        out += static_cast<char>(c - 'A' + 'a');
      } else {
        out += c;
      }
      ++i;
    } else if (i + 1 < text.size()) {
      out.append(text.substr(i, 2));
      i += 2;
    } else {
      break;  // an incomplete last character is left out
    }
  }
  return out;
}

std::string ModelTrimStart(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlankAt(text, i)) i += text[i] == ' ' ? 1u : 2u;
  return std::string(text.substr(i));
}

std::string ModelReplace(std::string_view text, std::string_view sought,
                         std::optional<std::string_view> replacement,
                         std::optional<std::int32_t> start, std::optional<std::int32_t> count,
                         bool caseSensitive) {
  const std::int64_t b = start ? std::max<std::int64_t>(std::int64_t{*start} - 1, 0) : 0;
  if (text.empty() || sought.empty() || b >= static_cast<std::int64_t>(text.size()) ||
      (count && *count == 0)) {
    return std::string(text);
  }
  const std::int64_t limit =
      (count && *count > 0) ? *count : std::numeric_limits<std::int64_t>::max();
  const std::string_view with = replacement.value_or(std::string_view());
  std::size_t i = static_cast<std::size_t>(b);
  std::string out(text.substr(0, i));
  std::int64_t done = 0;
  while (text.size() - i >= sought.size() && done < limit) {
    if (MatchesAt(text, i, sought, !caseSensitive)) {
      out.append(with);
      i += sought.size();
      ++done;
    } else if (!IsLead(text[i])) {
      out += text[i++];
    } else if (i + 1 < text.size()) {
      out.append(text.substr(i, 2));
      i += 2;
    } else {
      i = text.size();  // an incomplete last character met by the walk is dropped
    }
  }
  out.append(text.substr(i));
  return out;
}

std::vector<std::string> ModelSplit(std::string_view text,
                                    std::optional<std::string_view> delimiter,
                                    std::optional<std::int32_t> maxCount) {
  const std::int64_t limit = !maxCount       ? std::numeric_limits<std::int64_t>::max()
                             : *maxCount < 0 ? 0
                                             : *maxCount;
  if (text.empty() || limit == 0) return {};
  const std::string_view delim = delimiter.value_or(",");
  if (delim.empty()) return {std::string(text)};
  std::vector<std::string> pieces;
  std::size_t pieceStart = 0;
  std::size_t i = 0;
  while (i < text.size() && text.size() - i >= delim.size()) {
    if (MatchesAt(text, i, delim, false)) {
      pieces.emplace_back(text.substr(pieceStart, i - pieceStart));
      if (static_cast<std::int64_t>(pieces.size()) == limit) return pieces;
      i += delim.size();
      pieceStart = i;
    } else if (!IsLead(text[i])) {
      ++i;
    } else if (i + 1 < text.size()) {
      i += 2;
    } else {
      break;  // the walk ends at an incomplete character
    }
  }
  if (pieceStart < text.size()) pieces.emplace_back(text.substr(pieceStart));
  return pieces;
}

}  // namespace kelvaro::testing
