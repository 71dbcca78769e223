#pragma once
// For fuzz targets that draw or read text in the screen font: the font needs
// a GUI application, made once at start (offscreen) and never destroyed,
// since libFuzzer ends the process from inside its loop. Include it in the
// target's one source file; it defines the target's LLVMFuzzerInitialize.
#include <QGuiApplication>

// fontconfig keeps what it parsed until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication* app = new QGuiApplication(*argc, *argv);
    (void)app;
    return 0;
}
