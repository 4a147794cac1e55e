// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <stdexcept>
#include <string>

class EFileReplacement;
struct TOwnerNotKept;

// What the program reports on one line of standard error, by exit status.
class ECliFailure : public std::runtime_error { // exit status 1: the operation failed
public:
    using std::runtime_error::runtime_error;
};

class ECliUsage : public std::runtime_error { // exit status 2: the program was called wrongly
public:
    using std::runtime_error::runtime_error;
};

// "what: the system's reason for errorNumber".
std::string WithReason(const std::string& what, int errorNumber);

// 'name', as paths appear in messages.
std::string Quoted(const std::string& name);

// Why OUT, named as given, cannot be replaced.
std::string ReplacementFailure(const EFileReplacement& error, const std::string& path);

// The warning for an OUT replaced without the old one's owner or group.
std::string OwnerNotKeptWarning(const TOwnerNotKept& lost, const std::string& path);
