#pragma once

// Files the benchmarks that start programs share: a copy of an installation
// tree, and generated Pascal sources that the cross compiler builds.

#include <QString>

#include <vector>

namespace velmora::bench {

// A copy of the installation tree `from` in `to`: links stay links, the large
// programs are hard links (nothing writes to them; `to` must be on the same
// file system for that, else they are copied), the rest is copied.
bool copyInstallTree(const QString &from, const QString &to);

// A unit named `name` of about `lines` lines: a record, an object, and
// routines with loops, conditions and case statements.
QString generatedUnit(const QString &name, int lines);

// The program that uses it (SysInit, LPC17xxGPIO and the unit "Work").
QString generatedProgram(const QString &name);

int lineCount(const QString &text);

// Writes the text as Latin-1, making the folder; stops the bench on failure.
void writeLatin1(const QString &path, const QString &text);

// The median, lowest and highest of a bench's figures (zeros when none).
struct TStats {
    double median = 0, min = 0, max = 0;
};
TStats stats(std::vector<double> v);

} // namespace velmora::bench
