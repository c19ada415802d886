// The clipboard's text, read in a second process of the host.
//
// Wine's GetClipboardData (user32, 8.0 and 10.0) loses a 1 KB buffer every
// time a process reads data it has cached, which is all data it put on the
// clipboard itself: the buffer it allocated for the server's answer is not
// freed when the cached handle is returned instead. The font memory mode
// reads each page's copied text in the process whose memory it measures, a
// few thousand times; read there, the host's own reads would add 1 KB an
// open to the plug-in's figure.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace gw::host {

class ClipboardReader {
public:
    // Starts `glyphwick-host --read-clipboard` (this program) with pipes of its own.
    ClipboardReader();
    ~ClipboardReader();
    ClipboardReader(const ClipboardReader&) = delete;
    ClipboardReader& operator=(const ClipboardReader&) = delete;

    bool started() const { return process_ != nullptr; }
    // CF_UNICODETEXT as the second process read it; nullopt when there is none
    // or the process does not answer.
    std::optional<std::wstring> ReadText();

private:
    HANDLE process_ = nullptr;
    HANDLE ask_ = nullptr;     // our end of its standard input
    HANDLE answer_ = nullptr;  // our end of its standard output
};

// The second process: for every byte on standard input, the clipboard's
// CF_UNICODETEXT on standard output (a 32-bit count of characters, then the
// characters; 0xFFFFFFFF for none). Ends at the end of standard input.
int ServeClipboardReads();

}  // namespace gw::host
