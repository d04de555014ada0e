// The Pascal parser on real code: Free Pascal 3.2.2's own sources.
//  1. Over every unit, program and library of rtl/ and packages/ (include
//     fragments left out, as the corpus test tells them): lines per second
//     and the number of files with grammar messages.
//  2. Per real unit (files that keep their code in themselves, no {$i}
//     bodies): lines per second of the parser and of fcl-passrc, Free
//     Pascal's own parser, timed in its own process by passrc_driver.pp,
//     which is built here with the host fpc. The parser should be at least
//     three times as fast on every one.
// Usage: bench_pascal_parser [-v]   (-v lists the files with messages)
#include "pascal/PascalParser.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <limits>
#include <cstdio>

using namespace velmora::codetools;

namespace {

const QString kRoot = QStringLiteral("/usr/share/fpcsrc/3.2.2");

// The symbols the compiler defines for the project's target.
const char *const kDefines[] = {"FPC", "VER3", "VER3_2", "VER3_2_2", "CPUARM", "CPU32", "EMBEDDED", "ENDIAN_LITTLE"};

const char *const kUnits[] = {
    "packages/fcl-passrc/src/pparser.pp", "rtl/objpas/fgl.pp",           "packages/fcl-base/src/contnrs.pp",
    "packages/fcl-xml/src/dom.pp",        "rtl/objpas/typinfo.pp",       "packages/fcl-base/src/inifiles.pp",
    "packages/fcl-base/src/custapp.pp",   "packages/fcl-json/src/jsonparser.pp",
};

QString readText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > 64 * 1024 * 1024)
        return QString();
    return QString::fromLatin1(f.readAll());
}

bool isUnitOrProgram(const QString &text)
{
    TPascalLexer lexer(text);
    for (const char *symbol : kDefines)
        lexer.define(QLatin1String(symbol));
    const TokenKind first = lexer.next().kind;
    return first == TokenKind::Unit || first == TokenKind::Program || first == TokenKind::Library;
}

// Parses once; true when the parser reported nothing.
bool parseOnce(const QString &text, QStringList *messages = nullptr)
{
    TPascalParser parser;
    for (const char *symbol : kDefines)
        parser.define(QLatin1String(symbol));
    bool clean = true;
    parser.onMessage = [&](const QString &m, int line, int column) {
        if (clean && messages)
            *messages << QStringLiteral("%1:%2: %3").arg(line + 1).arg(column + 1).arg(m);
        clean = false;
    };
    try {
        parser.parse(text);
    } catch (const EPascalParserEnd &e) {
        if (messages && clean)
            *messages << QString::fromUtf8(e.what());
        clean = false;
    }
    return clean;
}

// Nanoseconds of the fastest parse, over at least 300 ms of parsing (the
// fastest run is the one least disturbed by the rest of the machine).
double parserNanoseconds(const QString &text)
{
    parseOnce(text); // warm
    QElapsedTimer all;
    all.start();
    qint64 best = std::numeric_limits<qint64>::max();
    do {
        QElapsedTimer t;
        t.start();
        parseOnce(text);
        best = std::min(best, t.nsecsElapsed());
    } while (all.nsecsElapsed() < 300'000'000);
    return double(best);
}

QString buildDriver(const QTemporaryDir &dir)
{
    const QString fpc = QStandardPaths::findExecutable(QStringLiteral("fpc"));
    if (fpc.isEmpty())
        return QString();
    QProcess p;
    p.start(fpc, {QStringLiteral("-O2"), QStringLiteral("-FE") + dir.path(), QStringLiteral(VELMORA_PASSRC_DRIVER)});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        std::printf("fcl-passrc driver did not build:\n%s\n", p.readAll().constData());
        return QString();
    }
    return dir.filePath(QStringLiteral("passrc_driver"));
}

