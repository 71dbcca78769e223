// A stand-in for the udisks2 daemon on a private bus: answers Unmount,
// OpenDevice and Rescan for the block devices named on the command line,
// handing out what a path leads to (a loop device, or a plain file where a
// test checks that the loader refuses it), and logs every call.
//   fake_udisks2 LOGFILE NAME=FILE... [busy:NAME]...
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QFile>
#include <QMap>
#include <QSet>
#include <cstdio>

class FakeUDisks : public QDBusVirtualObject {
public:
    QFile log;
    QMap<QString, QString> files;
    QSet<QString> busy;

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString name = message.path().section('/', -1);
        QString line = message.member() + ' ' + name;
        if (message.member() == QLatin1String("OpenDevice") && message.arguments().size() == 2) {
            const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().at(1));
            line += ' ' + message.arguments().at(0).toString() +
                    QStringLiteral(" excl=%1").arg((options.value("flags").toInt() & O_EXCL) ? 1 : 0);
            // A look that must not ask the user for a password says so.
            if (options.value("auth.no_user_interaction").toBool() || !message.isInteractiveAuthorizationAllowed())
                line += QStringLiteral(" quiet");
        }
        log.write((line + '\n').toUtf8());
        log.flush();

        QDBusMessage reply;
        if (message.member() == QLatin1String("OpenDevice")) {
            if (!files.contains(name)) {
                reply = message.createErrorReply("org.freedesktop.UDisks2.Error.Failed", "no such device");
            } else {
                const bool write = message.arguments().value(0).toString() == QLatin1String("rw");
                const int fd = ::open(files.value(name).toLocal8Bit().constData(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC);
                reply = message.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(fd)));
                ::close(fd);
            }
        } else if (message.member() == QLatin1String("Unmount") && busy.contains(name)) {
            reply = message.createErrorReply("org.freedesktop.UDisks2.Error.DeviceBusy", "target is busy");
        } else {
            reply = message.createReply();
        }
        connection.send(reply);
        return true;
    }
    QString introspect(const QString&) const override { return {}; }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    FakeUDisks service;
    service.log.setFileName(QString::fromLocal8Bit(argv[1]));
    if (!service.log.open(QIODevice::Append)) return 1;
    for (int i = 2; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith("busy:"))
            service.busy.insert(arg.mid(5));
        else
            service.files.insert(arg.section('=', 0, 0), arg.section('=', 1));
    }
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.registerVirtualObject("/org/freedesktop/UDisks2/block_devices", &service,
                                   QDBusConnection::SubPath) ||
        !bus.registerService("org.freedesktop.UDisks2")) {
        std::fprintf(stderr, "fake_udisks2: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    return app.exec();
}
