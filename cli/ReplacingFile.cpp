// SPDX-License-Identifier: BSD-2-Clause
#include "ReplacingFile.h"

#include "CliErrors.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

struct TPathParts {
    std::string Folder;
    std::string Base;
};

TPathParts SplitPath(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return { ".", path };
    return { slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1) };
}

// The permissions a newly created file gets: 0666 less the umask.
mode_t NewFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

std::string TemporaryName(const TPathParts& parts, const std::string& suffix)
{
    return (parts.Folder == "/" ? "" : parts.Folder) + "/." + parts.Base + "." + suffix;
}

// The file a chain of symbolic links ends at, existing or not: a link's
// relative target counts from the link's own folder. A path that is no link
// is its own end.
std::string FollowLinks(const std::string& path)
{
    std::string current = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info { };
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 4096) + 1, '\0');
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length < 0)
            throw ECliFailure(WithReason("cannot write " + Quoted(path), errno));
        target.resize(static_cast<std::size_t>(length));
        if (target.starts_with('/') || current.find('/') == std::string::npos)
            current = target;
        else
            current.erase(current.rfind('/') + 1).append(target);
    }
    throw ECliFailure(WithReason("cannot write " + Quoted(path), ELOOP));
}

} // namespace

TReplacingFile::TReplacingFile(std::string path, TTemporaryKind kind)
    : FPath(std::move(path))
    , FTarget(FollowLinks(FPath))
{
    struct stat existing { };
    const bool exists = ::stat(FTarget.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        throw ECliFailure(WithReason("cannot write " + Quoted(FPath), EISDIR));
    if (exists && !S_ISREG(existing.st_mode)) {
        FFd = ::open(FTarget.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (FFd < 0)
            throw ECliFailure(WithReason("cannot open " + Quoted(FPath), errno));
        FDirect = true;
        return;
    }

    const TPathParts parts = SplitPath(FTarget);
    const mode_t mode = exists ? (existing.st_mode & 07777) : NewFileMode();
#ifdef O_TMPFILE
    if (kind == TTemporaryKind::UnnamedWherePossible && ::access("/proc/self/fd", X_OK) == 0) {
        FFd = ::open(parts.Folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        FUnnamed = FFd >= 0;
    }
#endif
    if (!FUnnamed)
        OpenNamedTemporary(parts.Folder, parts.Base);
    // The umask does not apply to an existing OUT's own permissions.
    if (exists)
        ::fchmod(FFd, mode);
}

void TReplacingFile::OpenNamedTemporary(const std::string& folder, const std::string& base)
{
    std::string pattern = TemporaryName({ folder, base }, "XXXXXX");
    FFd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (FFd < 0)
        throw ECliFailure(WithReason("cannot create a file beside " + Quoted(FPath), errno));
    FTemporaryPath = std::move(pattern);
    ::fchmod(FFd, NewFileMode());
}

// Gives the unnamed file a temporary name beside OUT, ready for the rename.
void TReplacingFile::LinkUnnamedTemporary()
{
    const std::string self = "/proc/self/fd/" + std::to_string(FFd);
    const TPathParts parts = SplitPath(FTarget);
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = TemporaryName(parts, std::to_string(random() % 1000000000u));
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            FTemporaryPath = name;
            return;
        }
        if (errno != EEXIST)
            throw ECliFailure(WithReason("cannot write " + Quoted(FPath), errno));
    }
    throw ECliFailure(WithReason("cannot write " + Quoted(FPath), EEXIST));
}

void TReplacingFile::Commit()
{
    if (FDirect) {
        const int fd = std::exchange(FFd, -1);
        if (::close(fd) != 0)
            throw ECliFailure(WithReason("cannot write " + Quoted(FPath), errno));
        FCommitted = true;
        return;
    }
    // On disk before the rename, so a crash cannot swap OUT for an empty file.
    if (::fsync(FFd) != 0)
        throw ECliFailure(WithReason("cannot write " + Quoted(FPath), errno));
    if (FUnnamed)
        LinkUnnamedTemporary();
    if (::close(std::exchange(FFd, -1)) != 0)
        throw ECliFailure(WithReason("cannot write " + Quoted(FPath), errno));
    if (::rename(FTemporaryPath.c_str(), FTarget.c_str()) != 0)
        throw ECliFailure(WithReason("cannot replace " + Quoted(FPath), errno));
    FCommitted = true;
}

TReplacingFile::~TReplacingFile()
{
    if (FFd >= 0)
        ::close(FFd);
    if (!FCommitted && !FTemporaryPath.empty())
        ::unlink(FTemporaryPath.c_str());
}
