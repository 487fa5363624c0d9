#pragma once

#include <functional>

namespace Platform {

// The registration of an observer or hook. Dropping the token removes the registration, so
// an observer never outlives the object that registered it; remove() does it early.
class [[nodiscard]] ObserverToken {
public:
    ObserverToken() = default;
    explicit ObserverToken(std::function<void()> remover) : m_remover(std::move(remover)) {}
    ObserverToken(ObserverToken&& other) noexcept : m_remover(std::move(other.m_remover)) {
        other.m_remover = nullptr;
    }
    ObserverToken& operator=(ObserverToken&& other) noexcept {
        if (this != &other) {
            remove();
            m_remover = std::move(other.m_remover);
            other.m_remover = nullptr;
        }
        return *this;
    }
    ObserverToken(const ObserverToken&) = delete;
    ObserverToken& operator=(const ObserverToken&) = delete;
    ~ObserverToken() { remove(); }

    void remove() {
        if (auto remover = std::move(m_remover)) {
            m_remover = nullptr;
            remover();
        }
    }
    bool isActive() const { return static_cast<bool>(m_remover); }

private:
    std::function<void()> m_remover;
};

} // namespace Platform
