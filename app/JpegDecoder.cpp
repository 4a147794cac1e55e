// SPDX-License-Identifier: BSD-2-Clause
#include "JpegDecoder.h"

#include <csetjmp>
#include <cstdio>
#include <string>

#include <jpeglib.h>

namespace {

// libjpeg reports errors through a function that must not return. Ours jumps
// back into the step that called libjpeg; those steps hold no C++ objects, so
// the jump skips no destructor. An exception could not take its place: it
// would unwind through libjpeg's C frames.
// NOLINTBEGIN(cert-err52-cpp)
struct TJpegErrors {
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

[[noreturn]] void FailWithMessage(j_common_ptr info)
{
    auto* errors = reinterpret_cast<TJpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->Message);
    std::longjmp(errors->Jump, 1);
}

// Warnings mark damaged or truncated data, which libjpeg would otherwise
// patch over with grey; a picture of ours is whole or it is an error.
void FailOnWarning(j_common_ptr info, int level)
{
    if (level < 0)
        FailWithMessage(info);
}

bool Create(jpeg_decompress_struct* info)
{
    auto* errors = reinterpret_cast<TJpegErrors*>(info->err);
    if (setjmp(errors->Jump))
        return false;
    jpeg_create_decompress(info);
    return true;
}

bool ReadHeader(jpeg_decompress_struct* info, const unsigned char* data, unsigned long size)
{
    auto* errors = reinterpret_cast<TJpegErrors*>(info->err);
    if (setjmp(errors->Jump))
        return false;
    jpeg_mem_src(info, data, size);
    jpeg_read_header(info, TRUE);
    info->out_color_space = JCS_RGB;
    jpeg_start_decompress(info);
    return true;
}

bool ReadRows(jpeg_decompress_struct* info, unsigned char* pixels, std::size_t stride)
{
    auto* errors = reinterpret_cast<TJpegErrors*>(info->err);
    if (setjmp(errors->Jump))
        return false;
    while (info->output_scanline < info->output_height) {
        JSAMPROW row = pixels + info->output_scanline * stride;
        jpeg_read_scanlines(info, &row, 1);
    }
    jpeg_finish_decompress(info);
    return true;
}
// NOLINTEND(cert-err52-cpp)

class TDecompressor {
public:
    TDecompressor()
    {
        FInfo.err = jpeg_std_error(&FErrors.Manager);
        FErrors.Manager.error_exit = FailWithMessage;
        FErrors.Manager.emit_message = FailOnWarning;
        FErrors.Message[0] = '\0';
        FCreated = Create(&FInfo);
        if (!FCreated)
            Fail();
    }
    ~TDecompressor()
    {
        if (FCreated)
            jpeg_destroy_decompress(&FInfo);
    }
    TDecompressor(const TDecompressor&) = delete;
    TDecompressor& operator=(const TDecompressor&) = delete;

    jpeg_decompress_struct* Info() noexcept { return &FInfo; }
    [[noreturn]] void Fail() const { throw EJpegError(std::string("JPEG error: ") + FErrors.Message); }

private:
    TJpegErrors FErrors {};
    jpeg_decompress_struct FInfo {};
    bool FCreated = false;
};

} // namespace

QImage DecodeJpeg(const void* data, std::size_t size)
{
    TDecompressor decompressor;
    jpeg_decompress_struct* info = decompressor.Info();
    if (!ReadHeader(info, static_cast<const unsigned char*>(data), static_cast<unsigned long>(size)))
        decompressor.Fail();
    if (info->output_components != 3)
        throw EJpegError("JPEG error: expected three colour components");

    QImage image(static_cast<int>(info->output_width), static_cast<int>(info->output_height), QImage::Format_RGB888);
    if (image.isNull())
        throw EJpegError("JPEG error: picture too large");
    if (!ReadRows(info, image.bits(), static_cast<std::size_t>(image.bytesPerLine())))
        decompressor.Fail();
    return image;
}
