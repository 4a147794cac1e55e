// SPDX-License-Identifier: BSD-2-Clause
#include "CliErrors.h"

#include "FileReplacement.h"
#include "Platform.h"

#include <cstring>

// Builds the wording of error and warning lines: each function returns a string and leaves it to
// the caller to throw or print it, with paths put through Quoted.
std::string WithReason(const std::string& what, int errorNumber)
{
    return what + ": " + std::strerror(errorNumber);
}

std::string Quoted(const std::string& name)
{
    return "'" + name + "'";
}

std::string ReplacementFailure(const EFileReplacement& error, const std::string& path)
{
    using TStep = EFileReplacement::TStep;
    // Only KeepAttribute reads error.Attribute(), as its message alone names an attribute.
    switch (error.Step()) {
    case TStep::CreateBeside:
        return WithSystemReason("cannot create a file beside " + Quoted(path), error.Reason());
    case TStep::Replace:
        return WithSystemReason("cannot replace " + Quoted(path), error.Reason());
    case TStep::KeepAttribute:
        return WithSystemReason(
            "cannot keep the extended attribute " + Quoted(error.Attribute()) + " of " + Quoted(path), error.Reason());
    // These steps share the general message below, so the system's reason is what tells their
    // failures apart.
    case TStep::OpenTarget:
    case TStep::Reserve:
    case TStep::Write:
        break;
    }
    return WithSystemReason("cannot write " + Quoted(path), error.Reason());
}

std::string OwnerNotKeptWarning(const TOwnerNotKept& lost, const std::string& path)
{
    return "the new " + Quoted(path) + " belongs to " + lost.New + ", not to " + lost.Old + " as the old one did";
}
