#pragma once

namespace Ui {
class MainWindow;
}

// The window's layout beyond the form's: "Spustit" and "Zastavit" in a column above the panel
// that scrolls, so that they stay in view; tabs that shorten their names in a narrow window;
// the plot taking what the window gains.
void lay_out_window(Ui::MainWindow* ui);
