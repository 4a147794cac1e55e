// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A published property as a window description stores it: a name and a value
// in description form (9, 'Rijndael', cmCFB8bit). A property with a default is
// stored only while its value differs from it. The name is a literal, kept
// where the program keeps its text rather than built in code, so that it
// shows whole to tools that read the program's strings.
struct TPublishedProperty {
    std::string_view Name;
    std::function<std::string()> Read;
    std::function<void(std::string_view)> Write;
    std::optional<std::string> Default;
};

// The least of a component model that the cipher components need: an optional
// owner that destroys what it owns, and published properties that a window
// description writes and reads back.
class TComponent {
public:
    explicit TComponent(TComponent* owner = nullptr);
    virtual ~TComponent();

    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const noexcept { return FOwner; }
    std::size_t ComponentCount() const noexcept { return FComponents.size(); }
    TComponent* Components(std::size_t index) const { return FComponents.at(index); }

    // In declaration order, bases first; a derived class appends to its base's.
    virtual std::vector<TPublishedProperty> PublishedProperties();

private:
    TComponent* FOwner;
    std::vector<TComponent*> FComponents;
};

// The stored form of a component: one "Name = Value" line per property that is
// stored, in declaration order.
std::string WriteComponentProperties(TComponent& component);

// Loads a stored form: every "Name = Value" line is written through the
// property's setter. Lines naming no published property are skipped.
void ReadComponentProperties(TComponent& component, std::string_view text);

// Description forms of the two value kinds the library publishes.
std::string IntegerPropertyText(long long value);
std::string StringPropertyText(std::string_view value);
