// Where the send window's long work runs: off the window's thread, each step of it posted back to the window.
#pragma once

#include <functional>
#include <thread>

namespace kerfline::senddialog {

// The send window plans, opens the line, sends each part and ends the job through this, so
// that the window stays live (Cannel, closing) while the line waits for the cutter. The window
// starts one work at a time: the next only once the one before posted its last step.
class SendWorker {
 public:
  virtual ~SendWorker() = default;
  // Called on the window's thread: runs work on another thread and returns at once. A work may
  // block for as long as the line waits (seconds); it touches nothing of the window.
  virtual void Run(std::function<void()> work) = 0;
  // Called from a work, on its thread: runs step on the window's thread, after every step
  // posted before it (the Win32 side posts a message to the dialog and runs it there).
  virtual void Post(std::function<void()> step) = 0;
};

// A worker of one thread per work, whose steps go to the window through postToWindow (which
// must be callable from any thread). The thread of a work is joined before the next starts and
// when the worker goes; the window must outlive the worker.
class ThreadSendWorker final : public SendWorker {
 public:
  explicit ThreadSendWorker(std::function<void(std::function<void()>)> postToWindow)
      : postToWindow_(std::move(postToWindow)) {}
  ~ThreadSendWorker() override { Join(); }
  ThreadSendWorker(const ThreadSendWorker&) = delete;
  ThreadSendWorker& operator=(const ThreadSendWorker&) = delete;

  void Run(std::function<void()> work) override {
    // The work before posted its last step already: what is left of it is its return.
    Join();
    thread_ = std::thread(std::move(work));
  }
  void Post(std::function<void()> step) override { postToWindow_(std::move(step)); }

 private:
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

  std::function<void(std::function<void()>)> postToWindow_;
  std::thread thread_;
};

}  // namespace kerfline::senddialog
