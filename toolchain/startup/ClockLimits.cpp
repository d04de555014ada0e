#include "toolchain/startup/ClockLimits.h"

#include "core/base/Exceptions.h"
#include "core/data/TovalekUtils.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <optional>

namespace velmora::toolchain {

namespace {

using P = TDeviceStartupProperties;

constexpr qint64 kHz = 1000;
constexpr qint64 MHz = 1000000;
constexpr qint64 kAny = 0x7FFFFFFF; // no upper limit

// LPC1311/13/42/43 and LPC1315/16/17/45/46/47: UM10375, chapter "System
// configuration" (system oscillator, system PLL, SYSAHBCLKDIV, peripheral
// clock dividers) and chapter "Flash memory" (FLASHCFG, FLASHTIM).
const TClockLimits kLpc1300 = {
    {1 * MHz, 25 * MHz, "UM10375, system oscillator"},
    {10 * MHz, 25 * MHz, "UM10375, system PLL input"},
    {156 * MHz, 320 * MHz, "UM10375, system PLL FCCO"},
    {0, 100 * MHz, "UM10375, system PLL output"},
    {1, 32, "UM10375, SYSPLLCTRL MSEL"},
    {1, 8, "UM10375, SYSPLLCTRL PSEL"},
    {0, 72 * MHz, "UM10375, system clock"},
    {0, 72 * MHz, "UM10375, system clock"},
    {0, 72 * MHz, "UM10375, peripheral clock at most the system clock"},
    {{1, 20 * MHz}, {2, 40 * MHz}, {3, 72 * MHz}},
    "UM10375, FLASHCFG",
};

// LPC1517 to LPC1549: UM10736, chapter "System configuration" (system
// oscillator, system PLL, SYSAHBCLKDIV, UARTCLKDIV, FLASHCFG).
const TClockLimits kLpc1500 = {
    {1 * MHz, 25 * MHz, "UM10736, system oscillator"},
    {10 * MHz, 25 * MHz, "UM10736, system PLL input"},
    {156 * MHz, 320 * MHz, "UM10736, system PLL FCCO"},
    {0, 100 * MHz, "UM10736, system PLL output"},
    {1, 64, "UM10736, SYSPLLCTRL MSEL"},
    {1, 8, "UM10736, SYSPLLCTRL PSEL"},
    {0, 72 * MHz, "UM10736, system clock"},
    {0, 72 * MHz, "UM10736, system clock"},
    {0, 72 * MHz, "UM10736, peripheral clock at most the system clock"},
    {{1, 25 * MHz}, {2, 55 * MHz}, {3, 72 * MHz}},
    "UM10736, FLASHCFG",
};

// LPC1751 to LPC1769: UM10360, chapter "Clocking and power control" (main
// oscillator, PLL0 with its M and N ranges and FCCO, CCLKCFG, PCLKSEL) and
// the FLASHCFG register of the flash accelerator.
const TClockLimits kLpc1760 = {
    {1 * MHz, 25 * MHz, "UM10360, main oscillator"},
    {32 * kHz, 50 * MHz, "UM10360, PLL0 input"},
    {275 * MHz, 550 * MHz, "UM10360, PLL0 FCCO"},
    {0, 550 * MHz, "UM10360, PLL0 output"},
    {6, 512, "UM10360, PLL0 multiplier M"},
    {1, 32, "UM10360, PLL0 pre-divider N"},
    {0, 100 * MHz, "UM10360, CPU clock"},
    {0, 120 * MHz, "UM10360, CPU clock of LPC1759/69"},
    {0, 120 * MHz, "UM10360, PCLKSEL"},
    {{1, 20 * MHz}, {2, 40 * MHz}, {3, 60 * MHz}, {4, 80 * MHz}, {5, 100 * MHz}, {6, kAny}},
    "UM10360, FLASHCFG",
    {6, 32768, "UM10360, PLL0 multiplier M from the RTC oscillator"},
};

// LPC1774 to LPC1788: UM10470, chapter "Clocking and power control" (main
// oscillator, PLL0, CCLKSEL, PCLKSEL, PBOOST) and FLASHCFG.
const TClockLimits kLpc1780 = {
    {1 * MHz, 25 * MHz, "UM10470, main oscillator"},
    {10 * MHz, 25 * MHz, "UM10470, PLL0 input"},
    {156 * MHz, 320 * MHz, "UM10470, PLL0 FCCO"},
    {0, 120 * MHz, "UM10470, PLL0 output"},
    {1, 32, "UM10470, PLL0CFG MSEL"},
    {1, 8, "UM10470, PLL0CFG PSEL"},
    {0, 120 * MHz, "UM10470, CPU clock"},
    {0, 120 * MHz, "UM10470, CPU clock"},
    {0, 120 * MHz, "UM10470, PCLKSEL"},
    {{1, 20 * MHz}, {2, 40 * MHz}, {3, 60 * MHz}, {4, 80 * MHz}, {5, 100 * MHz}, {6, kAny}},
    "UM10470, FLASHCFG",
};

// ATSAM3S: SAM3S data sheet, electrical characteristics (3 to 20 MHz crystal
// oscillator, PLLA input and output), PMC (MULA, DIVA, 64 MHz master clock)
// and the embedded flash's wait states at VDDCORE 1.8 V.
const TClockLimits kSam3s = {
    {3 * MHz, 20 * MHz, "SAM3S data sheet, 3 to 20 MHz crystal oscillator"},
    {3500 * kHz, 20 * MHz, "SAM3S data sheet, PLLA input"},
    {60 * MHz, 130 * MHz, "SAM3S data sheet, PLLA output"},
    {60 * MHz, 130 * MHz, "SAM3S data sheet, PLLA output"},
    {1, 2047, "SAM3S data sheet, CKGR_PLLAR MULA"},
    {1, 255, "SAM3S data sheet, CKGR_PLLAR DIVA"},
    {0, 64 * MHz, "SAM3S data sheet, master clock"},
    {0, 64 * MHz, "SAM3S data sheet, master clock"},
    {0, 64 * MHz, "SAM3S data sheet, master clock"},
    {{1, 20 * MHz}, {2, 40 * MHz}, {3, 64 * MHz}},
    "SAM3S data sheet, embedded flash wait states (FWS + 1 cycles)",
};

// ATSAM3X and ATSAM3A: SAM3X/SAM3A data sheet, electrical characteristics
// (3 to 20 MHz crystal oscillator, PLLA 8 to 32 MHz input and 84 to 192 MHz
// output), PMC (MULA, DIVA, 84 MHz master clock) and the embedded flash's
// wait states.
const TClockLimits kSam3x = {
    {3 * MHz, 20 * MHz, "SAM3X data sheet, 3 to 20 MHz crystal oscillator"},
    {8 * MHz, 32 * MHz, "SAM3X data sheet, PLLA input"},
    {84 * MHz, 192 * MHz, "SAM3X data sheet, PLLA output"},
    {84 * MHz, 192 * MHz, "SAM3X data sheet, PLLA output"},
    {1, 2047, "SAM3X data sheet, CKGR_PLLAR MULA"},
    {1, 255, "SAM3X data sheet, CKGR_PLLAR DIVA"},
    {0, 84 * MHz, "SAM3X data sheet, master clock"},
    {0, 84 * MHz, "SAM3X data sheet, master clock"},
    {0, 84 * MHz, "SAM3X data sheet, master clock"},
    {{1, 20 * MHz}, {2, 50 * MHz}, {3, 65 * MHz}, {4, 78 * MHz}, {5, 90 * MHz}},
    "SAM3X data sheet, embedded flash wait states (FWS + 1 cycles)",
};

QString hz(qint64 value)
{
    return core::GroupDigits(QString::number(value)) + QStringLiteral(" Hz");
}

// The family checks read the edit values of the fields they name.
class Checker
{
public:
    Checker(P &p, const TClockLimits &limits, QList<TConfigurationProblem> &out)
        : m_p(p), m_limits(limits), m_out(out)
    {
    }

