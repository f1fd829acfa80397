#pragma once
// A main window for tests: no modal dialog ever opens (the save dialog answers with the
// path the test sets), and the results of a cycle can be set by hand.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <memory>

#include "faults.h"
#include "mainwindow.h"
#include "ui_gui.h"

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window = std::make_unique<MainWindow>();
        ui = window->form();
        set_close_answer(MainWindow::CloseDuringBatch::Wait);
    }
    // What the close question answers (and counts how often it was asked).
    void set_close_answer(MainWindow::CloseDuringBatch choice) {
        window->set_prompts({[this](QWidget*, const QString& caption, const QString& name,
                                    const QString& filter, QString* chosen) {
                                 asked.push_back({caption, name, filter});
                                 if (!chosen_filter.isEmpty()) *chosen = chosen_filter;
                                 return answer;
                             },
                             [this, choice](QWidget*) {
                                 ++asked_to_close;
                                 return choice;
                             }});
    }
    void TearDown() override { window.reset(); }

    // Switches every fault off, so that a test switches on only what it looks at.
    void clear_faults() {
        for (const vibsim::FaultInfo& f : vibsim::kFaultTable) fault_box(f)->setChecked(false);
    }
    QCheckBox* fault_box(const vibsim::FaultInfo& f) const {
        return window->findChild<QCheckBox*>(QLatin1String(f.check_box));
    }

    struct Asked {
        QString caption, name, filter;
    };
    std::unique_ptr<MainWindow> window;
    Ui::MainWindow* ui = nullptr;
    QString answer;         // what the save dialog returns; empty: cancelled
    QString chosen_filter;  // the filter chosen in it; empty: the one it proposed
    std::vector<Asked> asked;
    int asked_to_close = 0;
};
