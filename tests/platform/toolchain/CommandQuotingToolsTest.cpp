// The quoting functions against the real interpreters, on one table of
// hostile names: sh reads each ShellWord back as the name; OpenOCD's Jim Tcl
// (and tclsh when installed) echo each TclWord as the name and run nothing;
// gdb-multiarch opens each GdbFileWord as its file ("file" and, over cm3sim,
// "load") and sets each GdbSourceLocation's breakpoint at that file and
// line, or the function refuses the name (only the names marked so).

#include "platform/CommandQuoting.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::platform;

namespace {

// One row of the table the tests share. Its index also numbers the row's folder and its "@@<n>"
// marker in the gdb tests, so each row needs a marker even where its name is refused.
struct THostile {
    const char *name;
    // The result GdbSourceLocation has to give for the name: the test fails if a name marked false
    // is accepted as well as if one marked true is refused.
    bool breakable; // gdb's linespec lexer can be given it as a file name
};

// Each a file name (no '/'); the interpreters see it inside a folder path.
const THostile kNames[] = {
    {"plain.c", true},
    {"two words.c", true},
    {"l'exemple.c", true},
    {"say \"hi\".c", true},
    {"both ' and \".c", false},
    {"back\\slash.c", true},
    {"br[ack]ets.c", true},
    {"x} [exec touch PWN] {y.c", true},
    {"$HOME and $(id).c", true},
    {"semi;colon & pipe|.c", true},
    {"acc\xc3\xa9nt \xc3\xa9'q.c", true},
    {"co,mma:colon.c", true},
    {"#hash ~tilde.c", true},
    {"-dash.c", true},
    {"star*?.c", true},
    {"if thread.c", true},
    {"pa(ren).c", true},
    {"open(paren.c", false},
    {"an<gle.c", false},
    {"cooperator.c", true},
    {"'quoted':1.c", true},
    {"quote':colon.c", false},
    {"tab\there.c", false},
    {"new\nline.c", false},
};

// The table holds UTF-8 bytes, so "\xc3\xa9" becomes the single character é.
QString name(const THostile &h)
{
    return QString::fromUtf8(h.name);
}

// True for text GdbLineText refuses. The gdb tests take this as the sign that GdbFileWord must
// refuse the path too.
bool control(const QString &s)
{
    return !GdbLineText(s);
}

// Starts the program without a shell, so each argument reaches it exactly as given and only the
// interpreter under test reads the quoting. Returns standard output and error together, empty if
// the program does not start. The exit code is not looked at, so callers judge by the text.
QByteArray run(const QString &program, const QStringList &arguments, const QByteArray &input = {})
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForStarted(10000))
        return {};
    p.write(input);
    // Lets a program that reads commands from standard input, such as tclsh, see the end of them
    // and finish.
    p.closeWriteChannel();
    // A program that hangs is killed after 60 s, and what it printed until then is still returned.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
    }
    return p.readAll();
}

// The tree's own gdb comes first, then gdb-multiarch from the PATH; empty when there is neither.
QString gdbProgram()
{
    const QString own = QStringLiteral(VELMORA_INSTALL_TREE "/Bin/gdb");
    return QFileInfo::exists(own) ? own : QStandardPaths::findExecutable(QStringLiteral("gdb-multiarch"));
}

// gdb on a command file; what it printed between "@@<n>" markers, by n.
QStringList gdbSections(const QStringList &commands, int count, const QString &folder)
{
    // The same file is written anew by each call, which is possible because run() waits for gdb to
    // end.
    const QString script = folder + QStringLiteral("/commands.gdb");
    test::writeFile(script, commands.join(QLatin1Char('\n')).toUtf8() + '\n');
    const QString out = QString::fromUtf8(
        run(gdbProgram(), {QStringLiteral("-nx"), QStringLiteral("-batch"), QStringLiteral("-x"), script}));
    QStringList sections;
    qsizetype from = 0;
    for (int i = 0; i < count; ++i) {
        // From "A@@0\nB@@1\n" the first round finds the marker at 1, takes "A" and goes on at 5;
        // the second takes "B". The line end in the marker keeps "@@1" from matching the start of
        // "@@11".
        const QString marker = QStringLiteral("@@%1\n").arg(i);
        const qsizetype at = out.indexOf(marker, from);
        // gdb leaves a command file at the first command that fails, so later markers can be
        // missing. Such a section says so and carries all the output after the last marker found,
        // which includes the error message.
        sections << (at < 0 ? QStringLiteral("(no marker %1) ").arg(i) + out.mid(from) : out.mid(from, at - from));
        if (at >= 0)
            from = at + marker.size();
    }
    return sections;
}

} // namespace