    const TClockLimits &limits() const { return m_limits; }
    P &properties() { return m_p; }

    TField *field(const char *name) const
    {
        if (qstrcmp(name, "XTAL") == 0)
            return &m_p.Crystal;
        for (TFields *page : {&m_p.MainClockPage, &m_p.PeripheralClockPage, &m_p.FlashPage}) {
            if (TField *f = P::FindField(*page, QLatin1String(name)))
                return f;
        }
        return nullptr;
    }

    // The field's number (the crystal's committed value, the others' edit
    // value); none when the field is missing or the text is no number.
    std::optional<qint64> number(const char *name) const
    {
        const TField *f = field(name);
        if (f == nullptr)
            return std::nullopt;
        bool ok = false;
        const qint64 v = (f == &m_p.Crystal ? f->Value : f->EditValue).toLongLong(&ok);
        return ok ? std::optional<qint64>(v) : std::nullopt;
    }

    QString caption(const char *name) const
    {
        const TField *f = field(name);
        if (f == &m_p.Crystal)
            return QStringLiteral("Crystal"); // as the quick window labels it
        return f ? f->Caption : QString::fromLatin1(name);
    }

    // The chosen entry's text of a list field.
    QString entry(const char *name) const
    {
        const TField *f = field(name);
        if (f == nullptr)
            return QString();
        if (f->Kind != fkComboStr)
            return f->EditValue;
        return f->DisplayItems.value(f->EditValue.toInt());
    }

