// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "ExtendedAttributes.h"
#include "TemporaryFileKind.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <sys/types.h>

// Replacing a file whole or not at all (POSIX), shared by the window's Save
// and marrowleaf-cli's -o.
//
// The path is first opened for writing as given, without truncating, so the
// kernel decides what may be written: its rules for links in shared folders
// and its permission checks apply as they would to any program, and a file
// the user could not write is refused. Only then are the new bytes written to
// a file beside the one the path leads to, readable by the owner alone, which
// Commit gives the old file's owner, group, mode and extended attributes (its
// access control list among them; a new file's mode is 0666 less the umask)
// and renames over it. Its name there fits the file system's limit whatever
// the length of the target's. A symbolic link stays one: the file it leads to
// is replaced, and a link to nothing yet gets its target at Commit, so that
// nothing is made before the contents are complete.
// A file with several hard links is replaced by a new file under this name
// only; its other names keep the old contents. A path that leads to no
// regular file (a pipe, a terminal, a device) is written directly.
class EFileReplacement : public std::runtime_error {
public:
    enum class TStep {
        OpenTarget, // the path as given cannot be opened for writing
        CreateBeside, // no new file can be made in the target's folder
        Write, // the new file cannot be written or finished
        Replace, // the new file cannot be renamed over the target
        KeepAttribute, // the new file cannot be given one of the old one's extended attributes
    };

    EFileReplacement(TStep step, int error, std::string attribute = {});

    TStep Step() const noexcept { return FStep; }
    int Error() const noexcept { return FError; } // errno
    const std::string& Attribute() const noexcept { return FAttribute; } // for KeepAttribute

private:
    TStep FStep;
    int FError;
    std::string FAttribute;
};

class TFileReplacement {
public:
    using TTemporaryKind = TTemporaryFileKind;

    explicit TFileReplacement(const std::string& path, TTemporaryKind kind = TTemporaryKind::UnnamedWherePossible);
    ~TFileReplacement();
    TFileReplacement(const TFileReplacement&) = delete;
    TFileReplacement& operator=(const TFileReplacement&) = delete;

    int Fd() const noexcept { return FFd; }
    bool IsDirect() const noexcept { return FDirect; }

    void Commit();

    struct TOwner {
        uid_t User;
        gid_t Group;
    };
    // After Commit: the old file's owner and group where the new file could
    // not keep them (only root may give a file away), with the new file's.
    struct TOwnerChange {
        TOwner Old;
        TOwner New;
    };
    const std::optional<TOwnerChange>& LostOwner() const noexcept { return FLostOwner; }

private:
    struct TOldFile {
        uid_t User;
        gid_t Group;
        mode_t Mode;
        TExtendedAttributes Attributes;
    };

    void CreateBeside(TTemporaryKind kind);
    void KeepOwnerAndMode();
    void NameUnnamed();
    void CheckLinksUnchanged() const;

    std::string FTarget; // the name replaced: the path with its links followed
    std::string FTemporaryPath; // empty while the new file has no name
    std::string FDanglingLink; // the path as given, when it is a link to nothing yet
    std::optional<TOldFile> FOld;
    std::optional<TOwnerChange> FLostOwner;
    int FFd = -1;
    bool FUnnamed = false;
    bool FDirect = false;
    bool FCommitted = false;
};

// Removes whatever a replacement in progress has put on the disk, for a
// signal handler that ends the program: only async-signal-safe calls.
void RemoveUnfinishedReplacement() noexcept;

// A name for messages: the user's or group's name, or its number.
std::string UserName(uid_t user);
std::string GroupName(gid_t group);
