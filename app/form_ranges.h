#pragma once
// A field of the form takes its range, decimals and default from the engine's table of them.
#include <QDoubleSpinBox>

#include "parameters.h"

template <typename Box, typename Range>
void apply_range(Box* box, const Range& r) {
    box->setRange(r.min, r.max);
    box->setValue(r.value);
}

template <typename Range>
void apply_range(QDoubleSpinBox* box, const Range& r) {
    box->setDecimals(r.decimals);
    box->setRange(r.min, r.max);
    box->setValue(r.value);
}

// Every field of the table's rows of one scope takes its row's range, decimals and default;
// a field the form lacks is a broken form, said at start-up.
void apply_parameters(QObject* window, vibsim::ParameterScope scope);

// The value a row's field shows, as typed, and a value put into it.
double field_value(QObject* window, const vibsim::Parameter& q);
void set_field_value(QObject* window, const vibsim::Parameter& q, double typed);
