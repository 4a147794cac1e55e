// SPDX-License-Identifier: BSD-2-Clause
#include "ReplacingFile.h"

#include "CliErrors.h"
#include "ReplacementFile.h"
#include "WindowsText.h"

#include <windows.h>

#include <cerrno>
#include <io.h>
#include <utility>

// Windows has no unnamed files and no symbolic links a user makes in passing:
// the new file always has a name beside OUT, and OUT is the path as given.
// A killed program may leave that file behind. The window's Save does the
// same (format/ReplacementFile.h).

TReplacingFile::TReplacingFile(std::string path, TTemporaryKind)
    : FPath(std::move(path))
{
    const DWORD attributes = ::GetFileAttributesW(Widen(FPath).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        throw ECliFailure(WithReason("cannot write " + Quoted(FPath), EISDIR));
    std::wstring created;
    FFd = CreateFileBeside(Widen(FPath), created);
    if (FFd < 0)
        throw ECliFailure(WithReason("cannot create a file beside " + Quoted(FPath), errno));
    FTemporaryPath = Narrow(created);
}

int TReplacingFile::Fd() const noexcept
{
    return FFd;
}

std::string TReplacingFile::Commit()
{
    // On disk before the replacement, so a crash cannot swap OUT for an empty file.
    if (::_commit(FFd) != 0)
        throw ECliFailure(WithReason("cannot write " + Quoted(FPath), errno));
    if (::_close(std::exchange(FFd, -1)) != 0)
        throw ECliFailure(WithReason("cannot write " + Quoted(FPath), errno));
    if (const unsigned long error = ReplaceInOneStep(Widen(FPath), Widen(FTemporaryPath)); error != 0)
        throw ECliFailure(WithWindowsReason("cannot replace " + Quoted(FPath), error));
    FCommitted = true;
    return {};
}

TReplacingFile::~TReplacingFile()
{
    if (FFd >= 0)
        ::_close(FFd);
    if (!FCommitted && !FTemporaryPath.empty())
        ::_wunlink(Widen(FTemporaryPath).c_str());
}
