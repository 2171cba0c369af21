// Makes and reads ".bfs" files: the shipped messages.bfs and scripts.bfs are built from their plain
// sources in data/src with this tool.
//
//   bfstool [-p PASSPHRASE] encode IN OUT   plain UTF-8 text -> .bfs (every line ends in CR LF)
//   bfstool [-p PASSPHRASE] decode IN       .bfs -> plain text on stdout
//
// Without -p the program's default data-file passphrase is used.

#include "storage/secure.h"
#include "util/errors.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <cstdio>
#include <cstring>

namespace {

int usage()
{
    std::fputs("usage: bfstool [-p PASSPHRASE] encode IN OUT\n"
               "       bfstool [-p PASSPHRASE] decode IN\n",
               stderr);
    return 2;
}

QStringList lines(const QString &text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList result = text.split(lineBreak);
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}

int encode(const TSecure &cipher, const QString &in, const QString &out)
{
    QFile file(in);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "bfstool: cannot read %s: %s\n", qPrintable(in), qPrintable(file.errorString()));
        return 1;
    }
    QString plain;
    for (const QString &line : lines(QString::fromUtf8(file.readAll())))
        plain += line + QStringLiteral("\r\n");
    cipher.WriteFile(plain, out);
    return 0;
}

int decode(const TSecure &cipher, const QString &in)
{
    const QStringList plain = lines(cipher.ReadFile(in));
    for (const QString &line : plain) {
        const QByteArray bytes = line.toUtf8() + '\n';
        std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    QString passphrase = TSecure::DefaultPassphrase();
    if (args.size() >= 2 && args.first() == u"-p") {
        passphrase = args.at(1);
        args.remove(0, 2);
    }
    const TSecure cipher(passphrase);
    try {
        if (args.size() == 3 && args.first() == u"encode")
            return encode(cipher, args.at(1), args.at(2));
        if (args.size() == 2 && args.first() == u"decode")
            return decode(cipher, args.at(1));
    } catch (const SkwError &e) {
        std::fprintf(stderr, "bfstool: %s\n", e.what());
        return 1;
    }
    return usage();
}
