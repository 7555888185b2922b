/*
 * Keeps a waiting thread responsive: RunAndWait starts a thread per task, wakes every 20 ms to run
 * the callbacks, and rethrows a stored failure after joining.
 */
#include "platform/busy.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace platform {

namespace {

// Atomic, so the hook can be swapped while another thread loads it.
std::atomic<BusyHook> s_hook{nullptr};

// Short enough for the windows to follow, long enough to cost nothing.
constexpr std::chrono::milliseconds kWaitSlice{20};

}  // namespace

void WhileBusy() {
    if (const BusyHook hook = s_hook.load()) hook();
}

BusyHook SetWhileBusy(BusyHook hook) {
    return s_hook.exchange(hook);
}

std::exception_ptr CaughtFailure(const std::function<void()>& body) {
    try {
        body();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

void RunAndWait(std::vector<std::function<void()>> tasks, const std::function<void()>& between) {
    std::mutex mutex;
    std::condition_variable ended;
    std::size_t running = tasks.size();
    // Sized up front: each worker writes only its own slot, without the lock, and the slots are
    // read after the joins.
    std::vector<std::exception_ptr> failures(tasks.size());
    std::vector<std::thread> threads;
    threads.reserve(tasks.size());
    for (std::size_t i = 0; i < tasks.size(); ++i)
        threads.emplace_back([&, i] {
            // The thread boundary: a failure is handed to the waiting thread.
            failures[i] = CaughtFailure(tasks[i]);
            const std::lock_guard lock(mutex);
            --running;
            ended.notify_one();
        });
    {
        std::unique_lock lock(mutex);
        // The count is tested before waiting, so an empty task list skips the loop.
        while (!ended.wait_for(lock, kWaitSlice, [&] { return running == 0; })) {
            // Released so that ending tasks can lower the count while the callbacks run.
            lock.unlock();
            if (between) between();
            WhileBusy();
            lock.lock();
        }
    }
    for (std::thread& thread : threads) thread.join();
    // If tasks 1 and 2 both failed, 2's failure is dropped.
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
}

}  // namespace platform
