/*
 * Carries settings between the parameter table and the spin boxes whose object names its rows
 * hold. apply_parameters sets up the fields of one scope and throws when one is missing;
 * field_value and set_field_value rely on that and do not check again.
 */
#include "form_ranges.h"

#include <QSpinBox>
#include <cmath>
#include <stdexcept>
#include <string>

double field_value(QObject* window, const vibsim::Parameter& q) {
    const QString name = QLatin1String(q.form);
    if (auto* real = window->findChild<QDoubleSpinBox*>(name)) return real->value();
    return window->findChild<QSpinBox*>(name)->value();
}

// Qt clamps the value to the box's current range, so bounds must admit it beforehand. A
// whole-number box gets it rounded: 24.6 becomes 25.
void set_field_value(QObject* window, const vibsim::Parameter& q, double typed) {
    const QString name = QLatin1String(q.form);
    if (auto* real = window->findChild<QDoubleSpinBox*>(name))
        real->setValue(typed);
    else
        window->findChild<QSpinBox*>(name)->setValue(static_cast<int>(std::lround(typed)));
}

void apply_parameters(QObject* window, vibsim::ParameterScope scope) {
    for (const vibsim::Parameter& q : vibsim::kParameters) {
        if (q.scope != scope) continue;
        const QString name = QLatin1String(q.form);
        const vibsim::ranges::Range<double>& r = q.range;
        if (auto* real = window->findChild<QDoubleSpinBox*>(name)) {
            // Decimals come first, because the box rounds its limits and value to them.
            real->setDecimals(r.decimals);
            real->setRange(r.min, r.max);
            real->setValue(r.value);
        } else if (auto* whole = window->findChild<QSpinBox*>(name)) {
            whole->setRange(static_cast<int>(r.min), static_cast<int>(r.max));
            whole->setValue(static_cast<int>(r.value));
        } else {
            throw std::runtime_error(std::string("Formulář nemá pole ") + q.form + " nastavení „" +
                                     q.key + "“.");
        }
    }
}
