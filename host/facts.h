// The host's output: one fact per line on stdout, flushed at once so that a
// test reading the pipe sees each fact as it happens; diagnostics go to stderr.
#pragma once

#include <windows.h>

#include <string>

namespace gw::host {

std::string ToUtf8(const std::wstring& wide);
std::wstring FromUtf8(const std::string& utf8);

// Prints "WORDS" (UTF-8) and a line end on stdout.
void Fact(const std::string& line);
void Fact(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A message for people, on stderr.
void Diagnostic(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A string as a double-quoted JSON string, so that text with line breaks
// (clipboard contents) still fits on one line and decodes exactly.
std::string QuotedJson(const std::wstring& text);

}  // namespace gw::host
