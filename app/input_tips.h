#pragma once
#include <QString>
#include <vector>

class QWidget;
namespace Ui {
class MainWindow;
}

// An input of the form and its tooltip: what it is, in which unit and range.
struct InputTip {
    QWidget* field;
    QString tip;
};
std::vector<InputTip> input_tips(Ui::MainWindow* ui);
