// SPDX-License-Identifier: BSD-2-Clause
#include "FileReplacement.h"

#include "ExtendedAttributes.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <optional>
#include <pwd.h>
#include <random>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using TStep = EFileReplacement::TStep;

// What a signal handler removes when the program ends before Commit: the new
// file once it has a name. A handler reaches nothing but globals, hence this.
struct TLeftover {
    std::atomic<bool> Armed { false };
    char Name[PATH_MAX] {};
};
TLeftover NewFileName;

void Arm(TLeftover& leftover, const std::string& name) noexcept
{
    leftover.Armed = false;
    if (name.size() >= sizeof leftover.Name)
        return;
    std::memcpy(leftover.Name, name.c_str(), name.size() + 1);
    leftover.Armed = true;
}

void Disarm(TLeftover& leftover) noexcept
{
    leftover.Armed = false;
}

std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// ".NAME.SUFFIX" beside the target, NAME cut short where the whole would
// exceed the folder's limit on a name's length: a target's name may use all
// of it. A cut falls between characters of UTF-8.
std::string TemporaryName(const std::string& target, const std::string& suffix)
{
    const auto slash = target.rfind('/');
    const std::string folder = FolderOf(target);
    std::string name = target.substr(slash == std::string::npos ? 0 : slash + 1);
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    const std::size_t longest = static_cast<std::size_t>(limit > 0 ? limit : NAME_MAX);
    const std::size_t room = longest > suffix.size() + 2 ? longest - suffix.size() - 2 : 0;
    if (name.size() > room) {
        std::size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return (folder == "/" ? "" : folder) + "/." + name + "." + suffix;
}

// The process's umask, read where the kernel shows it: setting and restoring
// it would, for that moment, let another thread of the window create files
// without it.
std::optional<mode_t> UmaskShown()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("Umask:"))
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    }
    return std::nullopt;
}

// The permissions a newly created file gets: 0666 less the umask.
mode_t NewFileMode()
{
    mode_t mask = 0;
    if (const auto shown = UmaskShown()) {
        mask = *shown;
    } else {
        mask = ::umask(0);
        ::umask(mask);
    }
    return 0666 & ~mask;
}

bool IsSymbolicLink(const std::string& path)
{
    struct stat info { };
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The name a chain of symbolic links ends at: a link's relative target counts
// from the link's own folder. Only ever used for a file the kernel has opened
// through the path, and checked to be that file.
std::string FollowLinks(const std::string& path)
{
    std::string current = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info { };
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        // The size a link reports may be less than its target's length (a
        // link under /proc reports 64 or 0, and a link may be replaced
        // meanwhile): a target that fills the buffer may be cut, so it is
        // read again into a larger one.
        std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1, '\0');
        ssize_t length = 0;
        while ((length = ::readlink(current.c_str(), target.data(), target.size())) >= 0
            && static_cast<std::size_t>(length) == target.size())
            target.resize(2 * target.size());
        if (length < 0)
            throw EFileReplacement(TStep::OpenTarget, errno);
        target.resize(static_cast<std::size_t>(length));
        if (target.starts_with('/') || current.find('/') == std::string::npos)
            current = target;
        else
            current.erase(current.rfind('/') + 1).append(target);
    }
    throw EFileReplacement(TStep::OpenTarget, ELOOP);
}

// Closes a descriptor on every way out of the constructor.
struct TClosing {
    int Fd;
    ~TClosing()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
};

void RemoveUnfinishedReplacement() noexcept
{
    if (NewFileName.Armed)
        ::unlink(NewFileName.Name);
}

// Removes the unfinished new file, then lets the signal end the program: the
// action is back to the default on entry (SA_RESETHAND), and the signal
// raised again waits until the handler returns.
extern "C" void RemoveAndEnd(int signal)
{
    const int savedErrno = errno;
    RemoveUnfinishedReplacement();
    static_cast<void>(std::raise(signal));
    errno = savedErrno;
}

// Signals that end the program remove the new file first, for as long as
// this object lives.
class TRemovalOnSignals {
public:
    TRemovalOnSignals()
    {
        struct sigaction removing { };
        removing.sa_handler = RemoveAndEnd;
        removing.sa_flags = SA_RESETHAND;
        sigemptyset(&removing.sa_mask);
        for (std::size_t i = 0; i < std::size(Signals); ++i) {
            ::sigaction(Signals[i], nullptr, &FOld[i]);
            // A signal the caller ignores (nohup, a background job) stays ignored.
            if (FOld[i].sa_handler != SIG_IGN)
                ::sigaction(Signals[i], &removing, nullptr);
        }
    }
    ~TRemovalOnSignals()
    {
        for (std::size_t i = 0; i < std::size(Signals); ++i)
            ::sigaction(Signals[i], &FOld[i], nullptr);
    }
    TRemovalOnSignals(const TRemovalOnSignals&) = delete;
    TRemovalOnSignals& operator=(const TRemovalOnSignals&) = delete;

private:
    static constexpr int Signals[] = { SIGINT, SIGQUIT, SIGTERM, SIGHUP };
    struct sigaction FOld[std::size(Signals)] {};
};

