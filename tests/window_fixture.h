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

#include "mainwindow.h"
#include "ui_gui.h"

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window = std::make_unique<MainWindow>();
        ui = window->form();
        window->ask_save_file_name = [this](QWidget*, const QString& caption, const QString& name,
                                            const QString& filter) {
            asked.push_back({caption, name, filter});
            return answer;
        };
    }
    void TearDown() override { window.reset(); }

    // Switches every fault off, so that a test switches on only what it looks at.
    void clear_faults() {
        for (QCheckBox* box :
             {ui->checkBox_Noise, ui->checkBox_Imbalance, ui->checkBox_MisalignmentP,
              ui->checkBox_MisalignmentA, ui->checkBox_BPFO, ui->checkBox_BPFI, ui->checkBox_BSF,
              ui->checkBox_FTF, ui->checkBox_Gearbox, ui->checkBox_gearboxDist,
              ui->checkBox_gearboxLocal})
            box->setChecked(false);
    }

    struct Asked {
        QString caption, name, filter;
    };
    std::unique_ptr<MainWindow> window;
    Ui::MainWindow* ui = nullptr;
    QString answer;  // what the save dialog returns; empty: cancelled
    std::vector<Asked> asked;
};
