// SPDX-License-Identifier: BSD-2-Clause
// The strict check of decrypt's input gives one verdict, with one offset, for
// any split of the input: long runs of the alphabet are counted in one step,
// everything else a character at a time.
#include "EncryptedTextCheck.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

std::string Verdict(const std::vector<std::string_view>& pieces)
{
    TEncryptedTextCheck check;
    try {
        for (const auto piece : pieces)
            check.Check(piece);
        check.Finish();
        return "sound";
    } catch (const ENotEncryptedText& error) {
        return error.what();
    }
}

TEST(EncryptedTextCheck, GivesOneVerdictForAnySplit)
{
    struct Case {
        std::string Text;
        std::string Verdict;
    };
    const std::string run(70, 'A');
    std::string wrapped;
    for (int line = 0; line < 8; ++line)
        wrapped += run.substr(0, 12) + (line % 3 == 0 ? "\r\n" : "\n");
    const std::vector<Case> cases = {
        { run + "AB", "sound" },
        { run + "B", "not an encrypted text: the last group, from byte 68, has 3 of its 4 characters" },
        { run + "\n \nAB\n", "sound" },
        { run.substr(0, 40) + "=A==", "not an encrypted text: misplaced '=' at byte 40" },
        { run.substr(0, 42) + "==" + run, "not an encrypted text: misplaced '=' at byte 42" },
        // Padding fills only the third and fourth places of a group.
        { run.substr(0, 40) + "A===", "not an encrypted text: misplaced '=' at byte 41" },
        { run.substr(0, 40) + "====", "not an encrypted text: misplaced '=' at byte 40" },
        { run.substr(0, 33) + "*AA", "not an encrypted text: '*' at byte 33 is not a Base64 character" },
        { wrapped + "AB==\n", "sound" },
        { wrapped + "A",
            "not an encrypted text: the last group, from byte " + std::to_string(wrapped.size())
                + ", has 1 of its 4 characters" },
    };
    for (const auto& c : cases) {
        const std::string_view text = c.Text;
        ASSERT_EQ(Verdict({ text }), c.Verdict) << text;
        for (std::size_t at = 0; at <= text.size(); ++at)
            ASSERT_EQ(Verdict({ text.substr(0, at), text.substr(at) }), c.Verdict) << text << " split at " << at;
        std::vector<std::string_view> single;
        for (std::size_t at = 0; at < text.size(); ++at)
            single.push_back(text.substr(at, 1));
        ASSERT_EQ(Verdict(single), c.Verdict) << text << " a character at a time";
    }
}

} // namespace
