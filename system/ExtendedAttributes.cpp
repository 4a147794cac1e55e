// SPDX-License-Identifier: BSD-2-Clause
#include "ExtendedAttributes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <sys/types.h>
#include <sys/xattr.h>

namespace {

constexpr std::string_view AccessControlList = "system.posix_acl_access";
// The kernel takes file capabilities away on the first write to a file, so a
// file written in place would not keep them either; a user who could not set
// them would be refused for nothing.
constexpr std::string_view FileCapabilities = "security.capability";

// A call that fills a buffer (flistxattr, fgetxattr) with a buffer that grows
// while the value grows under it: the size, or -1 with errno set.
template <class TCall> ssize_t ReadGrowing(std::string& buffer, TCall call)
{
    for (;;) {
        const ssize_t size = call(nullptr, 0);
        if (size <= 0)
            return size;
        buffer.resize(static_cast<std::size_t>(size));
        const ssize_t got = call(buffer.data(), buffer.size());
        if (got >= 0) {
            buffer.resize(static_cast<std::size_t>(got));
            return got;
        }
        if (errno != ERANGE)
            return -1;
    }
}

bool ReadValue(int fd, const std::string& name, std::string& value)
{
    return ReadGrowing(value, [&](char* data, std::size_t size) { return ::fgetxattr(fd, name.c_str(), data, size); })
        >= 0;
}

} // namespace

bool ReadExtendedAttributes(int fd, TExtendedAttributes& attributes)
{
    attributes.clear();
    std::string names;
    if (ReadGrowing(names, [&](char* data, std::size_t size) { return ::flistxattr(fd, data, size); }) < 0)
        return errno == ENOTSUP;
    for (std::size_t at = 0; at < names.size();) {
        const std::string name(names.c_str() + at);
        at += name.size() + 1;
        if (name.empty() || name == FileCapabilities)
            continue;
        std::string value;
        if (!ReadValue(fd, name, value)) {
            if (errno == ENODATA)
                continue; // removed meanwhile
            return false;
        }
        attributes.push_back({ name, std::move(value) });
    }
    return true;
}

std::string WriteExtendedAttributes(int fd, const TExtendedAttributes& attributes)
{
    for (const auto& [name, value] : attributes) {
        std::string present;
        if (ReadValue(fd, name, present) && present == value)
            continue; // a label the system gave the new file as well
        if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0)
            return name;
    }
    const bool hadList = std::any_of(
        attributes.begin(), attributes.end(), [](const TExtendedAttribute& a) { return a.Name == AccessControlList; });
    if (!hadList && ::fremovexattr(fd, AccessControlList.data()) != 0 && errno != ENODATA && errno != ENOTSUP)
        return std::string(AccessControlList);
    return {};
}
