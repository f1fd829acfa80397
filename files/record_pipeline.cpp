#include "record_pipeline.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "csv_format.h"

namespace vibsim {

RecordPipeline::RecordPipeline(const RecordSet& set, int jobs, Output output)
    : set_(set), output_(output), next_to_make_(set.first), next_to_write_(set.first) {
    const long long workers = std::max<long long>(1, std::min<long long>(jobs, set.count));
    slots_.resize(static_cast<std::size_t>(2 * workers));
    for (long long w = 0; w < workers; ++w) workers_.emplace_back([this] { work(); });
}

RecordPipeline::~RecordPipeline() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : workers_) t.join();
}

void RecordPipeline::work() {
    // Memory that cannot be had for a record ends the set, told by next(), never the program.
    try {
        make_records();
    } catch (const std::bad_alloc&) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            out_of_memory_ = true;
            stopping_ = true;
        }
        changed_.notify_all();
    }
}

void RecordPipeline::make_records() {
    const char* eol = platform_eol();
    const std::size_t eol_len = std::strlen(eol);
    CycleWorkspace workspace;  // this worker's, reused for every record it makes
    for (;;) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (stopping_ || next_to_make_ >= set_.first + set_.count) return;
        const long long k = next_to_make_++;
        Slot& slot = slot_of(k);
        // The room is this record's once the writer has released the record one round of
        // rooms before it. A free room alone is not enough: a worker that wakes late must
        // not find its room taken by a record a round later, which would stand there while
        // the writer waits for this one.
        const long long rooms = static_cast<long long>(slots_.size());
        changed_.wait(lock, [&] {
            return stopping_ || (slot.state == State::Free && k < next_to_write_ + rooms);
        });
        if (stopping_) return;
        slot.state = State::Busy;
        lock.unlock();

        Made& m = slot.made;
        m.index = k;
        // A record for a container is made straight into the room the writer takes it from;
        // one for CSV into the workspace, and formatted here.
        std::vector<double>& y = output_ == Output::Values ? m.values : workspace.result.y;
        y.resize(record_length(set_.inputs, workspace));
        m.label = make_record_into(set_, k, workspace, RecordView(y));
        if (set_.components) m.components.swap(workspace.result.components);
        const std::vector<ChannelId>& asked = set_.inputs.channels;
        if (!asked.empty()) m.channels.swap(workspace.result.channels);
        if (output_ == Output::Text && asked.size() <= 1) {
            // One channel keeps the layout of a line a record.
            const std::vector<double>& v = asked.empty() ? y : m.channels[0];
            const std::size_t room = v.size() * (kMaxValueChars + 1) + eol_len;
            if (m.line.size() < room) m.line.resize(room);
            char* out = format_values(m.line.data(), v.data(), v.size());
            std::memcpy(out, eol, eol_len);
            m.used = static_cast<std::size_t>(out - m.line.data()) + eol_len;
        } else if (output_ == Output::Text) {
            const std::size_t room = asked.size() * (y.size() * (kMaxValueChars + 1) + 80);
            if (m.line.size() < room) m.line.resize(room);
            char* out = m.line.data();
            for (std::size_t c = 0; c < asked.size(); ++c) {
                const std::string head = std::string("# kanál ") + channel_info(asked[c]).name +
                                         " [" + channel_unit(asked[c], set_.inputs.model) + "]";
                out = std::copy(head.begin(), head.end(), out);
                out = std::copy(eol, eol + eol_len, out);
                out = format_values(out, m.channels[c].data(), m.channels[c].size());
                out = std::copy(eol, eol + eol_len, out);
            }
            m.used = static_cast<std::size_t>(out - m.line.data());
        }

        lock.lock();
        slot.state = State::Ready;
        lock.unlock();
        changed_.notify_all();
    }
}

const RecordPipeline::Made* RecordPipeline::next() {
    if (next_to_write_ >= set_.first + set_.count) return nullptr;
    std::unique_lock<std::mutex> lock(mutex_);
    Slot& slot = slot_of(next_to_write_);
    changed_.wait(lock, [&] {
        return out_of_memory_ || (slot.state == State::Ready && slot.made.index == next_to_write_);
    });
    return out_of_memory_ ? nullptr : &slot.made;
}

void RecordPipeline::release() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        slot_of(next_to_write_).state = State::Free;
        ++next_to_write_;
    }
    changed_.notify_all();
}

}  // namespace vibsim