    void add(const char *name, const QString &text)
    {
        for (const TConfigurationProblem &p : m_out)
            if (p.Field == QLatin1String(name) && p.Text == text)
                return;
        m_out.append({QString::fromLatin1(name), text});
    }

    // A frequency (hz) or a plain number against a limit.
    void range(const char *name, std::optional<qint64> value, const TClockLimit &limit,
               bool frequency = true)
    {
        if (!value)
            return;
        if (*value >= limit.min && *value <= limit.max)
            return;
        auto show = [frequency](qint64 v) { return frequency ? hz(v) : QString::number(v); };
        QString text = caption(name) + QLatin1Char(' ') + show(*value) + QStringLiteral(": ");
        if (limit.min <= 0 && *value > limit.max)
            text += QStringLiteral("above ") + show(limit.max);
        else
            text += QStringLiteral("outside ") + (frequency ? core::GroupDigits(QString::number(limit.min))
                                                            : QString::number(limit.min)) +
                    QStringLiteral(" to ") + show(limit.max);
        add(name, text + QStringLiteral(" (") + QLatin1String(limit.source) + QLatin1Char(')'));
    }

    // The crystal against the oscillator and its range setting (entry 0:
    // 1 to 20 MHz, entry 1: 15 to 25 MHz).
    void oscillator(const char *rangeField)
    {
        const std::optional<qint64> x = number("XTAL");
        range("XTAL", x, m_limits.oscillator);
        if (!x || rangeField == nullptr)
            return;
        const std::optional<qint64> r = number(rangeField);
        if (!r)
            return;
        const bool low = *r == 0;
        if ((low && *x > 20 * MHz) || (!low && *x < 15 * MHz))
            add(rangeField, caption(rangeField) + QLatin1Char(' ') + entry(rangeField) +
                                QStringLiteral(": the crystal of ") + hz(*x) +
                                QStringLiteral(" is outside it (") +
                                QLatin1String(m_limits.oscillator.source) + QLatin1Char(')'));
    }

    // Flash access in `clocks` CPU clocks at the core clock; `rated` is the
    // clock the flash table is read at when the part rates it otherwise.
    void flash(const char *name, std::optional<int> clocks, std::optional<qint64> core,
               std::optional<qint64> rated = std::nullopt)
    {
        if (!clocks || !core)
            return;
        const qint64 lookup = rated ? *rated : *core;
        for (const TFlashAccessTime &t : m_limits.flash) {
            if (lookup <= t.maxClock) {
                if (*clocks < t.clocks)
                    add(name, caption(name) + QLatin1Char(' ') + entry(name) + QStringLiteral(" at ") +
                                  hz(*core) + QStringLiteral(": needs ") + QString::number(t.clocks) +
                                  QStringLiteral(" clocks or more (") +
                                  QLatin1String(m_limits.flashSource) + QLatin1Char(')'));
                return;
            }
        }
    }

