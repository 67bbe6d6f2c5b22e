#include "bitmap/parallel.h"

#include <condition_variable>
#include <mutex>
#include <thread>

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

  void wait() {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      finished_.wait(lock, [this] { return done_; });
    }
    claim_.unlock();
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
      (*job)();
      {
        std::lock_guard<std::mutex> lock(mutex_);
        job_ = nullptr;
        done_ = true;
      }
      finished_.notify_one();
    }
  }

  std::mutex claim_, mutex_;
  std::condition_variable wake_, finished_;
  const std::function<void()>* job_ = nullptr;
  bool done_ = false;
};

}  // namespace

bool runOnBandWorker(const std::function<void()>& job) {
  BandWorker* worker = BandWorker::instance();
  return worker && worker->run(job);
}

void waitForBandWorker() { BandWorker::instance()->wait(); }

}  // namespace pelmar
