#pragma once

#include <functional>
#include <optional>
#include <utility>

// A value computed on first use and then kept; references to it stay valid as long as the Lazy.
template <typename T>
class Lazy
{
public:
    explicit Lazy(std::function<T()> producer)
        : producer(std::move(producer))
    {
    }

    const T& Get() const
    {
        if (!value)
            value.emplace(producer());
        return *value;
    }

private:
    std::function<T()> producer;
    mutable std::optional<T> value;
};
