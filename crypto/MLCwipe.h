// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <cstddef>
#include <cstdint>

// Overwrites key material so that the store survives optimisation: a plain
// memset before a free or the end of a lifetime is a dead store the compiler
// may drop. Every field that holds a key, a digest or a vector is erased here.
void WipeBytes(void* target, std::size_t count, std::uint8_t fill = 0) noexcept;

// Wipes one object in place (an array, a struct of words, a field).
template <class T> void WipeObject(T& object, std::uint8_t fill = 0) noexcept
{
    WipeBytes(&object, sizeof(T), fill);
}

// Wipes all the storage a string or vector holds, its spare capacity
// included (where an earlier, longer content may have left bytes), and
// leaves it empty. Nothing is allocated: the size grows only up to the
// capacity. The storage must be the container's own, not shared.
template <class Container> void WipeStorage(Container& bytes) noexcept
{
    bytes.resize(bytes.capacity());
    WipeBytes(bytes.data(), static_cast<std::size_t>(bytes.size()) * sizeof(*bytes.data()));
    bytes.clear();
}

// Wipes a buffer when the scope ends, whichever way it ends.
class TWipeOnExit {
public:
    TWipeOnExit(void* target, std::size_t count, std::uint8_t fill = 0) noexcept
        : FTarget(target)
        , FCount(count)
        , FFill(fill)
    {
    }
    ~TWipeOnExit() { WipeBytes(FTarget, FCount, FFill); }

    TWipeOnExit(const TWipeOnExit&) = delete;
    TWipeOnExit& operator=(const TWipeOnExit&) = delete;

private:
    void* FTarget;
    std::size_t FCount;
    std::uint8_t FFill;
};
