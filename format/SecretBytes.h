// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

// A password's bytes. Growing moves them to a larger block and wipes the old
// one, and destruction wipes the last, so no copy is left behind in freed
// memory (a std::string would leave every outgrown buffer as it was).
class TSecretBytes {
public:
    TSecretBytes() = default;
    ~TSecretBytes();
    TSecretBytes(TSecretBytes&& other) noexcept;
    TSecretBytes& operator=(TSecretBytes&& other) noexcept;
    TSecretBytes(const TSecretBytes&) = delete;
    TSecretBytes& operator=(const TSecretBytes&) = delete;

    void Append(char c);
    void RemoveLast() noexcept;
    void Clear() noexcept;

    std::string_view View() const noexcept { return { FData.get(), FSize }; }
    std::size_t Size() const noexcept { return FSize; }
    bool Empty() const noexcept { return FSize == 0; }

private:
    std::unique_ptr<char[]> FData;
    std::size_t FSize = 0;
    std::size_t FCapacity = 0;
};
