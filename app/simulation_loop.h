#pragma once
#include <QObject>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "batch.h"
#include "cycle.h"
#include "spectrum.h"
#include "table_writer.h"

class QTimer;

// A finished record as every view and data file reads it: the inputs it was made with (not
// what the form shows now), its grid, samples and spectrum, the machine's frequencies in it
// and its label.
struct LastCycle {
    // The inputs the record was made with; the views, export and the envelope read its fs,
    // t_max, machine and faults from here.
    vibsim::CycleInputs inputs;
    vibsim::Row t, y;  // time grid and record
    // (t, y) again, as export reads it: the record that was finished last when the file
    // name was confirmed, whatever the loop does meanwhile.
    std::pair<vibsim::Row, vibsim::Row> temp;
    vibsim::Row f_plot, x_mag_plot;  // spectrum, the 0 Hz bin included; shared with the pane
    std::optional<vibsim::BearingFreqs> bearing_freqs;
    std::optional<vibsim::GearboxFreqs> gearbox_freqs;
    // The record's label for the data files: its own seed, the machine's frequencies and
    // the components it contains.
    std::optional<vibsim::RecordLabel> label;
    // Every channel the window's machine is measured at (the realistic one's two bearings in
    // three directions and the tacho, the ideal one's one point and the tacho), and their
    // samples; none for a record made elsewhere (a batch's).
    std::vector<vibsim::ChannelId> channel_ids;
    std::vector<vibsim::Row> channels;
    // The channel a page's view of the record shows in y and its spectrum (the reference: the
    // record itself, whose label the indicators are).
    vibsim::ChannelId shown = vibsim::kReferenceChannel;
    // The channel's samples; the record itself for the reference channel or one not held.
    vibsim::Row channel(vibsim::ChannelId c) const;
};

// The simulation loop: its timer, and the cycle that makes a record and keeps it as the last
// one. In the steady state a cycle allocates nothing: the workspace keeps its vectors and the
// rows handed to the panes and the save tasks are taken back once nothing holds them.
// GUI thread only.
class SimulationLoop : public QObject {
    Q_OBJECT
  public:
    explicit SimulationLoop(QObject* parent);

    QTimer* timer() const { return timer_; }
    // Runs a tick now and then one each `period_ms`.
    void start(int period_ms);
    void stop();
    bool running() const;

    // One cycle of `in` from `seed`; the record becomes the last one.
    const LastCycle& run_cycle(const vibsim::CycleInputs& in, std::uint64_t seed);
    // A record made elsewhere (a batch's last, a test's) becomes the last one; its spectrum
    // is the one it carries.
    void show_result(vibsim::CycleResult result, const vibsim::CycleInputs& in,
                     const vibsim::RecordLabel& label);
    const LastCycle& last() const { return last_; }
    // No record any more (the machine changed): the views show empty panes, export waits.
    void forget() { last_ = LastCycle{}; }
    // Whether the last cycle ran the gear pair (a gear fault runs it).
    bool gearbox_ran() const { return workspace_.result.gearbox_on; }
    // The spectrum of a record made without one at its sampling frequency (a batch's
    // records carry none).
    void spectrum_of(vibsim::CycleResult& r, int fs);

  private:
    vibsim::Row publish(std::vector<double>& v);

    QTimer* timer_;
    LastCycle last_;  // empty until the first cycle
    vibsim::Spectrum spectrum_;
    // The loop's cycles reuse it; a long record's faults are spread over every core.
    vibsim::CycleWorkspace workspace_{vibsim::CycleWorkspace::all_cores()};
    std::vector<std::shared_ptr<std::vector<double>>> rows_;  // handed out, taken back when free
};
