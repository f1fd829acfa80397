#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "batch.h"

namespace vibsim {

// Makes the records of a set on several worker threads and hands them to one writer in the
// order of the set. Each worker makes a record from its own seed and, for a CSV file,
// formats it there into its line, so that both the synthesis and the number text use every
// core; the writer only writes. At most two records a worker are held at a time.
//
// Threads: construct, call next() and release() and destroy on the writer's thread.
class RecordPipeline {
  public:
    enum class Output {
        Text,    // the record as its CSV line
        Values,  // the record's samples as they are
    };
    struct Made {
        long long index = 0;
        std::vector<char> line;  // Text: the CSV text with its line break; `used` bytes of it
        std::size_t used = 0;
        std::vector<double> values;  // Values: the record
        RecordLabel label;
        std::vector<std::vector<double>> components;  // when the set keeps them
        // Values: each channel asked for (CycleResult::channels); Text: the line holds a block
        // a channel, each a line "# kanál NAME [UNIT]" and the channel's samples.
        std::vector<std::vector<double>> channels;
    };

    RecordPipeline(const RecordSet& set, int jobs, Output output);
    ~RecordPipeline();  // stops the workers and waits for them
    RecordPipeline(const RecordPipeline&) = delete;
    RecordPipeline& operator=(const RecordPipeline&) = delete;

    // The next record of the set, made; null when the set is complete, or when a worker could
    // not have the memory for a record (out_of_memory()). Blocks until made.
    const Made* next();
    bool out_of_memory() const { return out_of_memory_; }
    // The writer is done with the record next() returned: its room may take another.
    void release();

  private:
    enum class State { Free, Busy, Ready };
    struct Slot {
        State state = State::Free;
        Made made;
    };
    void work();
    void make_records();
    Slot& slot_of(long long index) {
        return slots_[static_cast<std::size_t>(index - set_.first) % slots_.size()];
    }

    const RecordSet set_;
    const Output output_;
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable changed_;
    long long next_to_make_;
    long long next_to_write_;
    bool stopping_ = false;
    std::atomic<bool> out_of_memory_{false};
    std::vector<std::thread> workers_;
};

}  // namespace vibsim
