#pragma once

#include <QString>
#include <QStringList>

class Controller;
class QTextStream;

// The scriptable face of the program: each command does what one menu command does and prints its
// text window or writes its file. Exit codes: 0 ok, 1 failure, 2 usage.
class Commands {
public:
    static constexpr int kOk = 0;
    static constexpr int kFailure = 1;
    static constexpr int kUsage = 2;

    // "NOUN VERB ARGS" lines for --help.
    static QStringList usageLines();
    // Whether args name a known command with the right number of arguments.
    static bool isValid(const QStringList &args);
    static int run(Controller &controller, const QStringList &args, QTextStream &out, QTextStream &err);
};
