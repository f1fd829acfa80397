#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>
#include <csignal>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "mainwindow.h"

int main(int argc, char* argv[]) {
#ifndef _WIN32
    // A file grown past the size limit would end the window by SIGXFSZ with its temporary
    // left behind: ignored, the write fails (EFBIG) and the status bar says so.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
#endif
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VibSim"));
    QApplication::setApplicationVersion(QStringLiteral(VIBSIM_VERSION));
    // Qt's own Czech texts, so that the standard buttons of dialogs read Czech too.
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    QTranslator qt_czech;
    if (qt_czech.load(QLocale(QLocale::Czech), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qt_czech);
    app.setStyleSheet(QStringLiteral("QGroupBox{font-weight: bold;}"));
    // A form that does not fit the program (a fault without its check box) stops here, said
    // on standard error and in a dialog, rather than at the first cycle.
    std::unique_ptr<MainWindow> window;
    try {
        window = std::make_unique<MainWindow>();
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        QMessageBox::critical(nullptr, QStringLiteral("VibSim nelze spustit"),
                              QString::fromUtf8(e.what()));
        return 1;
    }
    window->show_fitted();
    return app.exec();
}
