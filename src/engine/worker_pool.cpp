#include "engine/worker_pool.h"

#include <sched.h>

#include <algorithm>

namespace travo::engine {

namespace {
// Claim word: run id (12 bits) | task count (20) | next task (32). A claim is a
// fetch_add on the whole word; the count travels with the index, so a claim
// is judged against its own run.
constexpr unsigned long long kIndexMask = (1ull << 32) - 1;
constexpr unsigned long long kCountMask = (1ull << 20) - 1;
inline unsigned long long ClaimIndex(unsigned long long w) { return w & kIndexMask; }
inline unsigned long long ClaimCount(unsigned long long w) { return (w >> 32) & kCountMask; }
}  // namespace

WorkerPool::WorkerPool(int threads) { SetThreadCount(threads); }

WorkerPool::~WorkerPool() { Stop(); }

void WorkerPool::Stop() {
  stopping_.store(true);
  generation_.fetch_add(1);
  Wake();
  for (auto& t : workers_) t.join();
  workers_.clear();
  stopping_.store(false);
}

// Taking the mutex between the change of generation_ and the notification
// means a worker that is about to sleep either sees the change or gets the signal.
void WorkerPool::Wake() {
  { std::lock_guard<std::mutex> lock(sleepMutex_); }
  wake_.notify_all();
}

int UsableCpuCount() {
  // The CPUs this process may run on (taskset, cgroups' cpusets, a Slurm
  // allocation), not every core of the host.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  const int n = static_cast<int>(std::thread::hardware_concurrency());
  return n > 0 ? n : 1;
}

void WorkerPool::SetThreadCount(int threads) {
  if (threads <= 0) threads = UsableCpuCount();
  Stop();
  threadCount_ = threads;
  workers_.reserve(threads - 1);
  for (int i = 1; i < threads; ++i) workers_.emplace_back([this, i] { WorkerLoop(i); });
}

void WorkerPool::Drain() {
  for (;;) {
    const unsigned long long w = claim_.fetch_add(1, std::memory_order_acq_rel);
    // Past the count: the run is fully claimed (a late worker may land here for
    // a run long finished; its extra increments are harmless).
    if (ClaimIndex(w) >= ClaimCount(w)) return;
    const TaskFn fn = fn_;
    void* const context = context_;
    fn(context, static_cast<int>(ClaimIndex(w)));
    pending_.fetch_sub(1, std::memory_order_acq_rel);
  }
}

void WorkerPool::WorkerLoop(int id) {
  unsigned seen = generation_.load(std::memory_order_acquire);
  for (;;) {
    // A worker that starts late may first look after Stop() has begun.
    if (stopping_.load(std::memory_order_acquire)) return;
    // Spin briefly (a step dispatches tens of runs in quick succession), then sleep.
    // Yielding now and then lets a preempted thread that holds a task run
    // when the machine has more runnable threads than cores.
    unsigned g = generation_.load(std::memory_order_acquire);
    for (int spin = 0; g == seen && spin < 20000; ++spin) {
      Backoff(spin + 1);
      g = generation_.load(std::memory_order_acquire);
    }
    if (g == seen) {
      std::unique_lock<std::mutex> lock(sleepMutex_);
      wake_.wait(lock, [&] {
        return generation_.load(std::memory_order_acquire) != seen ||
               stopping_.load(std::memory_order_acquire);
      });
      continue;
    }
    seen = g;
    if (stopping_.load()) return;
    if (id < active_.load(std::memory_order_acquire)) Drain();
  }
}

void WorkerPool::Run(int taskCount, TaskFn fn, void* context, int tasksPerThread) {
  if (started_) {  // inside a started run: inline
    for (int t = 0; t < taskCount; ++t) fn(context, t);
    return;
  }
  Start(taskCount, fn, context, tasksPerThread);
  Finish();
}

void WorkerPool::Start(int taskCount, TaskFn fn, void* context, int tasksPerThread) {
  started_ = true;
  inlineTasks_ = 0;
  if (taskCount <= 0) return;
  if (workers_.empty() || taskCount == 1 || taskCount > static_cast<int>(kCountMask)) {
    inlineFn_ = fn;
    inlineContext_ = context;
    inlineTasks_ = taskCount;
    return;
  }
  tasksPerThread = std::max(tasksPerThread, 1);
  fn_ = fn;
  context_ = context;
  runId_ = (runId_ + 1) & ((1ull << 12) - 1);
  pending_.store(taskCount, std::memory_order_release);
  active_.store(std::min(threadCount_, (taskCount + tasksPerThread - 1) / tasksPerThread),
                std::memory_order_release);
  claim_.store((runId_ << 52) | (static_cast<unsigned long long>(taskCount) << 32),
               std::memory_order_release);
  generation_.fetch_add(1, std::memory_order_acq_rel);
  Wake();
}

void WorkerPool::Finish() {
  if (!started_) return;
  started_ = false;
  if (inlineTasks_ > 0) {
    for (int t = 0; t < inlineTasks_; ++t) inlineFn_(inlineContext_, t);
    inlineTasks_ = 0;
    return;
  }
  // With no tasks this finds the last run fully claimed and pending_ at 0.
  Drain();
  for (int spin = 1; pending_.load(std::memory_order_acquire) != 0; ++spin) {
    Backoff(spin);
  }
}

}  // namespace travo::engine
