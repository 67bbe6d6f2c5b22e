#include "bitmap/parallel.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace pelmar {
namespace {

// One job slot served by one kept thread. `claim` is held by the caller from
// handing a job over until it has waited for it, so one caller at a time
// uses the worker and others fall back to doing their work alone.
class BandWorker {
 public:
  static BandWorker* instance() {
    // Never destroyed: the thread waits on these members until the process ends.
    static BandWorker* worker = start();
    return worker;
  }

  bool run(const std::function<void()>& job) {
    if (!claim_.try_lock()) return false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job_ = &job;
      done_ = false;
    }
    wake_.notify_one();
    return true;
  }

  std::exception_ptr wait() {
    std::exception_ptr fault;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      finished_.wait(lock, [this] { return done_; });
      fault = std::exchange(fault_, nullptr);
    }
    claim_.unlock();
    return fault;
  }

 private:
  static BandWorker* start() {
    if (std::thread::hardware_concurrency() < 2) return nullptr;
    auto* worker = new BandWorker;
    try {
      std::thread([worker] { worker->serve(); }).detach();
    } catch (...) {  // no thread to be had
      delete worker;
      return nullptr;
    }
    return worker;
  }

  void serve() {
    for (;;) {
      const std::function<void()>* job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return job_ != nullptr; });
        job = job_;
      }
      // An exception must not end this thread (that would end the
      // process): it is handed to the caller, which throws it again.
      std::exception_ptr fault;
      try {
        (*job)();
      } catch (...) {
        fault = std::current_exception();
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        job_ = nullptr;
        fault_ = fault;
        done_ = true;
      }
      finished_.notify_one();
    }
  }

  std::mutex claim_, mutex_;
  std::condition_variable wake_, finished_;
  const std::function<void()>* job_ = nullptr;
  std::exception_ptr fault_;  // what the last job threw
  bool done_ = false;
};

}  // namespace

bool runOnBandWorker(const std::function<void()>& job) {
  BandWorker* worker = BandWorker::instance();
  return worker && worker->run(job);
}

std::exception_ptr waitForBandWorker() { return BandWorker::instance()->wait(); }

}  // namespace pelmar
