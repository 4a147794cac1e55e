// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

class QWidget;

// Runs work on a thread of its own while the window stays responsive: it
// repaints, a busy indicator shows in a small modal box, and the program's
// windows take no input until the work is done. Returns when it is done;
// an error it raised is raised here.
void RunInBackground(QWidget* window, const QString& what, const std::function<void()>& work);

template <class Result>
Result RunInBackground(QWidget* window, const QString& what, const std::function<Result()>& work)
{
    std::optional<Result> result;
    RunInBackground(window, what, [&] { result.emplace(work()); });
    return std::move(*result);
}
