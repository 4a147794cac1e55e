// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "MLCwipe.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

// Secret bytes (a password, the editor's text held apart from its document:
// an undo step's removed bytes, a file being read) whose storage is wiped
// whenever it is given up: when destroyed, overwritten or outgrown, and the
// bytes removed at once. A plain std::string leaves every buffer it frees as
// it was. The bytes given to Append and Prepend must not lie in this string.
class TWipedString {
public:
    TWipedString() = default;
    explicit TWipedString(std::string&& bytes) noexcept
        : FBytes(std::move(bytes))
    {
    }
    ~TWipedString() { WipeStorage(FBytes); }
    TWipedString(TWipedString&& other) noexcept
        : FBytes(std::move(other.FBytes))
    {
        WipeStorage(other.FBytes); // a short text stays behind in the moved-from object
    }
    TWipedString& operator=(TWipedString&& other) noexcept
    {
        if (this != &other) {
            WipeStorage(FBytes);
            FBytes = std::move(other.FBytes);
            WipeStorage(other.FBytes);
        }
        return *this;
    }
    TWipedString(const TWipedString&) = delete;
    TWipedString& operator=(const TWipedString&) = delete;

    std::size_t Size() const noexcept { return FBytes.size(); }
    std::size_t Capacity() const noexcept { return FBytes.capacity(); }
    bool Empty() const noexcept { return FBytes.empty(); }
    std::string_view View() const noexcept { return FBytes; }
    char* Data() noexcept { return FBytes.data(); }

    // Room for at least capacity bytes: beyond the present capacity the
    // bytes move to a buffer at least twice as large and the old one is wiped.
    void Reserve(std::size_t capacity)
    {
        if (capacity <= FBytes.capacity())
            return;
        std::string larger;
        larger.reserve(std::max(capacity, 2 * FBytes.capacity()));
        larger.append(FBytes);
        WipeStorage(FBytes);
        FBytes = std::move(larger);
    }
    void Resize(std::size_t size)
    {
        Reserve(size);
        FBytes.resize(size);
    }
    void Append(char c) { Append(std::string_view(&c, 1)); }
    void Append(std::string_view bytes)
    {
        Reserve(FBytes.size() + bytes.size());
        FBytes.append(bytes);
    }
    void Prepend(std::string_view bytes)
    {
        Reserve(FBytes.size() + bytes.size());
        FBytes.insert(0, bytes);
    }
    void RemoveLast() noexcept
    {
        if (!FBytes.empty()) {
            WipeBytes(&FBytes.back(), 1);
            FBytes.pop_back();
        }
    }
    void Clear() noexcept
    {
        WipeBytes(FBytes.data(), FBytes.size());
        FBytes.clear();
    }
    // Gives the bytes away; whoever takes them wipes them.
    std::string Take() noexcept
    {
        std::string taken = std::move(FBytes);
        WipeStorage(FBytes);
        return taken;
    }

private:
    std::string FBytes;
};