// getpwuid_r and getgrgid_r with a buffer that grows while it is too small.
template <class TEntry, class TLookUp> std::string NameFromDatabase(unsigned id, TLookUp lookUp, char* TEntry::*field)
{
    std::vector<char> buffer(1024);
    for (;;) {
        TEntry entry {};
        TEntry* found = nullptr;
        const int error = lookUp(id, &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        return found ? std::string(found->*field) : std::to_string(id);
    }
}

// "user:group" for messages: names, or numbers where the system has none.
std::string OwnerName(uid_t user, gid_t group)
{
    return NameFromDatabase<struct passwd>(user, ::getpwuid_r, &passwd::pw_name) + ":"
        + NameFromDatabase<struct group>(group, ::getgrgid_r, &group::gr_name);
}

} // namespace

struct TFileReplacement::TImpl {
public:
    TImpl(const std::string& path, const TFileReplacementOptions& options);
    ~TImpl();
    TImpl(const TImpl&) = delete;
    TImpl& operator=(const TImpl&) = delete;

    int Fd() const noexcept { return FFd; }
    void Reserve(std::uint64_t size);
    std::optional<TOwnerNotKept> Commit();

private:
    struct TOldFile {
        uid_t User;
        gid_t Group;
        mode_t Mode;
        TExtendedAttributes Attributes;
    };

    void CreateBeside(TTemporaryFileKind kind);
    void KeepOwnerAndMode();
    void NameUnnamed();
    void CheckLinksUnchanged() const;

    std::optional<TRemovalOnSignals> FRemoval; // first, so that it outlives the new file
    std::string FTarget; // the name replaced: the path with its links followed
    std::string FTemporaryPath; // empty while the new file has no name
    std::string FDanglingLink; // the path as given, when it is a link to nothing yet
    std::optional<TOldFile> FOld;
    std::optional<TOwnerNotKept> FLostOwner;
    int FFd = -1;
    bool FUnnamed = false;
    bool FDirect = false; // not a regular file: written as it is
    bool FInPlace = false; // the old file itself, where its folder takes no new one
    bool FCommitted = false;
};

TFileReplacement::TImpl::TImpl(const std::string& path, const TFileReplacementOptions& options)
{
    if (options.RemoveOnEndingSignals)
        FRemoval.emplace();
    TClosing opened { ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC) };
    const int error = opened.Fd < 0 ? errno : 0;
    // The kernel has followed any link by its rules (a link planted in a
    // shared folder is refused here); a missing last name is made only by
    // the rename in Commit.
    if (error != 0 && error != ENOENT)
        throw EFileReplacement(TStep::OpenTarget, error);

    if (opened.Fd < 0) {
        if (IsSymbolicLink(path)) {
            FDanglingLink = path;
            FTarget = FollowLinks(path);
        } else {
            FTarget = path; // nothing there yet
        }
    } else {
        struct stat info { };
        if (::fstat(opened.Fd, &info) != 0)
            throw EFileReplacement(TStep::OpenTarget, errno);
        if (!S_ISREG(info.st_mode)) {
            FFd = std::exchange(opened.Fd, -1);
            FDirect = true;
            return;
        }
        FTarget = FollowLinks(path);
        struct stat named { };
        if (::stat(FTarget.c_str(), &named) != 0 || !SameFile(info, named)) {
            // The file opened has no name to replace (it was removed), or
            // the links changed while they were followed.
            throw EFileReplacement(TStep::OpenTarget, ESTALE);
        }
        FOld = TOldFile { info.st_uid, info.st_gid, static_cast<mode_t>(info.st_mode & 07777), {} };
        if (!ReadExtendedAttributes(opened.Fd, FOld->Attributes))
            throw EFileReplacement(TStep::OpenTarget, errno);
    }
    try {
        CreateBeside(options.Temporary);
    } catch (const EFileReplacement& refused) {
        // The folder takes no new file: the regular file opened above is
        // written in place.
        if (!options.WriteInPlaceWhereNoFileBeside || !FOld || refused.Reason().value() != EACCES)
            throw;
        FFd = std::exchange(opened.Fd, -1);
        FDirect = true;
        FInPlace = true;
    }
}

// The new file is the owner's alone until its contents are complete.
void TFileReplacement::TImpl::CreateBeside(TTemporaryFileKind kind)
{
    const std::string folder = FolderOf(FTarget);
#ifdef O_TMPFILE
    if (kind == TTemporaryFileKind::UnnamedWherePossible && ::access("/proc/self/fd", X_OK) == 0) {
        FFd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        FUnnamed = FFd >= 0;
    }
#endif
    if (FUnnamed)
        return;
    std::string pattern = TemporaryName(FTarget, "XXXXXX");
    FFd = ::mkostemp(pattern.data(), O_CLOEXEC); // 0600
    if (FFd < 0)
        throw EFileReplacement(TStep::CreateBeside, errno);
    FTemporaryPath = std::move(pattern);
    Arm(NewFileName, FTemporaryPath);
}

