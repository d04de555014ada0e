/*
 * Prepares what the benches that start programs work on, and sums up their timings. The generated
 * unit and the program that calls it are built as strings with CRLF line ends, counted by
 * lineCount and put on disk by writeLatin1. The program text relies on the unit's TCounter and
 * Compute0, so the two generators must change together.
 */
#include "bench/support/BenchFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <unistd.h>

namespace velmora::bench {

bool copyInstallTree(const QString &from, const QString &to)
{
    // Linked folders are listed but not entered, as FollowSymlinks is not given. Only folders
    // below `to` are made here, so `to` should exist beforehand.
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QFileInfo info = it.fileInfo();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(source);
        // Tested before isDir, which follows links and would turn a linked folder into an empty
        // real one. symLinkTarget gives an absolute path, so the copy of a relative link points at
        // the source's target.
        if (info.isSymLink()) {
            if (!QFile::link(info.symLinkTarget(), target))
                return false;
        } else if (info.isDir()) {
            if (!QDir().mkpath(target))
                return false;
        } else if (info.size() > 1024 * 1024
                   && ::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0) {
            // Over 1 MiB the target now shares its data with the source. When link() fails, the
            // condition is false and the next branch copies.
            continue;
        } else if (!QFile::copy(source, target)) {
            return false;
        }
    }
    return true;
}

QString generatedUnit(const QString &name, int lines)
{
    QString iface, impl;
    int count = 0;
    int n = 0;
    iface += QStringLiteral("type\r\n  TPoint%1 = record\r\n    X, Y: LongInt;\r\n  end;\r\n\r\n").arg(name);
    iface += QStringLiteral("  TCounter = object\r\n    FValue: LongWord;\r\n"
                            "    procedure Step(N: LongWord);\r\n    function Value: LongWord;\r\n"
                            "  end;\r\n\r\n");
    impl += QStringLiteral("procedure TCounter.Step(N: LongWord);\r\nbegin\r\n  Inc(FValue, N);\r\nend;\r\n\r\n"
                           "function TCounter.Value: LongWord;\r\nbegin\r\n  Value := FValue;\r\nend;\r\n\r\n");
    // Each round adds 22 lines, one to the interface and 21 to the implementation; 25 roughly
    // covers the fixed part. For 480 lines that makes 21 routines (25 + 21 * 22 = 487). At 25 or
    // less there is no Compute0.
    count = 25;
    while (count < lines) {
        iface += QStringLiteral("function Compute%1(A, B: LongWord): LongWord;\r\n").arg(n);
        impl += QStringLiteral("function Compute%1(A, B: LongWord): LongWord;\r\n"
                               "var\r\n  I, S: LongWord;\r\n"
                               "begin\r\n"
                               "  S := 0;\r\n"
                               "  for I := 0 to A and 15 do\r\n"
                               "  begin\r\n"
                               "    if (I and 1) = 0 then\r\n"
                               "      S := S + B * I\r\n"
                               "    else\r\n"
                               "      S := S xor (B shl (I and 7));\r\n"
                               "  end;\r\n"
                               "  case S and 3 of\r\n"
                               "    0: S := S + %1;\r\n"
                               "    1: S := S - 1;\r\n"
                               "  else\r\n"
                               "    S := not S;\r\n"
                               "  end;\r\n"
                               "  Compute%1 := S;\r\n"
                               "end;\r\n\r\n")
                    .arg(n);
        count += 22;
        ++n;
    }
    return QStringLiteral("unit %1;\r\n\r\ninterface\r\n\r\n").arg(name) + iface +
           QStringLiteral("\r\nimplementation\r\n\r\n") + impl + QStringLiteral("end.\r\n");
}

QString generatedProgram(const QString &name)
{
    return QStringLiteral("program %1;\r\n\r\nuses\r\n  SysInit, LPC17xxGPIO, Work;\r\n\r\n"
                          "var\r\n  C: TCounter;\r\n\r\nbegin\r\n  C.FValue := 0;\r\n"
                          "  GPIO_SetDir(GPIO_PORT1, 1 shl 18, GPIO_OUTPUT);\r\n  while True do\r\n  begin\r\n"
                          "    C.Step(Compute0(C.Value, 3));\r\n    GPIO_Toggle(GPIO_PORT1, 1 shl 18);\r\n"
                          "  end;\r\nend.\r\n")
        .arg(name);
}

int lineCount(const QString &text)
{
    return int(text.count(QLatin1Char('\n')));
}

void writeLatin1(const QString &path, const QString &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // Latin-1 takes one byte per QChar, so the bytes written must equal text.size(). The flush
    // brings out errors in buffered data.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text.toLatin1()) != text.size() || !f.flush())
        qFatal("cannot write %s", qPrintable(path));
}

TStats stats(std::vector<double> v)
{
    TStats s;
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    // An even count takes the mean of the middle two: 4, 1, 3, 2 gives 2.5.
    s.median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    s.min = v.front();
    s.max = v.back();
    return s;
}

} // namespace velmora::bench
