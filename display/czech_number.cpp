/*
 * Formats numbers by Qt's Czech locale, whatever the system's.
 */
#include "czech_number.h"

#include <QLocale>

namespace vibsim {

QString czech_number(double v, int digits) {
    // 'g' switches to an exponent for 1234567 at 6 digits.
    return QLocale(QLocale::Czech).toString(v, 'g', digits);
}

}  // namespace vibsim
