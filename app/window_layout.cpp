#include "window_layout.h"

#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ui_gui.h"

void lay_out_window(Ui::MainWindow* ui) {
    // "Spustit" and "Zastavit" stay in view above the panel that scrolls.
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("widget_panel_column"));
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    ui->verticalLayout_panel->removeWidget(ui->groupBox_simulation);
    stack->addWidget(ui->groupBox_simulation);
    ui->splitter_main->replaceWidget(ui->splitter_main->indexOf(ui->scrollArea_panel), column);
    stack->addWidget(ui->scrollArea_panel, 1);
    // (The splitter hid what it gave up, and gave the new column the old one's state, hidden
    // until the window shows: both are shown with the window.)
    ui->scrollArea_panel->show();
    column->show();
    // Four tabs in a narrow window: their names shortened, never scrolled out of sight.
    ui->tabWidget->setUsesScrollButtons(false);
    ui->tabWidget->setElideMode(Qt::ElideRight);
    // The plot takes what the window gains; the splitter lets the user move the border.
    ui->splitter_main->setStretchFactor(0, 0);
    ui->splitter_main->setStretchFactor(1, 1);
}
