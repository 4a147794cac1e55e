// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <string_view>

// Where the plain bytes go, as soon as they are released. An age text
// releases only authenticated chunks.
class TPlainSink {
public:
    virtual void Write(std::string_view plain) = 0;

protected:
    ~TPlainSink() = default;
};

// One format's deciphering: the text's pieces in, plain bytes to the sink.
class TDecipherStage {
public:
    virtual ~TDecipherStage() = default;
    virtual void Write(std::string_view text) = 0;
    // Throws when the text ended before it was whole.
    virtual void Finish() = 0;
};
