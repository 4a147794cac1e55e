// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "EditCommands.h"
#include "RowLayout.h"

// The editing commands' view of the rows: the layout answers.
class TLayoutRowMap final : public TRowMap {
public:
    explicit TLayoutRowMap(TRowLayout& layout)
        : FLayout(layout)
    {
    }

    std::size_t RowStartOf(std::size_t pos) override { return FLayout.RowStartOf(pos); }
    std::size_t RowTextEnd(std::size_t row) override { return FLayout.RowTextEnd(row); }
    std::size_t MoveRows(std::size_t row, std::ptrdiff_t count, std::ptrdiff_t* moved) override
    {
        return FLayout.MoveRows(row, count, moved);
    }
    double XOf(std::size_t row, std::size_t pos) override { return FLayout.XOf(row, pos); }
    std::size_t PositionAt(std::size_t row, double x) override { return FLayout.PositionAt(row, x); }
    // The layout keeps each paragraph's direction once it has been asked.
    bool RightToLeft(std::size_t pos) override { return FLayout.RightToLeft(pos); }

private:
    TRowLayout& FLayout;
};
