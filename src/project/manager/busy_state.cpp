// The window's one busy state, counted by the holds of the jobs that run.
#include "project/manager/busy_state.h"

struct CBusyState::SShared {
    int holds = 0;
    std::vector<std::function<void(bool)>> listeners;

    void Tell(bool busy)
    {
        // A listener may start or end a job: it is told of the state as it
        // stands after this turn.
        const std::vector<std::function<void(bool)>> told = listeners;
        for (const auto& listener : told)
            listener(busy);
    }
};

CBusyState::CHold& CBusyState::CHold::operator=(CHold&& other) noexcept
{
    if (this != &other) {
        Release();
        m_shared = std::move(other.m_shared);
    }
    return *this;
}

void CBusyState::CHold::Release()
{
    if (!m_shared)
        return;
    const std::shared_ptr<SShared> shared = std::move(m_shared);
    m_shared = nullptr;
    if (--shared->holds == 0)
        shared->Tell(false);
}

CBusyState::CBusyState() : m_shared(std::make_shared<SShared>()) {}

CBusyState::~CBusyState()
{
    // Holds that outlive the state tell no one.
    m_shared->listeners.clear();
}

CBusyState::CHold CBusyState::Hold()
{
    CHold hold(m_shared);
    if (++m_shared->holds == 1)
        m_shared->Tell(true);
    return hold;
}

bool CBusyState::IsBusy() const
{
    return m_shared->holds > 0;
}

void CBusyState::Listen(std::function<void(bool busy)> listener)
{
    m_shared->listeners.push_back(std::move(listener));
}
