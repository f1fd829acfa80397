#include "simulation_loop.h"

#include <QTimer>

SimulationLoop::SimulationLoop(QObject* parent) : QObject(parent), timer_(new QTimer(this)) {}

void SimulationLoop::start(int period_ms) { timer_->start(period_ms); }

void SimulationLoop::stop() { timer_->stop(); }

bool SimulationLoop::running() const { return timer_->isActive(); }

vibsim::Row LastCycle::channel(vibsim::ChannelId c) const {
    for (std::size_t k = 0; k < channel_ids.size(); ++k)
        if (channel_ids[k] == c && c != vibsim::kReferenceChannel) return channels[k];
    return y;
}

namespace {

// What the window measures: every point its machine has, so that each page may show any.
std::vector<vibsim::ChannelId> window_channels(vibsim::MachineModel model) {
    if (model != vibsim::MachineModel::Realistic)
        return {vibsim::kReferenceChannel, vibsim::ChannelId::Tacho};
    std::vector<vibsim::ChannelId> all;
    for (const vibsim::ChannelInfo& c : vibsim::kChannels) all.push_back(c.id);
    return all;
}

}  // namespace

const LastCycle& SimulationLoop::run_cycle(const vibsim::CycleInputs& in, std::uint64_t seed) {
    vibsim::RandomSource own(seed);
    // The record is the same whichever channels are made beside it.
    vibsim::CycleInputs measured = in;
    measured.channels = window_channels(in.model);
    vibsim::simulate_cycle(measured, own, spectrum_, workspace_);
    vibsim::CycleResult& r = workspace_.result;
    last_.inputs = in;
    last_.label = vibsim::label_record(0, seed, r, in.faults);
    last_.bearing_freqs = r.bearing_freqs;
    last_.gearbox_freqs = r.gearbox_freqs;
    // The grid is shared as long as it stays; the record and its spectrum change places with
    // rows that nothing holds any more, so that a tick allocates nothing.
    // A grid is fixed by its length and its last value (t_max): no need to compare it whole.
    if (!last_.t || last_.t->size() != r.t.size() ||
        (!r.t.empty() && last_.t->back() != r.t.back()))
        last_.t = std::make_shared<const std::vector<double>>(r.t);
    last_.y = publish(r.y);
    last_.f_plot = publish(r.f_plot);
    last_.x_mag_plot = publish(r.x_mag_plot);
    last_.temp = {last_.t, last_.y};
    last_.channel_ids = measured.channels;
    last_.channels.resize(r.channels.size());
    // (The reference channel is the record: shared, not copied.)
    for (std::size_t k = 0; k < r.channels.size(); ++k)
        last_.channels[k] =
            measured.channels[k] == vibsim::kReferenceChannel ? last_.y : publish(r.channels[k]);
    return last_;
}

// Hands v's contents to a shared row without copying: a row of an earlier cycle that the
// panes, export and the save tasks have all let go takes them (and v takes its memory for the
// next cycle); only when every row is still held is a new one made.
vibsim::Row SimulationLoop::publish(std::vector<double>& v) {
    for (const std::shared_ptr<std::vector<double>>& row : rows_)
        if (row.use_count() == 1) {
            row->swap(v);
            return row;
        }
    rows_.push_back(std::make_shared<std::vector<double>>());
    rows_.back()->swap(v);
    return rows_.back();
}

void SimulationLoop::show_result(vibsim::CycleResult r, const vibsim::CycleInputs& in,
                                 const vibsim::RecordLabel& label) {
    last_.inputs = in;
    last_.label = label;
    last_.bearing_freqs = r.bearing_freqs;
    last_.gearbox_freqs = r.gearbox_freqs;
    last_.t = std::make_shared<const std::vector<double>>(std::move(r.t));
    last_.y = std::make_shared<const std::vector<double>>(std::move(r.y));
    last_.f_plot = std::make_shared<const std::vector<double>>(std::move(r.f_plot));
    last_.x_mag_plot = std::make_shared<const std::vector<double>>(std::move(r.x_mag_plot));
    last_.temp = {last_.t, last_.y};
    last_.channel_ids.clear();
    last_.channels.clear();
}

void SimulationLoop::spectrum_of(vibsim::CycleResult& r, int fs) {
    spectrum_.compute(r.y, fs, r.f_plot, r.x_mag_plot);
}
