/*
 * Runs a second copy of this program and asks it for the clipboard's text over two pipes. ReadText
 * in the parent sends one byte and waits for a count and the characters; ServeClipboardReads in
 * the child answers one question at a time until its input ends. Each side moves a message through
 * WriteAll and ReadAll, so a pipe that delivers a message in pieces does not upset the order. The
 * child lives as long as the ClipboardReader object.
 */
#include "clipboard_reader.h"

#include <cstdint>
#include <string>
#include <vector>

#include "clipboard.h"
#include "facts.h"

namespace gw::host {
namespace {

// Lies above kMostCharacters, so it can't be mistaken for the length of a real text.
constexpr uint32_t kNoText = 0xFFFFFFFF;
// Longer than any page's copied text: an answer above it is no answer.
constexpr uint32_t kMostCharacters = 1 << 20;

bool WriteAll(HANDLE to, const void* data, DWORD size) {
    const auto* at = static_cast<const char*>(data);
    while (size > 0) {
        DWORD written = 0;
        if (!WriteFile(to, at, size, &written, nullptr) || written == 0) return false;
        at += written;
        size -= written;
    }
    return true;
}

// A pipe may hand over less than was asked for, so this reads on until SIZE bytes are there. False
// means that the other end closed or failed, perhaps after part of the data.
bool ReadAll(HANDLE from, void* data, DWORD size) {
    auto* at = static_cast<char*>(data);
    while (size > 0) {
        DWORD got = 0;
        if (!ReadFile(from, at, size, &got, nullptr) || got == 0) return false;
        at += got;
        size -= got;
    }
    return true;
}

}  // namespace

ClipboardReader::ClipboardReader() {
    // Both pipes are created inheritable because the child needs one end of each. The flag is then
    // taken off the parent's ends: a child holding a copy of the write end of its own input would
    // never see that input end.
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE childIn = nullptr, childOut = nullptr;
    if (!CreatePipe(&childIn, &ask_, &inherited, 0)) return;
    if (!CreatePipe(&answer_, &childOut, &inherited, 0)) {
        CloseHandle(childIn);
        return;
    }
    // Our ends stay ours.
    SetHandleInformation(ask_, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(answer_, HANDLE_FLAG_INHERIT, 0);
    wchar_t self[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(self, n) + L"\" --read-clipboard";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childIn;
    startup.hStdOutput = childOut;
    // Its errors go nowhere: a pipe of the test that runs the host, handed
    // on, would stay open as long as this process.
    startup.hStdError = nullptr;
    PROCESS_INFORMATION info{};
    // CreateProcessW may write into the command line it is given, so it gets a buffer of its own
    // with a terminator.
    std::vector<wchar_t> line(command.begin(), command.end());
    line.push_back(L'\0');
    // A result of MAX_PATH means that the program's path was cut off.
    if (n > 0 && n < MAX_PATH &&
        CreateProcessW(self, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info)) {
        CloseHandle(info.hThread);
        process_ = info.hProcess;
    } else {
        Diagnostic("cannot start the clipboard reader (error %lu)", GetLastError());
    }
    // The child has its own copies by now. With childOut still open here, a read from answer_
    // would not fail after the child's death but wait forever.
    CloseHandle(childIn);
    CloseHandle(childOut);
}

ClipboardReader::~ClipboardReader() {
    if (ask_) CloseHandle(ask_);  // its standard input ends, and so does it
    if (process_) {
        if (WaitForSingleObject(process_, 5000) != WAIT_OBJECT_0) TerminateProcess(process_, 1);
        CloseHandle(process_);
    }
    if (answer_) CloseHandle(answer_);
}

std::optional<std::wstring> ClipboardReader::ReadText() {
    if (!process_) return std::nullopt;
    const char ask = 1;
    uint32_t count = 0;
    if (!WriteAll(ask_, &ask, 1) || !ReadAll(answer_, &count, sizeof count)) return std::nullopt;
    if (count == kNoText || count > kMostCharacters) return std::nullopt;
    std::wstring text(count, L'\0');
    if (count > 0 && !ReadAll(answer_, text.data(), DWORD(count * sizeof(wchar_t)))) return std::nullopt;
    return text;
}

int ServeClipboardReads() {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE), out = GetStdHandle(STD_OUTPUT_HANDLE);
    char ask = 0;
    while (ReadAll(in, &ask, 1)) {
        const std::optional<std::wstring> text = ReadClipboardText(nullptr);
        // A text that is too long is reported as none and its characters are not sent, so nothing
        // stays in the pipe to be read as the next answer's count.
        const uint32_t count = text && text->size() <= kMostCharacters ? uint32_t(text->size()) : kNoText;
        if (!WriteAll(out, &count, sizeof count)) return 1;
        if (count != kNoText && count > 0 && !WriteAll(out, text->data(), DWORD(count * sizeof(wchar_t)))) return 1;
    }
    return 0;
}

}  // namespace gw::host
