// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

// Replacing a file whole or not at all, shared by the window's Save and
// marrowleaf-cli's -o: the new bytes go to a new file beside the old one,
// which Commit puts in its place; until then the old file is as it was, and
// a replacement that is never committed leaves nothing behind. Paths are the
// system's: bytes on POSIX, UTF-8 on Windows.
//
// POSIX (FileReplacement.cpp): the path is first opened for writing as
// given, without truncating, so the kernel decides what may be written: its
// rules for links in shared folders and its permission checks apply as they
// would to any program, and a file the user could not write is refused. Only
// then is the new file made beside the one the path leads to, readable by
// the owner alone, which Commit gives the old file's owner, group, mode and
// extended attributes (its access control list among them; a new file's mode
// is 0666 less the umask) and renames over it. Its name there fits the file
// system's limit whatever the length of the target's. A symbolic link stays
// one: the file it leads to is replaced, and a link to nothing yet gets its
// target at Commit, so that nothing is made before the contents are
// complete. A file with several hard links is replaced by a new file under
// this name only; its other names keep the old contents. A path that leads
// to no regular file (a pipe, a terminal, a device) is written directly.
//
// Windows (FileReplacementWindows.cpp): no unnamed files and no symbolic
// links a user makes in passing: the new file has a name beside the path
// from the start, and the path as given is replaced in one step, which keeps
// the old file's attributes and security. A killed program may leave the new
// file behind.

// How the new file is made, before it takes the old one's place.
enum class TTemporaryFileKind {
    UnnamedWherePossible, // no name until Commit, so even a killed program leaves none
    Named, // the way taken where the system has no unnamed files
};

struct TFileReplacementOptions {
    TTemporaryFileKind Temporary = TTemporaryFileKind::UnnamedWherePossible;
    // For a program that ends on them (POSIX): an interrupt, hang-up, quit
    // or termination signal removes the new file first, for as long as the
    // replacement lives. A signal the caller ignores stays ignored.
    bool RemoveOnEndingSignals = false;
    // Where the folder allows no new file, an existing regular file is
    // written in place instead (Reserve, then the bytes, then Commit), as a
    // plain save would: it keeps its owner and everything else, but a failure
    // on the way may leave it part written.
    bool WriteInPlaceWhereNoFileBeside = false;
};

class EFileReplacement : public std::runtime_error {
public:
    enum class TStep {
        OpenTarget, // the path as given cannot be opened for writing
        CreateBeside, // no new file can be made in the target's folder
        Reserve, // the file written in place has no room for the new contents
        Write, // the new file cannot be written or finished
        Replace, // the new file cannot take the target's place
        KeepAttribute, // the new file cannot be given one of the old one's extended attributes
    };

    // An errno value.
    EFileReplacement(TStep step, int error, std::string attribute = {})
        : std::runtime_error(std::strerror(error))
        , FStep(step)
        , FReason(error, std::generic_category())
        , FAttribute(std::move(attribute))
    {
    }
    EFileReplacement(TStep step, std::error_code reason)
        : std::runtime_error(reason.message())
        , FStep(step)
        , FReason(reason)
    {
    }

    TStep Step() const noexcept { return FStep; }
    // An errno value (the generic category), or on Windows the system's own
    // error code (the system category) where its call gave one.
    const std::error_code& Reason() const noexcept { return FReason; }
    const std::string& Attribute() const noexcept { return FAttribute; } // for KeepAttribute

private:
    TStep FStep;
    std::error_code FReason;
    std::string FAttribute;
};

// After Commit, what the user is told: the new file could not keep the old
// one's owner or group (only root may give a file away). Each as
// "user:group", names where the system has them, else numbers.
struct TOwnerNotKept {
    std::string Old;
    std::string New;
};

class TFileReplacement {
public:
    explicit TFileReplacement(const std::string& path, TFileReplacementOptions options = {});
    ~TFileReplacement();
    TFileReplacement(const TFileReplacement&) = delete;
    TFileReplacement& operator=(const TFileReplacement&) = delete;

    // Where the new bytes go.
    int Fd() const noexcept;

    // Room for size bytes before any is written: a file written in place
    // refuses here, before a byte of it is touched, when the disk is full. A
    // new file needs nothing reserved.
    void Reserve(std::uint64_t size);

    // The new file in the old one's place, the old one's owner and group
    // lost where the result says so.
    std::optional<TOwnerNotKept> Commit();

private:
    struct TImpl; // each system's own
    std::unique_ptr<TImpl> FImpl;
};