// Nanoseconds of the fastest fcl-passrc parse, or -1.
double passrcNanoseconds(const QString &driver, const QString &path, int lines)
{
    // About a second of parsing at 100,000 lines per second.
    const int runs = std::max(5, 100000 / std::max(1, lines));
    QProcess p;
    p.start(driver, {path, QString::number(runs), QStringLiteral("-Fi") + QFileInfo(path).path()});
    if (!p.waitForFinished(300000))
        return -1;
    const QString out = QString::fromLatin1(p.readAllStandardOutput()).trimmed();
    bool ok = false;
    const double us = out.toDouble(&ok);
    if (!ok) {
        std::printf("  fcl-passrc on %s: %s\n", qPrintable(path), qPrintable(out));
        return -1;
    }
    return us * 1000.0;
}

} // namespace

int main(int argc, char **argv)
{
    const bool verbose = argc > 1 && QByteArray(argv[1]) == "-v";
    if (!QFileInfo(kRoot + QStringLiteral("/rtl")).isDir()) {
        std::printf("fpc-source-3.2.2 not installed: nothing to measure\n");
        return 0;
    }

    // 1. The whole of rtl/ and packages/: the fastest of three passes.
    QList<QPair<QString, QString>> texts; // path, text
    for (const QString folder : {QStringLiteral("rtl"), QStringLiteral("packages")}) {
        QStringList paths;
        QDirIterator it(kRoot + '/' + folder, {QStringLiteral("*.pp"), QStringLiteral("*.pas"), QStringLiteral("*.lpr"),
                                              QStringLiteral("*.inc")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            paths << it.next();
        paths.sort();
        for (const QString &path : paths) {
            const QString text = readText(path);
            if (isUnitOrProgram(text))
                texts.append({path, text});
        }
    }
    const long files = long(texts.size());
    long withMessages = 0, lines = 0;
    qint64 nanoseconds = std::numeric_limits<qint64>::max();
    for (const auto &t : std::as_const(texts))
        lines += t.second.count(QLatin1Char('\n'));
    for (int pass = 0; pass < 3; ++pass) {
        withMessages = 0;
        qint64 took = 0;
        for (const auto &t : std::as_const(texts)) {
            QStringList messages;
            QElapsedTimer timer;
            timer.start();
            const bool clean = parseOnce(t.second, &messages);
            took += timer.nsecsElapsed();
            if (!clean) {
                ++withMessages;
                if (verbose && pass == 0)
                    std::printf("%s:%s\n", qPrintable(t.first.mid(kRoot.size() + 1)), qPrintable(messages.value(0)));
            }
        }
        nanoseconds = std::min(nanoseconds, took);
    }
    std::printf("rtl/ and packages/: %ld units and programs, %ld lines, %ld with grammar messages, "
                "%.0f lines/s\n\n",
                files, lines, withMessages, lines / (nanoseconds / 1e9));

    // 2. Real units beside fcl-passrc.
    QTemporaryDir dir;
    const QString driver = buildDriver(dir);
    if (driver.isEmpty())
        std::printf("(no host fpc: fcl-passrc is not measured)\n");
    std::printf("%-40s %7s %14s %14s %7s\n", "unit", "lines", "parser l/s", "fcl-passrc l/s", "ratio");
    double slowest = 1e30;
    for (const char *unit : kUnits) {
        const QString path = kRoot + '/' + QLatin1String(unit);
        const QString text = readText(path);
        const int n = int(text.count(QLatin1Char('\n')));
        const double ours = n / (parserNanoseconds(text) / 1e9);
        const double theirs = driver.isEmpty() ? -1 : passrcNanoseconds(driver, path, n);
        const double theirsRate = theirs > 0 ? n / (theirs / 1e9) : -1;
        const double ratio = theirsRate > 0 ? ours / theirsRate : -1;
        if (ratio > 0)
            slowest = std::min(slowest, ratio);
        std::printf("%-40s %7d %14.0f %14.0f %7.2f\n", unit, n, ours, theirsRate, ratio);
    }
    if (slowest < 1e30)
        std::printf("\nslowest ratio %.2f (at least 3 wanted): %s\n", slowest, slowest >= 3 ? "ok" : "TOO SLOW");
    return 0;
}
