// What the commands that take many inputs share: the options that gather
// the inputs (--inputs, -0), name the results (--name), keep existing ones
// (-n) and spread the work over the cores (-j), and the loop that does the
// work on several threads while every message and every write still comes
// out on the calling thread, in the order of the inputs.
#pragma once

#include <CLI/CLI.hpp>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/inputs.h"
#include "cli/outputs.h"
#include "cli/run.h"

namespace kelmarin::cli {

struct BatchOptions {
  std::vector<std::string> inputs;  // the arguments, then those of the list
  std::string inputList;            // --inputs FILE, - for standard input
  bool nul = false;                 // -0: the list is NUL-separated
  int jobs = 0;                     // -j; 0 for the available cores
  std::string nameTemplate;         // --name
  bool noClobber = false;           // -n
};

// --inputs and -0, beside the command's positional inputs (which are then
// not required: GatherInputs checks that there are some).
void AddInputListOptions(CLI::App& command, BatchOptions& options);
// -j.
void AddJobsOption(CLI::App& command, BatchOptions& options);
// --name and -n, for the commands that write results into a folder.
void AddOutputNameOptions(CLI::App& command, BatchOptions& options);

// Appends the list's inputs to the arguments. Throws UsageError when there
// are no inputs at all, or when the list and an input both read standard
// input; a list that cannot be read is a usage error too, since no input
// can then be told.
void GatherInputs(BatchOptions& options, const char* noun);

// Throws UsageError when --name is given but -o names a single file.
void RequireFolderForNames(const BatchOptions& options, const OutputPlan& plan);

// The number of threads -j asks for: the cores this process may run on
// (sched_getaffinity) when it is 0, and never more than there are items.
int JobsFor(int jobs, std::size_t items);

// The help lines that say how results are named in a folder.
extern const char* const kResultNamesHelp;

// Runs each item through work on jobs threads (on the calling thread alone
// for one job) and through drain on the calling thread, in the order fill
// gave the items out. fill and drain run only on the calling thread, work
// on any; at most window items are between fill and drain at once, so the
// memory held stays flat in the number of items.
template <typename Slot>
void RunInOrder(int jobs, const std::function<bool(Slot&)>& fill, const std::function<void(Slot&, int worker)>& work,
                const std::function<void(Slot&)>& drain) {
  if (jobs <= 1) {
    for (Slot slot; fill(slot); slot = Slot{}) {
      work(slot, 0);
      drain(slot);
    }
    return;
  }
  const std::size_t window = static_cast<std::size_t>(jobs) * 4;
  std::vector<Slot> slots(window);
  std::vector<char> done(window, 0);
  std::deque<std::size_t> queued;
  std::mutex mutex;
  std::condition_variable workWaiting;
  std::condition_variable slotDone;
  bool stopping = false;

  std::vector<std::thread> workers;
  // However the loop is left (an exception from fill or drain included), the
  // workers are stopped and joined before the slots they use go.
  struct Joiner {
    std::mutex& mutex;
    std::condition_variable& workWaiting;
    bool& stopping;
    std::vector<std::thread>& workers;
    ~Joiner() {
      {
        const std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
      }
      workWaiting.notify_all();
      for (std::thread& worker : workers) worker.join();
    }
  } joiner{mutex, workWaiting, stopping, workers};
  workers.reserve(static_cast<std::size_t>(jobs));
  for (int worker = 0; worker < jobs; ++worker) {
    workers.emplace_back([&, worker] {
      std::unique_lock<std::mutex> lock(mutex);
      for (;;) {
        workWaiting.wait(lock, [&] { return stopping || !queued.empty(); });
        if (queued.empty()) return;  // stopping, with nothing left
        const std::size_t at = queued.front();
        queued.pop_front();
        lock.unlock();
        work(slots[at], worker);
        lock.lock();
        done[at] = 1;
        slotDone.notify_all();
      }
    });
  }
  // Slots are a ring: the oldest item is at head, and a slot is refilled as
  // soon as its item is drained.
  std::size_t head = 0;
  std::size_t inFlight = 0;
  bool more = true;
  const auto refill = [&](std::size_t at) {
    slots[at] = Slot{};
    more = more && fill(slots[at]);
    if (!more) return;
    const std::lock_guard<std::mutex> lock(mutex);
    done[at] = 0;
    queued.push_back(at);
    ++inFlight;
    workWaiting.notify_one();
  };
  for (std::size_t at = 0; at < window && more; ++at) refill(at);
  while (inFlight > 0) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      slotDone.wait(lock, [&] { return done[head] != 0; });
      done[head] = 0;
      --inFlight;
    }
    drain(slots[head]);
    refill(head);
    head = (head + 1) % window;
  }
}

// One screen input on its way through ForEachScreenInputInOrder.
template <typename Result>
struct ScreenSlot {
  InputItem item;
  bool loaded = false;
  std::string error;
  ScreenInput input;
  Result result{};
};

// ForEachScreenInput on jobs threads: produce (on any thread, with the
// worker's number for its own scratch state) does the work of one loaded
// input that needs no other; consume (on the calling thread, in input order)
// reports and writes. An input that names no screen fails in its place, a
// non-screen entry warns before its consume, and with names each input
// takes its name in a folder before consume sees it.
template <typename Result>
void ForEachScreenInputInOrder(Run& run, const std::vector<std::string>& arguments, int jobs, const ResultNames* names,
                               const std::function<void(ScreenInput&, Result&, int worker)>& produce,
                               const std::function<void(const std::string&, ScreenInput&, Result&)>& consume) {
  using Slot = ScreenSlot<Result>;
  InputSequence sequence(arguments);
  std::size_t place = 0;
  run.progress().Start(arguments.size());
  // A pattern may stand for many inputs: the count of arguments bounds the
  // threads worth starting only when there is none.
  const bool patterns = std::any_of(arguments.begin(), arguments.end(), IsEntryPattern);
  RunInOrder<Slot>(
      JobsFor(jobs, patterns ? SIZE_MAX : arguments.size()), [&](Slot& slot) { return sequence.Next(slot.item); },
      [&](Slot& slot, int worker) {
        slot.loaded = LoadInputItem(slot.item, slot.input, slot.error);
        if (slot.loaded) produce(slot.input, slot.result, worker);
      },
      [&](Slot& slot) {
        if (!slot.loaded) {
          run.Fail(slot.item.argument, slot.error);
        } else {
          WarnIfNotAScreen(run, slot.input);
          if (names != nullptr) slot.input.ownName = names->For(slot.input, place);
          consume(slot.item.argument, slot.input, slot.result);
        }
        ++place;
        if (slot.item.lastOfArgument) run.progress().Step();
      });
  run.progress().Erase();
}

}  // namespace kelmarin::cli
