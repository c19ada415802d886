/*
 * Saves 32-bit pixels as a PNG through WIC and reads a GDI bitmap into the same layout, so the
 * result of ReadBitmapPixels can go straight to WritePng. The writer runs a chain of calls from
 * factory to source, stream, encoder and frame, and stops at the first that fails, once Check has
 * reported it. Each interface sits in a ComRef, so an early return releases what was obtained so
 * far.
 */
#include "png_writer.h"

// initguid.h makes this file define the WIC GUIDs that it names, so that the
// host needs no libuuid.
#include <initguid.h>
#include <wincodec.h>

#include "facts.h"

namespace gw::host {
namespace {

// Releases a COM interface on every path.
template <typename T>
class ComRef {
public:
    ComRef() = default;
    // A copy would release the same pointer a second time.
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ~ComRef() {
        if (ptr_) ptr_->Release();
    }
    T* operator->() const { return ptr_; }
    T* get() const { return ptr_; }
    // Hands out the bare slot without releasing what it holds, so it is for filling an empty
    // ComRef once.
    T** out() { return &ptr_; }

private:
    T* ptr_ = nullptr;
};

bool Check(HRESULT hr, const char* step) {
    if (SUCCEEDED(hr)) return true;
    Diagnostic("PNG writing failed at %s (0x%08lx)", step, static_cast<unsigned long>(hr));
    return false;
}

}  // namespace

bool WritePng(const std::wstring& path, const Pixels& pixels) {
    // The count must match exactly, because WIC is told to read width x height pixels from the
    // vector. Widening before the multiplication keeps the product from overflowing an int.
    if (pixels.width <= 0 || pixels.height <= 0 ||
        pixels.bgrx.size() != static_cast<size_t>(pixels.width) * static_cast<size_t>(pixels.height)) {
        Diagnostic("no pixels to write to %s", ToUtf8(path).c_str());
        return false;
    }
    ComRef<IWICImagingFactory> factory;
    if (!Check(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(factory.out())),
               "CoCreateInstance(WICImagingFactory)"))
        return false;
    // The unused fourth byte of GDI pixels is not alpha (GDI leaves it 0), so
    // the source is 32bppBGR and the encoder writes an opaque image.
    const UINT stride = static_cast<UINT>(pixels.width) * 4;
    // An image of 3 x 2 pixels has a stride of 12 bytes and a buffer of 24. WIC copies the pixels;
    // the const_cast is there only because the parameter is not const.
    ComRef<IWICBitmap> source;
    if (!Check(factory->CreateBitmapFromMemory(
                   pixels.width, pixels.height, GUID_WICPixelFormat32bppBGR, stride, stride * static_cast<UINT>(pixels.height),
                   reinterpret_cast<BYTE*>(const_cast<uint32_t*>(pixels.bgrx.data())), source.out()),
               "CreateBitmapFromMemory"))
        return false;
    ComRef<IWICStream> stream;
    if (!Check(factory->CreateStream(stream.out()), "CreateStream")) return false;
    // The output file is created here, so a failure in a later step can leave an incomplete file.
    if (!Check(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE), "opening the output file")) return false;
    ComRef<IWICBitmapEncoder> encoder;
    if (!Check(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.out()), "CreateEncoder(PNG)")) return false;
    if (!Check(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache), "IWICBitmapEncoder::Initialize"))
        return false;
    ComRef<IWICBitmapFrameEncode> frame;
    ComRef<IPropertyBag2> properties;
    if (!Check(encoder->CreateNewFrame(frame.out(), properties.out()), "CreateNewFrame")) return false;
    if (!Check(frame->Initialize(properties.get()), "IWICBitmapFrameEncode::Initialize")) return false;
    if (!Check(frame->SetSize(pixels.width, pixels.height), "SetSize")) return false;
    // The encoder may choose another format; WriteSource converts to it.
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    if (!Check(frame->SetPixelFormat(&format), "SetPixelFormat")) return false;
    if (!Check(frame->WriteSource(source.get(), nullptr), "WriteSource")) return false;
    // The frame has to be committed before the encoder, whose own commit completes the file.
    if (!Check(frame->Commit(), "frame Commit")) return false;
    return Check(encoder->Commit(), "encoder Commit");
}

bool ReadBitmapPixels(HBITMAP bitmap, Pixels& out) {
    BITMAP info{};
    if (!bitmap || GetObjectW(bitmap, sizeof info, &info) == 0 || info.bmWidth <= 0 || info.bmHeight == 0) {
        Diagnostic("not a usable bitmap");
        return false;
    }
    const int width = info.bmWidth;
    const int height = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof header.bmiHeader;
    header.bmiHeader.biWidth = width;
    // A positive height would deliver the bottom row first. At 32 bits a pixel the rows need no
    // padding, so width x height elements hold the image exactly.
    header.bmiHeader.biHeight = -height;  // top-down
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    out.width = width;
    out.height = height;
    out.bgrx.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    HDC screen = GetDC(nullptr);
    int rows = GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), out.bgrx.data(), &header, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    // By now the size and pixel vector in `out` have been replaced, so after a false result its
    // content must not be used.
    if (rows != height) {
        Diagnostic("GetDIBits read %d of %d rows", rows, height);
        return false;
    }
    return true;
}

}  // namespace gw::host
