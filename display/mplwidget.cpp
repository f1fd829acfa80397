/*
 * Puts a plot canvas into a widget with zero margins, so the canvas fills it.
 */
#include "mplwidget.h"

#include <QVBoxLayout>

namespace vibsim {

MplWidget::MplWidget(QWidget* parent) : QWidget(parent), canvas(new MplCanvas(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(canvas);
    setLayout(layout);
}

}  // namespace vibsim
