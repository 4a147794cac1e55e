// SPDX-License-Identifier: BSD-2-Clause
#include "ReplacingFile.h"

#include "CliErrors.h"

#include <cerrno>
#include <utility>

namespace {

using TStep = EFileReplacement::TStep;

std::string Message(const EFileReplacement& error, const std::string& path)
{
    switch (error.Step()) {
    case TStep::CreateBeside:
        return WithReason("cannot create a file beside " + Quoted(path), error.Error());
    case TStep::Replace:
        return WithReason("cannot replace " + Quoted(path), error.Error());
    case TStep::KeepAttribute:
        return WithReason(
            "cannot keep the extended attribute " + Quoted(error.Attribute()) + " of " + Quoted(path), error.Error());
    // These steps need no wording of their own and take the general message below.
    case TStep::OpenTarget:
    case TStep::Write:
        break;
    }
    return WithReason("cannot write " + Quoted(path), error.Error());
}

// Removes the unfinished output, then lets the signal end the program: the
// action is back to the default on entry (SA_RESETHAND), and the signal raised
// again waits until the handler returns.
extern "C" void RemoveAndEnd(int signal)
{
    // The handler can interrupt code that is about to read errno after a failed call, so the value
    // is put back before returning.
    const int savedErrno = errno;
    RemoveUnfinishedReplacement();
    static_cast<void>(std::raise(signal));
    errno = savedErrno;
}

} // namespace

TReplacingFile::TRemovalOnSignals::TRemovalOnSignals()
{
    struct sigaction removing { };
    removing.sa_handler = RemoveAndEnd;
    removing.sa_flags = SA_RESETHAND;
    // No further signals are blocked while the handler runs; the one being handled is held back by
    // the system itself.
    sigemptyset(&removing.sa_mask);
    // The old action is fetched first, both to see whether the signal is ignored and to have it
    // ready for the destructor.
    for (std::size_t i = 0; i < std::size(Signals); ++i) {
        ::sigaction(Signals[i], nullptr, &FOld[i]);
        // A signal the caller ignores (nohup, a background job) stays ignored.
        if (FOld[i].sa_handler != SIG_IGN)
            ::sigaction(Signals[i], &removing, nullptr);
    }
}

TReplacingFile::TRemovalOnSignals::~TRemovalOnSignals()
{
    // All four are put back; for a signal that was left ignored this sets the action it already
    // had.
    for (std::size_t i = 0; i < std::size(Signals); ++i)
        ::sigaction(Signals[i], &FOld[i], nullptr);
}

TReplacingFile::TReplacingFile(std::string path, TTemporaryKind kind)
    : FPath(std::move(path))
{
    try {
        // FRemoval is initialised before this body runs, so the signals are already handled while
        // the file is being created. If creation throws, FRemoval is destroyed and the old actions
        // return.
        FFile.emplace(FPath, kind);
    } catch (const EFileReplacement& error) {
        throw ECliFailure(Message(error, FPath));
    }
}

TReplacingFile::~TReplacingFile() = default;

int TReplacingFile::Fd() const noexcept
{
    // FFile is set whenever the constructor has succeeded, so it needs no test here or in Commit.
    return FFile->Fd();
}

std::string TReplacingFile::Commit()
{
    try {
        FFile->Commit();
    } catch (const EFileReplacement& error) {
        throw ECliFailure(Message(error, FPath));
    }
    // Asked only after the commit has succeeded. The new file is in place by then, so a lost owner
    // or group is returned as a warning and not thrown as a failure.
    const auto& lost = FFile->LostOwner();
    if (!lost)
        return {};
    return "the new " + Quoted(FPath) + " belongs to " + UserName(lost->New.User) + ":" + GroupName(lost->New.Group)
        + ", not to " + UserName(lost->Old.User) + ":" + GroupName(lost->Old.Group) + " as the old one did";
}
