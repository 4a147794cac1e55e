// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <string>

// An output file that appears whole or not at all. The bytes go to a new file
// in OUT's folder, which Commit renames over OUT; until then OUT is as it was,
// and an output that is never committed leaves nothing behind. Where the
// system allows, the new file has no name until Commit, so even a killed
// program leaves none. An existing OUT that is not a regular file (a device,
// a pipe) cannot be replaced and is written directly. An OUT that is a
// symbolic link stays one: the file it leads to is replaced, its new
// contents written beside it, as the window's Save does.
class TReplacingFile {
public:
    enum class TTemporaryKind {
        UnnamedWherePossible,
        Named, // the way taken where the system has no unnamed files
    };

    explicit TReplacingFile(std::string path, TTemporaryKind kind = TTemporaryKind::UnnamedWherePossible);
    ~TReplacingFile();
    TReplacingFile(const TReplacingFile&) = delete;
    TReplacingFile& operator=(const TReplacingFile&) = delete;

    int Fd() const noexcept { return FFd; }
    const std::string& Path() const noexcept { return FPath; }

    void Commit();

private:
    void OpenNamedTemporary(const std::string& folder, const std::string& base);
    void LinkUnnamedTemporary();

    std::string FPath; // as given, and as messages name it
    std::string FTarget; // FPath with its symbolic links followed
    std::string FTemporaryPath; // empty while the new file has no name
    int FFd = -1;
    bool FUnnamed = false;
    bool FDirect = false;
    bool FCommitted = false;
};
