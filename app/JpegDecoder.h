// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "MLCexception.h"

#include <QImage>

#include <cstddef>

class EJpegError : public Exception {
public:
    using Exception::Exception;
};

// Decodes a JPEG held in memory to 24-bit RGB with libjpeg. Damaged or
// truncated data, or data that is no JPEG, raises EJpegError with libjpeg's
// own description; libjpeg never ends the process.
QImage DecodeJpeg(const void* data, std::size_t size);
