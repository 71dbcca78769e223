#pragma once
// What the commands share in reading their arguments.
#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

class QCoreApplication;
class QGuiApplication;

namespace loader::cli {

// Tells the user what is wrong with the command line, with the usage of the
// commands; returns kExitUsage.
int BadUsage(std::ostream& err, const std::string& problem);

// Adds the options to the parser and parses args (the arguments after the
// verb). Returns an exit status when
// the command is done already: the help asked for (on out, 0) or bad usage
// (on err, 2). valueProblems name, for each option taking a value, what
// the user is told when the value is missing ({"model", "--model needs A or
// B"}).
struct ValueProblem {
    QString option;
    std::string problem;
};
std::optional<int> ParseArguments(QCommandLineParser& parser, const QList<QCommandLineOption>& options,
                                  const QStringList& args, const char* verb, const std::vector<ValueProblem>& valueProblems,
                                  std::ostream& out, std::ostream& err);

// The options and the other arguments in the order the user gave them:
// QCommandLineParser keeps the values of each option in order, but not
// their order among the rest. Only for arguments the parser accepted.
struct Argument {
    QString option;  // its long name; empty for a positional argument
    QString value;
};
std::vector<Argument> InOrder(const QList<QCommandLineOption>& options, const QStringList& args);

inline std::string str(const QString& text) { return text.toStdString(); }

// Text rendering needs a GUI application object; the commands run without a
// display. Null when one exists already.
std::unique_ptr<QGuiApplication> EnsureGuiApplication();
// Asking udisks2 over D-Bus needs an application object too, but no fonts
// and no display; null when one exists already.
std::unique_ptr<QCoreApplication> EnsureCoreApplication();

}  // namespace loader::cli