TEST(CommandQuotingTools, ShWordsReadBackAsTheNames)
{
    for (const THostile &h : kNames) {
        // The space in the folder makes quoting necessary even for the plain name.
        const QString text = QStringLiteral("/a b/") + name(h);
        // printf repeats its format for each argument, so a word that falls apart loses its
        // spaces: "/a b/plain.c" without quotes would come back as "/ab/plain.c".
        const QByteArray out = run(QStringLiteral("/bin/sh"),
                                   {QStringLiteral("-c"), QStringLiteral("printf '%s' ") + ShellWord(text)});
        EXPECT_EQ(QString::fromUtf8(out), text) << ShellWord(text).toStdString();
    }
    // The empty word and a plain one.
    EXPECT_EQ(run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf '<%s>' ") + ShellWord({})}),
              QByteArray("<>"));
    // A word without special characters has to stay as it is, without quotes around it.
    EXPECT_EQ(ShellWord(QStringLiteral("/usr/bin/cm3sim")), QStringLiteral("/usr/bin/cm3sim"));
}

TEST(CommandQuotingTools, TclWordsEchoTheNamesAndRunNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString openocd = QFileInfo::exists(QStringLiteral(VELMORA_INSTALL_TREE "/Bin/openocd"))
                                ? QStringLiteral(VELMORA_INSTALL_TREE "/Bin/openocd")
                                : QStandardPaths::findExecutable(QStringLiteral("openocd"));
    // OpenOCD is required, whereas tclsh is only used where it is found.
    ASSERT_FALSE(openocd.isEmpty()) << "openocd is not installed";
    const QString tclsh = QStandardPaths::findExecutable(QStringLiteral("tclsh"));
    for (const THostile &h : kNames) {
        const QString text = dir.path() + QStringLiteral("/a b/") + name(h);
        const QString word = TclWord(text);
        // OpenOCD's own interpreter, with its dummy adapter and no ports.
        const QString out = QString::fromUtf8(
            run(openocd, {QStringLiteral("-c"), QStringLiteral("adapter driver dummy"), QStringLiteral("-c"),
                          QStringLiteral("transport select jtag"), QStringLiteral("-c"), QStringLiteral("gdb_port disabled"),
                          QStringLiteral("-c"), QStringLiteral("tcl_port disabled"), QStringLiteral("-c"),
                          QStringLiteral("telnet_port disabled"), QStringLiteral("-c"),
                          QStringLiteral("echo -n <<") + word + QStringLiteral(">>"), QStringLiteral("-c"),
                          QStringLiteral("shutdown")}));
        // OpenOCD's own messages are in the same output, so the word is echoed between "<<" and
        // ">>". For "<<ab>>" open is 0 and close is 4, which leaves the 2 characters from position
        // 2.
        const qsizetype open = out.indexOf(QStringLiteral("<<"));
        const qsizetype close = out.lastIndexOf(QStringLiteral(">>"));
        // Without both marks the whole output is compared instead; that fails and shows what
        // OpenOCD said.
        EXPECT_EQ(open >= 0 && close > open ? out.mid(open + 2, close - open - 2) : out, text) << word.toStdString();
        if (!tclsh.isEmpty()) {
            // The word comes back as the hex digits of its UTF-8 bytes, so tclsh's output encoding
            // and line-end handling cannot change it.
            const QByteArray hex = run(tclsh, {}, "puts -nonewline [binary encode hex [encoding convertto utf-8 "
                                                       + word.toUtf8() + "]]");
            EXPECT_EQ(QByteArray::fromHex(hex), text.toUtf8()) << word.toStdString();
        }
    }
    // One name holds "[exec touch PWN]". Run as a command, it would leave that file in the working
    // directory, which the interpreters inherit from the test.
    EXPECT_FALSE(QFileInfo::exists(QDir::currentPath() + QStringLiteral("/PWN")));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/PWN")));
}

