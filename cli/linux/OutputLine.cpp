#include "cli/OutputLine.h"

namespace kelvaro {

void OutputLine(std::FILE* stream, std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stream);
  std::fputc('\n', stream);
}

}  // namespace kelvaro
