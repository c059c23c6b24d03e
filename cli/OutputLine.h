// One line of kelvaro-query's output. The text is UTF-8 and carries no line end.
//  - Linux: the bytes and "\n".
//  - Windows: on a console, the console's own output (WriteConsoleW, the text as UTF-16), so that
//    Chinese shows whatever the console's code page; anywhere else (a pipe, a file) the UTF-8
//    bytes and a bare "\n", never the C runtime's text-mode "\r\n".
#pragma once

#include <cstdio>
#include <string_view>

namespace kelvaro {

void OutputLine(std::FILE* stream, std::string_view utf8);

}  // namespace kelvaro