    // A divider entry that stops a clock.
    void stops(const char *name, const QString &what, const char *source)
    {
        add(name, caption(name) + QLatin1Char(' ') + entry(name) + QStringLiteral(": stops the ") + what +
                      QStringLiteral(" (") + QLatin1String(source) + QLatin1Char(')'));
    }

private:
    P &m_p;
    const TClockLimits &m_limits;
    QList<TConfigurationProblem> &m_out;
};

// The divisors of the LPC13xx/LPC15xx divider lists (entry 0: disabled).
const int kNxpDividerDivisors[] = {0, 1, 2, 3, 4, 6, 8, 10, 16, 24, 32, 64};

void checkLpc13or15(Checker &c, bool lpc1500, bool crystal)
{
    const TClockLimits &l = c.limits();
    // The system PLL is in use when the main clock is its output, its input
    // (the crystal or the 12 MHz IRC) when the main clock is the PLL's output
    // or input.
    const std::optional<qint64> source = c.number("PLLSRC");
    const std::optional<qint64> mainSource = c.number("MAINCLKSRC");
    const bool pllUsed = mainSource && *mainSource == (lpc1500 ? 4 : 3);
    if (crystal)
        c.oscillator("OSCRANGE");
    if (pllUsed) {
        if (source && *source == 1)
            c.range("PLLSRC", c.number("XTAL"), l.pllInput);
        c.range("PLLMUL", c.number("PLLMUL"), l.multiplier, false);
        // CLKOUT_INFO is the main clock, here the PLL's output.
        c.range("CLKOUT_INFO", c.number("CLKOUT_INFO"), l.pllOutput);
        c.range("FCCO_INFO", c.number("FCCO_INFO"), l.pllOscillator);
    }
    const std::optional<qint64> d = c.number("CLKDIV");
    if (d && *d == 0)
        c.stops("CLKDIV", QStringLiteral("system clock: SYSAHBCLKDIV 0"), l.coreClock.source);
    else
        c.range("CCLK_INFO", c.number("CCLK_INFO"), l.coreClock);
    // Peripheral clocks: the main clock through each divider.
    const std::optional<qint64> output = c.number("CLKOUT_INFO");
    if (lpc1500) {
        c.range("PCLK_INFO", c.number("PCLK_INFO"), l.peripheralClock);
    }
    for (const TField *f : c.properties().PeripheralClockPage.Fields) {
        if (f->Kind != fkComboStr || !output)
            continue;
        const int entry = f->EditValue.toInt();
        if (entry < 1 || entry > 11)
            continue;
        c.range(f->Name.toLatin1().constData(), *output / kNxpDividerDivisors[entry], l.peripheralClock);
    }
    // Flash: entry 0 keeps the part's 3 clocks, entries 1 to 3 their count.
    const std::optional<qint64> flash = c.number("FLASHCFG");
    if (flash && (!d || *d != 0))
        c.flash("FLASHCFG", int(*flash == 0 ? 3 : *flash), c.number("CCLK_INFO"));
}

void checkLpc1760(Checker &c, bool crystal)
{
    const TClockLimits &l = c.limits();
    const std::optional<qint64> source = c.number("CLKSRC");
    if (crystal) {
        c.oscillator("OSCRANGE");
        const std::optional<qint64> enabled = c.number("OSCEN");
        if (enabled && *enabled == 0)
            c.add("OSCEN", c.caption("OSCEN") + QStringLiteral(" False: the PLL clock source is the main "
                                                                "oscillator (") +
                               QLatin1String(l.oscillator.source) + QLatin1Char(')'));
    }
    // From the 32 kHz RTC oscillator PLL0 takes the large multipliers too.
    c.range("PLLMUL", c.number("PLLMUL"), source && *source == 2 ? l.multiplierFromRtc : l.multiplier, false);
    c.range("PLLDIV", c.number("PLLDIV"), l.divider, false);
    c.range("FCCO_INFO", c.number("FCCO_INFO"), l.pllOscillator);
    const bool fast = c.properties().HasDefine(QStringLiteral("120MHZ"));
    const TClockLimit &core = fast ? l.coreClockFast : l.coreClock;
    c.range("CCLK_INFO", c.number("CCLK_INFO"), core);
    // The CAN controllers and their acceptance filter share one divide value.
    auto divisor = [&c](const char *name) -> std::optional<int> {
        const std::optional<qint64> e = c.number(name);
        if (!e)
            return std::nullopt;
        return *e == 2 ? 1 : *e == 3 ? 2 : *e == 4 ? 8 : 4;
    };
    const std::optional<int> can1 = divisor("_PCLK_CAN1");
    for (const char *other : {"_PCLK_CAN2", "_PCLK_ACF"}) {
        const std::optional<int> d = divisor(other);
        if (can1 && d && *can1 != *d)
            c.add(other, c.caption(other) + QLatin1Char(' ') + c.entry(other) +
                             QStringLiteral(": CAN1, CAN2 and the acceptance filter need the same "
                                            "divider (UM10360, PCLKSEL0)"));
    }
    // Flash: entry k is k + 1 clocks; the seventh entry is reserved.
    const std::optional<qint64> flash = c.number("FLASHTIM");
    if (flash && *flash >= 6) {
        c.add("FLASHTIM", c.caption("FLASHTIM") + QLatin1Char(' ') + c.entry("FLASHTIM") +
                              QStringLiteral(": reserved, 1 to 6 clocks only (") +
                              QLatin1String(l.flashSource) + QLatin1Char(')'));
    } else if (flash) {
        const std::optional<qint64> cclk = c.number("CCLK_INFO");
        // The 120 MHz parts run 5 clocks up to 120 MHz.
        std::optional<qint64> rated;
        if (cclk && fast && *cclk > 100 * MHz && *cclk <= 120 * MHz)
            rated = 100 * MHz;
        c.flash("FLASHTIM", int(*flash + 1), cclk, rated);
    }
}

void checkLpc1780(Checker &c, bool crystal)
{
    const TClockLimits &l = c.limits();
    const std::optional<qint64> source = c.number("PLL0SRC");
    // PLL0 is in use when the CPU runs from its output (CCLKSEL).
    const std::optional<qint64> cpuSource = c.number("MAINCLKSRC");
    const bool pllUsed = cpuSource && *cpuSource == 1;
    if (crystal) {
        c.oscillator("OSCRANGE");
        if (pllUsed)
            c.range("PLL0SRC", c.number("XTAL"), l.pllInput);
        const std::optional<qint64> enabled = c.number("OSCEN");
        if (enabled && *enabled == 0)
            c.add("OSCEN", c.caption("OSCEN") + QStringLiteral(" False: the PLL0 clock source is the main "
                                                                "oscillator (") +
                               QLatin1String(l.oscillator.source) + QLatin1Char(')'));
    }
    if (pllUsed) {
        c.range("PLL0MUL", c.number("PLL0MUL"), l.multiplier, false);
        // PLL0 is fed from the crystal or the 12 MHz IRC.
        const std::optional<qint64> input = source && *source == 1 ? c.number("XTAL") : kLpcIrcClock;
        const std::optional<qint64> m = c.number("PLL0MUL");
        if (input && m)
            c.range("PLL0MUL", *input * *m, {l.pllOutput.min, l.pllOutput.max, l.pllOutput.source});
        c.range("FCCO_INFO", c.number("FCCO_INFO"), l.pllOscillator);
    }
    const std::optional<qint64> d = c.number("CLKDIV");
    if (d && *d == 0)
        c.stops("CLKDIV", QStringLiteral("CPU clock: CCLKSEL 0"), l.coreClock.source);
    else
        c.range("CCLK_INFO", c.number("CCLK_INFO"), l.coreClock);
    const std::optional<qint64> cclk = d && *d != 0 ? c.number("CCLK_INFO") : std::nullopt;
    const std::optional<qint64> pclk = c.number("PCLKDIV");
    if (pclk && *pclk == 0)
        c.stops("PCLKDIV", QStringLiteral("peripheral clock: PCLKSEL 0"), l.peripheralClock.source);
    else if (pclk && cclk && *pclk >= 1 && *pclk <= 4)
        c.range("PCLKDIV", *cclk / *pclk, l.peripheralClock);
    // Above 100 MHz the part needs its power boost (UM10470, PBOOST).
    const std::optional<qint64> boost = c.number("PWRBOOST");
    if (cclk && boost && *boost == 1 && *cclk > 100 * MHz)
        c.add("PWRBOOST", c.caption("PWRBOOST") + QStringLiteral(" Disabled at ") + hz(*cclk) +
                              QStringLiteral(": above 100 000 000 Hz the boost must be on (UM10470, PBOOST)"));
    // Flash: entry 0 keeps 3 clocks, entries 1 to 6 their count; 5 clocks
    // serve up to 120 MHz with the power boost on.
    const std::optional<qint64> flash = c.number("FLASHCFG");
    if (flash && cclk) {
        std::optional<qint64> rated;
        if (boost && *boost == 0 && *cclk > 100 * MHz && *cclk <= 120 * MHz)
            rated = 100 * MHz;
        c.flash("FLASHCFG", int(*flash == 0 ? 3 : *flash), cclk, rated);
    }
}

const int kSam3Divisors[] = {1, 2, 3, 4, 8, 16, 32, 64};

void checkSam3(Checker &c, bool sam3x, bool crystal)
{
    const TClockLimits &l = c.limits();
    const std::optional<qint64> source = c.number("OSCSRC");
    const std::optional<qint64> master = c.number("CLKSRC");
    if (crystal)
        c.oscillator(nullptr);
    // PLLA is in use when the master clock is its output; MULA 0 and DIVA 0
    // stop it (and SysCfg then keeps the main clock).
    const std::optional<qint64> m = c.number("PLLMUL");
    const std::optional<qint64> n = c.number("PLLDIV");
    if (master && *master == 2 && m && *m != 0 && n && *n != 0) {
        c.range("PLLMUL", m, l.multiplier, false);
        c.range("PLLDIV", n, l.divider, false);
        // PLLA is fed from the main clock: the crystal or the fast RC oscillator.
        std::optional<qint64> mainClock = c.number("XTAL");
        if (!source || *source != 1) {
            const std::optional<qint64> rc = c.number("IRCOSC");
            mainClock = rc ? std::optional<qint64>(sam3RcClock(qint32(*rc))) : std::nullopt;
        }
        if (mainClock)
            c.range("PLLDIV", *mainClock / *n, {l.pllInput.min, l.pllInput.max, l.pllInput.source});
        c.range("PLLA_INFO", c.number("PLLA_INFO"), l.pllOscillator);
    }
    const std::optional<qint64> mck = c.number("CCLK_INFO");
    c.range("CCLK_INFO", mck, l.coreClock);
    for (const char *fws : {"EFC0_FWS", "EFC1_FWS"}) {
        if (!sam3x && fws[3] == '1')
            continue;
        const std::optional<qint64> w = c.number(fws);
        if (w)
            c.flash(fws, int(*w + 1), mck);
    }
    Q_UNUSED(kSam3Divisors)
}

// The memory areas while the IDE writes the linker script: each a memory
// value the script can take.
void checkMemoryAreas(P &p, QList<TConfigurationProblem> &out)
{
    const TField *mode = P::FindField(p.MemoryPage, QStringLiteral("LINKER_SCRIPT"));
    if (mode == nullptr || mode->EditValue != QLatin1String("1"))
        return;
    for (const char *name : {"IROM0_START", "IROM0_SIZE", "IRAM0_START", "IRAM0_SIZE"}) {
        const TField *f = P::FindField(p.MemoryPage, QLatin1String(name));
        if (f == nullptr)
            continue;
        const TMemoryValue v = ReadMemoryValue(f->EditValue);
        if (v.valid)
            continue;
        QString text = f->Caption + (f->EditValue.isEmpty() ? QString() : QLatin1Char(' ') + f->EditValue) +
                       QStringLiteral(": ") + v.reason;
        if (v.state == fsOutOfRange && MemoryValueBeyond32Bits(f->EditValue))
            text += QStringLiteral(" (the linker script takes eight hexadecimal digits)");
        out.append({QString::fromLatin1(name), text});
    }
}

} // namespace

const TClockLimits &clockLimits(TDeviceFamilyId family)
{
    switch (family) {
    case TDeviceFamilyId::LPC1300:
        return kLpc1300;
    case TDeviceFamilyId::LPC1500:
        return kLpc1500;
    case TDeviceFamilyId::LPC1760:
        return kLpc1760;
    case TDeviceFamilyId::LPC1780:
        return kLpc1780;
    case TDeviceFamilyId::SAM3S:
        return kSam3s;
    case TDeviceFamilyId::SAM3X:
        break;
    }
    return kSam3x;
}

void CheckFamilyClocks(TDeviceFamilyId family, TDeviceStartupProperties &properties,
                       QList<TConfigurationProblem> &problems)
{
    Checker c(properties, clockLimits(family), problems);
    const bool crystal = FamilyCrystalInUse(family, properties);
    switch (family) {
    case TDeviceFamilyId::LPC1300:
        checkLpc13or15(c, false, crystal);
        break;
    case TDeviceFamilyId::LPC1500:
        checkLpc13or15(c, true, crystal);
        break;
    case TDeviceFamilyId::LPC1760:
        checkLpc1760(c, crystal);
        break;
    case TDeviceFamilyId::LPC1780:
        checkLpc1780(c, crystal);
        break;
    case TDeviceFamilyId::SAM3S:
        checkSam3(c, false, crystal);
        break;
    case TDeviceFamilyId::SAM3X:
        checkSam3(c, true, crystal);
        break;
    }
}

bool FamilyCrystalInUse(TDeviceFamilyId family, TDeviceStartupProperties &properties)
{
    QList<TConfigurationProblem> unused;
    const Checker c(properties, clockLimits(family), unused);
    auto is = [&c](const char *name, std::initializer_list<qint64> entries) {
        const std::optional<qint64> v = c.number(name);
        return v && std::find(entries.begin(), entries.end(), *v) != entries.end();
    };
    switch (family) {
    case TDeviceFamilyId::LPC1300:
        // The system oscillator into the system PLL, whose input or output
        // is the main clock.
        return is("PLLSRC", {1}) && is("MAINCLKSRC", {1, 3});
    case TDeviceFamilyId::LPC1500:
        // The same, or the system oscillator as the main clock itself.
        return (is("PLLSRC", {1}) && is("MAINCLKSRC", {3, 4})) || is("MAINCLKSRC", {1});
    case TDeviceFamilyId::LPC1760:
        return is("CLKSRC", {1});
    case TDeviceFamilyId::LPC1780:
        // The CPU runs from PLL0's input or output, both from CLKSRCSEL.
        return is("PLL0SRC", {1});
    case TDeviceFamilyId::SAM3S:
        // The main clock from the crystal feeds every master clock source
        // but the slow clock.
        return is("OSCSRC", {1}) && !is("CLKSRC", {0});
    case TDeviceFamilyId::SAM3X:
        // The USB PLL runs from the crystal oscillator whatever the main
        // clock's source.
        return (is("OSCSRC", {1}) && !is("CLKSRC", {0})) || is("CLKSRC", {3});
    }
    return false;
}

bool ComputeClocks(TDeviceStartupProperties &properties, QString *failure)
{
    if (!properties.ComputeInfo)
        return true;
    QList<QPair<TField *, QString>> before;
    for (TFields *page : properties.configurationPages())
        for (TField *f : page->Fields)
            if (f->Kind == fkCalc)
                before.append({f, f->EditValue});
    try {
        properties.ComputeInfo(properties);
        return true;
    } catch (const core::EVelmoraException &e) {
        if (failure)
            *failure = e.message();
    }
    for (const auto &[field, value] : before)
        field->EditValue = value;
    UpdateMemoryAreasLock(properties);
    return false;
}

namespace {

// The values the clocks are computed from, each on its own: the crystal a
// frequency, a spin field's number within its range, a list field's value a
// number. False when one is not: the clocks computed from it mean nothing.
bool checkInputs(TDeviceStartupProperties &properties, QList<TConfigurationProblem> &out)
{
    bool usable = true;
    bool ok = false;
    if ((properties.Crystal.Value.toInt(&ok) <= 0 || !ok) && properties.CrystalInUse &&
        properties.CrystalInUse(properties)) {
        out.append({QStringLiteral("XTAL"), QStringLiteral("Crystal: not a frequency")});
        usable = false;
    }
    for (TFields *page : properties.configurationPages()) {
        for (const TField *f : page->Fields) {
            const qint32 number = f->EditValue.toInt(&ok);
            QString reason;
            if (f->Kind == fkSpin && !ok)
                reason = f->Caption + QStringLiteral(": not a number");
            else if (f->Kind == fkSpin && (number < f->MinValue || number > f->MaxValue))
                reason = f->Caption + QLatin1Char(' ') + f->EditValue + QStringLiteral(": outside ") +
                         QString::number(f->MinValue) + QStringLiteral(" to ") + QString::number(f->MaxValue);
            else if ((f->Kind == fkComboStr || f->Kind == fkComboInt || f->Kind == fkComboBool) && !ok)
                reason = f->Caption + QStringLiteral(": not an entry of its list");
            if (!reason.isEmpty()) {
                out.append({f->Name, reason});
                usable = false;
            }
        }
    }
    return usable;
}

} // namespace

QList<TConfigurationProblem> CheckStartupConfiguration(TDeviceStartupProperties &properties)
{
    QList<TConfigurationProblem> problems;
    if (properties.ComputeInfo) {
        // Damaged values are named themselves; the clocks computed from
        // them (or left as they were) are not held against the limits. The
        // computation comes first: a spin's range can follow the clock
        // source.
        QString failure;
        const bool computed = ComputeClocks(properties, &failure);
        const bool usable = checkInputs(properties, problems);
        if (usable && !computed)
            problems.append({QString(), QStringLiteral("The clocks cannot be computed from these values: ") + failure});
        if (usable && computed && properties.CheckClocks)
            properties.CheckClocks(properties, problems);
    }
    checkMemoryAreas(properties, problems);
    return problems;
}

bool StartupInputsUsable(TDeviceStartupProperties &properties)
{
    QList<TConfigurationProblem> scratch;
    return !properties.ComputeInfo || checkInputs(properties, scratch);
}

QList<TConfigurationProblem> CheckCommittedConfiguration(TDeviceStartupProperties &properties)
{
    struct Saved
    {
        TField *field;
        QString editValue;
        bool enabled;
    };
    QList<Saved> saved;
    for (TFields *page : properties.configurationPages()) {
        for (TField *f : page->Fields) {
            saved.append({f, f->EditValue, f->Enabled});
            if (f->Kind != fkCalc)
                f->EditValue = f->Value;
        }
    }
    QList<TConfigurationProblem> problems = CheckStartupConfiguration(properties);
    for (const Saved &s : saved) {
        s.field->EditValue = s.editValue;
        s.field->Enabled = s.enabled;
    }
    return problems;
}

bool MemoryValueBeyond32Bits(const QString &value)
{
    const QString digits = value.trimmed().mid(1);
    if (digits.isEmpty())
        return false;
    for (const QChar c : digits)
        if (!isxdigit(c.toLatin1()))
            return false; // not a number: the hexadecimal reader refuses it
    QString significant = digits;
    while (significant.startsWith(QLatin1Char('0')))
        significant.remove(0, 1);
    return significant.size() > 8;
}

TMemoryValue ReadMemoryValue(const QString &value)
{
    TMemoryValue v;
    if (value.isEmpty()) {
        v.state = fsErroneous;
        v.reason = QStringLiteral("no value");
        return v;
    }
    const QString digits = value.mid(1);
    bool hex = value.startsWith(QLatin1Char('$'));
    for (const QChar c : digits)
        hex = hex && c.unicode() < 128 && isxdigit(c.toLatin1());
    if (!hex) {
        v.state = fsErroneous;
        v.reason = QStringLiteral("not \"$\" and hexadecimal digits");
        return v;
    }
    if (digits.isEmpty()) {
        v.state = fsOutOfRange;
        v.reason = QStringLiteral("no hexadecimal digits after \"$\"");
        return v;
    }
    if (MemoryValueBeyond32Bits(value)) {
        v.state = fsOutOfRange;
        v.reason = QStringLiteral("more than 32 bits");
        return v;
    }
    v.valid = true;
    v.number = quint32(digits.toULongLong(nullptr, 16));
    return v;
}

QString ConfigurationProblemRow(const TConfigurationProblem &problem)
{
    return QStringLiteral("Start-up configuration error: ") + problem.Text +
           QStringLiteral(". Compilation aborted.");
}

} // namespace velmora::toolchain
