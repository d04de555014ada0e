#!/usr/bin/env python3
"""Cross-checks the register addresses of data/McuDefs/registers/*.inc against
the controller units of Free Pascal's run-time library.

    check-fpc-addresses.py [FPC_RTL_ARM_DIR]

FPC_RTL_ARM_DIR defaults to /usr/share/fpcsrc/3.2.2/rtl/embedded/arm. The
script lays out the unit's register records (field sizes, arrays, nested
records, {$PACKRECORDS}), evaluates the absolute addresses of its variables
and compares every register of ours that maps onto a record field. It prints
each register it could compare, each disagreement, and a summary per file;
the exit status is 1 when any address disagrees.

This is a maintenance aid run by hand: the run-time sources are not needed to
build or test the program.
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REGISTERS = os.path.join(HERE, '..', 'registers')

SIZES = {'byte': 1, 'shortint': 1, 'word': 2, 'smallint': 2, 'longword': 4, 'dword': 4,
         'cardinal': 4, 'longint': 4, 'integer': 4}


def strip_comments(text):
    text = re.sub(r'\{[^}]*\}', ' ', text, flags=re.S)
    text = re.sub(r'\(\*.*?\*\)', ' ', text, flags=re.S)
    return re.sub(r'//[^\n]*', '', text)


def evaluate(expr, consts):
    expr = expr.strip()
    expr = re.sub(r'\$([0-9A-Fa-f]+)', r'0x\1', expr)

    def name(m):
        key = m.group(0).lower()
        if key in consts:
            return str(consts[key])
        raise KeyError(m.group(0))
    expr = re.sub(r'\b[A-Za-z_][A-Za-z0-9_]*\b', name, expr)
    return int(eval(expr, {'__builtins__': {}}))


class Unit:
    def __init__(self, path):
        self.text = strip_comments(open(path, encoding='latin-1').read())
        self.consts = {}
        self.records = {}
        self.pack = 2
        m = re.search(r'\{\$PACKRECORDS\s+(\d+)\}', open(path, encoding='latin-1').read(), re.I)
        if m:
            self.pack = int(m.group(1))
        self._consts()
        self._records()
        self.fields = {}
        self._vars()

    def _consts(self):
        for m in re.finditer(r'^\s*([A-Za-z_][A-Za-z0-9_]*)\s*=\s*([^;]+);', self.text, re.M):
            try:
                self.consts[m.group(1).lower()] = evaluate(m.group(2), self.consts)
            except Exception:
                pass

    def _records(self):
        for m in re.finditer(r'\b([A-Za-z_][A-Za-z0-9_]*)\s*=\s*(packed\s+)?record\b(.*?)\bend\s*;',
                             self.text, re.S | re.I):
            fields = []
            for decl in m.group(3).split(';'):
                if ':' not in decl:
                    continue
                names, typ = decl.split(':', 1)
                for n in names.split(','):
                    n = n.strip().lstrip('&')
                    if n:
                        fields.append((n, typ.strip()))
            self.records[m.group(1).lower()] = (fields, 1 if m.group(2) else self.pack)

    def type_info(self, typ):
        """(size, alignment, layout) where layout lists (suffix, offset) of the scalar members."""
        t = typ.strip()
        m = re.match(r'array\s*\[(.*?)\.\.(.*?)\]\s*of\s+(.*)$', t, re.I | re.S)
        if m:
            lo, hi = evaluate(m.group(1), self.consts), evaluate(m.group(2), self.consts)
            size, align, layout = self.type_info(m.group(3))
            out = []
            for i in range(hi - lo + 1):
                out += [('[%d]%s' % (i, s), i * size + o) for s, o in layout]
            return size * (hi - lo + 1), align, out
        key = t.lower()
        if key in SIZES:
            return SIZES[key], SIZES[key], [('', 0)]
        if key in self.records:
            fields, pack = self.records[key]
            offset, align, out = 0, 1, []
            for name, ftyp in fields:
                size, falign, layout = self.type_info(ftyp)
                falign = min(falign, pack)
                offset = (offset + falign - 1) // falign * falign
                out += [('.' + name.upper() + s, offset + o) for s, o in layout]
                offset += size
                align = max(align, falign)
            return offset, align, out
        raise KeyError(t)

    def _vars(self):
        for m in re.finditer(r'^\s*([A-Za-z_][A-Za-z0-9_]*)\s*:\s*([A-Za-z_][A-Za-z0-9_]*)\s+absolute\s*\(?([^;]*?)\)?\s*;',
                             self.text, re.M | re.I):
            try:
                base = evaluate(m.group(3), self.consts)
                _, _, layout = self.type_info(m.group(2))
            except Exception:
                continue
            for suffix, offset in layout:
                self.fields[m.group(1).upper() + suffix] = base + offset


def our_registers(name):
    regs = {}
    for line in open(os.path.join(REGISTERS, name)):
        m = re.match(r'\s*([A-Za-z0-9_]+)\s*:.*absolute\s+\$([0-9A-F]+);', line)
        if m:
            regs[m.group(1)] = int(m.group(2), 16)
    return regs


def core_candidates(reg):
    m = re.match(r'(SYST|NVIC|SCB)_(.*)$', reg)
    if not m:
        return []
    blk, f = m.groups()
    if blk == 'SYST':
        return ['SYSTICK.' + {'CSR': 'CTRL', 'RVR': 'LOAD', 'CVR': 'VAL', 'CALIB': 'CALIB'}[f]]
    if blk == 'NVIC':
        mm = re.match(r'([A-Z]+?)(\d+)$', f)
        if mm and mm.group(1) == 'IPR':
            return ['NVIC.IP[%d]' % (4 * int(mm.group(2)))]
        if mm:
            return ['NVIC.%s[%s]' % mm.groups()]
        return ['NVIC.' + f]
    shp = {'SHPR1': 'SHP[0]', 'SHPR2': 'SHP[4]', 'SHPR3': 'SHP[8]'}
    if f == 'ICTR':
        return ['INTERRUPTCONTROLTYPE']
    return ['SCB.' + shp.get(f, f)]


def nxp_candidates(prefix_map, field_alias):
    def cands(reg):
        for ours, theirs in prefix_map.items():
            if reg.startswith(ours + '_') or (ours == '' and reg.startswith('IO')):
                f = reg[len(ours) + 1:] if ours else reg
                out = []
                for alias in field_alias(ours, f):
                    mm = re.match(r'(.*?)(\d+)$', alias)
                    out.append('%s.%s' % (theirs, alias))
                    if mm:
                        out.append('%s.%s[%s]' % (theirs, mm.group(1), mm.group(2)))
                return out
        return []
    return cands


def lpc13xx_alias(blk, f):
    if blk.startswith('GPIO') and f == 'DATA':
        return ['MASKED_ACCESS[4095]']
    table = {'RBR': 'DLL', 'IER': 'DLM', 'IIR': 'FCR', 'RS485ADRMATCH': 'ADRMATCH', 'MOD': '_MOD'}
    return [table.get(f, f)]


def lpc1768_alias(blk, f):
    if blk.startswith('FIO'):
        return ['FIO' + f]
    if blk == '':
        return [f.replace('IOINTSTATUS', 'INTSTATUS')]
    if blk.startswith('I2C'):
        return [f if f == 'MMCTRL' else 'I2' + f]
    if blk == 'RIT':
        return ['RI' + f]
    if blk == 'AD0':
        return ['AD' + f, 'ADDR' + f[2:] if f.startswith('DR') else 'AD' + f]
    if blk == 'WDT':
        return ['WD' + f]
    return [f]


def lpc1768_alias178x(blk, f):
    table = {'CCLKSEL': 'CCLKCFG', 'USBCLKSEL': 'USBCLKCFG', 'PCLKSEL': 'PCLKSEL0'}
    if blk == 'ADC':
        blk = 'AD0'
    return lpc1768_alias(blk, table.get(f, f))


def sam3x_alias(blk, f):
    mm = re.match(r'([A-Z]+)(\d)$', f)
    if blk.startswith('TC') and mm and mm.group(1) in ('CCR', 'CMR', 'SMMR', 'CV', 'RA', 'RB', 'RC', 'SR', 'IER', 'IDR', 'IMR'):
        return ['CHANNEL[%s].%s' % (mm.group(2), mm.group(1))]
    if blk == 'PMC' and f.startswith('PCK') and f[3:].isdigit():
        return ['PCK[%s]' % f[3:]]
    return [f]


# Places where the run-time unit itself is wrong; these are reported as notes.
UNIT_FAULTS = {
    # lpc13xx.pp declares LPC_SSP1 "absolute(LPC_SSP0_BASE)" although its own
    # LPC_SSP1_BASE is $40058000.
    ('lpc13xx.pp', 'SSP1'),
    # lpc1768.pp has two reserved words before IO2IntStatR where the chip has
    # three (IO0IntEnF $40028094, IO2IntStatR $400280A4).
    ('lpc1768.pp', 'IO2INTSTATR'), ('lpc1768.pp', 'IO2INTSTATF'), ('lpc1768.pp', 'IO2INTCLR'),
    ('lpc1768.pp', 'IO2INTENR'), ('lpc1768.pp', 'IO2INTENF'),
    # lpc1768.pp leaves out S0SPCCR ($4002000C), which puts S0SPINT at $18
    # instead of $1C.
    ('lpc1768.pp', 'SPI_SPINT'),
}


def known_fault(unit_name, reg):
    return (unit_name, reg) in UNIT_FAULTS or (unit_name, reg.split('_')[0]) in UNIT_FAULTS


CHECKS = [
    ('CortexM3.inc', 'cortexm3.pp', core_candidates),
    ('LPC13xx.inc', 'lpc13xx.pp', nxp_candidates(
        {'SYSCON': 'LPC_SYSCON', 'GPIO0': 'LPC_GPIO0', 'GPIO1': 'LPC_GPIO1', 'GPIO2': 'LPC_GPIO2',
         'GPIO3': 'LPC_GPIO3', 'UART': 'LPC_UART', 'SSP0': 'LPC_SSP0', 'SSP1': 'LPC_SSP1', 'I2C': 'LPC_I2C',
         'CT16B0': 'LPC_CT16B0', 'CT16B1': 'LPC_CT16B1', 'CT32B0': 'LPC_CT32B0', 'CT32B1': 'LPC_CT23B1',
         'ADC': 'LPC_ADC', 'WDT': 'LPC_WDT'}, lpc13xx_alias)),
    ('LPC176x.inc', 'lpc1768.pp', nxp_candidates(
        {'SC': 'LPC_SC', 'FIO0': 'LPC_GPIO0', 'FIO1': 'LPC_GPIO1', 'FIO2': 'LPC_GPIO2', 'FIO3': 'LPC_GPIO3',
         'FIO4': 'LPC_GPIO4', '': 'LPC_GPIOINT', 'SPI': 'LPC_SPI', 'SSP0': 'LPC_SSP0', 'SSP1': 'LPC_SSP1',
         'I2C0': 'LPC_I2C0', 'I2C1': 'LPC_I2C1', 'I2C2': 'LPC_I2C2', 'TIMER0': 'LPC_TIM0', 'TIMER1': 'LPC_TIM1',
         'TIMER2': 'LPC_TIM2', 'TIMER3': 'LPC_TIM3', 'RIT': 'LPC_RIT', 'AD0': 'LPC_ADC', 'WDT': 'LPC_WDT'},
        lpc1768_alias)),
    ('SAM3X.inc', 'sam3x8e.pp', nxp_candidates(
        {k: k for k in ('PMC', 'EFC0', 'EFC1', 'RSTC', 'SUPC', 'CHIPID', 'PIOA', 'PIOB', 'PIOC', 'PIOD',
                        'UART', 'USART0', 'USART1', 'USART2', 'USART3', 'SPI0', 'TWI0', 'TWI1', 'TC0', 'TC1',
                        'TC2', 'ADC', 'WDT')}, sam3x_alias)),
]


# Families that Free Pascal has no unit for share peripheral designs with
# ones it has: their blocks sit at other addresses, so only the offsets inside
# each block are compared (every register of a block must be shifted by the
# same amount). Registers listed in the last field differ between the chips
# and are left out.
OFFSET_CHECKS = [
    ('LPC13Uxx.inc', 'lpc13xx.pp', nxp_candidates(
        {'SYSCON': 'LPC_SYSCON', 'USART': 'LPC_UART', 'SSP0': 'LPC_SSP0', 'SSP1': 'LPC_SSP0', 'I2C': 'LPC_I2C',
         'CT16B0': 'LPC_CT16B0', 'CT16B1': 'LPC_CT16B1', 'CT32B0': 'LPC_CT32B0', 'CT32B1': 'LPC_CT23B1',
         'ADC': 'LPC_ADC', 'WWDT': 'LPC_WDT'}, lpc13xx_alias), {'SYSCON_SYSTCKCAL'}),
    ('LPC178x.inc', 'lpc1768.pp', nxp_candidates(
        {'SC': 'LPC_SC', 'FIO0': 'LPC_GPIO0', 'FIO1': 'LPC_GPIO0', 'FIO2': 'LPC_GPIO0', 'FIO3': 'LPC_GPIO0',
         'FIO4': 'LPC_GPIO0', 'FIO5': 'LPC_GPIO0', 'SSP0': 'LPC_SSP0', 'SSP1': 'LPC_SSP0', 'SSP2': 'LPC_SSP0',
         'I2C0': 'LPC_I2C0', 'I2C1': 'LPC_I2C0', 'I2C2': 'LPC_I2C0', 'TIMER0': 'LPC_TIM0', 'TIMER1': 'LPC_TIM0',
         'TIMER2': 'LPC_TIM0', 'TIMER3': 'LPC_TIM0', 'ADC': 'LPC_ADC', 'WDT': 'LPC_WDT'}, lpc1768_alias178x), set()),
    ('SAM3S.inc', 'sam3x8e.pp', nxp_candidates(
        {'PMC': 'PMC', 'EEFC': 'EFC0', 'RSTC': 'RSTC', 'SUPC': 'SUPC', 'CHIPID': 'CHIPID', 'PIOA': 'PIOA',
         'PIOB': 'PIOA', 'PIOC': 'PIOA', 'UART0': 'UART', 'UART1': 'UART', 'USART0': 'USART0', 'USART1': 'USART0',
         'SPI': 'SPI0', 'TWI0': 'TWI0', 'TWI1': 'TWI0', 'TC0': 'TC0', 'TC1': 'TC0', 'ADC': 'ADC', 'WDT': 'WDT'},
        sam3x_alias), set()),
]


def offset_check(inc, unit, candidates, skip):
    blocks = {}
    regs = our_registers(inc)
    for reg, addr in regs.items():
        if reg in skip:
            continue
        keys = [k.upper() for k in candidates(reg)]
        hit = next((k for k in keys if k in unit.fields), None)
        if hit is not None:
            blocks.setdefault(reg.split('_')[0], []).append((reg, addr - unit.fields[hit], hit))
    bad = 0
    compared = 0
    for blk, entries in sorted(blocks.items()):
        shifts = {}
        for reg, shift, hit in entries:
            shifts.setdefault(shift, []).append(reg)
        compared += len(entries)
        if len(shifts) > 1:
            common = max(shifts, key=lambda k: len(shifts[k]))
            for shift, names in shifts.items():
                if shift != common:
                    bad += len(names)
                    print('%s: block %s: %s shifted by %+#x, the rest by %+#x' % (inc, blk, ' '.join(names), shift, common))
    print('%s against %s (offsets inside blocks): %d of %d registers compared' % (inc, unit_name_of(unit), compared, len(regs)))
    return bad


def unit_name_of(unit):
    return unit.name


def main():
    rtl = sys.argv[1] if len(sys.argv) > 1 else '/usr/share/fpcsrc/3.2.2/rtl/embedded/arm'
    bad = 0
    for inc, unit_name, candidates in CHECKS:
        unit = Unit(os.path.join(rtl, unit_name))
        unit.name = unit_name
        regs = our_registers(inc)
        compared = 0
        unmatched = []
        for reg, addr in regs.items():
            keys = [k.upper() for k in candidates(reg)]
            hit = next((k for k in keys if k in unit.fields), None)
            if hit is None:
                unmatched.append(reg)
                continue
            compared += 1
            if unit.fields[hit] != addr:
                if known_fault(unit_name, reg):
                    print('note: %s: %s is $%08X here; %s says $%08X (a fault of the unit)'
                          % (inc, reg, addr, unit_name, unit.fields[hit]))
                    continue
                bad += 1
                print('%s: %s is $%08X here, %s is $%08X in %s' % (inc, reg, addr, hit, unit.fields[hit], unit_name))
        print('%s against %s: %d of %d registers compared, %d not in the unit: %s'
              % (inc, unit_name, compared, len(regs), len(unmatched), ' '.join(sorted(unmatched))))
    for inc, unit_name, candidates, skip in OFFSET_CHECKS:
        unit = Unit(os.path.join(rtl, unit_name))
        unit.name = unit_name
        bad += offset_check(inc, unit, candidates, skip)
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
