#pragma once
#include <QString>

namespace vibsim {

// A number as Czech text for labels and messages: a decimal comma, thousands apart, at most
// `digits` significant digits (12 keep every value of the form exact; a cursor's read-out of
// a position on a plot needs no more than 6).
QString czech_number(double v, int digits = 12);

}  // namespace vibsim
