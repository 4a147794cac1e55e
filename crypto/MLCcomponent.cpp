// SPDX-License-Identifier: BSD-2-Clause
#include "MLCcomponent.h"

#include <algorithm>

// Keeps components in an ownership tree and turns their published properties into text lines and
// back. The constructor enters a component in its owner's list and the destructor takes it out
// again, so deleted components do not stay in that list. Writing and reading both work through the
// table that PublishedProperties returns; it is empty here, so a component type becomes storable
// by overriding it.
TComponent::TComponent(TComponent* owner)
    : FOwner(owner)
{
    if (FOwner != nullptr)
        FOwner->FComponents.push_back(this);
}

TComponent::~TComponent()
{
    // Newest first, as each one leaves this list while it is destroyed.
    while (!FComponents.empty())
        delete FComponents.back();
    // Leaving the owner's list is what lets the owner's deletion loop advance and end; it also
    // prevents a second delete when a component is destroyed before its owner.
    if (FOwner != nullptr) {
        auto& siblings = FOwner->FComponents;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

std::vector<TPublishedProperty> TComponent::PublishedProperties()
{
    return {};
}

std::string WriteComponentProperties(TComponent& component)
{
    std::string text;
    for (const TPublishedProperty& property : component.PublishedProperties()) {
        std::string value = property.Read();
        if (property.Default && *property.Default == value)
            continue;
        text += property.Name;
        text += " = ";
        text += value;
        text += '\n';
    }
    return text;
}

namespace {

std::string_view Trimmed(std::string_view text)
{
    // Dropping '\r' lets lines that end in "\r\n" load like plain ones.
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

} // namespace

void ReadComponentProperties(TComponent& component, std::string_view text)
{
    auto properties = component.PublishedProperties();
    while (!text.empty()) {
        const auto lineEnd = text.find('\n');
        const std::string_view line = text.substr(0, lineEnd);
        text = lineEnd == std::string_view::npos ? std::string_view {} : text.substr(lineEnd + 1);

        // Only the first '=' splits the line, so "Name = a=b" yields the value "a=b".
        const auto equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view name = Trimmed(line.substr(0, equals));
        const std::string_view value = Trimmed(line.substr(equals + 1));
        for (TPublishedProperty& property : properties)
            if (property.Name == name)
                property.Write(value);
    }
}

std::string IntegerPropertyText(long long value)
{
    return std::to_string(value);
}

std::string StringPropertyText(std::string_view value)
{
    // Quotes inside the text are doubled, as a window description writes them.
    std::string text = "'";
    for (char c : value) {
        text += c;
        if (c == '\'')
            text += '\'';
    }
    text += '\'';
    return text;
}
