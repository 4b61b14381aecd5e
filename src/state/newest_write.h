#pragma once
// A file saved off the main thread where only the newest content matters. Each ticket taken on the
// main thread supersedes the ones before it; a ticket's write runs only while it is still the newest,
// under a lock, so a slow older write can never land after a newer one.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace state {

class NewestWrite {
  struct Shared {
    std::mutex mutex;
    std::atomic<std::uint64_t> latest{0};
  };

 public:
  class Ticket {
   public:
    // Runs `write` (on any thread) unless a newer ticket was taken. Returns whether it ran.
    template <class F>
    bool run(F&& write) const {
      std::lock_guard lock(shared_->mutex);
      if (shared_->latest.load() != number_) return false;
      write();
      return true;
    }

   private:
    friend class NewestWrite;
    Ticket(std::shared_ptr<Shared> shared, std::uint64_t number) : shared_(std::move(shared)), number_(number) {}
    std::shared_ptr<Shared> shared_;
    std::uint64_t number_;
  };

  Ticket take() { return Ticket(shared_, ++shared_->latest); }

 private:
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace state
