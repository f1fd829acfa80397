#pragma once
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "batch.h"

namespace vibsim {

// Makes the records of a set on several worker threads and hands them to one writer in the
// order of the set. Each worker makes a record from its own seed and formats it there, into
// its CSV line and its metadata label, so that both the synthesis and the number text use
// every core; the writer only writes. At most two records a worker are held at a time.
//
// Threads: construct, call next() and release() and destroy on the writer's thread; the
// label function runs on the workers.
class RecordPipeline {
  public:
    // The label of a record for the metadata, made beside its line.
    using Label =
        std::function<std::string(long long index, std::uint64_t seed, const CycleResult& record)>;
    struct Made {
        long long index = 0;
        std::vector<char> line;  // the CSV text with its line break; `used` bytes of it
        std::size_t used = 0;
        std::string label;
    };

    RecordPipeline(const RecordSet& set, int jobs, Label label);
    ~RecordPipeline();  // stops the workers and waits for them
    RecordPipeline(const RecordPipeline&) = delete;
    RecordPipeline& operator=(const RecordPipeline&) = delete;

    // The next record of the set, made; null when the set is complete. Blocks until made.
    const Made* next();
    // The writer is done with the record next() returned: its room may take another.
    void release();

  private:
    enum class State { Free, Busy, Ready };
    struct Slot {
        State state = State::Free;
        Made made;
    };
    void work();
    Slot& slot_of(long long index) {
        return slots_[static_cast<std::size_t>(index - set_.first) % slots_.size()];
    }

    const RecordSet set_;
    const Label label_;
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable changed_;
    long long next_to_make_;
    long long next_to_write_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace vibsim
