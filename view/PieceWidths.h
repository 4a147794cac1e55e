// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The widths of shaped pieces of text by a 64-bit hash of their bytes, in one
// array probed linearly: a piece seen before costs a look-up that mostly
// touches one cache line, and no layout. Two pieces whose hashes collide
// share a width and no more. When full it starts again.
class TPieceWidths {
public:
    static constexpr std::size_t MaxEntries = std::size_t { 1 } << 17; // in 4 MB

    std::optional<double> Find(std::uint64_t key) const noexcept
    {
        if (FSlots.empty())
            return std::nullopt;
        key = Nonzero(key);
        for (std::size_t at = Home(key);; at = (at + 1) & (FSlots.size() - 1)) {
            if (FSlots[at].Key == key)
                return FSlots[at].Width;
            if (FSlots[at].Key == 0)
                return std::nullopt;
        }
    }

    void Insert(std::uint64_t key, double width)
    {
        if (FEntries >= MaxEntries)
            Clear();
        if (2 * (FEntries + 1) > FSlots.size())
            Grow();
        key = Nonzero(key);
        std::size_t at = Home(key);
        while (FSlots[at].Key != 0 && FSlots[at].Key != key)
            at = (at + 1) & (FSlots.size() - 1);
        FEntries += FSlots[at].Key == 0;
        FSlots[at] = { key, width };
    }

    void Clear() noexcept
    {
        FSlots.clear();
        FEntries = 0;
        FShift = 64;
    }

private:
    struct TSlot {
        std::uint64_t Key; // 0 for an empty slot
        double Width;
    };

    static std::uint64_t Nonzero(std::uint64_t key) noexcept { return key == 0 ? 1 : key; }
    // The slot a key is looked for from: the high bits of the key times the
    // golden ratio, which mixes every bit of the key into them.
    std::size_t Home(std::uint64_t key) const noexcept
    {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15) >> FShift);
    }

    // Twice as many slots, so that at most half are taken.
    void Grow()
    {
        std::vector<TSlot> grown(FSlots.empty() ? 1024 : 2 * FSlots.size(), TSlot { 0, 0 });
        grown.swap(FSlots);
        FShift = 64 - static_cast<unsigned>(std::countr_zero(FSlots.size()));
        FEntries = 0;
        for (const TSlot& slot : grown)
            if (slot.Key != 0)
                Insert(slot.Key, slot.Width);
    }

    std::vector<TSlot> FSlots;
    std::size_t FEntries = 0;
    unsigned FShift = 64;
};
