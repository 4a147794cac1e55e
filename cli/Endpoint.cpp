// SPDX-License-Identifier: BSD-2-Clause
#include "Endpoint.h"

#include "CliErrors.h"
#include "FileDescriptor.h"

#include <cerrno>

void WriteTo(const TEndpoint& output, std::string_view bytes)
{
    // A failure may come after part of the bytes has gone out.
    if (!WriteAll(output.Fd, bytes))
        throw ECliFailure(WithReason("cannot write " + output.Name, errno));
}