// The whole new size is taken before a byte is written, so that a full disk
// refuses while the old text is still whole.
void TFileReplacement::TImpl::Reserve(std::uint64_t size)
{
    if (!FInPlace || size == 0)
        return;
    if (const int reserved = ::posix_fallocate(FFd, 0, static_cast<off_t>(size)); reserved != 0)
        throw EFileReplacement(TStep::Reserve, reserved);
}

// The attributes first, while the new file is surely the user's own; fchown
// next: it clears the set-user-ID and set-group-ID bits that fchmod then sets
// again, and fchmod sets an access list's mask from the group bits, as they
// were on the old file.
void TFileReplacement::TImpl::KeepOwnerAndMode()
{
    if (!FOld) {
        if (::fchmod(FFd, NewFileMode()) != 0)
            throw EFileReplacement(TStep::Write, errno);
        return;
    }
    if (const std::string refused = WriteExtendedAttributes(FFd, FOld->Attributes); !refused.empty())
        throw EFileReplacement(TStep::KeepAttribute, errno, refused);
    struct stat mine { };
    if (::fstat(FFd, &mine) != 0)
        throw EFileReplacement(TStep::Write, errno);
    if (mine.st_uid != FOld->User || mine.st_gid != FOld->Group) {
        // A user who may not give the file away may still give it the old
        // group, when that is one of theirs; what was kept is read back below.
        [[maybe_unused]] const bool changed
            = ::fchown(FFd, FOld->User, FOld->Group) == 0 || ::fchown(FFd, static_cast<uid_t>(-1), FOld->Group) == 0;
        if (::fstat(FFd, &mine) != 0)
            throw EFileReplacement(TStep::Write, errno);
        if (mine.st_uid != FOld->User || mine.st_gid != FOld->Group)
            FLostOwner = TOwnerNotKept { OwnerName(FOld->User, FOld->Group), OwnerName(mine.st_uid, mine.st_gid) };
    }
    if (::fchmod(FFd, FOld->Mode) != 0)
        throw EFileReplacement(TStep::Write, errno);
}

// Gives the unnamed file a temporary name beside the target, ready for the rename.
void TFileReplacement::TImpl::NameUnnamed()
{
    const std::string self = "/proc/self/fd/" + std::to_string(FFd);
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = TemporaryName(FTarget, std::to_string(random() % 1000000000u));
        Arm(NewFileName, name);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            FTemporaryPath = name;
            return;
        }
        const int error = errno;
        Disarm(NewFileName);
        if (error != EEXIST)
            throw EFileReplacement(TStep::Write, error);
    }
    throw EFileReplacement(TStep::Write, EEXIST);
}

// A link that led to nothing still leads to the same name.
void TFileReplacement::TImpl::CheckLinksUnchanged() const
{
    if (!FDanglingLink.empty() && FollowLinks(FDanglingLink) != FTarget)
        throw EFileReplacement(TStep::OpenTarget, ESTALE);
}

std::optional<TOwnerNotKept> TFileReplacement::TImpl::Commit()
{
    if (FInPlace) {
        // Cut where the new contents end, and on disk before Save reports success.
        const off_t size = ::lseek(FFd, 0, SEEK_CUR);
        if (size < 0 || ::ftruncate(FFd, size) != 0 || ::fsync(FFd) != 0)
            throw EFileReplacement(TStep::Write, errno);
        FCommitted = true;
        return std::nullopt;
    }
    if (FDirect) {
        if (::close(std::exchange(FFd, -1)) != 0)
            throw EFileReplacement(TStep::Write, errno);
        FCommitted = true;
        return std::nullopt;
    }
    KeepOwnerAndMode();
    // On disk before the rename, so a crash cannot swap the file for an empty one.
    if (::fsync(FFd) != 0)
        throw EFileReplacement(TStep::Write, errno);
    if (FUnnamed)
        NameUnnamed();
    if (::close(std::exchange(FFd, -1)) != 0)
        throw EFileReplacement(TStep::Write, errno);
    CheckLinksUnchanged();
    if (::rename(FTemporaryPath.c_str(), FTarget.c_str()) != 0)
        throw EFileReplacement(TStep::Replace, errno);
    Disarm(NewFileName);
    FCommitted = true;
    return FLostOwner;
}

TFileReplacement::TImpl::~TImpl()
{
    if (FFd >= 0)
        ::close(FFd);
    if (FCommitted)
        return;
    if (!FTemporaryPath.empty())
        ::unlink(FTemporaryPath.c_str());
    Disarm(NewFileName);
}

TFileReplacement::TFileReplacement(const std::string& path, TFileReplacementOptions options)
    : FImpl(std::make_unique<TImpl>(path, options))
{
}

TFileReplacement::~TFileReplacement() = default;

int TFileReplacement::Fd() const noexcept
{
    return FImpl->Fd();
}

void TFileReplacement::Reserve(std::uint64_t size)
{
    FImpl->Reserve(size);
}

std::optional<TOwnerNotKept> TFileReplacement::Commit()
{
    return FImpl->Commit();
}
