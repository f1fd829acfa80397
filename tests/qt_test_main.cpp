// The main of the Qt test programs: a QApplication on the offscreen platform (Windows: the
// native one) around GoogleTest. When CTest only lists the tests, no application is created.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <cstring>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VIBSIM_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VIBSIM_ASAN 1
#endif

#ifdef VIBSIM_ASAN
// Leaks inside the system libraries that Qt loads (the offscreen and X platform plugins, the
// screen objects, fontconfig's caches) are not ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libqoffscreen\n"
           "leak:QScreen\n"
           "leak:libfontconfig\n"
           "leak:QPlatformIntegration\n"
           "leak:libQt5Gui\n"
           "leak:libdbus\n"
           "leak:libglib\n"
           // the X platform of the test on real screens, and the X libraries under it
           "leak:libqxcb\n"
           "leak:libQt5XcbQpa\n"
           "leak:libxcb\n"
           "leak:libX11\n";
}
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) return RUN_ALL_TESTS();
#ifndef _WIN32
    // (On Windows the native platform: Qt's offscreen one there has none of the system's fonts,
    // and every text would be measured wrong. Under Wine it needs an X display.)
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
