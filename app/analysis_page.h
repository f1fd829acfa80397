#pragma once
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "cepstrum.h"
#include "kurtogram.h"
#include "order_tracking.h"
#include "plot_page.h"
#include "spectrogram.h"

class QComboBox;
class QLabel;

// The analyst's second set of views (tab 3), one at a time as its switch chooses: the fast
// kurtogram (a colour map of level x frequency; a click chooses a band, "Použít pásmo" makes it
// the envelope's), the spectrogram (time x frequency), the order spectrum (against orders of
// the shaft, from the tacho), the cepstrum (against quefrency) and the time-synchronous average
// over the turns of the input or the output shaft. Each is made from the record in view only
// when the page is drawn. GUI thread only.
class AnalysisPage : public PlotPage {
  public:
    enum class View { Kurtogram, Spectrogram, Orders, Cepstrum, Synchronous };
    // A view is a row: its name (the menu's item and the plot's title), its own setting (the
    // label and the choices offered, with the one chosen at first; none without a label), and
    // what draws it. The menu follows the table.
    struct ViewRow {
        View view;
        const char* name;
        const char* shows;    // what an analyst reads in it, for the menu's tooltip
        const char* setting;  // the setting's label; null: the view has none
        std::vector<std::pair<QString, int>> choices;
        int first_choice;
        void (AnalysisPage::*draw)(const LastCycle&, vibsim::MplCanvas*);
    };
    static const std::vector<ViewRow>& views();
    // "Pohled analytika na záznam: kurtogram (pásmo rázů), ...", from the rows.
    static QString menu_tip();
    AnalysisPage(Ui::MainWindow* ui, const FormBinding& form);
    // A band the user chose stays over the records that follow (the same band of each new
    // map, its kurtosis anew); until then the chosen band is each map's best.
    void draw(const LastCycle& last) override;

    View view() const;
    // The view's own setting (the kurtogram's level, the spectrogram's frame, the samples a
    // turn, the shaft) offered for the view chosen.
    void fill_setting();
    // The kurtogram's band at a point of its map; the band chosen (the best one after a draw).
    void choose_at(double f, double row);
    // The band of the kurtogram drawn last at a point of its map; none before a map.
    std::optional<vibsim::KurtogramBand> band_at(double f, double row) const;
    // "úroveň 2,6 · pásmo 7 467–8 533 Hz · špičatost 3,21"
    static QString band_text(const vibsim::KurtogramBand& b);
    const std::optional<vibsim::KurtogramBand>& chosen_band() const { return chosen_; }
    QComboBox* colors() const { return colors_; }
    // The chosen band, to whole hertz, into the envelope's band fields; whether there was one.
    bool use_band();

  private:
    const ViewRow& row() const;
    void draw_kurtogram(const LastCycle& last, vibsim::MplCanvas* c);
    void draw_spectrogram(const LastCycle& last, vibsim::MplCanvas* c);
    void draw_orders(const LastCycle& last, vibsim::MplCanvas* c);
    void draw_cepstrum(const LastCycle& last, vibsim::MplCanvas* c);
    void draw_synchronous(const LastCycle& last, vibsim::MplCanvas* c);
    // The record's tacho: the realistic machine's own, or whole turns at the ideal machine's
    // constant speed.
    static std::vector<double> tacho_of(const LastCycle& last);
    void show_chosen(vibsim::MplCanvas* c);
    // The band of the new map at the level and frequency of the one chosen; none when the map
    // has no such level or band (another rate or level).
    std::optional<vibsim::KurtogramBand> same_band() const;

    vibsim::FastKurtogram kurtogram_;
    vibsim::Spectrogram spectrogram_;
    vibsim::OrderSpectrum orders_;
    vibsim::Cepstrum cepstrum_;
    std::optional<vibsim::Kurtogram> map_;  // the kurtogram drawn last
    std::optional<vibsim::KurtogramBand> chosen_;
    bool picked_ = false;          // chosen_ is the user's click, not the map's best
    QComboBox* colors_ = nullptr;  // the colour maps' range
    QLabel* colors_label_ = nullptr;
};
