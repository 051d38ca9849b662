// The window's one busy state: busy while any job runs and until the last
// of them ends. The jobs that hold it: a library run while it makes its
// library (the encode page; the transfer after it holds nothing), an import
// or assign of audio files (the import page), the open of a project (the
// project manager) and Apply Loop (the loop page); a save holds nothing of
// its own. Each job holds a CBusyState::CHold for as long as it runs and lets
// go of its own hold only, so no job's end frees the state while another
// still runs. Whoever shows the state or waits for it listens to its turns:
// the shell shows the busy cursor, holds the job commands off and keeps a
// command that ends or replaces the project until the state turns free.
// GUI thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

class CBusyState {
    struct SShared;

public:
    // One job's part of the state; it holds nothing once released, moved
    // from or made empty. It may outlive the state (it then holds nothing
    // anyone reads).
    class CHold {
    public:
        CHold() = default;
        ~CHold() { Release(); }
        CHold(CHold&& other) noexcept = default;
        CHold& operator=(CHold&& other) noexcept;
        CHold(const CHold&) = delete;
        CHold& operator=(const CHold&) = delete;
        bool IsHeld() const { return m_shared != nullptr; }
        // The job has ended: when it was the last one, the state turns free.
        void Release();

    private:
        friend class CBusyState;
        explicit CHold(std::shared_ptr<SShared> shared) : m_shared(std::move(shared)) {}
        std::shared_ptr<SShared> m_shared;
    };

    CBusyState();
    ~CBusyState();
    CBusyState(const CBusyState&) = delete;
    CBusyState& operator=(const CBusyState&) = delete;

    // A job begins: the state is busy until its hold is released.
    [[nodiscard]] CHold Hold();
    bool IsBusy() const;
    // Told each time the state turns busy (true) or free (false), in the
    // order they listen; each must outlive the state.
    void Listen(std::function<void(bool busy)> listener);

private:
    std::shared_ptr<SShared> m_shared;
};
