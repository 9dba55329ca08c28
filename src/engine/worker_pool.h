// A small persistent pool of worker threads for the body loops of a step.
// Work is split into a fixed number of tasks chosen by the caller (never by
// the thread count), and every task writes only its own slots, so results are
// identical whatever the number of threads. Dispatch allocates nothing.
#pragma once
#include <immintrin.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace travo::engine {

// The CPUs the process may run on (its affinity mask), at least 1.
int UsableCpuCount();

class WorkerPool {
 public:
  using TaskFn = void (*)(void* context, int task);

  // threads = total threads taking part, the caller included (1 = run inline).
  explicit WorkerPool(int threads = 1);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Stops the workers and starts threads - 1 new ones (0 or less = all cores).
  // threads <= 0: one per CPU the process may use (UsableCpuCount).
  void SetThreadCount(int threads);
  int ThreadCount() const { return threadCount_; }

  // Runs fn(context, t) for t = 0..taskCount-1 and returns when all are done.
  // The calling thread takes part, with at most one more thread per
  // kTasksPerThread tasks (a short run is not worth waking every core for,
  // and every extra thread is one more that can be preempted mid-task).
  // Long tasks may ask for fewer per thread (1: every thread takes part
  // once there are as many tasks as threads).
  static constexpr int kTasksPerThread = 4;
  void Run(int taskCount, TaskFn fn, void* context, int tasksPerThread = kTasksPerThread);

  // The same in two halves: Start sets the workers going and returns at once,
  // so the caller can do other work meanwhile; Finish joins in and returns
  // when every task is done. Between the two, Run runs its tasks inline.
  void Start(int taskCount, TaskFn fn, void* context, int tasksPerThread = kTasksPerThread);
  void Finish();

  // One round of a busy wait, spin = 1, 2, ...: a pause, and every 64th round
  // a yield, so that a preempted thread being waited for gets to run.
  static void Backoff(int spin) {
    if ((spin & 63) == 0) std::this_thread::yield(); else _mm_pause();
  }

 private:
  void WorkerLoop(int id);
  void Drain();
  void Stop();
  void Wake();

  int threadCount_ = 1;
  std::vector<std::thread> workers_;
  // Wake-up counter for sleeping workers.
  std::atomic<unsigned> generation_{0};
  std::mutex sleepMutex_;
  std::condition_variable wake_;
  // Claim word of the current run: run id | task count | next task, claimed by
  // fetch_add. A run starts only when every task of the last one is finished,
  // so a claim below the count carried in the same word is always current.
  std::atomic<unsigned long long> claim_{0};
  std::atomic<int> pending_{0};   // tasks of the current run not yet finished
  std::atomic<int> active_{0};    // workers 1..active_-1 take part in the current run
  std::atomic<bool> stopping_{false};
  unsigned long long runId_ = 0;
  TaskFn fn_ = nullptr;
  void* context_ = nullptr;
  // Caller's side only: a run is between Start and Finish; tasks Finish
  // runs inline (no workers, or too few tasks to share).
  bool started_ = false;
  int inlineTasks_ = 0;
  TaskFn inlineFn_ = nullptr;
  void* inlineContext_ = nullptr;
};

}  // namespace travo::engine
