/*
 * Builds the list that pairs input widgets of the form with their Czech tooltip texts. Rows of the
 * parameter table come first, their widgets looked up by object name and their texts assembled
 * from the row; the entries written out by hand follow. FormBinding::describe_inputs sets each
 * text as a tooltip, and its event filter reads that tooltip back to explain a refused keystroke
 * in the status bar. The texts therefore have to say what a field accepts, not only what it means.
 * The form's widgets must exist before the call.
 */
#include "input_tips.h"

#include <string_view>

#include "czech_number.h"
#include "parameters.h"
#include "ranges.h"
#include "ui_gui.h"

// Every input of the form with what it is, its unit and its range (the table's settings from
// their rows), in Czech: one place for the panel's tooltips.
std::vector<InputTip> input_tips(Ui::MainWindow* ui) {
    namespace R = vibsim::ranges;
    // With the limits 1 and 50 and the unit Hz the text ends in "1 až 50 Hz"; an empty unit adds
    // nothing after the upper limit. All four strings go into one arg call, which fills the places
    // in a single pass, so a percent sign arriving as a unit or inside a text is not taken for
    // another placeholder.
    auto range = [](const QString& what, double lo, double hi, const QString& unit) {
        // A no-break space before a unit, none before the degree sign (45°).
        return QStringLiteral("%1: %2 až %3%4")
            .arg(what, vibsim::czech_number(lo), vibsim::czech_number(hi),
                 unit.isEmpty() || unit == QStringLiteral("°") ? unit
                                                               : QStringLiteral("\u00a0") + unit);
    };
    // The table's settings: what it is, its range in its unit, what the window adds.
    std::vector<InputTip> tips;
    // The generated form structure is no QObject and cannot be searched by name. Going from one of
    // its widgets up to the top-level window gives findChild a root that has the whole form
    // beneath it.
    QWidget* window = ui->spinBox_SamplingFreq->window();
    // Rows of every scope are taken here, unlike in apply_parameters, which handles one scope at a
    // time.
    for (const vibsim::Parameter& q : vibsim::kParameters) {
        QString what = QString::fromUtf8(q.czech);
        // Only the first letter is raised, so abbreviations and capitals further on in the name
        // stay as the table has them.
        what[0] = what[0].toUpper();
        // The row's own addition is joined on directly after the range, so it has to bring its own
        // punctuation or space. For the sampling rate a further sentence follows, with its limit
        // read from the constant that FormBinding::sampling_freq_check compares against, so the
        // text and the gate change together.
        QString tip = range(what, q.range.min, q.range.max, QString::fromUtf8(q.unit)) +
                      QString::fromUtf8(q.tip);
        // The form's own gate: what a rate too low switches off.
        if (q.form == std::string_view("spinBox_SamplingFreq"))
            tip += QStringLiteral(
                       ".\nPod %1\u00a0Hz se rázové poruchy ideálního modelu (BPFO, BPFI, BSF, "
                       "lokální vada zubu) vypnou: jejich rezonance 3\u00a0kHz by se překryla.")
                       .arg(vibsim::czech_number(R::impact_sampling_threshold));
        // describe_inputs uses this pointer without a test, so each row must name a widget that
        // the form has.
        tips.push_back({window->findChild<QWidget*>(QLatin1String(q.form)), tip});
    }
    // Texts for inputs described by hand rather than from a table row. Those built with range
    // follow the limits in ranges.h; the end frequency borrows the limits of the input frequency,
    // being the same quantity at the end of a run. Numbers written into a text, such as 1 to 1000
    // averages, have to be changed by hand. The wording for the axis limits matches the validators
    // in FormBinding::regex: whole numbers for frequency, a decimal comma elsewhere, a minus for
    // the time amplitude, and for spectrum amplitudes a minus only in decibels. Change both
    // together.
    const std::vector<InputTip> others = {
        {ui->comboBox_speed, QStringLiteral("Otáčky během záznamu: stálé, rozběh či doběh od "
                                            "vstupní ke koncové frekvenci, nebo kolísání")},
        {ui->doubleSpinBox_f_end,
         range(QStringLiteral("Koncová frekvence rozběhu či doběhu"), R::input_freq.min,
               R::input_freq.max, QStringLiteral("Hz"))},
        {ui->doubleSpinBox_depth,
         range(QStringLiteral("Hloubka kolísání otáček"), R::depth_percent.min,
               R::depth_percent.max, QStringLiteral("%"))},
        {ui->doubleSpinBox_period, range(QStringLiteral("Perioda kolísání otáček"), R::period.min,
                                         R::period.max, QStringLiteral("s"))},
        {ui->doubleSpinBox_snr,
         range(QStringLiteral("Odstup signálu od šumu (zaškrtnutý Šum), vůči záznamu bez šumu"),
               R::snr_db.min, R::snr_db.max, QStringLiteral("dB"))},
        {ui->spinBox_mode_count,
         QStringLiteral("Počet módů konstrukce (1 až %1), které rozezní každý ráz")
             .arg(R::max_modes)},
        {ui->comboBox_machine_class,
         QStringLiteral("Třída stroje podle normy mohutnosti vibrací (ISO 10816-1): určuje "
                        "hranice pásem A–D celkové rychlosti; míra 1 každé poruchy leží v pásmu "
                        "D, míra 0,3 v pásmu B")},
        {ui->comboBox_quantity,
         QStringLiteral("Veličina spektra a časového průběhu realistického modelu: zrychlení, "
                        "nebo rychlost a výchylka integrované ve frekvenční oblasti (pod 10 Hz "
                        "nic); ideální model jednotky nemá")},
        {ui->comboBox_convention,
         QStringLiteral("Amplituda čar spektra: 0-špička, efektivní hodnota (RMS = špička / √2) "
                        "nebo špička-špička (2 × špička)")},
        {ui->comboBox_noise_color,
         QStringLiteral("Bílý šum, nebo růžový (výkon klesá o 3 dB na oktávu)")},
        {ui->lineEdit_x_copies_to_doc,
         range(QStringLiteral("Počet záznamů v sadě, celé číslo"), double(R::records.min),
               double(R::records.max), QString())},
        {ui->lineEdit_f_x_min,
         QStringLiteral("Dolní mez frekvenční osy [Hz], celé číslo; prázdné: automaticky")},
        {ui->lineEdit_f_x_max,
         QStringLiteral("Horní mez frekvenční osy [Hz], celé číslo; prázdné: automaticky")},
        {ui->lineEdit_f_y_min, QStringLiteral("Dolní mez amplitudy spektra, nezáporné číslo s "
                                              "desetinnou čárkou (v dB i záporné); prázdné: "
                                              "automaticky")},
        {ui->lineEdit_f_y_max, QStringLiteral("Horní mez amplitudy spektra, nezáporné číslo s "
                                              "desetinnou čárkou (v dB i záporné); prázdné: "
                                              "automaticky")},
        {ui->lineEdit_env_x_min,
         QStringLiteral("Dolní mez frekvenční osy obálkového spektra [Hz], celé číslo; prázdné: "
                        "automaticky")},
        {ui->lineEdit_env_x_max,
         QStringLiteral("Horní mez frekvenční osy obálkového spektra [Hz], celé číslo; prázdné: "
                        "desetinásobek největší ložiskové frekvence (nebo celý rozsah)")},
        {ui->lineEdit_env_y_min, QStringLiteral("Dolní mez amplitudy obálkového spektra, nezáporné "
                                                "číslo s desetinnou čárkou (v dB i záporné); "
                                                "prázdné: automaticky")},
        {ui->lineEdit_env_y_max, QStringLiteral("Horní mez amplitudy obálkového spektra, nezáporné "
                                                "číslo s desetinnou čárkou (v dB i záporné); "
                                                "prázdné: automaticky")},
        {ui->checkBox_env_full,
         QStringLiteral("Frekvenční osa obálkového spektra přes celý rozsah (do fs/2); jinak do "
                        "desetinásobku největší ložiskové frekvence, kde leží první násobky vad")},
        {ui->comboBox_spectrum_window,
         QStringLiteral("Okno spektra jako u analyzátoru: žádné (spektrum programu), Hann (malý "
                        "únik do sousedních čar) nebo flat-top (amplituda každé čáry do 0,12 %); "
                        "amplituda je korigována na zisk okna")},
        {ui->comboBox_averaging,
         QStringLiteral("Průměrování spekter po sobě jdoucích záznamů (z výkonu): lineární přes "
                        "posledních N, exponenciální s vahou 1/N, držení maxima v každé čáře")},
        {ui->spinBox_averages,
         QStringLiteral("Počet průměrů N, 1 až 1000; „Vynulovat“ začne průměr znovu")},
        {ui->pushButton_use_band,
         QStringLiteral("Zvolené pásmo kurtogramu (klepnutím do mapy, jinak nejlepší) se stane "
                        "pásmem obálkového spektra")},
        {ui->lineEdit_t_x_min, QStringLiteral("Dolní mez časové osy [s], nezáporné číslo s "
                                              "desetinnou čárkou; prázdné: automaticky")},
        {ui->lineEdit_t_x_max, QStringLiteral("Horní mez časové osy [s], nezáporné číslo s "
                                              "desetinnou čárkou; prázdné: automaticky")},
        {ui->lineEdit_t_y_min, QStringLiteral("Dolní mez amplitudy průběhu, číslo s desetinnou "
                                              "čárkou (i záporné); platí jen s horní mezí")},
        {ui->lineEdit_t_y_max, QStringLiteral("Horní mez amplitudy průběhu, číslo s desetinnou "
                                              "čárkou (i záporné); platí jen s dolní mezí")},
    };
    // The hand-written entries go last and tooltips are set in list order, so a widget present in
    // both parts would end up with the text from here.
    tips.insert(tips.end(), others.begin(), others.end());
    // The texts are fixed at this moment and state the table's full ranges. Bounds that move
    // later, as those of the ball and pitch diameters do, are not in them; the event filter adds
    // the present bounds of a whole-number field itself when it refuses a key.
    return tips;
}
