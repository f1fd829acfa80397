#pragma once
#include <vector>

#include "plot_page.h"

// The phase table of every channel against the tacho and the orbit of two channels (tab 4):
// what tells apart the faults that share 1x and 2x.
class PhasePage : public PlotPage {
  public:
    PhasePage(Ui::MainWindow* ui, const FormBinding& form);
    void draw(const LastCycle& last) override;

  private:
    void fill_table(const LastCycle& last, const std::vector<double>& pulses, double step);
    void fill_choices(const LastCycle& last);
};
