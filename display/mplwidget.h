#pragma once
#include <QWidget>

#include "mplcanvas.h"

namespace vibsim {

// The plot pane that the form promotes: a canvas with one axes filling the pane. (In a
// namespace, so that the form's object named MplWidget does not hide the class.)
class MplWidget : public QWidget {
    Q_OBJECT
  public:
    explicit MplWidget(QWidget* parent = nullptr);

    MplCanvas* canvas;
};

}  // namespace vibsim