TEST(CommandQuotingTools, GdbOpensEveryFileAndBreaksInEveryNameItTakes)
{
    const QString gdb = gdbProgram();
    ASSERT_FALSE(gdb.isEmpty()) << "gdb-multiarch is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // One program per name, compiled from a source file of that name in a
    // folder of that name.
    const QByteArray source = "int counter;\nint main(void)\n{\n  counter++;\n  return counter;\n}\n";
    // The commands for all names are collected first, so two runs of gdb serve the whole table.
    QStringList fileCommands, breakCommands;
    QStringList elves;
    int n = 0;
    for (const THostile &h : kNames) {
        // The name is in the folder as well as in the source file, so the path of program.elf is
        // hostile too. The number keeps the folders apart.
        const QString folder = dir.path() + QStringLiteral("/%1 ").arg(n) + name(h);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString file = folder + QLatin1Char('/') + name(h);
        test::writeFile(file, source);
        const QString elf = folder + QStringLiteral("/program.elf");
        run(QStringLiteral(VELMORA_C_COMPILER),
            {QStringLiteral("-g"), QStringLiteral("-O0"), QStringLiteral("-o"), elf, file});
        // The compiler's result is judged by its output file alone, as run() does not report an
        // exit code.
        ASSERT_TRUE(QFileInfo::exists(elf)) << file.toStdString();
        elves << elf;

        QString word;
        const bool given = GdbFileWord(elf, word);
        EXPECT_EQ(given, !control(elf)) << elf.toStdString();
        // A refused name adds an empty line in place of the command, but its marker is still
        // printed, so section i stays the one of row i.
        fileCommands << (given ? QStringLiteral("file ") + word + QStringLiteral("\ninfo files") : QString())
                     << QStringLiteral("echo @@%1\\n").arg(n);

        QString location;
        const bool breakable = GdbSourceLocation(name(h), 4, location);
        EXPECT_EQ(breakable, h.breakable) << h.name;
        breakCommands << QStringLiteral("file ") + (given ? word : QStringLiteral("/nonexistent"))
                      << (breakable ? QStringLiteral("break ") + location : QString())
                      << QStringLiteral("echo @@%1\\n").arg(n);
        ++n;
    }

    const QStringList opened = gdbSections(QStringList{QStringLiteral("set confirm off")} + fileCommands, n, dir.path());
    // With pending breakpoints off, a location gdb cannot find is an error and not a breakpoint
    // kept for later.
    const QStringList broken = gdbSections(
        QStringList{QStringLiteral("set confirm off"), QStringLiteral("set breakpoint pending off")} + breakCommands, n,
        dir.path());
    for (int i = 0; i < n; ++i) {
        const QString &elf = elves.at(i);
        if (!control(elf)) {
            // Two separate signs are wanted: that the symbols were read from this path, and that
            // "info files" lists it as the program.
            EXPECT_TRUE(opened.at(i).contains(QStringLiteral("Symbols from \"") + elf + QStringLiteral("\"."))
                        && opened.at(i).contains(QLatin1Char('`') + elf + QStringLiteral("', file type")))
                << opened.at(i).toStdString();
        }
        if (kNames[i].breakable) {
            const QString folder = QFileInfo(elf).path();
            // gdb reports the full path of the source file, so this also shows that the breakpoint
            // is in this row's program and not in that of another.
            EXPECT_TRUE(broken.at(i).contains(QStringLiteral("Breakpoint ")) &&
                        broken.at(i).contains(QStringLiteral(": file ") + folder + QLatin1Char('/') + name(kNames[i]) +
                                              QStringLiteral(", line 4.")))
                << kNames[i].name << ": " << broken.at(i).toStdString();
        }
    }
}

TEST(CommandQuotingTools, GdbLoadsEveryFileOverTheSimulatorPipe)
{
    const QString gdb = gdbProgram();
    const QString cm3sim = QStringLiteral(VELMORA_INSTALL_TREE "/Bin/cm3sim");
    ASSERT_FALSE(gdb.isEmpty()) << "gdb-multiarch is not installed";
    ASSERT_TRUE(QFileInfo(cm3sim).isExecutable());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The simulator behind a folder with every hostile character, reached
    // through sh as gdb's pipe target runs it.
    const QString simFolder = dir.path() + QStringLiteral("/sim $x 'a' \"b\" (c) [d] {e};f&g|h");
    ASSERT_TRUE(QDir().mkpath(simFolder + QStringLiteral("/Bin")));
    ASSERT_TRUE(QFile::link(cm3sim, simFolder + QStringLiteral("/Bin/cm3sim")));
    // Unlike the test above, all the names go through one gdb session with one simulator.
    QStringList commands{QStringLiteral("set confirm off"), QStringLiteral("maint set target-async off")};
    int n = 0;
    QStringList elves;
    for (const THostile &h : kNames) {
        const QString folder = dir.path() + QStringLiteral("/%1 ").arg(n) + name(h);
        if (control(folder)) {
            // The count goes up before the marker is written, hence n - 1: for a row with index
            // 22, n becomes 23 and the marker is still "@@22". The empty entry in elves tells the
            // check below to pass over the row.
            ++n;
            elves << QString();
            commands << QStringLiteral("echo @@%1\\n").arg(n - 1);
            continue;
        }
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString elf = folder + QStringLiteral("/program.elf");
        // The same prebuilt program under each name: only the path differs from row to row.
        ASSERT_TRUE(QFile::copy(test::dataPath(QStringLiteral("cm3sim/counter.elf")), elf));
        elves << elf;
        QString word;
        ASSERT_TRUE(GdbFileWord(elf, word));
        // Only the first row connects to the simulator, and the later ones load into that session.
        // The first name in the table therefore has to be one that is not passed over above.
        if (n == 0)
            commands << QStringLiteral("file ") + word
                     << QStringLiteral("target remote | ") + ShellWord(simFolder + QStringLiteral("/Bin/cm3sim"))
                            + QStringLiteral(" --device ") + ShellWord(QStringLiteral("LPC1768"));
        // The path is given to "load" itself, so the word is tested as that command's argument and
        // not only as that of "file".
        commands << QStringLiteral("load ") + word << QStringLiteral("echo @@%1\\n").arg(n);
        ++n;
    }
    // Comes after the last marker, so its output is in none of the sections.
    commands << QStringLiteral("kill");
    const QStringList loaded = gdbSections(commands, n, dir.path());
    for (int i = 0; i < n; ++i) {
        if (!elves.at(i).isEmpty()) {
            // gdb prints both texts when a load is complete, so an error on opening the file or
            // during the transfer leaves them out.
            EXPECT_TRUE(loaded.at(i).contains(QStringLiteral("Start address")) &&
                        loaded.at(i).contains(QStringLiteral("Transfer rate")))
                << kNames[i].name << ": " << loaded.at(i).toStdString();
        }
    }
}
