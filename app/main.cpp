#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "mainwindow.h"

int main(int argc, char* argv[]) {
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
    MainWindow window;
    window.show();
    return app.exec();
}
