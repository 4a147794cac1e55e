// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "TemporaryFileKind.h"

#include <string>

#ifndef _WIN32
#include "FileReplacement.h"

#include <csignal>
#include <iterator>
#include <optional>
#endif

// OUT, which appears whole or not at all: the bytes go to a new file beside
// it, which Commit puts in its place; until then OUT is as it was, and an
// output that is never committed leaves nothing behind. An OUT that is not a
// regular file (a pipe, a terminal, a device) is written directly. On POSIX
// systems the kernel first decides whether OUT may be written at all, and
// the new file keeps the old one's owner, group, mode and extended attributes
// (format/FileReplacement.h); an interrupt, hang-up, quit or termination
// signal removes the new file before the program ends.
class TReplacingFile {
public:
    using TTemporaryKind = TTemporaryFileKind;

    explicit TReplacingFile(std::string path, TTemporaryKind kind = TTemporaryKind::UnnamedWherePossible);
    ~TReplacingFile();
    TReplacingFile(const TReplacingFile&) = delete;
    TReplacingFile& operator=(const TReplacingFile&) = delete;

    int Fd() const noexcept;
    const std::string& Path() const noexcept { return FPath; }

    // Returns a warning for the user when the new file could not keep
    // something of the old one's, else nothing.
    std::string Commit();

private:
    std::string FPath; // as given, and as messages name it
#ifdef _WIN32
    std::string FTemporaryPath;
    int FFd = -1;
    bool FCommitted = false;
#else
    // Signals that end the program remove the new file first.
    class TRemovalOnSignals {
    public:
        TRemovalOnSignals();
        ~TRemovalOnSignals();
        TRemovalOnSignals(const TRemovalOnSignals&) = delete;
        TRemovalOnSignals& operator=(const TRemovalOnSignals&) = delete;

    private:
        static constexpr int Signals[] = { SIGINT, SIGQUIT, SIGTERM, SIGHUP };
        struct sigaction FOld[std::size(Signals)] {};
    };

    TRemovalOnSignals FRemoval; // before the file, so that it outlives it
    std::optional<TFileReplacement> FFile;
#endif
};
