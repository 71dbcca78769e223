// Both windows under a Wayland compositor of the test's own (weston with its
// headless backend, in a private runtime folder): their sizes, and message
// boxes that belong to their window. Skipped, with the reason, where the
// compositor or Qt's Wayland plugin is missing or cannot start.
#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "converter/window/converter_window.h"
#include "converter/window/run_window.h"
#include "loader/table/file_version.h"
#include "loader/window/loader_window.h"
#include "platform/testing/fixed_temp_folder.h"
#include "platform/testing/scripted_file_dialogs.h"
#include "platform/testing/scripted_message_box.h"
#include "platform/ui/application.h"
#include "platform/ui/qt_message_box.h"

namespace {

// The compositor the test runs under, started before the application
// object and stopped after it.
class Compositor {
public:
    // Empty when it runs; otherwise why it does not.
    std::string trouble;

    Compositor() {
        const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms/libqwayland-generic.so";
        if (!std::filesystem::exists(plugin.toStdString())) {
            trouble = "Qt's Wayland platform plugin (qt6-wayland) is not installed";
            return;
        }
        char folder[] = "/tmp/sndimit-wayland-XXXXXX";  // made 0700, as the runtime folder must be
        if (!mkdtemp(folder)) {
            trouble = "no private runtime folder";
            return;
        }
        runtime_ = folder;
        const std::string socket = "wayland-sndimit-" + std::to_string(getpid());
        const std::string log = runtime_ + "/weston.log";
        setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        std::vector<std::string> args = {"weston", "--backend=headless-backend.so", "--socket=" + socket,
                                         "--width=1920", "--height=1080", "--idle-time=0", "--no-config",
                                         "--log=" + log};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            // Gone with the test, however the test ends, and silent: the test's
            // output pipe must close when the test does.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            execvp("weston", argv.data());
            _exit(127);
        }
        if (pid_ < 0) {
            pid_ = 0;
            trouble = "no process for weston";
            return;
        }
        const std::string path = runtime_ + "/" + socket;
        for (int i = 0; i < 100 && !std::filesystem::exists(path); ++i) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                trouble = WIFEXITED(status) && WEXITSTATUS(status) == 127
                              ? "weston is not installed"
                              : "weston ended at start; its log is " + log;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!std::filesystem::exists(path)) {
            trouble = "weston opened no socket within five seconds";
            return;
        }
        setenv("WAYLAND_DISPLAY", socket.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "wayland", 1);
    }
    ~Compositor() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (!runtime_.empty()) std::filesystem::remove_all(runtime_);
    }

private:
    pid_t pid_ = 0;
    std::string runtime_;
};

Compositor* compositor = nullptr;

}  // namespace

class WaylandTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    void init() {
        if (!compositor->trouble.empty()) QSKIP(compositor->trouble.c_str());
        QCOMPARE(QGuiApplication::platformName(), QString("wayland"));
    }

    void bothWindowsHaveTheirSizes() {
        platform::testing::ScriptedMessageBox box;
        platform::testing::ScriptedFileDialogs dialogs;
        platform::testing::FixedTempFolder temp;
        TForm1 converter(box, dialogs);
        loader::TFmain loader(box, dialogs, temp);
        loader.core().settingsPath = (dir_.path() + "/sndload.inf").toStdString();
        loader.FormCreate();
        converter.show();
        loader.show();
        QVERIFY(QTest::qWaitForWindowExposed(&converter));
        QVERIFY(QTest::qWaitForWindowExposed(&loader));
        QCOMPARE(converter.size(), QSize(361, 225));
        QCOMPARE(converter.windowHandle()->size(), QSize(361, 225));
        // The controls' area below the menu bar.
        const QSize loaderSize(775, 677 + loader.MainMenu->height());
        QCOMPARE(loader.Client->size(), QSize(775, 677));
        QCOMPARE(loader.size(), loaderSize);
        QCOMPARE(loader.windowHandle()->size(), loaderSize);
        QCOMPARE(loader.screen()->size(), QSize(1920, 1080));
        // The compositor's window carries the program's menu entry and icon.
        QCOMPARE(QGuiApplication::desktopFileName(), QString(loader::kLoaderDesktopId));
        QVERIFY(!loader.windowIcon().isNull());
    }

    // A box is the modal child of its window, the window its transient
    // parent; also when the compositor has not made the window active.
    void messageBoxBelongsToItsWindow() {
        platform::testing::ScriptedMessageBox scripted;
        platform::testing::ScriptedFileDialogs dialogs;
        platform::testing::FixedTempFolder temp;
        loader::TFmain loader(scripted, dialogs, temp);
        loader.core().settingsPath = (dir_.path() + "/sndload.inf").toStdString();
        loader.FormCreate();
        loader.show();
        QVERIFY(QTest::qWaitForWindowExposed(&loader));
        for (const bool ownerGiven : {true, false}) {
            platform::QtMessageBox box;
            if (ownerGiven) box.setOwner(&loader);
            QWidget* parent = nullptr;
            QWindow* transient = nullptr;
            bool modal = false;
            QTimer::singleShot(0, [&] {
                auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!shown) return;
                QTRY_VERIFY(shown->windowHandle() && shown->windowHandle()->isExposed());
                parent = shown->parentWidget();
                transient = shown->windowHandle()->transientParent();
                modal = shown->isModal();
                shown->reject();
            });
            box.show("Готово", "", platform::Buttons::Ok, platform::Icon::Information);
            QCOMPARE(parent, &loader);
            QCOMPARE(transient, loader.windowHandle());
            QVERIFY(modal);
        }
    }
};

int main(int argc, char** argv) {
    Compositor weston;
    compositor = &weston;
    if (!weston.trouble.empty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::testing::ScriptedMessageBox errors;
    platform::Application app(argc, argv, errors);
    platform::SetDesktopIdentity(loader::kLoaderName, loader::kLoaderDesktopId);
    WaylandTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "wayland_test.moc"
